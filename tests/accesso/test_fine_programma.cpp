// Every way out of the built programs, run as themselves in a program folder of their
// own and driven to their end by the clerk's hands (pilota.cpp): the process ends by
// itself, without a crash, with the status its way out means.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "comune_prova.h"

namespace {

using prova_accesso::Azienda;

struct Esito {
    QProcess::ExitStatus stato = QProcess::CrashExit;
    int codice = -1;
    QString errori;   // standard error: the pilot's lines among them
};

// Copies the program into the folder (its folder is the program folder), starts it there
// with the pilot's steps and waits for its end (bounded; a program still running then
// is killed and the case fails).
Esito esegui(const QString& programma, const QString& cartella, const QString& passi)
{
    const QString copia = cartella + QLatin1Char('/') + QFileInfo(programma).fileName();
    QFile::remove(copia);
    EXPECT_TRUE(QFile::copy(programma, copia));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PILOTA));
    env.insert(QStringLiteral("PILOTA"), passi);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(cartella);
    p.start(copia, {});
    Esito e;
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "non avviato: " << programma.toStdString();
        return e;
    }
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << "ancora in esecuzione dopo 30 s";
    }
    e.stato = p.exitStatus();
    e.codice = p.exitCode();
    e.errori = QString::fromUtf8(p.readAllStandardError());
    return e;
}

struct CasoSellora {
    const char* nome;
    const char* preparazione;   // SQL on the company before the start; "" for none
    const char* passi;          // after the log-on's "OK"
    int codice;
    const char* messaggio;      // a box the clerk must have been shown; "" for none
};

const CasoSellora CasiSellora[] = {
    {"BancoChiusoConSi", "", "DOCDOC:chiudi;ESCI:clic=NO;DOCDOC:chiudi;ESCI:clic=SI", 0, ""},
    {"SenzaRigaAzienda", "delete from dati_azienda", "", 1,
     "Non è stato possibile leggere i dati aziendali. Il programma verrà terminato"},
    // A log-on that failed after the connection was opened, then the dialog's own ways out.
    {"TerminaDopoUnErrore", "delete from prog where idprog = 'magaz'", "LOGIN:clic=&Termina", 0,
     "Non è stato trovato il riferimento nei prog (magaz)"},
    {"AccessoChiusoDopoUnErrore", "delete from prog where idprog = 'magaz'", "LOGIN:chiudi", 0,
     "Non è stato trovato il riferimento nei prog (magaz)"},
};

void PrintTo(const CasoSellora& c, std::ostream* os) { *os << c.nome; }

class FineSellora : public ::testing::TestWithParam<std::tuple<bool, CasoSellora>> {};

TEST_P(FineSellora, SenzaCrashConIlSuoCodice)
{
    const auto& [postgres, caso] = GetParam();
    Azienda a(postgres);
    RICHIEDE_AZIENDA(a);
    if (*caso.preparazione)
        a.sql(QString::fromUtf8(caso.preparazione));
    a.scriviFile(QStringLiteral("serv.dat"), a.server().toUtf8());
    a.scriviFile(QStringLiteral("www"), a.nome().toUtf8());
    qputenv("PILOTA_UTENTE", a.utente().toUtf8());
    qputenv("PILOTA_PASSWORD", a.password().toUtf8());
    const QString passi = QStringLiteral("LOGIN:scrivi=text2=$PILOTA_UTENTE;LOGIN:scrivi=text3=$PILOTA_PASSWORD;"
                                         "LOGIN:clic=command1;")
                          + QString::fromUtf8(caso.passi);

    const Esito e = esegui(QStringLiteral(SELLORA), a.cartella(), passi);
    EXPECT_EQ(e.stato, QProcess::NormalExit) << e.errori.toStdString();
    EXPECT_EQ(e.codice, caso.codice) << e.errori.toStdString();
    EXPECT_FALSE(e.errori.contains(QStringLiteral("passo non eseguibile"))) << e.errori.toStdString();
    if (*caso.messaggio) {
        EXPECT_TRUE(e.errori.contains(QStringLiteral("pilota: ") + QString::fromUtf8(caso.messaggio)))
            << e.errori.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Casi, FineSellora,
                         ::testing::Combine(::testing::Values(false, true), ::testing::ValuesIn(CasiSellora)),
                         [](const auto& i) {
                             return std::string(std::get<0>(i.param) ? "PostgreSQL_" : "SQLite_")
                                    + std::get<1>(i.param).nome;
                         });

// The importer's ways out while no import runs: "&Annulla" and the window's close control.
class FineTravix : public ::testing::TestWithParam<const char*> {};

TEST_P(FineTravix, SenzaCrashConCodiceZero)
{
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const Esito e = esegui(QStringLiteral(TRAVIX), cartella.path(), QString::fromLatin1(GetParam()));
    EXPECT_EQ(e.stato, QProcess::NormalExit) << e.errori.toStdString();
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modi, FineTravix, ::testing::Values("Form1:clic=Command2", "Form1:chiudi"),
                         [](const auto& i) { return i.index == 0 ? "Annulla" : "Chiusura"; });

}  // namespace
