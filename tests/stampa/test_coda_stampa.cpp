// The counter's receipts on a real print queue: a print service of the test's own with a
// default queue "Cassa", two sales in a row, and between them what happens to a till's
// printer while the program runs. A receipt the service did not take is said in the box
// of a posted but unprinted sale; the sale is posted once either way, and the press ends
// within the bound on the print service even when the service hangs, whatever the copies.
#include "stampa_prova.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <iostream>
#include <ostream>

#include "piattaforma/stampa/servizio_stampa.h"
#include "piattaforma/ui/campi.h"
#include "sellora/vendita/docdoc.h"
#include "tests/supporto/servizio_stampa_prova.h"

using namespace prova_stampa;
using prova_supporto::ServizioStampaProva;
using sellora::Stato;

namespace {

// The counter window with the shop's demo articles, ready for a sale numbered 12.
class Banco {
public:
    explicit Banco(Negozio& n) : n_(n)
    {
        n_.sql(QStringLiteral("update prog set prnumero = 11 where idprog = 'co1'"));
        vendita::DOCDOC::impostaAccesso([] { return true; });
        f_ = std::make_unique<vendita::DOCDOC>();
        pronto_ = f_->Form_Load();
        f_->show();
    }
    ~Banco()
    {
        f_.reset();
        vendita::DOCDOC::impostaAccesso({});
    }
    bool pronto() const { return pronto_; }

    void copie(int quante) { f_->findChild<QComboBox*>(QStringLiteral("Combo3"))->setCurrentIndex(quante - 1); }
    // Two pens, then "&Stampa e registra".
    void vendiEStampa()
    {
        vendiDuePenne(*f_);
        f_->findChild<QPushButton*>(QStringLiteral("command1"))->click();
    }
    int righe() const { return f_->findChild<QListWidget*>(QStringLiteral("List1"))->count(); }
    QString numero() const { return f_->findChild<ui::CampoNumero*>(QStringLiteral("Text1"))->text(); }

private:
    Negozio& n_;
    std::unique_ptr<vendita::DOCDOC> f_;
    bool pronto_ = false;
};

// One case: what happens to the service between the first receipt and the second.
struct Caso {
    const char* nome;
    std::function<bool(ServizioStampaProva&)> cambia;
    QString coda;      // where the second receipt prints ("" = nowhere)
    QString motivo;    // the reason in the box of a receipt not printed
    bool inPausa;      // the second receipt waits for its queue to resume
    int copie = 1;     // of the second receipt
};

void PrintTo(const Caso& k, std::ostream* os)
{
    *os << k.nome;
}

class RicevuteSullaCoda : public ::testing::TestWithParam<Caso> {};

}  // namespace

TEST_P(RicevuteSullaCoda, OgniRicevutaStampataOppureDetta)
{
    const Caso& k = GetParam();
    sellora::azzeraStato();
    sellora::azzeraStatoStampa();
    ServizioStampaProva servizio;
    ASSERT_TRUE(servizio.avvia()) << servizio.errore().toStdString();
    ASSERT_TRUE(servizio.aggiungiCoda("Cassa") && servizio.rendiPredefinita("Cassa"))
        << servizio.errore().toStdString();
    Negozio n(false);
    RICHIEDE_NEGOZIO(n);
    ui::prova::avvia();
    struct Pulizia {
        ~Pulizia()
        {
            ui::prova::ferma();
            sellora::azzeraStato();
        }
    } pulizia;
    ASSERT_TRUE(n.apriStato());
    Banco banco(n);
    ASSERT_TRUE(banco.pronto());

    // The first receipt: one job named for it, holding its number and its total.
    banco.vendiEStampa();
    EXPECT_TRUE(ui::prova::messaggi().isEmpty()) << testiMessaggi().join('|').toStdString();
    ASSERT_TRUE(servizio.attendiStampati(1));
    const auto primo = servizio.stampati().first();
    EXPECT_EQ(primo.coda, QStringLiteral("Cassa"));
    EXPECT_EQ(primo.nome, QStringLiteral("Ricevuta n. 12"));
    const QString testo = prova_supporto::testoPdf(primo.documento);
    for (const char* atteso : {"Ricevuta n. 12 ", "PENNA BLU", "TOTALE EUR", "2,40"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();

    ASSERT_TRUE(k.cambia(servizio)) << servizio.errore().toStdString();
    const int lavoriPrima = servizio.lavoriNelServizio();
    banco.copie(k.copie);
    QElapsedTimer orologio;
    orologio.start();
    banco.vendiEStampa();
    const qint64 attesa = orologio.elapsed();
    std::cout << "[ misura ] " << k.nome << ": " << attesa << " ms\n";
    EXPECT_LT(attesa, ::stampa::AttesaServizioMs + 5000);

    // Posted once, and the window ready for the next sale, whatever the printer did.
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti where rr = '100013'")), 1);
    EXPECT_EQ(banco.righe(), 0);
    EXPECT_EQ(banco.numero(), QStringLiteral("14"));
    const QList<ui::Messaggio> messaggi = ui::prova::messaggi();
    if (!k.motivo.isEmpty()) {
        ASSERT_EQ(messaggi.size(), 1) << testiMessaggi().join('|').toStdString();
        const QString nonStampata = k.copie == 1
            ? QStringLiteral("la ricevuta non è stata stampata.")
            : QStringLiteral("la ricevuta non è stata stampata (nessuna delle %1 copie).").arg(k.copie);
        EXPECT_EQ(messaggi[0].testo, "La vendita è stata registrata con il numero 13, ma " + nonStampata + "\n\n"
                                         + k.motivo + "\n\nLa vendita è già salvata: non registrarla di nuovo.");
        EXPECT_EQ(messaggi[0].stile, ui::Stile::Esclamazione);
    } else if (k.inPausa) {
        ASSERT_EQ(messaggi.size(), 1) << testiMessaggi().join('|').toStdString();
        EXPECT_EQ(messaggi[0].testo, QStringLiteral("La vendita è stata registrata con il numero 13.\n\nLa stampante "
                                                    "\"Cassa\" è in pausa: la ricevuta uscirà quando riprenderà."));
        EXPECT_EQ(messaggi[0].stile, ui::Stile::Informazione);
        EXPECT_EQ(servizio.stampati().size(), 1);
        ASSERT_TRUE(servizio.riprendi("Cassa")) << servizio.errore().toStdString();
    } else {
        EXPECT_TRUE(messaggi.isEmpty()) << testiMessaggi().join('|').toStdString();
    }

    if (k.coda.isEmpty()) {
        // Nothing reached a queue, nor comes out once the service is back or goes on.
        ASSERT_TRUE(servizio.avvia()) << servizio.errore().toStdString();
        EXPECT_EQ(servizio.lavoriNelServizio(), lavoriPrima < 0 ? 1 : lavoriPrima);
        EXPECT_EQ(servizio.stampati().size(), 1);
    } else {
        ASSERT_TRUE(servizio.attendiStampati(2));
        const auto secondo = servizio.stampati().last();
        EXPECT_EQ(secondo.coda, k.coda);
        EXPECT_EQ(secondo.nome, QStringLiteral("Ricevuta n. 13"));
        EXPECT_TRUE(prova_supporto::testoPdf(secondo.documento).contains(QStringLiteral("PENNA BLU")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casi, RicevuteSullaCoda,
    ::testing::Values(
        Caso{"accetta", [](ServizioStampaProva&) { return true; }, "Cassa", "", false},
        Caso{"rifiuta", [](ServizioStampaProva& s) { return s.rifiutaLavori("Cassa"); }, "",
             "La stampante \"Cassa\" non accetta lavori.", false},
        // Nothing listens where the service should be: not running, which is not a hung one.
        Caso{"servizio_fermo", [](ServizioStampaProva& s) { return s.ferma(); }, "",
             "Il servizio di stampa non è in esecuzione o non è raggiungibile.", false},
        // It takes the connection and never answers (hung, overloaded, swapping).
        Caso{"servizio_bloccato", [](ServizioStampaProva& s) { return s.congela(); }, "",
             "Il servizio di stampa non risponde.", false},
        Caso{"servizio_bloccato_tre_copie", [](ServizioStampaProva& s) { return s.congela(); }, "",
             "Il servizio di stampa non risponde.", false, 3},
        Caso{"coda_rimossa", [](ServizioStampaProva& s) { return s.rimuoviCoda("Cassa"); }, "",
             "La stampante \"Cassa\" non esiste più.", false},
        Caso{"nuova_predefinita",
             [](ServizioStampaProva& s) { return s.aggiungiCoda("Banco") && s.rendiPredefinita("Banco"); }, "Banco",
             "", false},
        Caso{"in_pausa", [](ServizioStampaProva& s) { return s.sospendi("Cassa"); }, "Cassa", "", true}),
    [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });
