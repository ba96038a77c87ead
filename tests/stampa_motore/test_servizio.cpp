// The engine on a print service of the test's own: the printer chosen in the dialog
// (queue, copies) serves the print that follows it, and the next one goes to the default
// queue again; a machine whose service has no queue at all says there is no printer; a
// service that takes connections and answers none is told as such within the bound; a
// job asks for the layout's paper, orientation and one side, whatever the queue's own.
#include "piattaforma/stampa/motore_stampa.h"
#include "piattaforma/stampa/servizio_stampa.h"
#include "tests/supporto/servizio_stampa_prova.h"

#include <QElapsedTimer>
#include <QPrinter>

#include <gtest/gtest.h>

#include <iostream>

using namespace stampa;
using prova_supporto::ServizioStampaProva;

namespace {

bool stampaUnaRiga(MotoreStampa& m, const QString& testo) {
    m.setAnteprima(false);
    m.azione(MotoreStampa::AvviaDocumento);
    m.setNomeLavoro(testo);
    m.stampaRiga(testo);
    return m.azione(MotoreStampa::ChiudiDocumento);
}

}  // namespace

TEST(ServizioStampa, LaSceltaDelDialogoServeUnaStampa) {
    ServizioStampaProva servizio;
    ASSERT_TRUE(servizio.avvia()) << servizio.errore().toStdString();
    ASSERT_TRUE(servizio.aggiungiCoda("Cassa") && servizio.aggiungiCoda("Ufficio") && servizio.rendiPredefinita("Cassa"))
        << servizio.errore().toStdString();
    MotoreStampa m;
    impostaDialogoStampante([](QPrinter& p) {
        p.setPrinterName("Ufficio");
        p.setCopyCount(2);
        return true;
    });
    ASSERT_TRUE(m.dialogoStampante());
    impostaDialogoStampante({});
    EXPECT_TRUE(stampaUnaRiga(m, "scelta")) << m.ultimoErrore().toStdString();
    EXPECT_TRUE(stampaUnaRiga(m, "seguente")) << m.ultimoErrore().toStdString();
    ASSERT_TRUE(servizio.attendiStampati(2));
    const auto stampati = servizio.stampati();
    ASSERT_EQ(stampati.size(), 2);
    EXPECT_EQ(stampati[0].coda, "Ufficio");
    EXPECT_EQ(stampati[0].copie, 2);
    EXPECT_EQ(stampati[0].nome, "scelta");
    EXPECT_TRUE(prova_supporto::testoPdf(stampati[0].documento).contains("scelta"));
    EXPECT_EQ(stampati[1].coda, "Cassa");
    EXPECT_EQ(stampati[1].copie, 1);
    EXPECT_EQ(m.stampeInviate(), 2);
}

TEST(ServizioStampa, NessunaCoda) {
    ServizioStampaProva servizio;
    ASSERT_TRUE(servizio.avvia()) << servizio.errore().toStdString();
    MotoreStampa m;
    EXPECT_FALSE(stampaUnaRiga(m, "ricevuta"));
    EXPECT_EQ(m.ultimoErrore(), QStringLiteral("Nessuna stampante disponibile."));
    EXPECT_EQ(m.stampeInviate(), 0);
    EXPECT_EQ(m.numeroPagine(), 1);  // the document is kept all the same
    EXPECT_EQ(servizio.lavoriNelServizio(), 0);
}

// A service that takes the job but not its document (here: larger than it takes): the
// print did not go out, and the job without its document is cancelled, so that nothing
// prints later.
TEST(ServizioStampa, LavoroSenzaDocumentoAnnullato) {
    ServizioStampaProva servizio;
    ASSERT_TRUE(servizio.avvia("MaxRequestSize 4k")) << servizio.errore().toStdString();
    ASSERT_TRUE(servizio.aggiungiCoda("Cassa") && servizio.rendiPredefinita("Cassa"))
        << servizio.errore().toStdString();
    MotoreStampa m;
    EXPECT_FALSE(stampaUnaRiga(m, "ricevuta"));
    EXPECT_TRUE(m.ultimoErrore().startsWith("Il servizio di stampa non ha accettato la stampa"))
        << m.ultimoErrore().toStdString();
    EXPECT_EQ(m.stampeInviate(), 0);
    EXPECT_EQ(servizio.lavoriNelServizio(), 1);
    EXPECT_EQ(servizio.lavoriNelServizio(true), 0);
}

// A service that hangs (stopped with SIGSTOP: its socket still takes connections) after a
// first print went out: the print ends within the bound, says the service does not
// answer rather than that a printer is missing, and leaves nothing to print once the
// service goes on. The queue is the service's default, the user's own default (LPDEST,
// looked up by name like one the user's lpoptions names) or the one the dialog chose.
TEST(ServizioStampa, ServizioCheNonRispondeDettoEntroIlLimite)
{
    enum class Coda { DelServizio, DellUtente, DelDialogo };
    for (const Coda coda : {Coda::DelServizio, Coda::DellUtente, Coda::DelDialogo}) {
        const char* nome = coda == Coda::DelServizio ? "predefinita del servizio"
            : coda == Coda::DellUtente               ? "predefinita dell'utente"
                                                     : "scelta nel dialogo";
        SCOPED_TRACE(nome);
        ServizioStampaProva servizio;
        ASSERT_TRUE(servizio.avvia()) << servizio.errore().toStdString();
        ASSERT_TRUE(servizio.aggiungiCoda("Cassa") && servizio.aggiungiCoda("Banco") && servizio.rendiPredefinita("Banco"))
            << servizio.errore().toStdString();
        // The user's own default, as the user's lpoptions or LPDEST names it.
        struct RipristinaUtente {
            bool cera = qEnvironmentVariableIsSet("LPDEST");
            QByteArray prima = qgetenv("LPDEST");
            ~RipristinaUtente() { cera ? qputenv("LPDEST", prima) : qunsetenv("LPDEST"); }
        } ripristina;
        qunsetenv("LPDEST");
        if (coda == Coda::DellUtente) {
            qputenv("LPDEST", "Cassa");
        } else if (coda == Coda::DelServizio) {
            ASSERT_TRUE(servizio.rendiPredefinita("Cassa")) << servizio.errore().toStdString();
        }

        MotoreStampa m;
        ASSERT_TRUE(stampaUnaRiga(m, "prima")) << m.ultimoErrore().toStdString();
        ASSERT_TRUE(servizio.attendiStampati(1));
        EXPECT_EQ(servizio.stampati().first().coda, coda == Coda::DelDialogo ? "Banco" : "Cassa");
        if (coda == Coda::DelDialogo) {
            impostaDialogoStampante([](QPrinter& p) {
                p.setPrinterName("Cassa");
                return true;
            });
            ASSERT_TRUE(m.dialogoStampante());
            impostaDialogoStampante({});
        }
        ASSERT_TRUE(servizio.congela()) << servizio.errore().toStdString();
        QElapsedTimer orologio;
        orologio.start();
        EXPECT_FALSE(stampaUnaRiga(m, "seconda"));
        const qint64 attesa = orologio.elapsed();
        std::cout << "[ misura ] servizio fermo, coda " << nome << ": " << attesa << " ms\n";
        EXPECT_LT(attesa, AttesaServizioMs + 5000);
        EXPECT_EQ(m.ultimoErrore().toStdString(), ServizioNonRisponde.toStdString());
        EXPECT_EQ(m.stampeInviate(), 1);
        ASSERT_TRUE(servizio.riprendiServizio());
        EXPECT_EQ(servizio.lavoriNelServizio(), 1);
    }
}

// The job asks for the layout's paper and orientation and for one side, on a queue whose
// own defaults are Letter and two sides: the options the queue received say so. A queue
// that offers only Letter still takes the A4 job, which counts as printed.
TEST(ServizioStampa, IlLavoroChiedeLaCartaDelModulo)
{
    struct Caso {
        const char* nome;
        int orientamento;
        QSize carta;  // twips, portrait sense; empty = the engine's A4
        QString media;
        QString orientazione;  // orientation-requested: 3 portrait, 4 landscape
    };
    const Caso casi[] = {
        {"A4 verticale", 0, {}, "iso_a4_210x297mm", "3"},
        {"A4 orizzontale", 2, {}, "iso_a4_210x297mm", "4"},
        {"A5 del modulo", 0, {8391, 11906}, "iso_a5_148x210mm", "3"},
    };
    ServizioStampaProva servizio;
    ASSERT_TRUE(servizio.avvia()) << servizio.errore().toStdString();
    ASSERT_TRUE(servizio.aggiungiCoda("Cassa", {"media-default=na_letter_8.5x11in", "media-supported=na_letter_8.5x11in",
                                                "sides-default=two-sided-long-edge"})
                && servizio.rendiPredefinita("Cassa"))
        << servizio.errore().toStdString();
    int n = 0;
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        MotoreStampa m;
        m.setOrientamento(k.orientamento);
        if (!k.carta.isEmpty())
            m.setDimensioniPagina(k.carta.width(), k.carta.height());
        ASSERT_TRUE(stampaUnaRiga(m, k.nome)) << m.ultimoErrore().toStdString();
        EXPECT_EQ(m.stampeInviate(), 1);
        ASSERT_TRUE(servizio.attendiStampati(++n));
        const QStringList opzioni = servizio.stampati().last().opzioni.split(' ');
        EXPECT_TRUE(opzioni.contains("media=" + k.media)) << opzioni.join(' ').toStdString();
        EXPECT_TRUE(opzioni.contains("sides=one-sided")) << opzioni.join(' ').toStdString();
        EXPECT_TRUE(opzioni.contains("orientation-requested=" + k.orientazione)) << opzioni.join(' ').toStdString();
    }
}
