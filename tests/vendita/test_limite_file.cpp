// The built counter program under a file size limit (ulimit -f), run as itself and driven
// by the clerk's hands: a posting whose writes pass the limit fails and is reported; the
// program goes on, ends with its own status when closed, and nothing is left posted.
#include <QDate>

#include "negozio.h"
#include "tests/supporto/programma_prova.h"

namespace {

using prova_supporto::eseguiProgramma;
using prova_supporto::EsitoProgramma;
using prova_vendita::Negozio;

TEST(LimiteFile, RegistrazioneOltreIlLimiteRifiutataEProgrammaVivo)
{
    Negozio n(false);
    RICHIEDE_NEGOZIO(n);
    n.sql(QStringLiteral("update dati_azienda set archivio = ?, anno = ?"),
          {n.nome(), QString::number(QDate::currentDate().year())});
    n.scriviFile(QStringLiteral("serv.dat"), "(locale)");
    n.scriviFile(QStringLiteral("www"), n.nome().toUtf8());
    // One row of two pens, posted without printing, then the window closed with "SI".
    const QString passi = QStringLiteral(
        "LOGIN:clic=command1;DOCDOC:tasti=Codice=A100;DOCDOC:invio=Codice;DOCDOC:tasti=Quantita=2;"
        "DOCDOC:invio=Quantita;DOCDOC:clic=Command2;DOCDOC:chiudi;ESCI:clic=SI");

    // The limit leaves room for the engine's shared index of its log (32 KiB) and a few
    // pages of the log, fewer than a posting writes.
    const EsitoProgramma limitato = eseguiProgramma(QStringLiteral(SELLORA), n.cartella(), passi, 36 * 1024);
    EXPECT_EQ(limitato.stato, QProcess::NormalExit) << limitato.errori.toStdString();
    EXPECT_EQ(limitato.codice, 0) << limitato.errori.toStdString();
    EXPECT_TRUE(limitato.passiEseguiti()) << limitato.errori.toStdString();
    EXPECT_TRUE(limitato.errori.contains(QStringLiteral("pilota: "))) << "nessun messaggio";
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 0);
    EXPECT_EQ(n.intero(QStringLiteral("select prnumero from prog where idprog = 'co1'")), 0);

    // Without the limit the same steps post the sale: the limit was what refused it.
    const EsitoProgramma libero = eseguiProgramma(QStringLiteral(SELLORA), n.cartella(), passi);
    EXPECT_EQ(libero.stato, QProcess::NormalExit) << libero.errori.toStdString();
    EXPECT_EQ(libero.codice, 0) << libero.errori.toStdString();
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 1) << libero.errori.toStdString();
}

}  // namespace
