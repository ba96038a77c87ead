// The tills of a shop on one PostgreSQL server, each clerk with a role of their own in the
// group cassa: a till that vanishes (its link frozen by a relay of the test's own) holds
// the others no longer than the server's bound on its session; a kept sale whose posting
// process belongs to another clerk is settled by its mark and its lock alone; a posting is
// durable whatever the role's settings; a log-on costs one authentication, and is refused
// by a server that cannot serve the tills (in recovery, too old); the marks' table
// without its grant is named with it.
#include "vendita_prova.h"

#include <QCoreApplication>
#include <QtEndian>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include <csignal>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sellora/accesso/login.h"
#include "sellora/vendita/registrazione.h"
#include "server_cassa.h"
#include "tests/supporto/server_finto.h"
#include "tests/supporto/staffetta.h"

using namespace prova_vendita;
using prova_supporto::Staffetta;

namespace {

class SessioneServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        RICHIEDE_SERVER();
        sellora::azzeraStato();
        ui::prova::avvia();
    }
    void TearDown() override
    {
        if (osservatore_.joinable())
            osservatore_.join();
        ui::prova::ferma();
        sellora::azzeraStato();
    }

    // A till's connection as the clerk ruolo, through server (host:port).
    std::unique_ptr<db::Connessione> cassa(Negozio& n, const QString& ruolo, const QString& server = {},
                                           int timeoutComando = 30)
    {
        db::ParametriConnessione p = n.parametri(timeoutComando);
        if (!server.isEmpty())
            p.server = server;
        p.utente = ruolo;
        p.password = QStringLiteral("giusta");
        auto c = std::make_unique<db::Connessione>();
        EXPECT_TRUE(c->apri(p)) << c->ultimoErrore().toStdString();
        return c;
    }

    // One sale of two rows posted on c as the counter does; what it was told in *detto.
    // marche (when given): the till's told marks, which the posting deletes, and then the
    // posting's own, once it is registered.
    bool posta(db::Connessione& c, QStringList* detto = nullptr, vendita::RegistrazioneSospesa* sospesa = nullptr,
               QStringList* marche = nullptr)
    {
        vendita::Documento doc;
        EXPECT_TRUE(prova_vendita::caricaCodiciIva(doc, c, nullptr));
        vendita::DatiRegistrazione d;
        d.numero = 1;
        d.data = oggi();
        d.pagamento = QStringLiteral("Contanti");
        QString marca;
        ui::prova::pulisci();
        const bool ok = vendita::registra(
            c, doc, vendita_({{"A100", "PENNA BLU", 2, 1.20}, {"B200", "PANE", 1, 2.35}}), d, nullptr,
            [sospesa](const vendita::RegistrazioneSospesa& s) {
                if (sospesa)
                    *sospesa = s;
            },
            [&](const vendita::RegistrazioneSospesa& s) {
                marca = s.marca;
                return marche ? *marche : QStringList();
            });
        if (ok && marche)
            *marche = QStringList{marca};
        if (detto)
            *detto = testiMessaggi();
        return ok;
    }

    // Once the server process processo sleeps in the fault, azione (from another thread).
    void quandoDorme(qint64 processo, std::function<void()> azione)
    {
        osservatore_ = prova_vendita::quandoDorme(processo, std::move(azione));
    }
    void attendiOsservatore()
    {
        if (osservatore_.joinable())
            osservatore_.join();
    }

    std::thread osservatore_;
};

qint64 processoDi(db::Connessione& c)
{
    return c.valore(QStringLiteral("select pg_backend_pid()")).intero();
}

// A till whose link freezes while its posting holds the shop's lock row (before its
// COMMIT, and during it): another till, another clerk, posts within the server's bound on
// the vanished till's session; the vanished till is told its sale's fate right.
TEST_F(SessioneServer, UnaCassaSparitaNonTieneLeAltre)
{
    using E = vendita::EsitoRegistrazione;
    struct Caso {
        const char* nome;
        const char* modo;   // empty: the link freezes with the till's COMMIT in it
        E detto;            // what the frozen till tells of its sale
    };
    const Caso casi[] = {
        {"frozen before the COMMIT", "riga", E::NonRegistrata},
        {"frozen during the COMMIT", "attendi", E::Registrata},
        {"frozen with the COMMIT on its way", "", E::Sospesa},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Negozio n(true);
        RICHIEDE_NEGOZIO(n);
        definisciGuasto(n);
        const QString anna = cassiere(n);
        const QString bruno = cassiere(n);
        Staffetta staffetta;
        ASSERT_TRUE(staffetta.pronta());
        // The first till's connection as the log-on makes it, through the relay.
        db::ParametriConnessione p = sellora::parametriCassa(n.nome(), staffetta.server(), anna,
                                                             QStringLiteral("giusta"));
        p.cartella = n.cartella();
        db::Connessione a;
        ASSERT_TRUE(a.apri(p)) << a.ultimoErrore().toStdString();
        auto b = cassa(n, bruno);
        ASSERT_TRUE(b->aperta());
        definisci(n, QStringLiteral("update guasto_prova set modo = '%1'").arg(QString::fromLatin1(caso.modo)));

        QElapsedTimer sparita;
        if (*caso.modo) {
            quandoDorme(processoDi(a), [&] {
                staffetta.congela();
                sparita.start();
            });
        } else {
            staffetta.congelaAlCommit();
            sparita.start();
        }
        QStringList detto;
        vendita::RegistrazioneSospesa sospesa;
        const bool registrataA = posta(a, &detto, &sospesa);
        attendiOsservatore();
        ASSERT_TRUE(sparita.isValid()) << "the till's link was never frozen";
        definisci(n, QStringLiteral("update guasto_prova set modo = ''"));
        // The vanished till, on a new connection of its own, says what became of its sale.
        EXPECT_EQ(registrataA, caso.detto == E::Registrata) << detto.join(u'\n').toStdString();
        ASSERT_EQ(detto.size(), 1);
        EXPECT_EQ(detto[0].contains(QStringLiteral("il server conferma che la vendita è stata registrata")),
                  caso.detto == E::Registrata) << detto[0].toStdString();
        EXPECT_EQ(detto[0].contains(QStringLiteral("non si sa ancora se la vendita è stata registrata")),
                  caso.detto == E::Sospesa) << detto[0].toStdString();
        // The program cut the link at its bound, and says so alone: no word of a server
        // that closed the connection.
        if (caso.detto != E::Registrata) {
            const QString tagliata = QStringLiteral("\n\nIl server del database \"%1\" non ha risposto entro 18 "
                                                    "secondi: il programma ha chiuso la connessione.")
                                         .arg(staffetta.server());
            EXPECT_TRUE(detto[0].endsWith(tagliata)) << detto[0].toStdString();
        }

        // The other till presses again and again, as a clerk would, until its sale is posted.
        bool postata = false;
        while (!postata && sparita.elapsed() < 120000)
            postata = posta(*b, &detto);
        const qint64 secondi = sparita.elapsed() / 1000;
        std::cout << "[ misura ] " << caso.nome << ": the other till posted " << secondi << " s after the vanishing"
                  << std::endl;
        EXPECT_TRUE(postata) << detto.join(u'\n').toStdString();
        EXPECT_LE(secondi, 90);
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), caso.detto == E::Registrata ? 2 : 1);
        // The kept sale, settled by the other clerk at the till: rolled back with the session.
        if (caso.detto == E::Sospesa) {
            EXPECT_EQ(vendita::verificaSospesa(*b, sospesa, nullptr), E::NonRegistrata);
            std::cout << "[ misura ] " << caso.nome << ": the kept sale known " << sparita.elapsed() / 1000
                      << " s after the vanishing" << std::endl;
        }
        a.chiudi();
        b.reset();
        chiudiDefinizioni(n);
    }
}

// A press whose server cannot serve it: the box says that the sale was not registered,
// then the cause in the program's words, naming the server as the till has it, decided by
// the connection's state and the code the server sent, never with the client library's
// guess. The connection lost before the press cannot be opened again: a link that froze
// (given up at the log-on's bound), nothing listening any more, something that takes the
// connection and closes it (the relay before a stopped server, a server of the test's
// own), a server starting up or shutting down, one that ends the session. Or the posting's
// own session is ended while it runs: by the administrator, whose code says so, or by the
// server's stop at once (a server of the test's own), which sends none: told as a
// connection closed without a word, the network among its causes. Nothing is posted.
TEST_F(SessioneServer, UnaCassaCheNonRitrovaIlServerNeDiceLaCausa)
{
    enum class Guasto {
        Congelata, Sparita, DavantiAUnaPortaLibera, ServerFinto, TerminataDallAmministratore, ServerFermato
    };
    struct Caso {
        const char* nome;
        Guasto guasto;
        QByteArray stato;   // the code the server of the test's own answers the start-up with
        const char* causa;
    };
    const char* const nonRaggiungibile = "non è in esecuzione o non è raggiungibile.";
    const char* const chiusa = "ha chiuso la connessione (su comando dell'amministratore, o perché si è arrestato).";
    const char* const senzaCodice = "non risponde più: la connessione si è chiusa senza un motivo detto dal server (si "
                                    "è interrotta la rete fra questo computer e il server, oppure il server si è "
                                    "arrestato).";
    const Caso casi[] = {
        {"link frozen", Guasto::Congelata, {}, "non ha risposto entro 10 secondi."},
        {"nothing listens", Guasto::Sparita, {}, nonRaggiungibile},
        {"relay before a stopped server", Guasto::DavantiAUnaPortaLibera, {}, nonRaggiungibile},
        {"taken and closed", Guasto::ServerFinto, {}, nonRaggiungibile},
        {"starting up or shutting down", Guasto::ServerFinto, "57P03",
         "si sta avviando o arrestando e per ora non accetta connessioni: riprovare fra qualche istante."},
        {"session ended at the start-up", Guasto::ServerFinto, "57P01", chiusa},
        {"the posting's session ended by the administrator", Guasto::TerminataDallAmministratore, {}, chiusa},
        {"the server stopped during the posting", Guasto::ServerFermato, {}, senzaCodice},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // The shop on a cluster of its own, where the test stops the server.
        std::optional<prova_supporto::ServerProprio> proprio;
        if (caso.guasto == Guasto::ServerFermato) {
            proprio.emplace();
            ASSERT_TRUE(proprio->avviato()) << proprio->errore().toStdString();
        }
        Negozio n(true);
        RICHIEDE_NEGOZIO(n);
        const QString anna = cassiere(n);
        chiudiDefinizioni(n);
        std::optional<Staffetta> staffetta(std::in_place);
        ASSERT_TRUE(staffetta->pronta());
        const QString server = staffetta->server();
        db::ParametriConnessione p = sellora::parametriCassa(n.nome(), server, anna, QStringLiteral("giusta"));
        p.cartella = n.cartella();
        db::Connessione a;
        ASSERT_TRUE(a.apri(p)) << a.ultimoErrore().toStdString();
        vendita::Documento doc;
        ASSERT_TRUE(prova_vendita::caricaCodiciIva(doc, a, nullptr));
        const qint64 processo = processoDi(a);
        std::optional<prova_supporto::ServerFinto> finto;
        switch (caso.guasto) {
        case Guasto::Congelata:
            staffetta->congela(true);
            staffetta->taglia();
            break;
        case Guasto::Sparita:
            staffetta.reset();
            break;
        case Guasto::DavantiAUnaPortaLibera:
            staffetta->inoltraA(prova_supporto::portaLibera());
            staffetta->taglia();
            break;
        case Guasto::ServerFinto:
            finto.emplace(caso.stato);
            ASSERT_TRUE(finto->pronto());
            staffetta->inoltraA(finto->porta());
            staffetta->taglia();
            break;
        case Guasto::TerminataDallAmministratore:
        case Guasto::ServerFermato:
            break;
        }
        // While the posting writes its rows (held there by the fault trigger): its session
        // ended, by the administrator's signal to its server process, or by the server's stop.
        if (caso.guasto == Guasto::TerminataDallAmministratore || caso.guasto == Guasto::ServerFermato) {
            definisciGuasto(n);
            definisci(n, QStringLiteral("update guasto_prova set modo = 'riga'"));
            chiudiDefinizioni(n);
            quandoDorme(processo, [&] {
                if (caso.guasto == Guasto::TerminataDallAmministratore)
                    EXPECT_EQ(::kill(static_cast<pid_t>(processo), SIGTERM), 0);
                else
                    EXPECT_TRUE(proprio->arresta()) << proprio->errore().toStdString();
            });
        }
        vendita::DatiRegistrazione d;
        d.numero = 1;
        d.data = oggi();
        d.pagamento = QStringLiteral("Contanti");
        ui::prova::pulisci();
        QElapsedTimer orologio;
        orologio.start();
        EXPECT_FALSE(
            vendita::registra(a, doc, vendita_({{"A100", "PENNA BLU", 2, 1.20}}), d, nullptr));
        attendiOsservatore();
        EXPECT_LT(orologio.elapsed(), 14000);
        EXPECT_EQ(testiMessaggi().join(u'\n').toStdString(),
                  (db::descrizioneGuasto(db::Guasto::ConnessionePersa) + u'\n' + vendita::VenditaNonRegistrata
                   + QStringLiteral("\nLa vendita resta sullo schermo: registrarla di nuovo quando il server del "
                                    "database risponderà.")
                   + QStringLiteral("\n\nIl server del database \"%1\" ").arg(server) + QString::fromUtf8(caso.causa))
                      .toStdString());
        if (proprio) {
            ASSERT_TRUE(proprio->riavvia()) << proprio->errore().toStdString();
            ASSERT_TRUE(n.riapri());
        }
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 0);
        if (finto) {
            EXPECT_GT(finto->connessioni(), 0);
        }
    }
}

// A kept sale of one clerk settled at the till by another clerk: whether its posting's
// process is alive (its link frozen after the COMMIT) or gone with its pid now showing a
// session of a third role, the sale's mark and lock tell its fate at once, and nothing of
// the other processes holds the till.
TEST_F(SessioneServer, UnaVenditaInSospesoDiUnAltroCassiereEVerificataSubito)
{
    enum class Processo { Vivo, PidDiUnAltroRuolo };
    struct Caso {
        const char* nome;
        const char* modo;
        Processo processo;
        vendita::EsitoRegistrazione atteso;
    };
    const Caso casi[] = {
        {"registered, its process alive", "attendi", Processo::Vivo, vendita::EsitoRegistrazione::Registrata},
        {"registered, its pid another role's", "attendi", Processo::PidDiUnAltroRuolo,
         vendita::EsitoRegistrazione::Registrata},
        {"rolled back, its pid another role's", "termina", Processo::PidDiUnAltroRuolo,
         vendita::EsitoRegistrazione::NonRegistrata},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Negozio n(true);
        RICHIEDE_NEGOZIO(n);
        definisciGuasto(n);
        const QString anna = cassiere(n);
        const QString bruno = cassiere(n);
        const QString carla = cassiere(n);
        Staffetta staffetta;
        ASSERT_TRUE(staffetta.pronta());
        auto a = cassa(n, anna, staffetta.server(), 2);
        ASSERT_TRUE(a->aperta());
        definisci(n, QStringLiteral("update guasto_prova set modo = '%1'").arg(QString::fromLatin1(caso.modo)));
        // The database closed to new connections while the COMMIT is held (before the
        // posting, for a process that ends itself in its COMMIT): the till cannot ask, and
        // keeps the sale.
        if (caso.processo == Processo::Vivo)
            quandoDorme(processoDi(*a), [&] {
                ammetti(n, false);
                staffetta.congela();
            });
        else if (QLatin1String(caso.modo) == QLatin1String("attendi"))
            quandoDorme(processoDi(*a), [&] {
                ammetti(n, false);
                staffetta.taglia();
            });
        else
            ammetti(n, false);
        vendita::RegistrazioneSospesa s;
        QStringList detto;
        EXPECT_FALSE(posta(*a, &detto, &s));
        attendiOsservatore();
        ASSERT_FALSE(s.marca.isEmpty()) << detto.join(u'\n').toStdString();
        ammetti(n, true);
        a.reset();

        auto b = cassa(n, bruno);
        auto c = cassa(n, carla);
        ASSERT_TRUE(b->aperta() && c->aperta());
        QElapsedTimer attesa;
        if (caso.processo == Processo::PidDiUnAltroRuolo) {
            // The posting's process gone, its pid given to a session of a third clerk.
            attesa.start();
            while (attesa.elapsed() < 10000
                   && n.intero(QStringLiteral("select count(*) from pg_stat_activity where pid = ?"),
                               {s.transazione.processo}) > 0)
                QThread::msleep(20);
            s.transazione.processo = processoDi(*c);
        } else {
            ASSERT_EQ(n.intero(QStringLiteral("select count(*) from pg_stat_activity where pid = ?"),
                               {s.transazione.processo}),
                      1);
        }
        definisci(n, QStringLiteral("update guasto_prova set modo = ''"));
        attesa.restart();
        QString iddoc;
        EXPECT_EQ(vendita::verificaSospesa(*b, s, &iddoc), caso.atteso) << b->ultimoErrore().toStdString();
        std::cout << "[ misura ] " << caso.nome << ": settled in " << attesa.elapsed() << " ms" << std::endl;
        EXPECT_LT(attesa.elapsed(), 2000);
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")),
                  caso.atteso == vendita::EsitoRegistrazione::Registrata ? 1 : 0);
        // The other processes are left alone.
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from pg_stat_activity where pid = ?"), {processoDi(*c)}), 1);
        b.reset();
        c.reset();
        chiudiDefinizioni(n);
    }
}

// A role (and its database) set by a technician to answer a COMMIT before it is on disk:
// the posting's own transaction still commits synchronously.
TEST_F(SessioneServer, LaRegistrazioneEDurevoleQualunqueSiaIlRuolo)
{
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    for (const char* s : {"create table impegno_prova (valore text)", "grant insert on impegno_prova to public",
                          "create function impegno_prova() returns trigger language plpgsql as $$ begin "
                          "insert into impegno_prova values (current_setting('synchronous_commit')); return null; end $$",
                          "create constraint trigger impegno_prova after insert on documenti deferrable initially "
                          "deferred for each row execute function impegno_prova()"})
        definisci(n, QString::fromUtf8(s));
    const QString anna = cassiere(n);
    definisci(n, QStringLiteral("alter role %1 set synchronous_commit = off").arg(anna));
    definisci(n, QStringLiteral("alter database \"%1\" set synchronous_commit = off").arg(n.nome()));
    auto a = cassa(n, anna);
    ASSERT_TRUE(a->aperta());
    ASSERT_EQ(a->valore(QStringLiteral("select current_setting('synchronous_commit')")).testo(), QStringLiteral("off"));
    QStringList detto;
    ASSERT_TRUE(posta(*a, &detto)) << detto.join(u'\n').toStdString();
    EXPECT_EQ(n.valore(QStringLiteral("select valore from impegno_prova")).toString(), QStringLiteral("on"));
    a.reset();
    chiudiDefinizioni(n);
}

// A till keeps on its server process only the statements whose text is the same sale
// after sale: after sales of 1 to 24 rows, and a change of the schema made through it on
// the way, its server holds no more of them than after its first sale.
TEST_F(SessioneServer, LeIstruzioniTenuteSulServerNonCresconoConLeRighe)
{
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    auto c = n.apri();
    vendita::Documento doc;
    ASSERT_TRUE(prova_vendita::caricaCodiciIva(doc, *c, nullptr));
    auto tenute = [&] { return c->valore(QStringLiteral("select count(*) from pg_prepared_statements")).intero(); };
    qint64 dopoLaPrima = 0;
    const QStringList codici{QStringLiteral("A100"), QStringLiteral("B200"), QStringLiteral("C300")};
    for (int righe = 1; righe <= 24; ++righe) {
        QList<vendita::RigaElenco> elenco;
        for (int i = 0; i < righe; ++i)
            elenco << vendita::componiRiga(codici[i % 3], QStringLiteral("ARTICOLO"), 1, 1.00, 0);
        vendita::DatiRegistrazione d;
        d.numero = righe;
        d.data = oggi();
        ui::prova::pulisci();
        ASSERT_TRUE(vendita::registra(*c, doc, elenco, d, nullptr)) << testiMessaggi().join('|').toStdString();
        if (righe == 1)
            dopoLaPrima = tenute();
        if (righe == 12) {
            ASSERT_TRUE(c->esegui(QStringLiteral("create temporary table schema_cambiato (x integer)")));
        }
    }
    EXPECT_GT(dopoLaPrima, 0);
    EXPECT_LE(tenute(), dopoLaPrima);
}

// A server in recovery (here the test's own, started again as a standby that waits for a
// log nobody sends: read only, as a replica is) is refused at the clerk's log-on, in one
// sentence, before anything is read.
TEST_F(SessioneServer, UnServerInSolaLetturaERifiutatoAllAccesso)
{
    prova_supporto::ServerProprio server(true);
    ASSERT_TRUE(server.avviato()) << server.errore().toStdString();
    std::optional<Negozio> n(std::in_place, true);
    RICHIEDE_NEGOZIO(*n);
    const QString anna = cassiere(*n);
    chiudiDefinizioni(*n);
    const QString cartella = n->cartella();
    const QString nome = n->nome();
    ASSERT_TRUE(server.arresta()) << server.errore().toStdString();
    QFile segnale(server.socket() + QStringLiteral("/dati/standby.signal"));
    ASSERT_TRUE(segnale.open(QIODevice::WriteOnly));
    segnale.close();
    ASSERT_TRUE(server.riavvia()) << server.errore().toStdString();

    sellora::caricaAccesso(cartella);
    ui::prova::pulisci();
    EXPECT_EQ(sellora::eseguiAccesso(nome, server.server(), anna, QStringLiteral("giusta")),
              sellora::EsitoAccesso::ErroreConnessione);
    const QStringList detto = testiMessaggi();
    ASSERT_FALSE(detto.isEmpty());
    EXPECT_TRUE(detto.join(u'\n').contains(QStringLiteral("è in sola lettura (un server di riserva, o in ripristino)")))
        << detto.join(u'\n').toStdString();
    EXPECT_FALSE(sellora::Stato.Connessione && sellora::Stato.Connessione->aperta());
    // The fixture cannot drop its database on a server in recovery: the server goes with it.
    sellora::Stato.Connessione.reset();
    n.reset();
}

// A server older than the programs need (simulated: a relay of the test's own tells the
// till the version of an older server, as such a server announces it at the log-on) is
// refused at the clerk's log-on in one sentence naming the version found and the one
// needed.
TEST_F(SessioneServer, UnServerTroppoVecchioERifiutatoAllAccesso)
{
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    const QString anna = cassiere(n);
    chiudiDefinizioni(n);
    Staffetta staffetta;
    ASSERT_TRUE(staffetta.pronta());
    staffetta.annunciaVersione("12.22 (Debian 12.22-1)");
    sellora::caricaAccesso(n.cartella());
    ui::prova::pulisci();
    EXPECT_EQ(sellora::eseguiAccesso(n.nome(), staffetta.server(), anna, QStringLiteral("giusta")),
              sellora::EsitoAccesso::ErroreConnessione);
    const QString detto = testiMessaggi().join(u'\n');
    EXPECT_TRUE(detto.contains(QStringLiteral("è PostgreSQL 12, e i programmi richiedono PostgreSQL 13 o successivo")))
        << detto.toStdString();
    EXPECT_FALSE(sellora::Stato.Connessione && sellora::Stato.Connessione->aperta());
    sellora::Stato.Connessione.reset();
}

// A refused log-on costs the server one authentication, counted in its log by the
// condition code and the role: a wrong password one failure; an empty password, with a
// password in the client library's environment, is refused without logging on with it.
TEST_F(SessioneServer, UnAccessoRifiutatoEUnaSolaAutenticazione)
{
    prova_supporto::ServerProprio server;
    ASSERT_TRUE(server.avviato()) << server.errore().toStdString();
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    const QString anna = cassiere(n);
    definisci(n, QStringLiteral("alter system set log_connections = on"));
    definisci(n, QStringLiteral("alter system set log_line_prefix = '[%e] %u %c '"));
    definisci(n, QStringLiteral("select pg_reload_conf()"));
    chiudiDefinizioni(n);
    // The lines the server has logged since inizio (its log's size then).
    const QString registro = server.socket() + QStringLiteral("/server.log");
    auto righe = [&registro](qint64 inizio) {
        QThread::msleep(300);
        QFile f(registro);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(inizio))
            return QStringList();
        return QString::fromUtf8(f.readAll()).split(u'\n');
    };
    // The sessions (by their id, the third field) with a line that begins with prefisso.
    auto conta = [](const QStringList& righe, const QString& prefisso) {
        QSet<QString> sessioni;
        for (const QString& r : righe)
            if (r.startsWith(prefisso))
                sessioni.insert(r.section(u' ', 2, 2));
        return sessioni.size();
    };
    const QByteArray primaPassword = qgetenv("PGPASSWORD");
    struct Caso {
        const char* nome;
        const char* digitata;
        const char* ambiente;   // PGPASSWORD
        int fallite;
    };
    const Caso casi[] = {
        {"wrong password", "sbagliata", nullptr, 1},
        {"empty password, the right one in the environment", "", "giusta", 0},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        if (caso.ambiente)
            qputenv("PGPASSWORD", caso.ambiente);
        else
            qunsetenv("PGPASSWORD");
        const qint64 inizio = QFileInfo(registro).size();
        sellora::caricaAccesso(n.cartella());
        ui::prova::pulisci();
        EXPECT_EQ(sellora::eseguiAccesso(n.nome(), server.server(), anna, QString::fromUtf8(caso.digitata)),
                  sellora::EsitoAccesso::ErroreConnessione);
        const QString detto = testiMessaggi().join(u'\n');
        EXPECT_TRUE(detto.contains(QStringLiteral("Nome utente o password errata"))) << detto.toStdString();
        const QStringList log = righe(inizio);
        EXPECT_EQ(conta(log, QStringLiteral("[28P01] ") + anna + QLatin1Char(' ')), caso.fallite) << log.join(u'\n').toStdString();
        EXPECT_EQ(conta(log, QStringLiteral("[00000] ") + anna + QLatin1Char(' ')), 0) << log.join(u'\n').toStdString();
        sellora::Stato.Connessione.reset();
    }
    if (primaPassword.isNull())
        qunsetenv("PGPASSWORD");
    else
        qputenv("PGPASSWORD", primaPassword);
}

// Anna's posting reaches the server and commits, but the link is cut before the answer and
// her till cannot reach the server again: it keeps the sale, its fate not known. Bruno, a
// clerk of the same group, tries meanwhile from a session of his own to list the marks and
// to remove them, by hand and through the marks' function, with a value he makes up and
// with Anna's own, read in her till's file: the server refuses the first two, the function
// removes nothing (a mark goes only by the role that wrote it). The link back, Anna's kept
// sale is settled as registered.
TEST_F(SessioneServer, UnAltroCassiereNonCambiaCioCheDiconoLeMarche)
{
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    definisciGuasto(n);
    const QString anna = cassiere(n);
    const QString bruno = cassiere(n);
    Staffetta staffetta;
    ASSERT_TRUE(staffetta.pronta());
    auto a = cassa(n, anna, staffetta.server());
    ASSERT_TRUE(a->aperta());
    definisci(n, QStringLiteral("update guasto_prova set modo = 'attendi'"));
    // While the COMMIT is held: the link cut, and nothing listening where it led.
    quandoDorme(processoDi(*a), [&] {
        staffetta.inoltraA(prova_supporto::portaLibera());
        staffetta.taglia();
    });
    QStringList detto;
    vendita::RegistrazioneSospesa sospesa;
    EXPECT_FALSE(posta(*a, &detto, &sospesa));
    attendiOsservatore();
    ASSERT_EQ(detto.size(), 1) << detto.join(u'\n').toStdString();
    ASSERT_TRUE(detto[0].contains(QStringLiteral("non si sa ancora se la vendita è stata registrata")))
        << detto[0].toStdString();
    ASSERT_FALSE(sospesa.marca.isEmpty());
    definisci(n, QStringLiteral("update guasto_prova set modo = ''"));
    // The held COMMIT ends on the server with no client to answer.
    const QString marche = QStringLiteral("select count(*) from marche_registrazione where marca = ?");
    QElapsedTimer attesa;
    attesa.start();
    while (n.intero(marche, {sospesa.marca}) == 0 && attesa.elapsed() < 10000)
        QThread::msleep(20);
    ASSERT_EQ(n.intero(marche, {sospesa.marca}), 1) << "the posting committed";

    auto b = cassa(n, bruno);
    ASSERT_TRUE(b->aperta());
    for (const char* sql : {"select marca from marche_registrazione", "delete from marche_registrazione"}) {
        SCOPED_TRACE(sql);
        b->pulisciErrori();
        EXPECT_FALSE(b->esegui(QString::fromLatin1(sql)));
        ASSERT_FALSE(b->errori().isEmpty());
        EXPECT_EQ(b->errori().last().statoSql, QStringLiteral("42501"));
    }
    // Through the owner's functions, by value: a mark Bruno makes up, and Anna's own, which
    // he read in the till's file. Neither is his role's: nothing goes, and none is set as
    // told (a start would then say nothing of Anna's sale).
    const QString detta = QStringLiteral("select detta from marche_registrazione where marca = ?");
    for (const QString& marca : {QUuid::createUuid().toString(QUuid::WithoutBraces), sospesa.marca}) {
        b->pulisciErrori();
        EXPECT_TRUE(vendita::togliMarche(*b, {marca})) << b->ultimoErrore().toStdString();
        EXPECT_TRUE(b->esegui(b->sqlSegnaMarche(1), {marca})) << b->ultimoErrore().toStdString();
        EXPECT_EQ(n.intero(marche, {sospesa.marca}), 1);
        EXPECT_EQ(n.intero(detta, {sospesa.marca}), 0);
    }

    // The link back: the kept sale is told as registered, by its own mark.
    staffetta.inoltraA(0);
    QString iddoc;
    EXPECT_EQ(vendita::verificaSospesa(*a, sospesa, &iddoc), vendita::EsitoRegistrazione::Registrata)
        << a->ultimoErrore().toStdString();
    EXPECT_EQ(iddoc, n.righe(QStringLiteral("select iddocumento from documenti")).join(u','));
    a.reset();
    b.reset();
    chiudiDefinizioni(n);
}

// A clerk's role of the group cassa whose group may not write the marks or remove them (the
// table or its functions added to an older company without their grants), or a company
// made earlier without the functions that remove them: the clerk reads which table, which
// grants or which statements, not that the role is outside the group; nothing is posted.
TEST_F(SessioneServer, LaTabellaDelleMarcheSenzaPermessoENominataConIPermessi)
{
    const QString permessi = QStringLiteral(
        "L'utente non ha il permesso di usare la tabella marche_registrazione del database: sul server, il "
        "proprietario del database deve concedere al gruppo cassa INSERT su quella tabella ed EXECUTE sulle "
        "funzioni leggi_marca_registrazione, togli_marche_registrazione e segna_marche_dette.");
    struct Caso {
        const char* modifica;
        QString detto;
    };
    const Caso casi[] = {
        {"revoke insert on marche_registrazione from cassa", permessi},
        {"revoke execute on function togli_marche_registrazione(text[]) from cassa", permessi},
        {"drop function togli_marche_registrazione(text[])",
         QStringLiteral("Il database non ha le funzioni delle marche di registrazione (leggi_marca_registrazione, "
                        "togli_marche_registrazione e segna_marche_dette): sul server, il proprietario del database deve eseguire le "
                        "istruzioni che il README dà per le aziende create prima.")},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.modifica);
        Negozio n(true);
        RICHIEDE_NEGOZIO(n);
        const QString anna = cassiere(n);
        auto a = cassa(n, anna);
        ASSERT_TRUE(a->aperta());
        QStringList detto;
        // A posting with the grants; the next one removes its mark.
        QStringList marche;
        ASSERT_TRUE(posta(*a, &detto, nullptr, &marche)) << detto.join(u'\n').toStdString();
        definisci(n, QString::fromLatin1(caso.modifica));
        const qint64 prima = n.intero(QStringLiteral("select count(*) from documenti"));
        EXPECT_FALSE(posta(*a, &detto, nullptr, &marche));
        ASSERT_EQ(detto.size(), 1) << detto.join(u'\n').toStdString();
        EXPECT_TRUE(detto[0].startsWith(caso.detto + u'\n')) << detto[0].toStdString();
        EXPECT_TRUE(detto[0].contains(vendita::VenditaNonRegistrata)) << detto[0].toStdString();
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), prima);
        a.reset();
        chiudiDefinizioni(n);
    }
}

}  // namespace
