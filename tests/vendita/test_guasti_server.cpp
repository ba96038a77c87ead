// The server lost while a sale's COMMIT is under way, made deterministic with a deferred
// trigger of the test database that runs inside the COMMIT: the counter window asks the
// server what became of the sale before it tells the clerk, keeps a sale whose fate the
// server cannot tell yet, and settles it at the next attempt before anything else is
// posted. Whatever happened, the sale ends up on the server exactly once.
#include "vendita_prova.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

#include <csignal>
#include <cstdlib>

#include <libpq-fe.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "piattaforma/db/sessione.h"
#include "piattaforma/ui/campi.h"
#include "tests/supporto/programma_prova.h"
#include "sellora/accesso/esci.h"
#include "sellora/stampa/stampamodulo.h"
#include "sellora/vendita/docdoc.h"
#include "sellora/vendita/registrazione.h"
#include "sellora/vendita/sospesa.h"
#include "banco_prova.h"
#include "file_bloccato.h"
#include "giornale_guasto.h"
#include "sincronia_guasta.h"
#include "server_cassa.h"

using namespace prova_vendita;
using vendita::DOCDOC;

namespace {


// Waits, within a bound a loaded machine still meets, until no other process of the
// shop's database holds a transaction (a COMMIT held by the fault, then ending on the
// server with no client to answer): what it stored is then what the test reads.
void attendiTransazioniConcluse(Negozio& n)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000
           && n.intero(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database() "
                                      "and pid <> pg_backend_pid() and (wait_event = 'PgSleep' or backend_xid is not "
                                      "null)"))
                  > 0)
        QThread::msleep(20);
}

// The server process of the shop's database asleep in the fault trigger (a posting's
// COMMIT held), waited for within 10 s; 0 when none came.
qint64 processoAddormentato(Negozio& n)
{
    for (int i = 0; i < 1000; ++i) {
        const qint64 p = n.intero(QStringLiteral("select coalesce(max(pid), 0) from pg_stat_activity where "
                                                 "wait_event = 'PgSleep' and datname = current_database()"));
        if (p > 0)
            return p;
        QThread::msleep(10);
    }
    return 0;
}

// The files of the kept sales in the shop's program folder.
QStringList fileSospesi(Negozio& n)
{
    return QDir(n.cartella()).entryList({QStringLiteral("vendita_sospesa-*.json")}, QDir::Files);
}

class ServerPerso : public ::testing::Test {
protected:
    void SetUp() override
    {
        sellora::azzeraStato();
        ui::prova::avvia();
        sellora::provastampa::avvia();
    }
    void TearDown() override
    {
        if (taglio_.joinable())
            taglio_.join();
        f.reset();
        DOCDOC::impostaAccesso({});
        sellora::provastampa::ferma();
        ui::prova::ferma();
        sellora::azzeraStato();
    }

    // On the shop's database, as the role ruolo (password "giusta") when one is named.
    void apri(Negozio& n, const QString& ruolo = {})
    {
        ASSERT_TRUE(n.apriStato());
        if (!ruolo.isEmpty()) {
            db::ParametriConnessione p = n.parametri();
            p.utente = ruolo;
            p.password = QStringLiteral("giusta");
            sellora::Stato.Connessione = std::make_unique<db::Connessione>();
            ASSERT_TRUE(sellora::Stato.Connessione->apri(p)) << sellora::Stato.Connessione->ultimoErrore().toStdString();
        }
        apriBanco(f);
        codice()->setFocus();
        QCoreApplication::processEvents();
    }
    QLineEdit* codice() { return f->findChild<QLineEdit*>(QStringLiteral("Codice")); }
    QListWidget* lista() { return f->findChild<QListWidget*>(QStringLiteral("List1")); }
    void vendi(const QString& cod, const QString& quantita) { vendiAlBanco(*f, cod, quantita); }
    // "Solo registrazione".
    void registra() { f->findChild<QPushButton*>(QStringLiteral("Command2"))->click(); }

    // While the next posting's COMMIT is held by the trigger: the database first closed to
    // new connections (chiudi), then the posting's connection cut on the program's side.
    void tagliaAlCommit(Negozio& n, bool chiudi, std::function<void()> poi = {})
    {
        taglio_ = prova_vendita::tagliaAlCommit(
            n, chiudi,
            [this, poi] {
                tagliato_ = true;
                if (poi)
                    poi();
            },
            &processo_);
    }

    std::unique_ptr<DOCDOC> f;
    std::thread taglio_;
    std::atomic<bool> tagliato_{false};
    qint64 processo_ = 0;   // the server process of the last posting cut at its COMMIT
};

// A connection to the shop's database once its server takes them again.
bool attendiServer(Negozio& n)
{
    for (int i = 0; i < 300; ++i) {
        if (n.riapri())
            return true;
        QThread::msleep(100);
    }
    return false;
}

// A sale whose COMMIT was held and cut, then whose server crashed (all of it, or one of its
// processes) before its fate could be asked, while the clerk's sale was kept: the crash
// hands the kept sale's transaction id, document id and receipt number out again, to
// whatever commits next. The kept sale's next press is told nothing of a registration, and
// posts it once. Posted as a clerk's role of the clerks' group, on a durable server of the
// test's own.
TEST_F(ServerPerso, UnaVenditaInSospesoNonERegistrataDaCioCheUnAltroScriveDopoUnCrollo)
{
    RICHIEDE_SERVER();
    enum class Crollo { Server, UnProcesso };
    for (const Crollo crollo : {Crollo::Server, Crollo::UnProcesso}) {
        SCOPED_TRACE(crollo == Crollo::Server ? "server stopped and started again" : "one server process killed");
        prova_supporto::ServerProprio server(true);
        ASSERT_TRUE(server.avviato()) << server.errore().toStdString();
        Negozio n(true);
        RICHIEDE_NEGOZIO(n);
        definisciGuasto(n);
        const QString ruolo = cassiere(n);
        apri(n, ruolo);
        vendi(QStringLiteral("A100"), QStringLiteral("2"));
        vendi(QStringLiteral("B200"), QStringLiteral("1"));
        ASSERT_EQ(lista()->count(), 2);
        const QList<vendita::RigaElenco> righe = f->elenco();
        const QString pagamento = f->findChild<QComboBox*>(QStringLiteral("Combo2"))->currentText();
        ui::prova::pulisci();

        definisci(n, QStringLiteral("update guasto_prova set modo = 'lungo'"));
        chiudiDefinizioni(n);
        // Nothing commits between the posting's writes and the crash, so that they never
        // reach the server's log and the crash hands their ids out again.
        if (crollo == Crollo::Server)
            tagliaAlCommit(n, false, [&server] { server.arresta(); });
        else
            tagliaAlCommit(n, false, [this] { ::kill(static_cast<pid_t>(processo_), SIGKILL); });
        registra();
        taglio_.join();
        ASSERT_TRUE(tagliato_.exchange(false));
        ASSERT_TRUE(f->venditaSospesa()) << testiMessaggi().join(u'\n').toStdString();
        ASSERT_EQ(testiMessaggi().size(), 1);
        EXPECT_TRUE(testiMessaggi()[0].contains(QStringLiteral("non si sa ancora"))) << testiMessaggi()[0].toStdString();

        if (crollo == Crollo::Server) {
            ASSERT_TRUE(server.riavvia()) << server.errore().toStdString();
            ASSERT_TRUE(attendiServer(n));
            // Another till posts the same sale: it takes the kept sale's ids and number.
            auto altra = n.apri();
            vendita::Documento doc;
            ASSERT_TRUE(prova_vendita::caricaCodiciIva(doc, *altra, nullptr));
            vendita::DatiRegistrazione d;
            d.numero = 1;
            d.data = oggi();
            d.pagamento = pagamento;
            ASSERT_TRUE(vendita::registra(*altra, doc, righe, d, nullptr)) << testiMessaggi().join(u'\n').toStdString();
            EXPECT_EQ(d.numero, 1);
        } else {
            // The posting's process was killed: the server ended every process and recovered,
            // without restarting. Any other transaction commits.
            ASSERT_TRUE(attendiServer(n));
        }
        n.sql(QStringLiteral("update guasto_prova set modo = ''"));
        const qint64 prima = n.intero(QStringLiteral("select count(*) from documenti"));

        ui::prova::pulisci();
        registra();
        const QStringList detto = testiMessaggi();
        for (const QString& t : detto)
            EXPECT_FALSE(t.contains(QStringLiteral("è stata registrata con il numero"))) << t.toStdString();
        EXPECT_FALSE(f->venditaSospesa());
        EXPECT_EQ(lista()->count(), 0) << detto.join(u'\n').toStdString();
        // The kept sale is on the server once, under a number of its own, with its rows.
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), prima + 1);
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti_righe")), 2 * (prima + 1));
        controllaNumerazione(n, prima + 1);
        f.reset();
        sellora::Stato.Connessione.reset();
        chiudiDefinizioni(n);
    }
}

TEST_F(ServerPerso, IlCassiereSaSempreSeLaVenditaERegistrataEMaiDueVolte)
{
    enum class Dopo { Registrata, NonRegistrata, Persa, Ignoto };
    struct Caso {
        const char* nome;
        const char* modo;       // what the trigger does inside the COMMIT
        bool taglia;            // the connection cut while the COMMIT is held
        bool chiudi;            // ...and the database closed to new connections
        bool confermata;        // what the server did
        Dopo detto;             // what the clerk is told at once
        bool aggiunge = false;  // before the next attempt the clerk adds one more A100 row
    };
    const Caso casi[] = {
        {"committed, answer lost", "attendi", true, false, true, Dopo::Registrata},
        {"process ended in the commit", "termina", false, false, false, Dopo::NonRegistrata},
        {"committed, server not reachable", "attendi", true, true, true, Dopo::Ignoto},
        {"rolled back, server not reachable", "termina", false, true, false, Dopo::Ignoto},
        {"committed, server not reachable, a row added", "attendi", true, true, true, Dopo::Ignoto, true},
        {"rolled back, server not reachable, a row added", "termina", false, true, false, Dopo::Ignoto, true},
        {"connection cut under a row", "riga", true, false, false, Dopo::Persa},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Negozio n(true);
        RICHIEDE_NEGOZIO(n);
        definisciGuasto(n);
        apri(n);
        vendi(QStringLiteral("A100"), QStringLiteral("2"));
        vendi(QStringLiteral("B200"), QStringLiteral("1"));
        ASSERT_EQ(lista()->count(), 2);
        QStringList righeVendita;   // as the list shows them, trailing blanks aside
        for (int i = 0; i < lista()->count(); ++i)
            righeVendita << lista()->item(i)->text().trimmed();
        ui::prova::pulisci();

        definisci(n, QStringLiteral("update guasto_prova set modo = '%1'").arg(QString::fromLatin1(c.modo)));
        if (c.taglia)
            tagliaAlCommit(n, c.chiudi);
        else if (c.chiudi)   // the process ends itself; no new connection is let in after it
            ammetti(n, false);
        QElapsedTimer orologio;
        orologio.start();
        registra();
        if (taglio_.joinable())
            taglio_.join();
        EXPECT_LT(orologio.elapsed(), 10000);
        EXPECT_EQ(tagliato_.exchange(false), c.taglia);
        ammetti(n, true);
        // The held COMMIT ends on the server whatever the program was told.
        attendiTransazioniConcluse(n);
        definisci(n, QStringLiteral("update guasto_prova set modo = ''"));
        const QString documenti = QStringLiteral("select count(*) from documenti");
        EXPECT_EQ(n.intero(documenti), c.confermata ? 1 : 0);

        const QStringList detto = testiMessaggi();
        ASSERT_EQ(detto.size(), 1) << detto.join(u'\n').toStdString();
        switch (c.detto) {
        case Dopo::Registrata:
            EXPECT_TRUE(detto[0].contains(QStringLiteral("è stata registrata con il numero 1"))) << detto[0].toStdString();
            EXPECT_EQ(lista()->count(), 0) << "the window moves on as after any posting";
            EXPECT_EQ(f->findChild<ui::CampoNumero*>(QStringLiteral("Text1"))->valore(), 2);
            EXPECT_FALSE(f->venditaSospesa());
            break;
        case Dopo::NonRegistrata:
            EXPECT_TRUE(detto[0].contains(QStringLiteral("NON è stata registrata"))) << detto[0].toStdString();
            EXPECT_EQ(lista()->count(), 2) << "the sale stays on screen to post again";
            EXPECT_FALSE(f->venditaSospesa());
            break;
        case Dopo::Persa:
            EXPECT_TRUE(detto[0].startsWith(db::descrizioneGuasto(db::Guasto::ConnessionePersa))) << detto[0].toStdString();
            EXPECT_TRUE(detto[0].contains(QStringLiteral("La vendita non è stata registrata."))) << detto[0].toStdString();
            EXPECT_EQ(lista()->count(), 2) << "the sale stays on screen to post again";
            EXPECT_FALSE(f->venditaSospesa());
            break;
        case Dopo::Ignoto:
            EXPECT_TRUE(detto[0].contains(QStringLiteral("non si sa ancora se la vendita è stata registrata")))
                << detto[0].toStdString();
            EXPECT_TRUE(detto[0].contains(QStringLiteral("NON inserirla di nuovo"))) << detto[0].toStdString();
            EXPECT_EQ(lista()->count(), 2);
            EXPECT_TRUE(f->venditaSospesa());
            break;
        }
        // A session the server ended in the COMMIT: after the sale's fate, that the server
        // closed the connection, in the program's words alone.
        if (QLatin1String(c.modo) == QLatin1String("termina")) {
            const QString chiusa = QStringLiteral("\n\nIl server del database \"%1\" ha chiuso la connessione (su "
                                                  "comando dell'amministratore, o perché si è arrestato).")
                                       .arg(sellora::Stato.Connessione->parametri().server);
            EXPECT_TRUE(detto[0].endsWith(chiusa)) << detto[0].toStdString();
        }

        // The next attempt, with the server back (the clerk may have added a row): no sale
        // is ever on the server twice.
        const QString righeDocumenti = QStringLiteral("select count(*) from documenti_righe");
        ui::prova::pulisci();
        if (c.aggiunge) {
            vendi(QStringLiteral("A100"), QStringLiteral("1"));
            ASSERT_EQ(lista()->count(), 3);
            ui::prova::pulisci();
        }
        registra();
        const QStringList poi = testiMessaggi();
        EXPECT_FALSE(f->venditaSospesa());
        if (c.aggiunge && c.confermata) {
            // The kept sale is registered and the screen is not that sale: nothing is
            // posted on this press, and the clerk is told both.
            EXPECT_EQ(n.intero(documenti), 1);
            EXPECT_EQ(n.intero(righeDocumenti), 2);
            EXPECT_EQ(lista()->count(), 3);
            ASSERT_EQ(poi.size(), 1) << poi.join(u'\n').toStdString();
            EXPECT_TRUE(poi[0].contains(QStringLiteral("rimasta in sospeso è stata registrata con il numero 1")))
                << poi[0].toStdString();
            EXPECT_TRUE(poi[0].contains(QStringLiteral("La vendita sullo schermo NON è stata registrata")))
                << poi[0].toStdString();
            // The next press posts the screen as any sale.
            ui::prova::pulisci();
            registra();
            EXPECT_TRUE(testiMessaggi().isEmpty()) << testiMessaggi().join(u'\n').toStdString();
            EXPECT_EQ(n.intero(documenti), 2);
            EXPECT_EQ(n.intero(righeDocumenti), 5);
            EXPECT_EQ(lista()->count(), 0);
            controllaNumerazione(n, 2);
        } else if (c.aggiunge) {
            // The kept sale is not registered and the screen is not that sale, perhaps it
            // changed: nothing is posted on this press; the clerk reads what the kept sale
            // held and checks the screen against it, never told to enter it again after the
            // screen was posted.
            EXPECT_EQ(n.intero(documenti), 0);
            EXPECT_EQ(lista()->count(), 3);
            ASSERT_EQ(poi.size(), 1) << poi.join(u'\n').toStdString();
            EXPECT_TRUE(poi[0].contains(QStringLiteral("rimasta in sospeso (numero 1) NON è stata registrata")))
                << poi[0].toStdString();
            for (const QString& riga : righeVendita)
                EXPECT_TRUE(poi[0].contains(riga)) << poi[0].toStdString();
            EXPECT_TRUE(poi[0].contains(QStringLiteral("Totale: 4,75"))) << poi[0].toStdString();
            EXPECT_TRUE(poi[0].contains(QStringLiteral("Anche la vendita sullo schermo NON è stata registrata")))
                << poi[0].toStdString();
            EXPECT_FALSE(poi[0].contains(QStringLiteral("inserita di nuovo"))) << poi[0].toStdString();
            // The next press posts the screen once.
            ui::prova::pulisci();
            registra();
            EXPECT_TRUE(testiMessaggi().isEmpty()) << testiMessaggi().join(u'\n').toStdString();
            EXPECT_EQ(n.intero(documenti), 1);
            EXPECT_EQ(n.intero(righeDocumenti), 3);
            EXPECT_EQ(lista()->count(), 0);
            controllaNumerazione(n, 1);
        } else {
            // The screen is the kept sale: it is on the server once, and the window has
            // moved on; the clerk hears of it only when it had been registered.
            EXPECT_EQ(n.intero(documenti), 1);
            EXPECT_EQ(n.intero(righeDocumenti), 2);
            EXPECT_EQ(lista()->count(), 0);
            if (c.detto == Dopo::Ignoto && c.confermata) {
                ASSERT_EQ(poi.size(), 1);
                EXPECT_TRUE(poi[0].contains(QStringLiteral("rimasta in sospeso è stata registrata con il numero 1")))
                    << poi[0].toStdString();
            } else {
                EXPECT_TRUE(poi.isEmpty()) << poi.join(u'\n').toStdString();
            }
            controllaNumerazione(n, 1);
        }
        f.reset();
        sellora::Stato.Connessione.reset();
        chiudiDefinizioni(n);
    }
}

// The server restarted under an idle counter (its process ended) and not taking
// connections yet: one Italian message says so (and, at the posting, that the sale was not
// registered) and the sale stays on screen; once the server is back the next attempt
// opens a new connection and posts.
TEST_F(ServerPerso, DopoIlRiavvioDelServerLaCassaRegistraAncora)
{
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    apri(n);
    vendi(QStringLiteral("A100"), QStringLiteral("2"));
    ASSERT_EQ(lista()->count(), 1);
    ui::prova::pulisci();
    const qint64 processo = sellora::Stato.Connessione->valore(QStringLiteral("select pg_backend_pid()")).intero();
    ammetti(n, false);
    QString errore;
    ASSERT_TRUE(prova_supporto::eseguiSulServer(QStringLiteral("termina_") + n.nome(),
                                                QStringLiteral("select pg_terminate_backend(%1, 5000)").arg(processo),
                                                &errore))
        << errore.toStdString();

    // The loss met while a row is entered is no posting: it says nothing of a sale's fate.
    QTest::keyClicks(codice(), QStringLiteral("B200"));
    QTest::keyClick(codice(), Qt::Key_Return);
    QStringList detto = testiMessaggi();
    ASSERT_EQ(detto.size(), 1) << detto.join(u'\n').toStdString();
    EXPECT_TRUE(detto[0].startsWith(db::descrizioneGuasto(db::Guasto::ConnessionePersa))) << detto[0].toStdString();
    EXPECT_FALSE(detto[0].contains(QStringLiteral("registrata"))) << detto[0].toStdString();
    EXPECT_EQ(lista()->count(), 1);
    codice()->clear();

    // The same loss met by the posting (at the re-read of the VAT codes, before its
    // transaction) tells the clerk the sale was not registered.
    ui::prova::pulisci();
    registra();
    detto = testiMessaggi();
    ASSERT_EQ(detto.size(), 1) << detto.join(u'\n').toStdString();
    EXPECT_TRUE(detto[0].startsWith(db::descrizioneGuasto(db::Guasto::ConnessionePersa)
                                    + QStringLiteral("\nLa vendita non è stata registrata.")))
        << detto[0].toStdString();
    EXPECT_EQ(lista()->count(), 1);
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 0);

    ammetti(n, true);
    ui::prova::pulisci();
    registra();
    EXPECT_TRUE(testiMessaggi().isEmpty()) << testiMessaggi().join(u'\n').toStdString();
    EXPECT_EQ(lista()->count(), 0);
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 1);
    f.reset();
    sellora::Stato.Connessione.reset();
}

// A press while the server is stopped sends nothing: the clerk reads that the sale was not
// registered and that it stays on the screen, to be posted once the server answers again;
// the next press after the restart posts it, once.
TEST_F(ServerPerso, UnaPressioneColServerFermoDiceCheLaVenditaNonERegistrataEResta)
{
    RICHIEDE_SERVER();
    prova_supporto::ServerProprio server(true);
    ASSERT_TRUE(server.avviato()) << server.errore().toStdString();
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    apri(n);
    vendi(QStringLiteral("A100"), QStringLiteral("2"));
    ASSERT_EQ(lista()->count(), 1);
    n.chiudi();
    ASSERT_TRUE(server.arresta()) << server.errore().toStdString();

    ui::prova::pulisci();
    registra();
    QStringList detto = testiMessaggi();
    ASSERT_EQ(detto.size(), 1) << detto.join(u'\n').toStdString();
    EXPECT_TRUE(detto[0].contains(QStringLiteral("La vendita non è stata registrata")));
    EXPECT_TRUE(detto[0].contains(QStringLiteral("La vendita resta sullo schermo: registrarla di nuovo quando il "
                                                 "server del database risponderà.")))
        << detto[0].toStdString();
    EXPECT_FALSE(f->venditaSospesa());
    EXPECT_EQ(lista()->count(), 1);

    ASSERT_TRUE(server.riavvia()) << server.errore().toStdString();
    ASSERT_TRUE(attendiServer(n));
    ui::prova::pulisci();
    registra();
    EXPECT_TRUE(testiMessaggi().isEmpty()) << testiMessaggi().join(u'\n').toStdString();
    EXPECT_EQ(lista()->count(), 0);
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 1);
    f.reset();
    sellora::Stato.Connessione.reset();
}

// A sale whose fate the server could not tell is settled when the clerk closes the
// counter: while the server cannot be asked the clerk is told its number and what it held,
// to check it before entering the sale again; once the server answers, what became of it.
// A posting tried meanwhile with another sale on the screen posts nothing and says so.
TEST_F(ServerPerso, ChiudendoLaCassaLaVenditaInSospesoEVerificata)
{
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    definisciGuasto(n);
    apri(n);
    vendi(QStringLiteral("A100"), QStringLiteral("2"));
    vendi(QStringLiteral("B200"), QStringLiteral("1"));
    ASSERT_EQ(lista()->count(), 2);
    const QStringList righe{lista()->item(0)->text().trimmed(), lista()->item(1)->text().trimmed()};
    definisci(n, QStringLiteral("update guasto_prova set modo = 'attendi'"));
    tagliaAlCommit(n, true);
    registra();
    taglio_.join();
    ASSERT_TRUE(f->venditaSospesa());
    attendiTransazioniConcluse(n);
    definisci(n, QStringLiteral("update guasto_prova set modo = ''"));

    // The clerk takes a row off and tries again while the server is still out of reach.
    lista()->setCurrentRow(1);
    f->findChild<QPushButton*>(QStringLiteral("Command3"))->click();
    ASSERT_EQ(lista()->count(), 1);
    ui::prova::pulisci();
    registra();
    QStringList detto = testiMessaggi();
    ASSERT_EQ(detto.size(), 1) << detto.join(u'\n').toStdString();
    EXPECT_TRUE(detto[0].contains(QStringLiteral("non si sa se la vendita rimasta in sospeso (numero 1)")))
        << detto[0].toStdString();
    EXPECT_TRUE(detto[0].contains(QStringLiteral("La vendita sullo schermo non è stata registrata.")))
        << detto[0].toStdString();
    EXPECT_EQ(lista()->count(), 1);
    EXPECT_TRUE(f->venditaSospesa());

    // The clerk closes the counter and answers "NO" at the exit question.
    auto chiudiERimani = [this] {
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<sellora::ESCI*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->findChild<QPushButton*>(QStringLiteral("Command3"))->click();
        });
        ui::prova::pulisci();
        f->close();
        return testiMessaggi();
    };
    detto = chiudiERimani();
    ASSERT_EQ(detto.size(), 1) << detto.join(u'\n').toStdString();
    EXPECT_TRUE(detto[0].contains(QStringLiteral("non si sa se la vendita rimasta in sospeso (numero 1)")))
        << detto[0].toStdString();
    // What it held, for a clerk who no longer has it on the screen.
    for (const QString& riga : righe)
        EXPECT_TRUE(detto[0].contains(riga)) << detto[0].toStdString();
    EXPECT_TRUE(detto[0].contains(QStringLiteral("Totale: 4,75"))) << detto[0].toStdString();
    EXPECT_TRUE(f->venditaSospesa()) << "still to settle at the next attempt";

    ammetti(n, true);
    detto = chiudiERimani();
    ASSERT_EQ(detto.size(), 1) << detto.join(u'\n').toStdString();
    EXPECT_TRUE(detto[0].contains(QStringLiteral("rimasta in sospeso è stata registrata con il numero 1")))
        << detto[0].toStdString();
    EXPECT_FALSE(f->venditaSospesa());
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 1);
    f.reset();
    sellora::Stato.Connessione.reset();
    chiudiDefinizioni(n);
}

// A kept sale found registered while the clerk changed only the payment, the note or the
// date on the screen: the screen is not that sale, so nothing is posted on that press and
// the clerk is told; the change is not lost.
TEST_F(ServerPerso, UnaVenditaInSospesoCambiataFuoriDalleRigheNonERegistrataDiNascosto)
{
    struct Caso {
        const char* nome;
        std::function<void(DOCDOC&)> cambia;
    };
    const Caso casi[] = {
        {"payment",
         [](DOCDOC& f) {
             auto* c = f.findChild<QComboBox*>(QStringLiteral("Combo2"));
             c->addItem(QStringLiteral("Carta di credito"));
             c->setCurrentIndex(c->count() - 1);
         }},
        {"note", [](DOCDOC& f) { f.findChild<QLineEdit*>(QStringLiteral("Riganote"))->setText(QStringLiteral("reso")); }},
        {"date", [](DOCDOC& f) {
             f.findChild<ui::CampoData*>(QStringLiteral("text2"))->impostaTesto(
                 QDate::currentDate().addDays(QDate::currentDate().day() == 1 ? 1 : -1).toString(QStringLiteral("dd/MM/yyyy")));
         }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Negozio n(true);
        RICHIEDE_NEGOZIO(n);
        definisciGuasto(n);
        apri(n);
        vendi(QStringLiteral("A100"), QStringLiteral("2"));
        vendi(QStringLiteral("B200"), QStringLiteral("1"));
        definisci(n, QStringLiteral("update guasto_prova set modo = 'attendi'"));
        tagliaAlCommit(n, true);
        registra();
        taglio_.join();
        ASSERT_TRUE(f->venditaSospesa());
        attendiTransazioniConcluse(n);
        definisci(n, QStringLiteral("update guasto_prova set modo = ''"));
        ammetti(n, true);
        ASSERT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 1);

        c.cambia(*f);
        ui::prova::pulisci();
        registra();
        const QStringList detto = testiMessaggi();
        ASSERT_EQ(detto.size(), 1) << detto.join(u'\n').toStdString();
        EXPECT_TRUE(detto[0].contains(QStringLiteral("rimasta in sospeso è stata registrata con il numero 1")))
            << detto[0].toStdString();
        EXPECT_TRUE(detto[0].contains(QStringLiteral("La vendita sullo schermo NON è stata registrata")))
            << detto[0].toStdString();
        EXPECT_EQ(lista()->count(), 2) << "the changed sale stays on the screen";
        EXPECT_FALSE(f->venditaSospesa());
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 1);
        f.reset();
        sellora::Stato.Connessione.reset();
        chiudiDefinizioni(n);
    }
}

// Leaving the counter with a kept sale that is found not registered and still on the
// screen: the clerk reads what it held, as in the other ways out.
TEST_F(ServerPerso, UscendoUnaVenditaInSospesoNonRegistrataDiceLeSueRighe)
{
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    definisciGuasto(n);
    apri(n);
    vendi(QStringLiteral("A100"), QStringLiteral("2"));
    vendi(QStringLiteral("B200"), QStringLiteral("1"));
    const QStringList righe{lista()->item(0)->text().trimmed(), lista()->item(1)->text().trimmed()};
    definisci(n, QStringLiteral("update guasto_prova set modo = 'termina'"));
    ammetti(n, false);
    registra();
    ASSERT_TRUE(f->venditaSospesa());
    definisci(n, QStringLiteral("update guasto_prova set modo = ''"));
    ammetti(n, true);

    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<sellora::ESCI*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->findChild<QPushButton*>(QStringLiteral("Command3"))->click();
    });
    ui::prova::pulisci();
    f->close();
    const QStringList detto = testiMessaggi();
    ASSERT_EQ(detto.size(), 1) << detto.join(u'\n').toStdString();
    EXPECT_TRUE(detto[0].contains(QStringLiteral("rimasta in sospeso (numero 1) NON è stata registrata")))
        << detto[0].toStdString();
    for (const QString& riga : righe)
        EXPECT_TRUE(detto[0].contains(riga)) << detto[0].toStdString();
    EXPECT_TRUE(detto[0].contains(QStringLiteral("Totale: 4,75"))) << detto[0].toStdString();
    EXPECT_FALSE(f->venditaSospesa());
    f.reset();
    sellora::Stato.Connessione.reset();
    chiudiDefinizioni(n);
}

// A till that stops while a sale's fate is not known (the window gone without its exit, as
// in a crash): at its next log-on to the company, before the counter opens, the sale is
// settled and the clerk told what became of it, with what it held when it must be entered
// again; it is never posted twice. A company without the table of marks, or without the
// owner's functions that reach it, cannot tell: the clerk is told the number to check, and
// why, and the till is not held.
TEST_F(ServerPerso, UnaVenditaInSospesoSopravviveAllaCassaEVieneVerificataAlProssimoAccesso)
{
    enum class Poi { Registrata, NonRegistrata, Ignota, Indeterminabile };
    struct Caso {
        const char* nome;
        const char* modo;
        bool taglia;
        const char* senzaMarche;   // what the company lacks of the marks, dropped
        bool illeggibile;   // the mark cannot be read at the next log-on
        Poi detto;
    };
    const Caso casi[] = {
        {"committed", "attendi", true, nullptr, false, Poi::Registrata},
        {"rolled back", "termina", false, nullptr, false, Poi::NonRegistrata},
        {"mark not readable", "attendi", true, nullptr, true, Poi::Ignota},
        {"company without marks", "attendi", true, "drop table marche_registrazione", false, Poi::Indeterminabile},
        {"company without the marks' functions", "attendi", true,
         "drop function leggi_marca_registrazione(text), togli_marche_registrazione(text[])", false,
         Poi::Indeterminabile},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Negozio n(true);
        RICHIEDE_NEGOZIO(n);
        definisciGuasto(n);
        const QString ruolo = cassiere(n);
        if (c.senzaMarche)
            definisci(n, QString::fromLatin1(c.senzaMarche));
        apri(n, ruolo);
        vendi(QStringLiteral("A100"), QStringLiteral("2"));
        vendi(QStringLiteral("B200"), QStringLiteral("1"));
        const QStringList righe{lista()->item(0)->text().trimmed(), lista()->item(1)->text().trimmed()};
        definisci(n, QStringLiteral("update guasto_prova set modo = '%1'").arg(QString::fromLatin1(c.modo)));
        if (c.taglia)
            tagliaAlCommit(n, true);
        else
            ammetti(n, false);
        registra();
        if (taglio_.joinable())
            taglio_.join();
        ASSERT_TRUE(f->venditaSospesa()) << testiMessaggi().join(u'\n').toStdString();
        const QStringList file = fileSospesi(n);
        ASSERT_EQ(file.size(), 1);
        attendiTransazioniConcluse(n);
        definisci(n, QStringLiteral("update guasto_prova set modo = ''"));
        const qint64 documenti = n.intero(QStringLiteral("select count(*) from documenti"));
        EXPECT_EQ(documenti, c.detto == Poi::NonRegistrata ? 0 : 1);

        // The till stops without its exit; it is started again and logs on.
        f.reset();
        sellora::Stato.Connessione.reset();
        ASSERT_TRUE(QFile::exists(n.cartella() + QLatin1Char('/') + file[0]));
        ammetti(n, true);
        if (c.illeggibile)
            definisci(n, QStringLiteral("revoke execute on function leggi_marca_registrazione(text) from cassa"));
        ui::prova::pulisci();
        apri(n, ruolo);
        const QStringList detto = testiMessaggi();
        ASSERT_EQ(detto.size(), 1) << detto.join(u'\n').toStdString();
        // Whatever its fate, the box shows which sale it is.
        for (const QString& riga : righe)
            EXPECT_TRUE(detto[0].contains(riga)) << detto[0].toStdString();
        EXPECT_TRUE(detto[0].contains(QStringLiteral("Totale: 4,75"))) << detto[0].toStdString();
        switch (c.detto) {
        case Poi::Registrata:
            EXPECT_TRUE(detto[0].contains(QStringLiteral("rimasta in sospeso è stata registrata con il numero 1")))
                << detto[0].toStdString();
            break;
        case Poi::NonRegistrata:
            EXPECT_TRUE(detto[0].contains(QStringLiteral("(numero 1) NON è stata registrata. Deve essere inserita di nuovo.")))
                << detto[0].toStdString();
            break;
        case Poi::Ignota:
            EXPECT_TRUE(detto[0].contains(QStringLiteral("non si sa se la vendita rimasta in sospeso (numero 1)")))
                << detto[0].toStdString();
            break;
        case Poi::Indeterminabile:
            EXPECT_TRUE(detto[0].contains(QStringLiteral("il database non ha la tabella marche_registrazione, o non ha "
                                                         "le funzioni che la raggiungono.")))
                << detto[0].toStdString();
            EXPECT_TRUE(detto[0].contains(QStringLiteral("verificare se la vendita numero 1 è stata registrata")))
                << detto[0].toStdString();
            break;
        }
        EXPECT_EQ(f->venditaSospesa(), c.detto == Poi::Ignota);
        EXPECT_EQ(QFile::exists(n.cartella() + QLatin1Char('/') + file[0]), c.detto == Poi::Ignota);
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), documenti) << "nothing posted";
        if (c.detto == Poi::Ignota) {
            // Once the mark can be read, the next posting settles it first.
            definisci(n, QStringLiteral("grant execute on function leggi_marca_registrazione(text) to cassa"));
            vendi(QStringLiteral("A100"), QStringLiteral("1"));
            ui::prova::pulisci();
            registra();
            EXPECT_FALSE(f->venditaSospesa());
            EXPECT_FALSE(QFile::exists(n.cartella() + QLatin1Char('/') + file[0]));
            ASSERT_EQ(testiMessaggi().size(), 1);
            EXPECT_TRUE(testiMessaggi()[0].contains(QStringLiteral("è stata registrata con il numero 1")));
            EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 1);
        }
        f.reset();
        sellora::Stato.Connessione.reset();
        chiudiDefinizioni(n);
    }
}

// A company made before the table of marks: its postings go on without a mark, and a
// COMMIT whose answer was lost cannot be settled: the clerk is told which number to check,
// and the till is not held by a sale that nothing can settle.
TEST_F(ServerPerso, SenzaLaTabellaDelleMarcheLaVenditaInterrottaDiceIlNumeroDaVerificare)
{
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    definisciGuasto(n);
    definisci(n, QStringLiteral("drop table marche_registrazione"));
    apri(n);
    vendi(QStringLiteral("A100"), QStringLiteral("2"));
    ui::prova::pulisci();
    registra();
    ASSERT_TRUE(testiMessaggi().isEmpty()) << testiMessaggi().join(u'\n').toStdString();
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 1) << "posted without a mark";

    vendi(QStringLiteral("A100"), QStringLiteral("2"));
    definisci(n, QStringLiteral("update guasto_prova set modo = 'attendi'"));
    tagliaAlCommit(n, false);
    registra();
    taglio_.join();
    const QStringList detto = testiMessaggi();
    ASSERT_EQ(detto.size(), 1) << detto.join(u'\n').toStdString();
    EXPECT_TRUE(detto[0].contains(QStringLiteral("non si può sapere se la vendita è stata registrata")))
        << detto[0].toStdString();
    EXPECT_TRUE(detto[0].contains(QStringLiteral("verificare se la vendita numero 2 è stata registrata")))
        << detto[0].toStdString();
    EXPECT_FALSE(f->venditaSospesa());
    EXPECT_TRUE(fileSospesi(n).isEmpty());
    f.reset();
    sellora::Stato.Connessione.reset();
    chiudiDefinizioni(n);
}

// At the log-on to another company on the same till, a kept sale of the first is named,
// not settled: its file stays for the log-on to its own company.
TEST_F(ServerPerso, AllAccessoAUnAltraAziendaLaVenditaInSospesoENominata)
{
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    vendita::RegistrazioneSospesa s;
    s.transazione.id = QStringLiteral("1");
    s.transazione.processo = 1;
    s.numero = 7;
    s.data = oggi();
    s.righe = vendita_({{"A100", "PENNA BLU", 2, 1.20}});
    {
        vendita::VenditaSospesa tenuta;
        ASSERT_TRUE(tenuta.tieni(s, {n.parametri().server, QStringLiteral("azienda2010")}, n.cartella()));
    }
    ui::prova::pulisci();
    apri(n);
    const QStringList detto = testiMessaggi();
    ASSERT_EQ(detto.size(), 1) << detto.join(u'\n').toStdString();
    EXPECT_TRUE(detto[0].contains(QStringLiteral("azienda2010 (numero 7)"))) << detto[0].toStdString();
    EXPECT_FALSE(f->venditaSospesa());
    EXPECT_TRUE(QFile::exists(n.cartella() + QLatin1Char('/') + vendita::VenditaSospesa::nomeFile(QStringLiteral("azienda2010"))));
    f.reset();
    sellora::Stato.Connessione.reset();
}

// A shop on the test server, laid out for the real program in its folder: the company of
// this year, its serv.dat and www, and the steps of a clerk's log-on as the role ruolo
// (the test's own role when none).
struct CassaVera {
    explicit CassaVera(Negozio& n, const QString& ruolo = {}) : n(n)
    {
        n.sql(QStringLiteral("update dati_azienda set archivio = ?, anno = ?"),
              {n.nome(), QString::number(QDate::currentDate().year())});
        n.scriviFile(QStringLiteral("serv.dat"), n.parametri().server.toUtf8());
        n.scriviFile(QStringLiteral("www"), n.nome().toUtf8());
        qputenv("PILOTA_UTENTE", (ruolo.isEmpty() ? n.parametri().utente : ruolo).toUtf8());
        qputenv("PILOTA_PASSWORD", (ruolo.isEmpty() ? n.parametri().password : QStringLiteral("giusta")).toUtf8());
        qputenv("PILOTA_VIA", via.toUtf8());
        qputenv("PILOTA_MAI", (n.cartella() + QStringLiteral("/mai")).toUtf8());
    }
    Negozio& n;
    const QString via = n.cartella() + QStringLiteral("/via");
    const QString accesso =
        QStringLiteral("LOGIN:scrivi=text2=$PILOTA_UTENTE;LOGIN:scrivi=text3=$PILOTA_PASSWORD;LOGIN:clic=command1;");
    // The clerk sells one A100 and presses "Solo registrazione".
    const QString vendita = QStringLiteral("DOCDOC:tasti=Codice=A100;DOCDOC:invio=Codice;DOCDOC:tasti=Quantita=1;"
                                           "DOCDOC:invio=Quantita;DOCDOC:clic=Command2;");
    // The program waits there for ever, the box on top left as it is.
    const QString boxAperto = QStringLiteral("QMessageBox:attendi=$PILOTA_MAI");
    const QString uscita = QStringLiteral("DOCDOC:chiudi;ESCI:clic=SI");
};

// The shop for a clerk's role of its own, every posting's COMMIT held by the fault trigger
// (modo 'lungo') until the test sets it free.
CassaVera conCommitTrattenuto(Negozio& n)
{
    definisciGuasto(n);
    CassaVera banco(n, cassiere(n));
    definisci(n, QStringLiteral("update guasto_prova set modo = 'lungo'"));
    chiudiDefinizioni(n);
    return banco;
}

// The real program on the shop's till sells two A100 and its COMMIT's answer is lost (the
// connection cut while the COMMIT is held: modo 'attendi', committed after the cut;
// 'termina', rolled back); once the clerk is told the fate is not known, the program is
// killed, leaving its kept sale. The shop takes connections again afterwards.
void tieniVenditaVera(Negozio& n, const CassaVera& banco, const QString& modo)
{
    const QString taglio = n.cartella() + QStringLiteral("/taglio");
    qputenv("PILOTA_TAGLIO", taglio.toUtf8());
    {
        prova_supporto::ProgrammaAvviato cassa(
            QStringLiteral(SELLORA), n.cartella(),
            banco.accesso + QStringLiteral("DOCDOC:attendi=$PILOTA_VIA;DOCDOC:taglia=$PILOTA_TAGLIO;"
                                           "DOCDOC:tasti=Codice=A100;DOCDOC:invio=Codice;DOCDOC:tasti=Quantita=2;"
                                           "DOCDOC:invio=Quantita;DOCDOC:clic=Command2"));
        ASSERT_TRUE(cassa.avviato());
        ASSERT_TRUE(cassa.attendiTesto(QStringLiteral("pilota: attendo"), 30000));
        definisci(n, QStringLiteral("update guasto_prova set modo = '%1'").arg(modo));
        chiudiDefinizioni(n);
        if (modo == QStringLiteral("termina"))
            ammetti(n, false);
        ASSERT_TRUE(QFile(banco.via).open(QIODevice::WriteOnly));
        if (modo == QStringLiteral("attendi")) {
            // The COMMIT held: no new connection is let in, then the till's is cut.
            ASSERT_GT(processoAddormentato(n), 0);
            ammetti(n, false);
            ASSERT_TRUE(QFile(taglio).open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(cassa.attendiTesto(QStringLiteral("non si sa ancora se la vendita è stata registrata"), 30000))
            << cassa.uccidi().errori.toStdString();
        attendiTransazioniConcluse(n);
        ASSERT_EQ(fileSospesi(n).size(), 1);
        const prova_supporto::EsitoProgramma ucciso = cassa.uccidi();
        EXPECT_EQ(ucciso.stato, QProcess::CrashExit) << ucciso.errori.toStdString();
    }
    QFile::remove(banco.via);
    QFile::remove(taglio);
    ammetti(n, true);
    definisci(n, QStringLiteral("update guasto_prova set modo = ''"));
    chiudiDefinizioni(n);
}

// The counter program itself, killed (SIGKILL) while a sale's fate is not known, then
// started again on the same till: before its counter opens it says what became of the
// sale, posting nothing; on a company without the table of marks it says which number to
// check.
TEST(CassaUccisa, AlRiavvioLaVenditaInSospesoEVerificataPrimaDelBanco)
{
    RICHIEDE_SERVER();
    struct Caso {
        const char* nome;
        const char* modo;   // 'attendi': committed after the cut; 'termina': rolled back
        bool senzaMarche;
        const char* detto;
        qint64 documenti;
    };
    const Caso casi[] = {
        {"registered", "attendi", false, "La vendita rimasta in sospeso è stata registrata con il numero 1.", 1},
        {"not registered", "termina", false,
         "La vendita rimasta in sospeso (numero 1) NON è stata registrata. Deve essere inserita di nuovo.", 0},
        {"company without marks", "attendi", true,
         "Non si può sapere se la vendita rimasta in sospeso (numero 1) è stata registrata", 1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Negozio n(true);
        RICHIEDE_NEGOZIO(n);
        definisciGuasto(n);
        if (c.senzaMarche)
            definisci(n, QStringLiteral("drop table marche_registrazione"));
        const CassaVera banco(n, cassiere(n));
        const QString& accesso = banco.accesso;
        tieniVenditaVera(n, banco, QString::fromLatin1(c.modo));
        if (HasFatalFailure())
            return;
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), c.documenti);

        const prova_supporto::EsitoProgramma e = prova_supporto::eseguiProgramma(
            QStringLiteral(SELLORA), n.cartella(), accesso + QStringLiteral("DOCDOC:chiudi;ESCI:clic=SI"));
        EXPECT_EQ(e.stato, QProcess::NormalExit) << e.errori.toStdString();
        EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
        EXPECT_TRUE(e.passiEseguiti()) << e.errori.toStdString();
        EXPECT_TRUE(e.mostrato(QString::fromUtf8(c.detto))) << e.errori.toStdString();
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), c.documenti) << "nothing posted twice";
        EXPECT_TRUE(fileSospesi(n).isEmpty());
    }
}

// A till stopped (SIGKILL, as a crash or a power cut) while the box that tells its kept
// sale's fate is up, not yet read, at the log-on, at a press and at the exit: its next
// start tells the same fate, a registered sale is never told as not registered, and
// nothing is posted twice. The kept sale is one whose COMMIT's answer was lost: posted
// with its mark, or not posted at all.
TEST(CassaFermataColMessaggio, AlRiavvioDiceLoStessoEsito)
{
    RICHIEDE_SERVER();
    enum class Dove { Accesso, Registrazione, Uscita };
    struct Caso {
        const char* nome;
        Dove dove;
        bool registrata;
    };
    const Caso casi[] = {
        {"log-on, registered", Dove::Accesso, true},
        {"log-on, not registered", Dove::Accesso, false},
        {"press, registered", Dove::Registrazione, true},
        {"press, not registered", Dove::Registrazione, false},
        {"exit, registered", Dove::Uscita, true},
        {"exit, not registered", Dove::Uscita, false},
    };
    const QString registrata = QStringLiteral("La vendita rimasta in sospeso è stata registrata con il numero 1.");
    const QString nonRegistrata = QStringLiteral("La vendita rimasta in sospeso (numero 1) NON è stata registrata.");
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Negozio n(true);
        RICHIEDE_NEGOZIO(n);
        const QString ruolo = cassiere(n);
        CassaVera cassa(n, ruolo);

        vendita::RegistrazioneSospesa s;
        s.transazione.id = QStringLiteral("1");
        s.marca = QStringLiteral("3f0c1d2e-5a6b-4c7d-8e9f-0a1b2c3d4e5f");
        s.numero = 1;
        s.data = oggi();
        s.righe = vendita_({{"A100", "PENNA BLU", 2, 1.20}});
        s.totale = comune::Fisso::daDecimillesimi(24000);
        if (c.registrata) {
            auto altra = n.apri();
            vendita::Documento doc;
            ASSERT_TRUE(prova_vendita::caricaCodiciIva(doc, *altra, nullptr));
            vendita::DatiRegistrazione d;
            d.numero = 1;
            d.data = s.data;
            QString iddoc;
            ASSERT_TRUE(vendita::registra(*altra, doc, s.righe, d, &iddoc));
            s.iddocumento = iddoc.toLongLong();
            // As the clerk's posting writes it: a mark of the clerk's role.
            n.sql(QStringLiteral("insert into marche_registrazione (marca, iddocumento, ruolo) values (?, ?, ?)"),
                  {s.marca, s.iddocumento, ruolo});
        }
        {
            vendita::VenditaSospesa tenuta;
            ASSERT_TRUE(tenuta.tieni(s, {n.parametri().server, n.nome()}, n.cartella()));
        }
        const qint64 documenti = n.intero(QStringLiteral("select count(*) from documenti"));
        const QString detto = c.registrata ? registrata : nonRegistrata;

        {
            QString passi = cassa.accesso + cassa.boxAperto;
            if (c.dove != Dove::Accesso) {
                // Not known at the log-on (the mark cannot be read), known by the press or
                // the exit.
                definisci(n, QStringLiteral("revoke execute on function leggi_marca_registrazione(text) from cassa"));
                passi = cassa.accesso + QStringLiteral("DOCDOC:attendi=$PILOTA_VIA;")
                        + (c.dove == Dove::Registrazione ? cassa.vendita : QStringLiteral("DOCDOC:chiudi;"))
                        + cassa.boxAperto;
            }
            prova_supporto::ProgrammaAvviato sellora(QStringLiteral(SELLORA), n.cartella(), passi);
            ASSERT_TRUE(sellora.avviato());
            if (c.dove != Dove::Accesso) {
                ASSERT_TRUE(sellora.attendiTesto(QStringLiteral("pilota: attendo"), 30000)) << sellora.uccidi().errori.toStdString();
                definisci(n, QStringLiteral("grant execute on function leggi_marca_registrazione(text) to cassa"));
                chiudiDefinizioni(n);
                ASSERT_TRUE(QFile(cassa.via).open(QIODevice::WriteOnly));
            }
            ASSERT_TRUE(sellora.attendiTesto(QStringLiteral("pilota: ") + detto, 30000)) << sellora.uccidi().errori.toStdString();
            const prova_supporto::EsitoProgramma ucciso = sellora.uccidi();
            EXPECT_EQ(ucciso.stato, QProcess::CrashExit) << ucciso.errori.toStdString();
            QFile::remove(cassa.via);
        }
        chiudiDefinizioni(n);
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), documenti);

        const prova_supporto::EsitoProgramma e =
            prova_supporto::eseguiProgramma(QStringLiteral(SELLORA), n.cartella(), cassa.accesso + cassa.uscita);
        EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
        EXPECT_TRUE(e.passiEseguiti()) << e.errori.toStdString();
        EXPECT_TRUE(e.mostrato(detto)) << e.errori.toStdString();
        EXPECT_FALSE(e.mostrato(c.registrata ? nonRegistrata : registrata)) << e.errori.toStdString();
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), documenti) << "nothing posted twice";
        // Told, then released: its file, then its mark.
        EXPECT_TRUE(fileSospesi(n).isEmpty());
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from marche_registrazione where marca = ?"), {s.marca}), 0);
    }
}

// A till removes its own marks once their sales are known: the last one at a clean exit,
// at the log-on those of a session that was killed; never another till's, nor one of the
// last version, which names no till.
TEST(CassaFermataColMessaggio, LeMarcheDellaCassaNonSiAccumulano)
{
    RICHIEDE_SERVER();
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    CassaVera cassa(n, cassiere(n));
    const QStringList altre{QStringLiteral("0123456789abcdef.un-altra-cassa"),
                            QStringLiteral("9b2f6c1e-0d3a-4c55-9a57-2f7f2f0b1c11")};
    for (const QString& m : altre)
        n.sql(QStringLiteral("insert into marche_registrazione (marca, iddocumento) values (?, 0)"), {m});
    const QString marche = QStringLiteral("select count(*) from marche_registrazione");
    const bool pulite[] = {true, false, false, true, false};
    qint64 vendite = 0;
    for (const bool pulita : pulite) {
        SCOPED_TRACE(pulita ? "clean exit" : "killed");
        ++vendite;
        prova_supporto::ProgrammaAvviato sellora(QStringLiteral(SELLORA), n.cartella(),
                                                 cassa.accesso + cassa.vendita + cassa.vendita
                                                     + (pulita ? cassa.uscita : QStringLiteral("DOCDOC:attendi=$PILOTA_MAI")));
        ASSERT_TRUE(sellora.avviato());
        ++vendite;
        if (pulita) {
            const prova_supporto::EsitoProgramma e = sellora.fine(30000);
            EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
            ASSERT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), vendite) << e.errori.toStdString();
            EXPECT_EQ(n.intero(marche), altre.size());
        } else {
            ASSERT_TRUE(sellora.attendiTesto(QStringLiteral("pilota: attendo"), 30000)) << sellora.uccidi().errori.toStdString();
            ASSERT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), vendite);
            sellora.uccidi();
            // The last posting's mark stays until the till's next log-on.
            EXPECT_EQ(n.intero(marche), altre.size() + 1);
        }
    }
    const prova_supporto::EsitoProgramma e =
        prova_supporto::eseguiProgramma(QStringLiteral(SELLORA), n.cartella(), cassa.accesso + cassa.uscita);
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_EQ(n.righe(QStringLiteral("select marca from marche_registrazione order by marca")), altre);
}

// Two tills set up from one machine image: the same machine name, system user and program
// folder path. Neither removes a mark of the other: a kept sale of one, whose COMMIT was
// done and its answer lost, is told registered at its next start whatever the other did
// meanwhile (log-on, sales, a clean exit, a kill); and the other's own marks are gone.
TEST(CassaFermataColMessaggio, DueCasseDaUnaStessaImmagineNonTolgonoLeMarcheLUnaDellAltra)
{
    RICHIEDE_SERVER();
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    definisciGuasto(n);
    const CassaVera banco(n, cassiere(n));
    const QString cartella = n.cartella();
    const QString immagine = cartella + QStringLiteral("-immagine");
    const QString cassaA = cartella + QStringLiteral("-A");
    const QString cassaB = cartella + QStringLiteral("-B");
    struct Pulizia {
        QStringList cartelle;
        ~Pulizia()
        {
            for (const QString& c : cartelle)
                QDir(c).removeRecursively();
        }
    } pulizia{{immagine, cassaA, cassaB}};
    // The image: the folder as set up, before any till sold.
    ASSERT_EQ(std::system(QStringLiteral("cp -a '%1' '%2'").arg(cartella, immagine).toLocal8Bit().constData()), 0);

    tieniVenditaVera(n, banco, QStringLiteral("attendi"));
    if (HasFatalFailure())
        return;
    const QStringList marcaA = n.righe(QStringLiteral("select marca from marche_registrazione"));
    ASSERT_EQ(marcaA.size(), 1);
    ASSERT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 1);

    // Till A's folder aside, till B's at the same path: B logs on, sells and leaves, then
    // sells and is killed, then logs on again.
    ASSERT_TRUE(QDir().rename(cartella, cassaA));
    ASSERT_TRUE(QDir().rename(immagine, cartella));
    prova_supporto::EsitoProgramma e = prova_supporto::eseguiProgramma(
        QStringLiteral(SELLORA), cartella, banco.accesso + banco.vendita + banco.uscita);
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
    {
        prova_supporto::ProgrammaAvviato b(QStringLiteral(SELLORA), cartella,
                                           banco.accesso + banco.vendita + QStringLiteral("DOCDOC:attendi=$PILOTA_MAI"));
        ASSERT_TRUE(b.attendiTesto(QStringLiteral("pilota: attendo"), 30000)) << b.uccidi().errori.toStdString();
        b.uccidi();
    }
    e = prova_supporto::eseguiProgramma(QStringLiteral(SELLORA), cartella, banco.accesso + banco.uscita);
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 3);
    EXPECT_EQ(n.righe(QStringLiteral("select marca from marche_registrazione")).join(u' ').toStdString(),
              marcaA.join(u' ').toStdString())
        << "only A's kept mark";

    // Till A back at its path: its kept sale is told registered, once, and released.
    ASSERT_TRUE(QDir().rename(cartella, cassaB));
    ASSERT_TRUE(QDir().rename(cassaA, cartella));
    e = prova_supporto::eseguiProgramma(QStringLiteral(SELLORA), cartella, banco.accesso + banco.uscita);
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_TRUE(e.mostrato(QStringLiteral("La vendita rimasta in sospeso è stata registrata con il numero 1.")))
        << e.errori.toStdString();
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 3) << "nothing posted twice";
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from marche_registrazione")), 0);
    EXPECT_TRUE(fileSospesi(n).isEmpty());
    EXPECT_TRUE(QDir(cartella).entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden).isEmpty())
        << "a clean exit leaves no lock";
}

// A till killed while its posting's COMMIT is on the server (held there by the fault
// trigger): the server ends the COMMIT, or the transaction ends with its process. The next
// start says the program stopped while it was registering the sale, and what became of it,
// before the counter opens; nothing is posted twice.
TEST(CassaUccisa, FermataDuranteIlCommitAlRiavvioDiceCosaNeEStatoDellaVendita)
{
    RICHIEDE_SERVER();
    struct Caso {
        const char* nome;
        bool registrata;
        const char* detto;
    };
    const Caso casi[] = {
        {"committed", true, "L'ultima vendita registrata su questa cassa, numero 1, risulta registrata."},
        {"rolled back", false,
         "Il programma si è interrotto mentre registrava una vendita: la vendita NON è stata registrata. Deve essere "
         "inserita di nuovo.\n\nLa vendita conteneva:\nA100"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Negozio n(true);
        RICHIEDE_NEGOZIO(n);
        const CassaVera banco = conCommitTrattenuto(n);
        {
            prova_supporto::ProgrammaAvviato cassa(QStringLiteral(SELLORA), n.cartella(),
                                                   banco.accesso + banco.vendita + QStringLiteral("DOCDOC:attendi=$PILOTA_MAI"));
            ASSERT_TRUE(cassa.avviato());
            const qint64 processo = processoAddormentato(n);
            ASSERT_GT(processo, 0) << cassa.uccidi().errori.toStdString();
            const prova_supporto::EsitoProgramma ucciso = cassa.uccidi();
            EXPECT_EQ(ucciso.stato, QProcess::CrashExit) << ucciso.errori.toStdString();
            if (!c.registrata)
                n.valore(QStringLiteral("select pg_terminate_backend(?)"), {processo});
        }
        attendiTransazioniConcluse(n);
        definisci(n, QStringLiteral("update guasto_prova set modo = ''"));
        chiudiDefinizioni(n);
        const qint64 documenti = c.registrata ? 1 : 0;
        ASSERT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), documenti);

        const prova_supporto::EsitoProgramma e =
            prova_supporto::eseguiProgramma(QStringLiteral(SELLORA), n.cartella(), banco.accesso + banco.uscita);
        EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
        EXPECT_TRUE(e.passiEseguiti()) << e.errori.toStdString();
        EXPECT_TRUE(e.mostrato(QString::fromUtf8(c.detto))) << e.errori.toStdString();
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), documenti) << "nothing posted twice";
        EXPECT_TRUE(fileSospesi(n).isEmpty());
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from marche_registrazione")), 0);
    }
}

// A till in a process the test forked, which ends as a till killed: logged on to the
// shop's company (its till's file taken, its kept sale told), its VAT codes read.
struct CassaFiglia {
    explicit CassaFiglia(Negozio& n) : c((ui::prova::avvia(), n.apri()))
    {
        tenuta.allAccesso(*c, n.cartella(), true);
        prova_vendita::caricaCodiciIva(doc, *c, nullptr);
    }
    // A sale of today with receipt number numero, as the counter window hands it over.
    static vendita::DatiRegistrazione dati(int numero)
    {
        vendita::DatiRegistrazione d;
        d.numero = numero;
        d.data = oggi();
        return d;
    }
    std::unique_ptr<db::Connessione> c;
    vendita::VenditaSospesa tenuta;
    vendita::Documento doc;
};

// A till stopped during a posting, on either engine: after the posting was recorded and
// before it took the shop's lock, or after its COMMIT before the clerk was told (the
// screen not yet cleared); or switched off after the clerk was told, the power cut undoing
// the removal of the posting's record. The posting runs in a process of its own that ends
// at that moment. The real program started next says what became of the sale (the file,
// recovered, holds the posting or not, and its mark tells which), with the number the
// posting chose under the lock (the one typed was taken), posting nothing; it says the
// program stopped during the posting only where that is sure (a posting not registered
// was never told as registered); its clean exit leaves none of the till's files behind:
// the record, the note of its marks, the lock.
TEST(CassaUccisa, FermataDuranteLaRegistrazioneSuOgniMotore)
{
    enum class Fine { PrimaDelCommit, DopoIlCommit, DopoDetta };
    const QString registrata =
        QStringLiteral("L'ultima vendita registrata su questa cassa, numero 2, risulta registrata.");
    const QString nonRegistrata =
        QStringLiteral("Il programma si è interrotto mentre registrava una vendita: la vendita NON è stata registrata. "
                       "Deve essere inserita di nuovo.\n\nLa vendita conteneva:\nA100");
    for (const bool postgres : {false, true}) {
        if (postgres && prova_supporto::serverPg().isEmpty()) {
            if (prova_supporto::pgObbligatorio())
                FAIL() << "TEST_PG_SERVER non impostato";
            continue;
        }
        for (const Fine fine : {Fine::PrimaDelCommit, Fine::DopoIlCommit, Fine::DopoDetta}) {
            const bool committed = fine != Fine::PrimaDelCommit;
            SCOPED_TRACE(std::string(postgres ? "server, " : "embedded, ")
                         + (fine == Fine::PrimaDelCommit ? "before COMMIT"
                            : fine == Fine::DopoIlCommit ? "after COMMIT"
                                                         : "told, its record back after a power cut"));
            Negozio n(postgres);
            RICHIEDE_NEGOZIO(n);
            const CassaVera banco(n);
            // Receipt 1 posted by another till: the posting takes 2 under the lock.
            n.sql(QStringLiteral("insert into documenti (iddocumento, rr, data_rr) values (999, ?, ?)"),
                  {vendita::chiaveRicevuta(1).toLongLong(), oggi()});
            const QString record = n.cartella() + QLatin1Char('/') + vendita::VenditaSospesa::nomeFile(n.nome());
            std::fflush(nullptr);
            const pid_t figlio = ::fork();
            if (figlio == 0) {
                CassaFiglia cassa(n);
                vendita::DatiRegistrazione d = cassa.dati(1);
                QString iddoc;
                const QList<vendita::RigaElenco> righe = vendita_({{"A100", "PENNA BLU", 2, 1.20}});
                if (fine == Fine::DopoDetta) {
                    // Told, its record removed; the power cut brings the record back.
                    if (!cassa.tenuta.registra(*cassa.c, cassa.doc, righe, d, &iddoc)
                        || !QFile::copy(record, record + QStringLiteral(".prima")))
                        ::_exit(1);
                    cassa.tenuta.registrazioneDetta();
                    ::_exit(!QFileInfo::exists(record) && QFile::rename(record + QStringLiteral(".prima"), record) ? 0 : 2);
                }
                const bool fatta = vendita::registra(*cassa.c, cassa.doc, righe, d, &iddoc, {},
                                                     [&](const vendita::RegistrazioneSospesa& s) {
                                                         const QStringList via = cassa.tenuta.inRegistrazione(s);
                                                         if (!committed)
                                                             ::_exit(0);
                                                         return via;
                                                     });
                ::_exit(fatta ? 0 : 1);
            }
            ASSERT_GT(figlio, 0);
            int stato = -1;
            ASSERT_EQ(::waitpid(figlio, &stato, 0), figlio);
            ASSERT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0);
            if (postgres)
                attendiTransazioniConcluse(n);
            const qint64 documenti = committed ? 2 : 1;
            ASSERT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), documenti);
            ASSERT_EQ(fileSospesi(n).size(), 1);

            const prova_supporto::EsitoProgramma e =
                prova_supporto::eseguiProgramma(QStringLiteral(SELLORA), n.cartella(), banco.accesso + banco.uscita);
            EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
            EXPECT_TRUE(e.mostrato(committed ? registrata : nonRegistrata)) << e.errori.toStdString();
            EXPECT_EQ(e.errori.contains(QStringLiteral("si è interrotto")), !committed) << e.errori.toStdString();
            EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), documenti) << "nothing posted twice";
            EXPECT_EQ(n.intero(QStringLiteral("select count(*) from marche_registrazione")), 0);
            EXPECT_EQ(QDir(n.cartella())
                          .entryList({QStringLiteral("vendita_sospesa*")}, QDir::Files | QDir::Hidden)
                          .join(u' ')
                          .toStdString(),
                      "");
        }
    }
}

// Two programs of one clerk at one till, on either engine. The first posts a sale and
// stops telling it (its record left in the file, as a program killed after the COMMIT);
// the second goes without the till's file while the first holds it (told before each
// posting), its told marks removed by its next posting all the same; the clerk closes the
// first, as told; the second's next posting takes the file, first telling the sale the
// file holds, as a start does, and is recorded; the till then stops after its COMMIT,
// before the clerk was told. The next start tells that sale's fate, and no mark is left
// behind.
TEST(CassaUccisa, UnSecondoSelloraPrendeIlFileQuandoIlPrimoChiude)
{
    for (const bool postgres : {false, true}) {
        if (postgres && prova_supporto::serverPg().isEmpty()) {
            if (prova_supporto::pgObbligatorio())
                FAIL() << "TEST_PG_SERVER non impostato";
            continue;
        }
        SCOPED_TRACE(postgres ? "server" : "embedded");
        Negozio n(postgres);
        RICHIEDE_NEGOZIO(n);
        const CassaVera banco(n);
        std::fflush(nullptr);
        const pid_t figlio = ::fork();
        if (figlio == 0) {
            CassaFiglia primo(n);
            CassaFiglia secondo(n);
            const QList<vendita::RigaElenco> righe = vendita_({{"A100", "PENNA BLU", 2, 1.20}});
            vendita::DatiRegistrazione d = CassaFiglia::dati(1);
            QString iddoc;
            if (!primo.tenuta.registra(*primo.c, primo.doc, righe, d, &iddoc))
                ::_exit(7);
            auto vendi = [&](int numero, bool fermaDopo) {
                const vendita::PassoRegistrazione p =
                    secondo.tenuta.allaRegistrazione(*secondo.c, {righe, numero, oggi(), {}, {}}, oggi(), QString());
                if (!p.registraSchermo)
                    ::_exit(3);
                vendita::DatiRegistrazione d = CassaFiglia::dati(numero);
                if (!secondo.tenuta.registra(*secondo.c, secondo.doc, righe, d, &iddoc))
                    ::_exit(4);
                if (fermaDopo)
                    ::_exit(testiMessaggi().size() == 3
                                    && testiMessaggi()[2].startsWith(QStringLiteral(
                                        "L'ultima vendita registrata su questa cassa, numero 1, risulta registrata."))
                                ? 0
                                : 8);
                secondo.tenuta.registrazioneDetta();
            };
            ui::prova::pulisci();
            // Told before each posting that the other program holds the file.
            vendi(2, false);
            if (testiMessaggi().size() != 1)
                ::_exit(5);
            vendi(3, false);
            if (testiMessaggi().size() != 2)
                ::_exit(5);
            primo.tenuta.allaFine(primo.c.get());
            vendi(4, true);
            ::_exit(6);
        }
        ASSERT_GT(figlio, 0);
        int stato = -1;
        ASSERT_EQ(::waitpid(figlio, &stato, 0), figlio);
        ASSERT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0) << WEXITSTATUS(stato);
        if (postgres)
            attendiTransazioniConcluse(n);
        ASSERT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 4);
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from marche_registrazione")), 1)
            << "the told marks removed, the first program's by the second";
        EXPECT_EQ(fileSospesi(n).size(), 1) << "the last posting recorded";

        const prova_supporto::EsitoProgramma e =
            prova_supporto::eseguiProgramma(QStringLiteral(SELLORA), n.cartella(), banco.accesso + banco.uscita);
        EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
        EXPECT_TRUE(e.mostrato(QStringLiteral("L'ultima vendita registrata su questa cassa, numero 4, risulta "
                                              "registrata.\n\nLa vendita conteneva:\nA100")))
            << e.errori.toStdString();
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 4) << "nothing posted twice";
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from marche_registrazione")), 0);
    }
}

// A till whose record cannot be removed once its posting's COMMIT is on the server (the
// record made immutable while the COMMIT is held, or the whole folder, as a file system
// turned read-only, where not even a note beside the record can be written): sale A is
// registered and the clerk told so, but its record stays, and its mark with it. The next
// posting, B, cannot write its record in that file's place: the clerk is told so before
// B's transaction, naming the cause; the till is then killed inside B's COMMIT, which the
// server rolls back. The next start, with the folder free again, tells A's fate no more
// (it was told, and the program did not stop in it), never tells it as B's, posts nothing
// twice, and lets A's record and mark go.
TEST(CassaFermataColMessaggio, UnRecordDettoCheNonSiPuoTogliereNonEDettoDiNuovo)
{
    RICHIEDE_SERVER();
    struct Caso {
        const char* nome;
        bool cartella;        // the folder made immutable, not the record alone
        const char* detto;    // B's warning, after "pilota: "
    };
    const Caso casi[] = {
        {"record immutable", false, "Il file %1 nella cartella del programma non può essere sostituito"},
        {"folder immutable", true, "La cartella del programma (%2) non può essere scritta: il file %1 non vi può"},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Negozio n(true);
        RICHIEDE_NEGOZIO(n);
        const CassaVera banco = conCommitTrattenuto(n);
        const QString avviso = QStringLiteral("pilota: ")
                               + QString::fromUtf8(caso.detto)
                                     .replace(QStringLiteral("%1"), vendita::VenditaSospesa::nomeFile(n.nome()))
                                     .replace(QStringLiteral("%2"), n.cartella());
        {
            prova_supporto::ProgrammaAvviato cassa(QStringLiteral(SELLORA), n.cartella(),
                                                   banco.accesso + banco.vendita + banco.vendita
                                                       + QStringLiteral("DOCDOC:attendi=$PILOTA_MAI"));
            ASSERT_TRUE(cassa.avviato());
            ASSERT_GT(processoAddormentato(n), 0) << cassa.uccidi().errori.toStdString();
            ASSERT_EQ(fileSospesi(n).size(), 1) << "recorded before its COMMIT";
            FileBloccato bloccato(caso.cartella ? n.cartella()
                                                : n.cartella() + QLatin1Char('/') + fileSospesi(n).constFirst());
            if (!bloccato.bloccato()) {
                cassa.uccidi();
                GTEST_SKIP() << "this user or file system cannot make a file immutable";
            }
            // A committed and told; B told that it goes without its record, then held in its
            // COMMIT, where the till is killed.
            ASSERT_TRUE(cassa.attendiTesto(avviso, 30000)) << cassa.uccidi().errori.toStdString();
            QElapsedTimer t;
            t.start();
            while (n.intero(QStringLiteral("select count(*) from pg_stat_activity where wait_event = 'PgSleep' and "
                                           "datname = current_database()"))
                       == 0
                   && t.elapsed() < 10000)
                QThread::msleep(10);
            const qint64 processo = processoAddormentato(n);
            ASSERT_GT(processo, 0);
            const prova_supporto::EsitoProgramma e = cassa.uccidi();
            EXPECT_EQ(e.errori.count(avviso), 1) << e.errori.toStdString();
            EXPECT_FALSE(e.errori.contains(QStringLiteral("NON è stata registrata"))) << e.errori.toStdString();
            n.valore(QStringLiteral("select pg_terminate_backend(?)"), {processo});
            attendiTransazioniConcluse(n);
            EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 1) << "A registered, B not";
            EXPECT_EQ(n.intero(QStringLiteral("select count(*) from marche_registrazione")), 1)
                << "A's mark stays while its record does";
        }
        definisci(n, QStringLiteral("update guasto_prova set modo = ''"));
        chiudiDefinizioni(n);

        const prova_supporto::EsitoProgramma e =
            prova_supporto::eseguiProgramma(QStringLiteral(SELLORA), n.cartella(), banco.accesso + banco.uscita);
        EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
        EXPECT_TRUE(e.passiEseguiti()) << e.errori.toStdString();
        EXPECT_FALSE(e.errori.contains(QStringLiteral("si è interrotto"))) << e.errori.toStdString();
        EXPECT_FALSE(e.errori.contains(QStringLiteral("registrata"))) << e.errori.toStdString();
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 1) << "nothing posted twice";
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from marche_registrazione")), 0);
        EXPECT_TRUE(QDir(n.cartella())
                        .entryList({QStringLiteral("vendita_sospesa*")}, QDir::Files | QDir::Hidden)
                        .isEmpty());
    }
}

// A posting on the embedded engine whose COMMIT the disk fails (the journal's sync), after
// the engine appended it to its journal, where a recovery would find it: a fate not known,
// as a server's lost answer. It is settled at once where the disk lets the settling write
// its end, and told as it is for good; where the disk goes on failing, the sale stays on
// the screen, not to be entered again. The posting runs in a process of its own that then
// ends as a till killed; the file, recovered, holds what the clerk was told, and the next
// start of the real program tells the rest.
TEST(CassaUccisa, UnCommitCheIlDiscoNonCompletaHaUnEsitoDaVerificare)
{
    struct Caso {
        const char* nome;
        int rifiuti;   // the journal's syncs that fail (-1: every one)
        bool tenuta;
        const char* detto;
        const char* dettoAllUscita;   // "" no box at the exit
        const char* dettoAlRiavvio;   // "" nothing of it
    };
    const Caso casi[] = {
        {"the disk fails once", 1, false,
         "Il disco del database ha dato un errore mentre la vendita veniva registrata: la vendita NON è stata "
         "registrata.\nLa vendita resta sullo schermo: registrarla di nuovo.",
         "", ""},
        // The exit cannot settle it either: the next start will, and says so itself.
        {"the disk goes on failing", -1, true,
         "Il disco del database ha dato un errore mentre la vendita veniva registrata e il disco non permette ancora "
         "di verificarla: non si sa ancora se la vendita è stata registrata.\nNON inserirla di nuovo",
         "Il disco del database dà ancora errore: non si sa se la vendita rimasta in sospeso (numero 2) è stata "
         "registrata.\nNON inserirla di nuovo: al prossimo avvio il programma verificherà se è stata registrata e "
         "lo dirà.",
         "La vendita rimasta in sospeso (numero 2) NON è stata registrata. Deve essere inserita di nuovo.\n\nLa "
         "vendita conteneva:\nA100"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Negozio n(false);
        RICHIEDE_NEGOZIO(n);
        const CassaVera banco(n);
        n.chiudi();
        std::fflush(nullptr);
        const pid_t figlio = ::fork();
        if (figlio == 0) {
            GiornaleGuasto giornale;
            CassaFiglia cassa(n);
            vendita::VenditaSospesa& tenuta = cassa.tenuta;
            // A sale before it, so that the journal holds frames: the one that fails then
            // goes after them, where a recovery finds it, as in a shop's day.
            vendita::DatiRegistrazione prima = cassa.dati(1);
            if (!tenuta.registra(*cassa.c, cassa.doc, vendita_({{"B200", "PANE", 1, 2.35}}), prima, nullptr))
                ::_exit(5);
            tenuta.registrazioneDetta();
            ui::prova::pulisci();
            vendita::DatiRegistrazione d = cassa.dati(2);
            giornale.rifiuta(c.rifiuti);
            const bool fatta = tenuta.registra(*cassa.c, cassa.doc, vendita_({{"A100", "PENNA BLU", 2, 1.20}}), d, nullptr);
            const QString detto = testiMessaggi().join(u'\n');
            ui::prova::pulisci();
            if (tenuta.presente())
                tenuta.allUscita(&*cassa.c);
            const QString uscita = testiMessaggi().join(u'\n');
            int esito = 0;
            if (!giornale.installato() || giornale.rifiutate() == 0)
                esito = 2;
            else if (fatta || !detto.contains(QString::fromUtf8(c.detto)))
                esito = 3;
            else if (tenuta.presente() != c.tenuta)
                esito = 4;
            else if (*c.dettoAllUscita ? !uscita.contains(QString::fromUtf8(c.dettoAllUscita)) : !uscita.isEmpty())
                esito = 6;
            else if ((detto + uscita).contains(QStringLiteral("I/O error")))
                esito = 7;
            if (esito)
                std::fprintf(stderr, "%s\n%s\n", qPrintable(detto), qPrintable(uscita));
            // Ended before anything else is written, as a till killed.
            ::_exit(esito);
        }
        ASSERT_GT(figlio, 0);
        int stato = -1;
        ASSERT_EQ(::waitpid(figlio, &stato, 0), figlio);
        ASSERT_TRUE(WIFEXITED(stato));
        EXPECT_EQ(WEXITSTATUS(stato), 0)
            << "2: no journal sync failed; 3: not told as expected; 4: kept wrongly; 5: the first sale failed; 6: the "
               "exit's box not as expected; 7: the engine's English words in a box";
        ASSERT_TRUE(n.riapri());
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 1)
            << "recovered after the crash, the file holds what the clerk was told";

        const prova_supporto::EsitoProgramma e =
            prova_supporto::eseguiProgramma(QStringLiteral(SELLORA), n.cartella(), banco.accesso + banco.uscita);
        EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
        if (*c.dettoAlRiavvio)
            EXPECT_TRUE(e.mostrato(QString::fromUtf8(c.dettoAlRiavvio))) << e.errori.toStdString();
        else
            EXPECT_FALSE(e.errori.contains(QStringLiteral("registrata"))) << e.errori.toStdString();
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 1) << "nothing posted";
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from marche_registrazione")), 0);
        EXPECT_TRUE(fileSospesi(n).isEmpty());
    }
}

// On the embedded engine, a program folder whose syncs fail (its disk reports an error)
// from the log-on on: the journal the engine makes then (NOME.mdf-wal), which holds every
// commit until it reaches the file, may have no name on the disk. The till runs in a
// process of its own, sells two sales, each told registered, and ends as a till killed;
// then the power goes, and the folder keeps only the names it had when its syncs began to
// fail. No sale told registered is gone unless the clerk was told, before it was posted,
// that it could be; told once in the run.
TEST(CassaUccisa, UnaCartellaCheNonSiSincronizzaNonPerdeVenditeSenzaDirlo)
{
    Negozio n(false);
    RICHIEDE_NEGOZIO(n);
    n.chiudi();
    const QDir cartella(n.cartella());
    const QString giornale = n.nome() + QStringLiteral(".mdf-wal");
    const QStringList sincronizzati = cartella.entryList(QDir::Files | QDir::Hidden);
    ASSERT_FALSE(sincronizzati.contains(giornale)) << "the journal is made at the log-on";
    enum Esito { Avvisato = 10, NonAvvisato, AvvisatoPiuVolte, NessunRifiuto, NonRegistrata };
    std::fflush(nullptr);
    const pid_t figlio = ::fork();
    if (figlio == 0) {
        SincroniaGuasta guasta(n.cartella());
        CassaFiglia cassa(n);
        const QString avviso = vendita::GiornaleNonConservato.arg(
            QDir::toNativeSeparators(cassa.c->parametri().cartella), giornale);
        QList<qsizetype> avvisi;
        for (const int numero : {1, 2}) {
            vendita::DatiRegistrazione d = cassa.dati(numero);
            if (!cassa.tenuta.registra(*cassa.c, cassa.doc, vendita_({{"A100", "PENNA BLU", 1, 1.20}}), d, nullptr))
                ::_exit(NonRegistrata);
            cassa.tenuta.registrazioneDetta();
            avvisi << testiMessaggi().count(avviso);
        }
        if (guasta.rifiutate() == 0)
            ::_exit(NessunRifiuto);
        ::_exit(avvisi == QList<qsizetype>{1, 1} ? Avvisato : avvisi.last() == 0 ? NonAvvisato : AvvisatoPiuVolte);
    }
    ASSERT_GT(figlio, 0);
    int stato = -1;
    ASSERT_EQ(::waitpid(figlio, &stato, 0), figlio);
    ASSERT_TRUE(WIFEXITED(stato));
    const int esito = WEXITSTATUS(stato);
    ASSERT_TRUE(esito == Avvisato || esito == NonAvvisato) << "12: told more than once; 13: no folder sync failed; "
                                                              "14: a sale not registered";
    // The power cut: what the folder made since its syncs fail has no name any more.
    for (const QString& f : cartella.entryList(QDir::Files | QDir::Hidden)) {
        if (!sincronizzati.contains(f)) {
            ASSERT_TRUE(QFile::remove(cartella.filePath(f))) << f.toStdString();
        }
    }
    ASSERT_TRUE(n.riapri());
    if (n.intero(QStringLiteral("select count(*) from documenti")) < 2) {
        EXPECT_EQ(esito, Avvisato) << "sales told registered vanished, the clerk never told they could";
    }
}

// A till that sold, then is closed while its server hangs (its processes stopped, its
// connections open): removing the last posting's mark is part of the close's one bounded
// wait (15 s for a statement, 18 s in all), whose end is said, and the program ends with
// its status.
TEST(CassaFermataColMessaggio, DopoUnaVenditaLUscitaColServerBloccatoELimitata)
{
    RICHIEDE_SERVER();
    prova_supporto::ServerProprio server;
    ASSERT_TRUE(server.avviato()) << server.errore().toStdString();
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    const CassaVera banco(n, cassiere(n));
    prova_supporto::ProgrammaAvviato sellora(QStringLiteral(SELLORA), n.cartella(),
                                             banco.accesso + banco.vendita + QStringLiteral("DOCDOC:attendi=$PILOTA_VIA;")
                                                 + banco.uscita);
    ASSERT_TRUE(sellora.attendiTesto(QStringLiteral("pilota: attendo"), 30000)) << sellora.uccidi().errori.toStdString();
    ASSERT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 1);
    ASSERT_EQ(n.intero(QStringLiteral("select count(*) from marche_registrazione")), 1);
    ASSERT_TRUE(server.congela()) << server.errore().toStdString();
    ASSERT_TRUE(QFile(banco.via).open(QIODevice::WriteOnly));
    ASSERT_TRUE(sellora.attendiTesto(QStringLiteral("Sellora: chiusura della connessione con il database"), 30000));
    QElapsedTimer orologio;
    orologio.start();
    const prova_supporto::EsitoProgramma e = sellora.fine(30000);
    const qint64 durata = orologio.elapsed();
    server.riprendi();
    EXPECT_LT(durata, 18000 + 3000) << e.errori.toStdString();
    EXPECT_TRUE(e.errori.contains(
        QStringLiteral("Sellora: Il server del database \"%1\" non ha risposto entro").arg(server.server())))
        << e.errori.toStdString();
    EXPECT_EQ(e.stato, QProcess::NormalExit) << e.errori.toStdString();
    EXPECT_EQ(e.codice, 0) << e.errori.toStdString();
}

// The shop's database dropped on the server under a till that is selling: the clerk reads
// in Italian what happened, the server's text after it, and the sale stays on screen.
TEST_F(ServerPerso, UnDatabaseEliminatoSottoLaCassa)
{
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    apri(n);
    vendi(QStringLiteral("A100"), QStringLiteral("2"));
    ASSERT_EQ(lista()->count(), 1);
    ui::prova::pulisci();
    QString errore;
    ASSERT_TRUE(prova_supporto::eseguiSulServer(QStringLiteral("elimina_") + n.nome(),
                                                QStringLiteral("drop database \"%1\" with (force)").arg(n.nome()),
                                                &errore))
        << errore.toStdString();
    registra();
    const QStringList detto = testiMessaggi();
    ASSERT_EQ(detto.size(), 1) << detto.join(u'\n').toStdString();
    EXPECT_TRUE(detto[0].startsWith(QStringLiteral("Il database non esiste più sul server"))) << detto[0].toStdString();
    EXPECT_GT(detto[0].split(u'\n', Qt::SkipEmptyParts).size(), 1) << "the server's text follows";
    EXPECT_EQ(lista()->count(), 1);
    f.reset();
    sellora::Stato.Connessione.reset();
}

// A clerk's role that may read the shop's tables but not write one the posting writes
// (grants given by hand, and one forgotten): the clerk reads in Italian what is missing and
// that the sale was not registered; nothing of it is on the server and it stays on screen.
TEST_F(ServerPerso, UnaTabellaCheIlRuoloNonPuoScrivere)
{
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    const QString ruolo = QStringLiteral("senza_righe_%1").arg(QCoreApplication::applicationPid());
    for (const char* s : {"drop role if exists %1", "create role %1 login password 'giusta'",
                          "grant select, insert, update, delete on all tables in schema public to %1",
                          "grant usage on all sequences in schema public to %1",
                          "revoke insert on documenti_righe from %1"})
        definisci(n, QString::fromLatin1(s).arg(ruolo));
    apri(n, ruolo);
    vendi(QStringLiteral("A100"), QStringLiteral("2"));
    ASSERT_EQ(lista()->count(), 1);
    ui::prova::pulisci();
    registra();
    const QStringList detto = testiMessaggi();
    f.reset();
    sellora::Stato.Connessione.reset();
    for (const char* s : {"drop owned by %1", "drop role %1"})
        definisci(n, QString::fromLatin1(s).arg(ruolo));
    chiudiDefinizioni(n);

    ASSERT_EQ(detto.size(), 1) << detto.join(u'\n').toStdString();
    EXPECT_TRUE(detto[0].startsWith(QStringLiteral("L'utente non ha il permesso di usare la tabella documenti_righe")))
        << detto[0].toStdString();
    EXPECT_TRUE(detto[0].contains(QStringLiteral("La vendita non è stata registrata."))) << detto[0].toStdString();
    EXPECT_GT(detto[0].split(u'\n', Qt::SkipEmptyParts).size(), 2) << "the server's text follows";
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 0);
}

}  // namespace
