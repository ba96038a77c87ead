// Every way out of the built programs, run as themselves in a program folder of their
// own and driven to their end by the clerk's hands (pilota.cpp): the process ends by
// itself, without a crash, with the status its way out means.
#include <QTemporaryDir>

#include "comune_prova.h"
#include "tests/supporto/programma_prova.h"

namespace {

using prova_accesso::Azienda;
using prova_supporto::eseguiProgramma;
using prova_supporto::EsitoProgramma;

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
