// Travix killed (SIGKILL) at random moments of its run, on both engines, as a power cut
// or a killed process would stop it: every company database it leaves in the program
// folder is either refused at Sellora's log-on and at Travix's name check, with the
// message that says to import it again, or whole, with the rows of a run that completed.
#include "impianto.h"
#include "tests/supporto/server_prova.h"

#include "travix/archivi/installazione.h"
#include "travix/trasferimento/record_trasferimento.h"

#include "modello/modello.h"
#include "piattaforma/db/db.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/login.h"
#include "sellora/accesso/stato.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using prova_console::Impianto;

namespace {

// A company-year large enough for a run to last about a second: customers and suppliers,
// journal lines and due dates of company 001, year 2024.
void scriviSorgente(const QString& cartella)
{
    using archivi::Archivio;
    const QString c = QStringLiteral("001"), a = QStringLiteral("2024");
    archivi::Installazione inst(cartella);
    inst.aziende({{c, QStringLiteral("Rossi Forniture srl")}});
    inst.crea(Archivio::Ct, c, a, QStringLiteral("$,$,$,$,$,$"));
    constexpr int Nominativi = 1000, Movimenti = 12000, Scadenze = 2000;
    auto chiave = [](int n, int cifre) { return QStringLiteral("%1").arg(n, cifre, 10, QLatin1Char('0')); };
    auto data = [](int n) { return QStringLiteral("2024%1%2").arg(n % 12 + 1, 2, 10, QLatin1Char('0')).arg(n % 28 + 1, 2, 10, QLatin1Char('0')); };
    std::vector<std::pair<QString, archivi::RecordPianoConti>> pc;
    for (int i = 0; i < Nominativi; ++i)
        pc.emplace_back(chiave(100 + i, 5),
                        archivi::Nominativo(i % 2 ? QStringLiteral("f") : QStringLiteral("c"),
                                            QStringLiteral("Nominativo %1").arg(i), QStringLiteral("Via Roma %1").arg(i),
                                            QStringLiteral("Torino"), QStringLiteral("0123456789%1").arg(i % 10)));
    ASSERT_EQ(inst.scrivi(Archivio::Pc, c, a, pc), 0);
    std::vector<std::pair<QString, trasferimento::RecordMovimento>> mc;
    for (int i = 1; i <= Movimenti; ++i) {
        trasferimento::RecordMovimento m;
        m.data_reg = m.data_doc = data(i);
        m.num_doc = m.num_prot = QString::number(i / 3);
        m.conto = chiave(100 + i % Nominativi, 5);
        (i % 2 ? m.dare : m.avere) = 10.5 * (i % 97);
        m.des = QStringLiteral("Registrazione numero %1").arg(i);
        m.tipo = QStringLiteral("F");
        m.registro = QStringLiteral("1");
        mc.emplace_back(chiave(i, 7), m);
    }
    ASSERT_EQ(inst.scrivi(Archivio::Mc, c, a, mc), 0);
    std::vector<std::pair<QString, trasferimento::RecordScadenzaCliente>> sd;
    for (int i = 1; i <= Scadenze; ++i) {
        trasferimento::RecordScadenzaCliente s;
        s.num_fatt = QString::number(i);
        s.data_fatt = data(i);
        s.cliente = chiave(100 + 2 * (i % (Nominativi / 2)), 5);
        s.importo = 100 + i % 700;
        s.scadenza = data(i + 30);
        sd.emplace_back(chiave(i, 6), s);
    }
    ASSERT_EQ(inst.scrivi(Archivio::Sd, c, a, sd), 0);
}

// One run of Travix in a process of its own; its boxes are read from its standard error.
std::unique_ptr<QProcess> avviaImportazione(const Impianto& imp, const QString& nome)
{
    auto p = std::make_unique<QProcess>();
    p->setProgram(QStringLiteral(IMPORTAZIONE_PROVA));
    p->setArguments({imp.programma, imp.sorgente, nome, QStringLiteral("Rossi Forniture srl")});
    p->setStandardOutputFile(QProcess::nullDevice());
    p->start();
    return p;
}

// The rows of every table of the model in the company, one "table: count" each.
QStringList righe(const Impianto& imp, const QString& nome)
{
    QStringList r;
    db::Connessione c;
    EXPECT_TRUE(c.apri(imp.parametri(nome))) << c.ultimoErrore().toStdString();
    for (const QString& t : modello::tabelle())
        r << QStringLiteral("%1: %2").arg(t).arg(c.valore(QStringLiteral("select count(*) from ") + t).intero());
    return r;
}

class ImportazioneInterrotta : public prova_console::SuImpianto {
protected:
    void TearDown() override
    {
        sellora::impostaTerminazione({});
        sellora::azzeraStato();
        SuImpianto::TearDown();
    }

    // Sellora's log-on on the company as a clerk does it: listed, then "OK".
    sellora::EsitoAccesso accedi(const QString& nome)
    {
        sellora::azzeraStato();
        const sellora::CaricamentoAccesso elenco = sellora::caricaAccesso(imp.programma);
        EXPECT_TRUE(elenco.database.contains(nome));
        const QString utente = imp.postgres ? qEnvironmentVariable("TEST_PG_USER") : QStringLiteral("sa");
        const QString password = imp.postgres ? qEnvironmentVariable("TEST_PG_PASSWORD") : QString();
        ui::prova::pulisci();
        const sellora::EsitoAccesso e = sellora::eseguiAccesso(nome, imp.server, utente, password);
        sellora::Stato.Connessione.reset();
        return e;
    }

    // The first box of Travix's request with that name.
    QString controlloNome(const QString& nome)
    {
        auto f = imp.finestra();
        imp.scegli(*f);
        f->findChild<QLineEdit*>(QStringLiteral("text50"))->setText(nome);
        ui::prova::pulisci();
        f->Avvia();
        return ui::prova::messaggi().isEmpty() ? QString() : ui::prova::messaggi().first().testo;
    }
};

// What only the server has, run on it alone.
class ImportazioneInterrottaServer : public ImportazioneInterrotta {};

TEST_P(ImportazioneInterrotta, OgniAziendaLasciataERifiutataOIntera)
{
    scriviSorgente(imp.sorgente);
    ASSERT_FALSE(HasFatalFailure());
    sellora::impostaTerminazione([](int) {});

    // A run that completes: the company every other run must equal, and its length.
    // Named to sort after the model: on the server the fixture's model is not named
    // "modello", and a folder without one seeds from its first database.
    auto nomeAzienda = [](const QString& suffisso) {
        return QStringLiteral("vendite%1_%2").arg(QCoreApplication::applicationPid()).arg(suffisso);
    };
    const QString intera = nomeAzienda(QStringLiteral("intera"));
    imp.daEliminare(intera);
    QElapsedTimer orologio;
    orologio.start();
    {
        auto p = avviaImportazione(imp, intera);
        ASSERT_TRUE(p->waitForFinished(60000));
        ASSERT_EQ(p->exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(p->exitCode(), 0);
    }
    const qint64 durata = orologio.elapsed();
    const QStringList attese = righe(imp, intera);
    ASSERT_TRUE(attese.contains(QStringLiteral("mov_contabili: 12000"))) << attese.join(QLatin1Char(' ')).toStdString();
    ASSERT_EQ(accedi(intera), sellora::EsitoAccesso::Riuscito);
    EXPECT_EQ(controlloNome(intera), QStringLiteral("Esiste già un database con lo stesso nome"));

    const quint32 seme = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seme " << seme << ", run completo in " << durata << " ms");
    QRandomGenerator caso(seme);
    constexpr int Giri = 8;
    int rifiutate = 0;
    for (int giro = 0; giro < Giri; ++giro) {
        const QString nome = nomeAzienda(QString::number(giro));
        imp.daEliminare(nome);
        // Moments spread over the whole run, the creation and the schema copy included.
        const qint64 momento = caso.bounded(durata);
        SCOPED_TRACE(testing::Message() << nome.toStdString() << " ucciso dopo " << momento << " ms");
        auto p = avviaImportazione(imp, nome);
        ASSERT_TRUE(p->waitForStarted(10000));
        QThread::msleep(static_cast<unsigned long>(momento));
        // A run that ended on its own before its moment must have completed.
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            ASSERT_TRUE(p->waitForFinished(10000));
        } else {
            EXPECT_EQ(p->exitCode(), 0);
        }

        if (!QFile::exists(QDir(imp.programma).filePath(nome + QStringLiteral(".mdf"))))
            continue;   // killed before the database was listed
        const sellora::EsitoAccesso esito = accedi(nome);
        if (esito == sellora::EsitoAccesso::Riuscito) {
            const QStringList trovate = righe(imp, nome);
            QStringList diverse;
            for (qsizetype i = 0; i < trovate.size() && i < attese.size(); ++i)
                if (trovate[i] != attese[i])
                    diverse << trovate[i] + QStringLiteral(" invece di ") + attese[i];
            EXPECT_EQ(trovate.size(), attese.size());
            EXPECT_TRUE(diverse.isEmpty()) << "aperta, ma non intera: " << diverse.join(QStringLiteral(", ")).toStdString();
            EXPECT_EQ(controlloNome(nome), QStringLiteral("Esiste già un database con lo stesso nome"));
            continue;
        }
        ++rifiutate;
        const QString testo = db::amministrazione::testoImportazioneIncompleta(nome, imp.server);
        ASSERT_EQ(ui::prova::messaggi().size(), 1);
        EXPECT_EQ(ui::prova::messaggi().first().testo, testo);
        EXPECT_EQ(controlloNome(nome), testo);
    }
    // The moments fell inside the runs: some companies were left half made.
    EXPECT_GT(rifiutate, 0);
}

// What a stopped import leaves, both programs refuse with the way out that the technician
// can take: import again under another name, or under the same one after removing the
// file (and on a server the database, by its owner); done as told, the name is free.
TEST_P(ImportazioneInterrotta, UnaAziendaLasciataDiceComeUscirne)
{
    sellora::impostaTerminazione([](int) {});
    const QString nome = imp.nomeUnico(QStringLiteral("_lasciata"));
    imp.daEliminare(nome);
    QList<db::ErroreDb> errori;
    ASSERT_TRUE(db::amministrazione::creaDatabase(imp.parametri(QString()), nome, &errori,
                                                  db::amministrazione::Creazione::Importazione));
    const QString attesa =
        QStringLiteral("L'importazione del database \"%1\" non è stata completata: i suoi dati sono incompleti e non "
                       "può essere usato. Importare di nuovo l'azienda con un altro nome, oppure con lo stesso nome "
                       "dopo aver eliminato il file %1.mdf dalla cartella del programma%2.")
            .arg(nome, imp.postgres ? QStringLiteral(" e il database \"%1\" dal server %2 (lo può eliminare il suo "
                                                     "proprietario)").arg(nome, imp.server)
                                    : QString());
    EXPECT_EQ(accedi(nome), sellora::EsitoAccesso::ImportazioneIncompleta);
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    EXPECT_EQ(ui::prova::messaggi().first().testo, attesa);
    EXPECT_EQ(controlloNome(nome), attesa);

    ASSERT_TRUE(QFile::remove(QDir(imp.programma).filePath(nome + QStringLiteral(".mdf"))));
    if (imp.postgres) {
        db::Connessione c;
        ASSERT_TRUE(c.apri(imp.parametri(QStringLiteral("postgres")))) << c.ultimoErrore().toStdString();
        ASSERT_TRUE(c.esegui(QStringLiteral("DROP DATABASE \"%1\"").arg(nome))) << c.ultimoErrore().toStdString();
    }
    EXPECT_EQ(controlloNome(nome), QStringLiteral("Confermare l'operazione ?"));
}

// A database that an interrupted removal (or creation) left invalid on the server
// (pg_database.datconnlimit = -2, which no connection can open): both programs say, by
// the server's catalogue, that its import or removal did not complete and how to get out
// (its owner drops it); the way out works. Where the catalogue cannot be read, Sellora
// says the connection was not made, with the server's words; where the server cannot be
// reached, Travix's name check says that.
TEST_P(ImportazioneInterrottaServer, UnDatabaseLasciatoNonValidoDalServerDiceComeUscirne)
{
    sellora::impostaTerminazione([](int) {});
    const QString nome = imp.nomeUnico(QStringLiteral("_nonvalido"));
    imp.daEliminare(nome);
    QList<db::ErroreDb> errori;
    ASSERT_TRUE(db::amministrazione::creaDatabase(imp.parametri(QString()), nome, &errori,
                                                  db::amministrazione::Creazione::Importazione));
    db::Connessione admin;
    ASSERT_TRUE(admin.apri(imp.parametri(QStringLiteral("postgres")))) << admin.ultimoErrore().toStdString();
    ASSERT_TRUE(admin.esegui(QStringLiteral("UPDATE pg_database SET datconnlimit = -2 WHERE datname = ?"), {nome}))
        << admin.ultimoErrore().toStdString();
    const QString attesa = db::amministrazione::testoDatabaseNonValido(nome, imp.server);
    EXPECT_TRUE(attesa.startsWith(QStringLiteral("Il database \"%1\" non può essere usato: la sua importazione o la "
                                                 "sua eliminazione non è stata completata").arg(nome)))
        << attesa.toStdString();
    EXPECT_TRUE(attesa.contains(QStringLiteral("lo può eliminare il suo proprietario"))) << attesa.toStdString();

    EXPECT_EQ(accedi(nome), sellora::EsitoAccesso::ImportazioneIncompleta);
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    EXPECT_EQ(ui::prova::messaggi().first().testo, attesa);
    EXPECT_EQ(controlloNome(nome), attesa);

    // A clerk whose role cannot read the server's catalogue (its maintenance database
    // refuses it): the connection was not made, with the server's words.
    const QString ruolo = QStringLiteral("senzacatalogo_%1").arg(QCoreApplication::applicationPid());
    admin.esegui(QStringLiteral("DROP ROLE IF EXISTS ") + ruolo);
    ASSERT_TRUE(admin.esegui(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'prova'").arg(ruolo)));
    ASSERT_TRUE(admin.esegui(
        QStringLiteral("ALTER ROLE %1 IN DATABASE postgres SET session_preload_libraries = 'nessuna_libreria'").arg(ruolo)));
    sellora::azzeraStato();
    sellora::caricaAccesso(imp.programma);
    ui::prova::pulisci();
    EXPECT_EQ(sellora::eseguiAccesso(nome, imp.server, ruolo, QStringLiteral("prova")),
              sellora::EsitoAccesso::ErroreConnessione);
    sellora::Stato.Connessione.reset();
    admin.esegui(QStringLiteral("DROP ROLE ") + ruolo);
    ASSERT_FALSE(ui::prova::messaggi().isEmpty());
    for (const ui::Messaggio& m : ui::prova::messaggi())
        EXPECT_NE(m.testo, attesa);
    const QString riepilogo = ui::prova::messaggi().last().testo;
    EXPECT_TRUE(riepilogo.startsWith(QStringLiteral("Connessione non effettuata "))) << riepilogo.toStdString();
    EXPECT_GT(riepilogo.size(), QStringLiteral("Connessione non effettuata ").size() + 10) << riepilogo.toStdString();

    // The server out of reach: the name check says so, not that the name is taken.
    {
        auto f = imp.finestra();
        imp.scegli(*f);
        const QString altrove = QStringLiteral("127.0.0.1:%1").arg(prova_supporto::portaLibera());
        f->findChild<QLineEdit*>(QStringLiteral("text1"))->setText(altrove);
        f->findChild<QLineEdit*>(QStringLiteral("text50"))->setText(nome);
        ui::prova::pulisci();
        f->Avvia();
        ASSERT_FALSE(ui::prova::messaggi().isEmpty());
        EXPECT_TRUE(ui::prova::messaggi().first().testo.startsWith(
            QStringLiteral("Il server del database \"%1\" non è in esecuzione o non è raggiungibile. Verificare")
                .arg(altrove)))
            << ui::prova::messaggi().first().testo.toStdString();
    }

    // The way out, as told: the owner drops it, the file goes; the name is free.
    ASSERT_TRUE(admin.esegui(QStringLiteral("DROP DATABASE \"%1\"").arg(nome))) << admin.ultimoErrore().toStdString();
    ASSERT_TRUE(QFile::remove(QDir(imp.programma).filePath(nome + QStringLiteral(".mdf"))));
    EXPECT_EQ(controlloNome(nome), QStringLiteral("Confermare l'operazione ?"));
}

INSTANTIATE_TEST_SUITE_P(Motori, ImportazioneInterrotta, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "PostgreSQL" : "Sqlite"; });
INSTANTIATE_TEST_SUITE_P(Motori, ImportazioneInterrottaServer, ::testing::Values(true),
                         [](const auto&) { return "PostgreSQL"; });

}  // namespace
