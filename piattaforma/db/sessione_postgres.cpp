// A connection's session with the PostgreSQL server (through Qt's QPSQL driver and its
// client library, whose handle only this file and the bulk load reach): how the
// connection is opened and set up and a refused log-on told by its code, the watchdog
// that bounds every wait, the reading of a socket the server has closed, and the
// transaction's id and the settling of a commit whose answer was lost. Its statements go
// past Qt's driver as invio_server.h sends them, under the names nomi_server.h keeps. What
// needs no connection (the mapping of the server's errors, its SQL) is its dialect,
// dialetto_postgres.cpp.
#include "piattaforma/db/sessione.h"

#include "piattaforma/db/invio_server.h"
#include "piattaforma/db/nomi_server.h"
#include "piattaforma/db/sintassi.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libpq-fe.h>

namespace db {

PGconn* connessioneServer(QSqlDatabase& d)
{
    // Not isOpen: the driver says closed as soon as the client library has lost the
    // server, whose last message the library still holds.
    if (!d.isValid() || !d.driver())
        return nullptr;
    const QVariant h = d.driver()->handle();
    // The driver declares the handle under the structure's own name.
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(h.constData());
}

namespace {

// Bounds every wait on the server from this side. The server ends a slow statement at
// its own limit, but a server that does not answer at all (its processes stopped, its
// machine lost on the network) would hold the program until the system gives up on the
// socket, minutes later: past the bound the socket is shut down, so that the client
// library's wait ends at once as a lost connection.
// The watchdog holds a descriptor of its own on the connection's socket, from the first
// wait until the connection is closed (lascia): the library closes its descriptor when
// it finds the connection gone, and that number may be given at once to another socket
// (another connection, the display's), which a shutdown by the library's number would hit.
// A wait is armed and disarmed for every statement, so neither costs a call to the
// system: the descriptor is taken once per connection, and the thread is woken only
// when a bound ends before the time it sleeps until (it sleeps until the bound it last
// saw, and there looks again at the one armed since).
struct Sorvegliante {
    using Orologio = std::chrono::steady_clock;
    std::mutex m;
    std::condition_variable cv;
    bool fine = false;
    bool armato = false;
    bool scattato = false;
    int fd = -1;          // the watchdog's own descriptor of the socket
    int fdLibreria = -1;  // the library's descriptor that fd was taken from
    Orologio::time_point scadenza;
    Orologio::time_point sveglia = Orologio::time_point::max();  // when the thread looks again
    std::thread filo{[this] { sorveglia(); }};

    ~Sorvegliante()
    {
        {
            std::lock_guard l(m);
            fine = true;
        }
        cv.notify_all();
        filo.join();
        lascia();
    }
    // False when the socket cannot be held (no descriptor left): the wait is then not bounded.
    bool arma(int socket, std::chrono::milliseconds limite)
    {
        bool svegliare = false;
        {
            std::lock_guard l(m);
            if (fd < 0 || fdLibreria != socket) {
                chiudiPresa();
                fd = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
                if (fd < 0)
                    return false;
                fdLibreria = socket;
            }
            scadenza = Orologio::now() + limite;
            armato = true;
            scattato = false;
            svegliare = scadenza < sveglia;
        }
        if (svegliare)
            cv.notify_one();
        return true;
    }
    // Whether the bound ran out while armed.
    bool disarma()
    {
        std::lock_guard l(m);
        armato = false;
        return scattato;
    }
    // The connection is closed (or opened anew): its socket is no longer held.
    void lascia()
    {
        std::lock_guard l(m);
        armato = false;
        chiudiPresa();
    }
    void chiudiPresa()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        fdLibreria = -1;
    }
    void sorveglia()
    {
        std::unique_lock l(m);
        while (!fine) {
            if (!armato) {
                sveglia = Orologio::time_point::max();
                cv.wait(l);
            } else if (Orologio::now() >= scadenza) {
                ::shutdown(fd, SHUT_RDWR);
                scattato = true;
                armato = false;
            } else {
                sveglia = scadenza;
                cv.wait_until(l, sveglia);
            }
        }
    }
};

// Past the server's own statement limit: a server that answers ends the statement itself.
constexpr int MargineAttesaMs = 2000;

// The oldest server the programs work with: the transaction's id (pg_current_xact_id)
// needs 13.
constexpr int VersioneMinima = 130000;

// The server's side of a session (impostazioniSessione), in seconds: a peer silent for 30 s is
// probed every 10 s and given up after 3 probes unanswered, or once what the server sent
// has waited 60 s for an acknowledgement; a statement's client is looked for every 10 s.
constexpr int KeepAliveInattivoS = 30;
constexpr int KeepAliveIntervalloS = 10;
constexpr int KeepAliveSonde = 3;
constexpr int KeepAliveSenzaRispostaS = 60;
constexpr int ControlloClienteS = 10;

// When a server process started, in whole microseconds: a text that does not depend on
// the session's time zone or date style.
const QString AvvioProcesso = QStringLiteral("(extract(epoch from backend_start) * 1000000)::bigint::text");

// The lock a posting holds from its mark to its end, named by the mark's whole text: one
// key for the posting and for the settling that waits for it.
const QString ChiaveMarca = QStringLiteral("hashtextextended(cast(? as text), 0)");

class SessionePostgres final : public Sessione {
public:
    SessionePostgres() : Sessione(dialettoDi(Motore::Postgres)) {}

    bool apri(QSqlDatabase& db, const ParametriConnessione& p, QList<ErroreDb>& errori) override
    {
        QString host;
        int porta = -1;
        if (!dividiServer(p.server, &host, &porta)) {
            errori.append({.numero = Codice::Connessione, .descrizione = testoServerNonValido(p.server),
                           .origine = driverQt(), .codici = codiciDi(motore())});
            return false;
        }
        db.setHostName(host);
        if (porta > 0)
            db.setPort(porta);
        db.setDatabaseName(p.database);
        // The server's own authentication: no role and no password reach the client
        // library, which then logs on as the system user (peer or the password file).
        if (!p.autenticazioneServer) {
            db.setUserName(p.utente);
            db.setPassword(p.password);
        }
        const int attesa = p.timeoutConnessione > 0 ? std::max(2, p.timeoutConnessione) : 15;
        // A peer that vanishes (a machine off, a cable out) is noticed by the system within
        // the command time, idle or not, rather than after its own TCP time-outs.
        const int comando = p.secondiComando();
        db.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=%2;"
                                            "keepalives_interval=%3;keepalives_count=3;tcp_user_timeout=%4")
                                 .arg(attesa)
                                 .arg(std::max(1, comando / 2))
                                 .arg(std::max(1, comando / 6))
                                 .arg(comando * 1000));
        if (!p.autenticazioneServer)
            db.setConnectOptions(db.connectOptions() + soloPasswordDigitata(p.password));
        // NUMERIC arrives as its decimal text: fixed point is read without a double.
        db.setNumericalPrecisionPolicy(QSql::HighPrecision);
        // The log-on is tried first on a connection of our own, whose refusal the client
        // library writes with the server's condition code (Qt's keeps none): a refused
        // log-on is known by its code after one authentication, never two (a server that
        // locks a role out after some failures counts one per attempt). Qt's connection is
        // opened once the server has let that one in.
        const Rifiuto prova = accessoProprio(p, host, porta, attesa);
        if (!prova.entrato) {
            errori.append(erroreConnessione(prova, p));
            // Nothing reached: a name that no address answers to is said as such.
            if (!prova.raggiunto && prova.stato.isEmpty() && prova.scadutoDopo == 0 && nomeSenzaIndirizzo(host))
                errori.last().descrizione = nomeNonTrovato(p, host);
            return false;
        }
        QElapsedTimer apertura;
        apertura.start();
        if (!db.open()) {
            Rifiuto dopo;
            dopo.raggiunto = true;
            dopo.testo = testoServer(db.lastError());
            // The library's own bound (connect_timeout) ran out: the server went silent
            // between our log-on and Qt's.
            if (apertura.elapsed() >= (attesa - 1) * 1000LL)
                dopo.scadutoDopo = attesa;
            errori.append(erroreConnessione(dopo, p));
            return false;
        }
        // A server that let the program in but where it must not work: said in one
        // sentence, and the connection closed.
        auto rifiuta = [&](const QString& descrizione, const QString& statoSql = {}) {
            errori.append({.numero = Codice::Connessione, .descrizione = descrizione, .origine = driverQt(),
                           .statoSql = statoSql, .codici = codiciDi(motore())});
            db.close();
            return false;
        };
        // The settling of a posting and the marks it reads need a recent server.
        if (const int versione = versioneServer(db); versione > 0 && versione < VersioneMinima)
            return rifiuta(serverTroppoVecchio(p, versione));
        if (!p.autenticazioneServer && !passwordChiesta(db))
            return rifiuta(accessoSenzaPassword(p), QStringLiteral("28000"));
        // What the session sets for itself, in one statement: one round trip.
        QSqlQuery q(db);
        if (!q.exec(impostazioniSessione(db, p)) || !q.next()) {
            errori.append(errore(q.lastError(), QString(), p, db));
            if (errori.last().erroreNativo == Nativo::ServerNonAttivo)
                errori.last().descrizione = causaServer(p, errori.last().statoSql, false);
            q = QSqlQuery();
            db.close();
            return false;
        }
        // A server in recovery (a standby, or one still replaying its log) takes no
        // writes, and what it answers of a posting's mark may lag behind the server that
        // took the posting: a program that writes does not work there.
        if (q.value(0).toBool() && !p.soloLettura) {
            q = QSqlQuery();
            return rifiuta(serverInRecupero(p));
        }
        return true;
    }

    ErroreDb errore(const QSqlError& e, const QString& origine, const ParametriConnessione& p,
                    const QSqlDatabase& db) const override
    {
        ErroreDb r = dialetto().errore(e, origine, p);
        // A statement that ended with the connection (cut, timed out, its server gone)
        // often has no condition code, and the client library says why in the user's
        // language: the connection's own state tells, unless the code names a failure
        // of its own (a full disk...).
        if (r.erroreNativo == 0 && guastoDi(r) == Guasto::Nessuno && connessionePersa(db))
            r.erroreNativo = Nativo::ServerNonAttivo;
        // Said in the program's words: the library's add a guess of a crash to whatever
        // the server said. Once the program gave the connection up at its bound, that is
        // the cause of whatever fails on it afterwards, in the same words, so that a box
        // that lists the failures gives one cause.
        if (r.erroreNativo == Nativo::ServerNonAttivo)
            r.descrizione = !tagliata_.isEmpty() && !r.statoSql.startsWith(QLatin1String("57P"))
                                ? tagliata_
                                : causaServer(p, r.statoSql, true);
        return r;
    }

    bool armaAttesa(QSqlDatabase& db, const ParametriConnessione& p) override
    {
        PGconn* pg = connessioneServer(db);
        const int fd = pg ? PQsocket(pg) : -1;
        if (fd < 0)
            return false;
        if (!sorvegliante_)
            sorvegliante_ = std::make_unique<Sorvegliante>();
        return sorvegliante_->arma(fd, std::chrono::milliseconds((p.secondiComando() + 1) * 1000 + MargineAttesaMs));
    }

    bool disarmaAttesa(const ParametriConnessione& p, QString* testo) override
    {
        if (!sorvegliante_ || !sorvegliante_->disarma())
            return false;
        *testo = senzaRisposta(p, p.secondiComando() + 1 + MargineAttesaMs / 1000)
                 + QStringLiteral(": il programma ha chiuso la connessione.");
        tagliata_ = *testo;
        return true;
    }

    void connessioneChiusa() override
    {
        if (sorvegliante_)
            sorvegliante_->lascia();
        tagliata_.clear();
        nomi_.dimenticaTutti();
    }

    bool persaSulSocket(QSqlDatabase& db) override
    {
        PGconn* pg = connessioneServer(db);
        if (!pg)
            return true;
        // An idle connection that the server has closed since (a restart, its process ended)
        // has the server's farewell or the end of the stream waiting on its socket: read now,
        // it marks the connection lost before a statement is sent on it. The farewell and the
        // end come in separate reads (the client library takes the farewell for a notice), so
        // once something was waiting the socket is read again, the end being a moment behind.
        for (int i = 0, attesaMs = 0; i < 8 && PQstatus(pg) == CONNECTION_OK && PQsocket(pg) >= 0; ++i) {
            pollfd pf{PQsocket(pg), POLLIN, 0};
            if (::poll(&pf, 1, attesaMs) <= 0 || !PQconsumeInput(pg))
                break;
            attesaMs = 100;
        }
        return PQstatus(pg) == CONNECTION_BAD;
    }

    // Its farewell, if it sent one, was read as a notice: no code tells the cause.
    QString chiusaDalServer(const ParametriConnessione& p) const override
    {
        return tagliata_.isEmpty() ? causaServer(p, {}, true) : tagliata_;
    }

    std::optional<bool> scorri(Connessione& c, QSqlDatabase& db, const QString& sql, const QVariantList& valori,
                               const std::function<void(const Riga&)>& perRiga) override
    {
        PGconn* pg = connessioneServer(db);
        if (!pg)
            return std::nullopt;
        // The values go as the statement's parameters, of the type their place in it gives
        // them, as the driver's prepared statement types them. Unnamed: planned for the
        // values given, which a search's pattern needs.
        const std::optional<Invio> invio = invioDi(dialetto(), sql, valori);
        if (!invio)
            return std::nullopt;
        const QString origine = QStringLiteral("scorri");
        const QList<QString> testi{sql};
        const EsitoInvio e = leggiRigaPerRiga(c, pg, *invio, origine, erroreDi(c, db, pg, testi, origine),
                                              [&](const PGresult* r) {
                                                  for (int i = 0; i < PQntuples(r); ++i)
                                                      perRiga(RigaServer(r, i));
                                              });
        if (e.errore)
            c.aggiungiErrore(*e.errore);
        return e.riuscito;
    }

    // All sent before the first answer is waited for, each statement under the name its
    // text is kept by where it has one (nomi_). A statement the server refuses for its name
    // alone (a table changed under it, the name no longer known) is sent again as new with
    // the whole Lotto, where nothing the Lotto did stays with the refusal: outside a
    // transaction (the pipeline's statements are one, rolled back with the refusal), or in
    // one the Lotto itself begins (rolled back here).
    std::optional<bool> lotto(Connessione& c, QSqlDatabase& db, const QList<Lotto::Istruzione>& istruzioni,
                              QList<Righe>& letture) override
    {
        PGconn* pg = connessioneServer(db);
        if (!pg || PQpipelineStatus(pg) != PQ_PIPELINE_OFF)
            return std::nullopt;
        std::vector<Invio> invii;
        invii.reserve(size_t(istruzioni.size()));
        QList<QString> testi;
        testi.reserve(istruzioni.size());
        bool concludeTransazione = false;
        for (const Lotto::Istruzione& i : istruzioni) {
            std::optional<Invio> invio = invioDi(dialetto(), i.sql, i.valori);
            if (!invio)
                return std::nullopt;
            invii.push_back(std::move(*invio));
            testi << i.sql;
            concludeTransazione = concludeTransazione || sintassi::concludeTransazione(i.sql);
        }
        const bool rinviabile = PQtransactionStatus(pg) == PQTRANS_IDLE && !concludeTransazione;
        const QString origine = QStringLiteral("lotto");
        // One bound for the Lotto, sent again or not: its failure is told inside it, so that
        // a connection the program gave up at the bound is told by that cause alone.
        Connessione::Attesa attesa(c, origine);
        for (int volta = 0;; ++volta) {
            std::vector<QByteArray> lasciare;
            nomi_.nomina(invii, testi, lasciare);
            const std::optional<EsitoInvio> e = inviaInsieme(
                c, pg, lasciare, invii, origine, erroreDi(c, db, pg, testi, origine),
                [&](qsizetype i, const PGresult* r) {
                    if (istruzioni[i].lettura >= 0)
                        aggiungiRighe(r, letture[istruzioni[i].lettura]);
                },
                [&](qsizetype i) { nomi_.preparato(invii[size_t(i)], testi[i]); });
            if (!e)
                return std::nullopt;
            if (e->riuscito)
                return true;
            const QByteArray nome = e->istruzione >= 0 ? invii[size_t(e->istruzione)].nome
                                    : lasciare.empty()  ? QByteArray()
                                                        : lasciare.front();
            if (!rinviabile || volta >= MassimiRinvii || PQstatus(pg) != CONNECTION_OK
                || !nomi_.rifiutato(nome, e->statoSql) || !annullaPerRinvio(c, pg, origine)) {
                c.aggiungiErrore(*e->errore);
                return false;
            }
            for (const Lotto::Istruzione& i : istruzioni)
                if (i.lettura >= 0)
                    letture[i.lettura] = Righe();
        }
    }

    bool daPreparareDiNuovo(const QSqlError& e) const override
    {
        return NomiServer::rifiutoDelNome(e.nativeErrorCode().toLatin1());
    }

    std::optional<bool> transazioneGuasta(QSqlDatabase& db) override
    {
        const PGconn* pg = connessioneServer(db);
        if (!pg || PQstatus(pg) != CONNECTION_OK)
            return std::nullopt;
        return PQtransactionStatus(pg) == PQTRANS_INERROR;
    }

    // The protocol counts a statement's parameters in 16 bits.
    int massimoValori(QSqlDatabase&) const override { return 65535; }

    // The cluster's own identifier, which no other cluster shares, and the database's
    // number in it: both readable by any role.
    QString sqlIdentitaDatabase() const override
    {
        return QStringLiteral("select (select system_identifier::text from pg_control_system()) || ':' || "
                              "(select oid::text from pg_database where datname = current_database())");
    }

    QString sqlIdTransazione() const override
    {
        return QStringLiteral("select pg_current_xact_id()::text, pg_backend_pid(), ") + AvvioProcesso
               + QStringLiteral(" from pg_stat_get_activity(pg_backend_pid())");
    }

    QString sqlSegnaTransazione(bool conMarca) const override
    {
        // A COMMIT answered is on the server's disk whatever was set for the role or the
        // database (a "faster" synchronous_commit off would lose it in a crash).
        QString sql = QStringLiteral("select set_config('synchronous_commit', 'on', true)");
        if (conMarca)
            sql += QStringLiteral(", pg_advisory_xact_lock(") + ChiaveMarca + QLatin1Char(')');
        return sql;
    }

    EsitoTransazione esitoTransazione(Connessione& c, const QString& marca,
                                      const std::function<std::optional<Marca>(Connessione&)>& leggi) const override
    {
        std::optional<Marca> m = leggi(c);
        if (m == Marca::TabellaMancante) {
            // Never to be known; said, like every fate, once the server answers.
            bool ok = false;
            c.valore(QStringLiteral("select 1"), {}, &ok);
            return ok ? decidiEsito(std::nullopt, m) : EsitoTransazione::Ignoto;
        }
        if (m != Marca::Assente || marca.isEmpty())
            return decidiEsito(std::nullopt, m);
        // Not there: the transaction may still commit (slow, or its answer lost on the way),
        // until the lock it holds to its end can be had. A transaction of a till that
        // vanished holds it until the server ends its session (the bounds of apri). The
        // lock is had in a transaction of our own, so that it goes with it.
        if (c.inTransazione())
            return EsitoTransazione::Ignoto;
        std::optional<StatoTransazione> s;
        {
            const int attesaMs = std::min(5000, c.parametri().secondiComando() * 500);
            Transazione t(c, attesaMs);
            if (t.iniziata()) {
                if (c.esegui(QStringLiteral("select pg_advisory_xact_lock(") + ChiaveMarca + QLatin1Char(')'),
                             {marca})) {
                    // Read only now: its transaction has ended, one way or the other.
                    s = StatoTransazione::Conclusa;
                    m = leggi(c);
                } else if (std::any_of(c.errori().cbegin(), c.errori().cend(), [](const ErroreDb& e) {
                               return e.erroreNativo == Nativo::AttesaBloccoScaduta;
                           })) {
                    s = StatoTransazione::InCorso;
                    c.pulisciErrori();
                }
            }
        }
        return decidiEsito(s, m);
    }

private:
    std::unique_ptr<Sorvegliante> sorvegliante_;  // made at the first bounded wait
    // The program's own sentence once its bound gave the connection up, until the
    // connection is closed: the one cause of that loss.
    QString tagliata_;
    // The names the Lotti's statements are kept under on this connection.
    NomiServer nomi_;
    // How many times a Lotto is sent again for names the server refused: each time one
    // name more is let go, and a Lotto holds few statements kept by name on the same table.
    static constexpr int MassimiRinvii = 4;

    // The error of a statement the server refused (its result r, or null when it never got
    // there), at statement i of those whose texts are testi, in the words and codes Qt's
    // driver gives a refused statement, with the table it names.
    ErroreInvio erroreDi(Connessione& c, QSqlDatabase& db, PGconn* pg, const QList<QString>& testi,
                         const QString& origine) const
    {
        return [this, &c, &db, pg, &testi, origine](const PGresult* r, qsizetype i) {
            QString testoServer = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(pg));
            QString stato;
            if (r) {
                stato = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
                testoServer += QLatin1Char('(') + stato + QLatin1Char(')');
            }
            ErroreDb e = errore(QSqlError(QStringLiteral("QPSQL: Unable to create query"), testoServer,
                                          QSqlError::StatementError, stato),
                                origine, c.parametri(), db);
            nominaTabelle(e, i >= 0 && i < testi.size() ? testi[i] : QString());
            return e;
        };
    }

    // The rows of a read's result r, appended to righe as a Lotto keeps them.
    static void aggiungiRighe(const PGresult* r, Righe& righe)
    {
        if (righe.nomi.isEmpty())
            for (int k = 0; k < PQnfields(r); ++k)
                righe.nomi << QString::fromUtf8(PQfname(r, k));
        for (int n = 0; n < PQntuples(r); ++n) {
            const RigaServer riga(r, n);
            QList<Campo> campi;
            campi.reserve(riga.numeroCampi());
            for (int k = 0; k < riga.numeroCampi(); ++k)
                campi << riga.campo(k);
            righe.righe << campi;
        }
    }

    // A Lotto refused for a name, before it goes again: a transaction it began is rolled
    // back (outside one, the refusal rolled back what ran). False when that fails, with
    // the connection then as the refusal left it.
    static bool annullaPerRinvio(Connessione& c, PGconn* pg, const QString& origine)
    {
        if (PQtransactionStatus(pg) == PQTRANS_IDLE)
            return true;
        Connessione::Attesa attesa(c, origine);
        PGresult* r = PQexec(pg, "ROLLBACK");
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK && PQtransactionStatus(pg) == PQTRANS_IDLE;
        PQclear(r);
        return ok;
    }

    // What the session sets for itself once it is open, all in one statement, so at one
    // round trip: the program's own settings, then the bounds the server keeps on its side.
    // Notices ("does not exist, skipping") are not errors and must not reach the console;
    // the wait for a row lock is bounded by the command timeout, and the statement limit
    // sits a second later so that a lock wait ends as a lock wait; a session only to read
    // has every transaction read-only.
    // The bounds, so that a machine that is gone (switched off, hung, its link lost) holds
    // nothing there for long, whatever the system's own TCP times (two hours before the
    // first probe): keep-alives and the wait for acknowledgements end the session of a
    // peer that no longer answers, the check of the client during a statement ends one
    // whose client has gone, and a transaction idle past p.inattivitaTransazione is ended
    // (the only bound that also catches a program that hung on a machine that still
    // answers, or a link that still does). Together about a minute: far above the pauses
    // of a living program, however loaded.
    // No compilation of the session's statements to machine code: a program's statements
    // are short, and a search over many articles passes the server's cost thresholds for
    // it while the compiling takes longer than the query it would speed up.
    static QString impostazioniSessione(QSqlDatabase& db, const ParametriConnessione& p)
    {
        const int ms = p.secondiComando() * 1000;
        QString sql = QStringLiteral("select pg_is_in_recovery(), set_config('client_min_messages', 'warning', false), "
                                     "set_config('lock_timeout', '%1', false), "
                                     "set_config('statement_timeout', '%2', false), "
                                     "set_config('tcp_keepalives_idle', '%3', false), "
                                     "set_config('tcp_keepalives_interval', '%4', false), "
                                     "set_config('tcp_keepalives_count', '%5', false), "
                                     "set_config('tcp_user_timeout', '%6', false), set_config('jit', 'off', false)")
                          .arg(ms)
                          .arg(ms + 1000)
                          .arg(KeepAliveInattivoS)
                          .arg(KeepAliveIntervalloS)
                          .arg(KeepAliveSonde)
                          .arg(KeepAliveSenzaRispostaS * 1000);
        if (p.soloLettura)
            sql += QStringLiteral(", set_config('default_transaction_read_only', 'on', false)");
        const PGconn* pg = connessioneServer(db);
        if (pg && PQserverVersion(pg) >= 140000)
            sql += QStringLiteral(", set_config('client_connection_check_interval', '%1', false)")
                       .arg(ControlloClienteS * 1000);
        if (p.inattivitaTransazione > 0)
            sql += QStringLiteral(", set_config('idle_in_transaction_session_timeout', '%1', false)")
                       .arg(p.inattivitaTransazione * 1000);
        return sql;
    }

    // No connection of the client library under db, or one it has found lost.
    static bool connessionePersa(const QSqlDatabase& db)
    {
        QSqlDatabase d = db;
        const PGconn* pg = connessioneServer(d);
        return !pg || PQstatus(pg) == CONNECTION_BAD;
    }

    // The programs list a server database by its marker NOME.mdf in the program folder:
    // a marker whose database the server no longer has is said in the folder's terms.
    static QString databaseAssente(const ParametriConnessione& p, const QString& testo)
    {
        const QString file = fileDatabaseLocale(p.cartella, p.database);
        if (p.cartella.isEmpty() || amministrazione::tipoFile(file) != amministrazione::TipoFile::Marcatore)
            return testo;
        return QStringLiteral("Il database \"%1\" non esiste sul server %2, benché la cartella del programma "
                              "ne abbia il segnaposto %3: è stato eliminato dal server, oppure la cartella è "
                              "preparata per un altro server. Controllare il server indicato in serv.dat, oppure "
                              "eliminare %3 e creare di nuovo il database. (%4)")
            .arg(p.database, p.server.trimmed(), QFileInfo(file).fileName(), testo);
    }

    // A user and a password log on only by the password typed: the client library gets no
    // password of its own, neither from the password file (a path where no file can be)
    // nor, when nothing was typed, from its environment (an empty password stands).
    static QString soloPasswordDigitata(const QString& password)
    {
        QString o = QStringLiteral(";passfile=/dev/null/nessun_file");
        if (password.isEmpty())
            o += QStringLiteral(";password=''");
        return o;
    }

    // Whether the server asked for the password before it let the connection in: with
    // trust or peer authentication it did not, whatever was typed.
    static bool passwordChiesta(QSqlDatabase& db)
    {
        PGconn* pg = connessioneServer(db);
        return pg && PQconnectionUsedPassword(pg) == 1;
    }

    // The server's version as the client library read it at the log-on (130002 for 13.2).
    static int versioneServer(QSqlDatabase& db)
    {
        const PGconn* pg = connessioneServer(db);
        return pg ? PQserverVersion(pg) : 0;
    }

    static QString serverTroppoVecchio(const ParametriConnessione& p, int versione)
    {
        return QStringLiteral("Il server %1 è PostgreSQL %2, e i programmi richiedono PostgreSQL %3 o successivo: "
                              "il tecnico deve aggiornare il server.")
            .arg(p.server.trimmed(), testoVersione(versione), testoVersione(VersioneMinima));
    }

    static QString testoVersione(int versione)
    {
        return versione >= 100000 ? QString::number(versione / 10000)
                                  : QStringLiteral("%1.%2").arg(versione / 10000).arg(versione / 100 % 100);
    }

    // The server as serv.dat names it, which gave no answer within the program's bound
    // of secondi: the stem of a sentence, its consequence after a colon.
    static QString senzaRisposta(const ParametriConnessione& p, int secondi)
    {
        return ilServer(p.server) + QStringLiteral(" non ha risposto entro %1 secondi").arg(secondi);
    }

    // A server that refused the connection, or an address where none listens.
    static QString nonRaggiungibile(const ParametriConnessione& p)
    {
        return ilServer(p.server) + QStringLiteral(" non è in esecuzione o non è raggiungibile.");
    }

    // A name of the server that no address answers to (the system's resolver says so).
    static QString nomeNonTrovato(const ParametriConnessione& p, const QString& host)
    {
        return ilServer(p.server)
               + QStringLiteral(" non è stato trovato: il nome \"%1\", come lo indica il file serv.dat, non "
                                "corrisponde a nessun indirizzo della rete. Controllare il nome scritto in serv.dat.")
                     .arg(host);
    }

    // Whether the resolver of this machine says that no address has the name host (an
    // address written in digits, or the folder of a socket, always has one). Decided by
    // the resolver's code, never by the client library's words.
    static bool nomeSenzaIndirizzo(const QString& host)
    {
        if (host.isEmpty() || host.startsWith(u'/') || host.startsWith(u'@'))
            return false;
        addrinfo suggerimenti{};
        suggerimenti.ai_socktype = SOCK_STREAM;
        addrinfo* elenco = nullptr;
        const int esito = ::getaddrinfo(host.toUtf8().constData(), nullptr, &suggerimenti, &elenco);
        if (elenco)
            ::freeaddrinfo(elenco);
#ifdef EAI_NODATA
        if (esito == EAI_NODATA)
            return true;
#endif
        return esito == EAI_NONAME;
    }

    // Why the server that p names cannot serve, decided once for the log-on, the opening
    // again and every statement, by the condition code it sent (stato, "" for none) and
    // whether the session was open, never by the words of the library or the server:
    // starting up, shutting down or recovering (57P03), to be tried again in a moment; a
    // session it ended (57P01 by the administrator or its stop, 57P02 its crash); an open
    // connection that ended without a word of the server, which may as well be the
    // network between this machine and the server (a link cut, a device on the way) as a
    // server that stopped; otherwise, at the log-on, not running or not reachable (nothing
    // listened, or the connection was taken and closed before the server answered, as a
    // port forward in front of a stopped server does).
    static QString causaServer(const ParametriConnessione& p, const QString& stato, bool aperta)
    {
        if (stato == QLatin1String("57P03"))
            return ilServer(p.server) + QStringLiteral(" si sta avviando o arrestando e per ora non accetta "
                                                       "connessioni: riprovare fra qualche istante.");
        if (stato == QLatin1String("57P01") || stato == QLatin1String("57P02"))
            return ilServer(p.server) + QStringLiteral(" ha chiuso la connessione (su comando dell'amministratore, "
                                                       "o perché si è arrestato).");
        if (aperta && stato.isEmpty())
            return ilServer(p.server) + QStringLiteral(" non risponde più: la connessione si è chiusa senza un "
                                                       "motivo detto dal server (si è interrotta la rete fra questo "
                                                       "computer e il server, oppure il server si è arrestato).");
        if (aperta)
            return ilServer(p.server) + QStringLiteral(" ha chiuso la connessione.");
        return nonRaggiungibile(p);
    }

    static QString serverInRecupero(const ParametriConnessione& p)
    {
        return QStringLiteral("Il server %1 è in sola lettura (un server di riserva, o in ripristino): i programmi "
                              "non vi possono scrivere. Indicare in serv.dat il server principale.")
            .arg(p.server.trimmed());
    }

    static QString accessoSenzaPassword(const ParametriConnessione& p)
    {
        return QStringLiteral("Il server %1 ha fatto entrare l'utente '%2' senza chiedere la password, e la "
                              "connessione è stata chiusa: l'accesso deve dipendere dalla password digitata. "
                              "Il tecnico deve richiedere la password per i ruoli dei cassieri nel file pg_hba.conf "
                              "del server (metodo scram-sha-256, non trust né peer).")
            .arg(p.server.trimmed(), p.utente);
    }

    // A log-on on a connection of our own: let in, or the server's refusal by its condition
    // code (the words of the library and the server are in the user's language and the
    // server's).
    struct Rifiuto {
        bool entrato = false;           // the server let the connection in
        QString stato;                  // the server's SQLSTATE; "" when it sent none
        bool raggiunto = false;         // something at the address took the connection
        bool passwordMancante = false;  // the server asked for a password there was none of
        int scadutoDopo = 0;            // seconds of the bound that ran out with no answer; 0: none
        QString testo;                  // the library's text, for the technician
    };
    // A value of a connection string, quoted: an empty one stands as empty (a password not
    // typed), where the library would take its environment's for a value left out.
    static QByteArray valoreConnessione(const QString& v)
    {
        QByteArray r = v.toUtf8();
        r.replace('\\', "\\\\").replace('\'', "\\'");
        return '\'' + r + '\'';
    }
    static Rifiuto accessoProprio(const ParametriConnessione& p, const QString& host, int porta, int secondi)
    {
        QByteArray conninfo = "host=" + valoreConnessione(host) + " dbname=" + valoreConnessione(p.database)
                              + " connect_timeout=" + QByteArray::number(secondi);
        if (porta > 0)
            conninfo += " port=" + QByteArray::number(porta);
        if (!p.autenticazioneServer)
            conninfo += " user=" + valoreConnessione(p.utente) + " password=" + valoreConnessione(p.password)
                        + " passfile=/dev/null/nessun_file";
        Rifiuto r;
        PGconn* pg = PQconnectStart(conninfo.constData());
        if (!pg)
            return r;
        PQsetErrorVerbosity(pg, PQERRORS_VERBOSE);
        QElapsedTimer orologio;
        orologio.start();
        PostgresPollingStatusType stato = PQstatus(pg) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
        while (stato == PGRES_POLLING_READING || stato == PGRES_POLLING_WRITING) {
            const qint64 resto = secondi * 1000LL - orologio.elapsed();
            pollfd pf{PQsocket(pg), static_cast<short>(stato == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
            if (pf.fd < 0)
                break;
            const int pronti = resto <= 0 ? 0 : ::poll(&pf, 1, static_cast<int>(resto));
            if (pronti < 0 && errno == EINTR)
                continue;
            if (pronti == 0) {
                // Nothing came within the bound: the library has no word for it (its text
                // ends where the cause would be), the program has.
                r.scadutoDopo = secondi;
                break;
            }
            if (pronti < 0)
                break;
            stato = PQconnectPoll(pg);
            const ConnStatusType fase = PQstatus(pg);
            r.raggiunto = r.raggiunto || fase == CONNECTION_MADE || fase == CONNECTION_AWAITING_RESPONSE
                          || fase == CONNECTION_AUTH_OK || fase == CONNECTION_SSL_STARTUP
                          || fase == CONNECTION_GSS_STARTUP;
        }
        r.entrato = stato == PGRES_POLLING_OK;
        if (stato == PGRES_POLLING_FAILED) {
            // "<severity>:  <code>: <message>" for an error the server sent; the line that
            // names the server's source goes, as the library's default text has none.
            static const QRegularExpression codice(QStringLiteral(":\\s+[^\\s:]+:\\s+([0-9A-Z]{5}): "));
            static const QRegularExpression sorgente(QStringLiteral("\\n[^\\n:]+:\\s+[^\\n]*:\\d+\\s*$"));
            QString testo = QString::fromUtf8(PQerrorMessage(pg));
            if (const QRegularExpressionMatch m = codice.match(testo); m.hasMatch()) {
                r.stato = m.captured(1);
                r.raggiunto = true;
                testo.remove(m.capturedStart(1), m.capturedLength(1) + 2);
                testo.remove(sorgente);
            }
            r.testo = unaRiga(testo);
            r.passwordMancante = PQconnectionNeedsPassword(pg) == 1;
        } else if (!r.entrato) {
            r.testo = unaRiga(QString::fromUtf8(PQerrorMessage(pg)));
        }
        PQfinish(pg);
        return r;
    }

    static QString utenteRifiutato(const ParametriConnessione& p, const QString& testo)
    {
        const QString utente = p.autenticazioneServer || p.utente.isEmpty() ? utenteSistema() : p.utente;
        return QStringLiteral("Il server %1 non accetta l'utente '%2'. Il tecnico deve controllare le regole di "
                              "accesso del server (file pg_hba.conf) e il ruolo '%2' (che abbia il permesso di "
                              "accedere, LOGIN). (%3)")
            .arg(p.server.trimmed(), utente, unaRiga(testo));
    }

    // A failed log-on, told by the code the server sent, never by its words; when it sent
    // none, by whether anything answered at the address, or within the bound.
    ErroreDb erroreConnessione(const Rifiuto& rifiuto, const ParametriConnessione& p) const
    {
        ErroreDb r;
        r.codici = codiciDi(motore());
        r.numero = Codice::Connessione;
        r.origine = driverQt();
        r.descrizione = rifiuto.testo;
        r.statoSql = rifiuto.stato;
        if (rifiuto.scadutoDopo > 0)
            r.statoSql = QStringLiteral("08001");
        else if (rifiuto.stato.isEmpty() && rifiuto.passwordMancante)
            r.statoSql = QStringLiteral("28P01");
        else if (rifiuto.stato.isEmpty())
            // Nothing took the connection, or what took it closed it without a word of a
            // server (a port forward or a relay in front of a server that is not there, a
            // server that died in the start-up): no server to log on to, either way.
            r.statoSql = rifiuto.raggiunto ? QStringLiteral("08006") : QStringLiteral("08001");
        r.erroreNativo = nativoDaStatoSql(r.statoSql);
        if (rifiuto.scadutoDopo > 0)
            r.descrizione = senzaRisposta(p, rifiuto.scadutoDopo) + QLatin1Char('.');
        else if (r.erroreNativo == Nativo::ServerNonAttivo)
            r.descrizione = causaServer(p, rifiuto.stato, false);
        else if (r.statoSql == QLatin1String("28000"))
            r.descrizione = utenteRifiutato(p, r.descrizione);
        else if (r.erroreNativo == Nativo::AccessoNonRiuscito)
            r.descrizione = accessoNonRiuscito(p, r.descrizione);
        else if (r.erroreNativo == Nativo::DatabaseInesistente)
            r.descrizione = databaseAssente(p, r.descrizione);
        return r;
    }
};

}  // namespace

std::unique_ptr<Sessione> creaSessionePostgres()
{
    return std::make_unique<SessionePostgres>();
}

}  // namespace db
