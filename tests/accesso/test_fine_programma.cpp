// Every way out of the built programs, run as themselves in a program folder of their
// own and driven to their end by the clerk's hands (pilota.cpp): the process ends by
// itself, without a crash, with the status its way out means.
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "comune_prova.h"
#include "tests/supporto/programma_prova.h"

namespace {

using prova_accesso::Azienda;
using prova_supporto::DisplayVirtuale;
using prova_supporto::eseguiProgramma;
using prova_supporto::EsitoProgramma;
using prova_supporto::ProgrammaAvviato;
using prova_supporto::ServerProprio;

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

// The program folder of the company for the case, and the clerk's steps: the log-on, then
// the case's.
QString preparaSellora(Azienda& a, const CasoSellora& caso)
{
    if (*caso.preparazione)
        a.sql(QString::fromUtf8(caso.preparazione));
    a.scriviFile(QStringLiteral("serv.dat"), a.server().toUtf8());
    a.scriviFile(QStringLiteral("www"), a.nome().toUtf8());
    qputenv("PILOTA_UTENTE", a.utente().toUtf8());
    qputenv("PILOTA_PASSWORD", a.password().toUtf8());
    return QStringLiteral("LOGIN:scrivi=text2=$PILOTA_UTENTE;LOGIN:scrivi=text3=$PILOTA_PASSWORD;LOGIN:clic=command1;")
           + QString::fromUtf8(caso.passi);
}

class FineSellora : public ::testing::TestWithParam<std::tuple<bool, CasoSellora>> {};

TEST_P(FineSellora, SenzaCrashConIlSuoCodice)
{
    const auto& [postgres, caso] = GetParam();
    Azienda a(postgres);
    RICHIEDE_AZIENDA(a);
    const QString passi = preparaSellora(a, caso);

    const EsitoProgramma e = eseguiProgramma(QStringLiteral(SELLORA), a.cartella(), passi);
    EXPECT_EQ(e.stato, QProcess::NormalExit) << e.errori.toStdString();
    EXPECT_EQ(e.codice, caso.codice) << e.errori.toStdString();
    EXPECT_TRUE(e.passiEseguiti()) << e.errori.toStdString();
    if (*caso.messaggio) {
        EXPECT_TRUE(e.mostrato(QString::fromUtf8(caso.messaggio))) << e.errori.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Casi, FineSellora,
                         ::testing::Combine(::testing::Values(false, true), ::testing::ValuesIn(CasiSellora)),
                         [](const auto& i) {
                             return std::string(std::get<0>(i.param) ? "PostgreSQL_" : "SQLite_")
                                    + std::get<1>(i.param).nome;
                         });

// The ways out of a Sellora logged on to a server that has stopped answering unnoticed
// (its processes frozen while the clerk did nothing, its connections open): the program
// still ends, with its status, within the bound of one wait on the server (15 s for a
// statement, 18 s in all), counted from its own line at the start of that wait, and,
// where it had to wait, says that the bound ended it. Run under a display of its own, as
// in a shop.
constexpr qint64 LimiteAttesaMs = 18000;

struct CasoServerFermo {
    CasoSellora caso;
    // The end has something to say to the server (a statement of the session's to let go,
    // here the article lookup's): it waits for it, and says that the bound ended the wait.
    // The log-on's reads leave none, and an end after them alone waits for nothing.
    bool attende;
};

const CasoServerFermo CasiServerFermo[] = {
    {{"BancoChiusoConSi", "", "DOCDOC:tasti=Codice=A100;DOCDOC:invio=Codice;DOCDOC:attendi=$PILOTA_VIA;DOCDOC:chiudi;"
                              "ESCI:clic=SI", 0, ""},
     true},
    {{"TerminaDopoUnErrore", "delete from prog where idprog = 'magaz'",
      "LOGIN:attendi=$PILOTA_VIA;LOGIN:clic=&Termina", 0, "Non è stato trovato il riferimento nei prog (magaz)"},
     false},
};

void PrintTo(const CasoServerFermo& c, std::ostream* os) { *os << c.caso.nome; }

class FineSelloraServerFermo : public ::testing::TestWithParam<CasoServerFermo> {};

TEST_P(FineSelloraServerFermo, EntroIlLimiteDiUnAttesa)
{
    const CasoSellora& caso = GetParam().caso;
    RICHIEDE_SERVER();
    ServerProprio server;
    ASSERT_TRUE(server.avviato()) << server.errore().toStdString();
    DisplayVirtuale display;
    ASSERT_TRUE(display.avviato()) << display.errore().toStdString();
    Azienda a(true);
    RICHIEDE_AZIENDA(a);
    const QString passi = preparaSellora(a, caso);
    const QString via = a.cartella() + QStringLiteral("/via");
    qputenv("PILOTA_VIA", via.toUtf8());

    ProgrammaAvviato programma(QStringLiteral(SELLORA), a.cartella(), passi, 0, display.nome());
    ASSERT_TRUE(programma.attendiTesto(QStringLiteral("pilota: attendo"), 30000));
    ASSERT_TRUE(server.congela()) << server.errore().toStdString();
    ASSERT_TRUE(QFile(via).open(QIODevice::WriteOnly));
    ASSERT_TRUE(programma.attendiTesto(QStringLiteral("Sellora: chiusura della connessione con il database"), 30000));
    QElapsedTimer orologio;
    orologio.start();
    const EsitoProgramma e = programma.fine(static_cast<int>(LimiteAttesaMs + 12000));
    const qint64 durata = orologio.elapsed();
    server.riprendi();
    EXPECT_LT(durata, LimiteAttesaMs + 3000) << e.errori.toStdString();
    EXPECT_EQ(e.errori.contains(
                  QStringLiteral("Sellora: Il server del database \"%1\" non ha risposto entro").arg(server.server())),
              GetParam().attende)
        << e.errori.toStdString();
    EXPECT_EQ(e.stato, QProcess::NormalExit) << e.errori.toStdString();
    EXPECT_EQ(e.codice, caso.codice) << e.errori.toStdString();
    EXPECT_TRUE(e.passiEseguiti()) << e.errori.toStdString();
    if (*caso.messaggio) {
        EXPECT_TRUE(e.mostrato(QString::fromUtf8(caso.messaggio))) << e.errori.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Casi, FineSelloraServerFermo, ::testing::ValuesIn(CasiServerFermo),
                         [](const auto& i) { return std::string(i.param.caso.nome); });

// The importer's ways out while no import runs: "&Annulla" and the window's close control.
class FineTravix : public ::testing::TestWithParam<const char*> {};

TEST_P(FineTravix, SenzaCrashConCodiceZero)
{
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const EsitoProgramma e = eseguiProgramma(QStringLiteral(TRAVIX), cartella.path(), QString::fromLatin1(GetParam()));
    EXPECT_EQ(e.stato, QProcess::NormalExit) << e.errori.toStdString();
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modi, FineTravix, ::testing::Values("Form1:clic=Command2", "Form1:chiudi"),
                         [](const auto& i) { return i.index == 0 ? "Annulla" : "Chiusura"; });

}  // namespace
