// The built importer under a file size limit (ulimit -f), run as itself and driven by the
// user's hands: the new database cannot be written past the limit, the run says so and
// does not end as done; the program lives on and ends with its own status when the user
// closes it (confirming the end of the stopped run when asked).
#include "impianto.h"

#include <QDir>

#include "tests/supporto/programma_prova.h"

namespace {

using prova_supporto::eseguiProgramma;
using prova_supporto::EsitoProgramma;

TEST(LimiteFile, ImportazioneOltreIlLimiteFallisceEProgrammaVivo)
{
    prova_console::Impianto imp;
    // The source installation in the program folder, where the folder picker opens.
    imp.sorgente = imp.programma;
    QString errore;
    ASSERT_TRUE(imp.preparaModello(false, &errore)) << errore.toStdString();
    imp.preparaSorgente();
    const QString passi = QStringLiteral(
        "Form1:clic=command9;SCANN2:clic=command1;Form1:scegli=Combo10=Rossi Forniture srl;"
        "Form1:scegli=Combo2=2024;Form1:scrivi=text50=nuova;Form1:clic=command1;MESSAGG:clic=SI;"
        "Form1:chiudi;MESSAGG:clic=SI");

    const EsitoProgramma e = eseguiProgramma(QStringLiteral(TRAVIX), imp.programma, passi, 36 * 1024);
    EXPECT_EQ(e.stato, QProcess::NormalExit) << e.errori.toStdString();
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_TRUE(e.passiEseguiti()) << e.errori.toStdString();
    EXPECT_FALSE(e.mostrato(QStringLiteral("Operazione effettuata"))) << e.errori.toStdString();
    // The failure was told: a box besides the run's confirmation and the exit question.
    QStringList avvisi;
    for (const QString& r : e.errori.split(QLatin1Char('\n')))
        if (r.startsWith(QStringLiteral("pilota: ")) && !r.contains(QStringLiteral("Confermare l'operazione"))
            && !r.contains(QStringLiteral("Terminare l'aggiornamento")))
            avvisi << r;
    EXPECT_FALSE(avvisi.isEmpty()) << e.errori.toStdString();
}

}  // namespace
