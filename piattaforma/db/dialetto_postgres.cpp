// The PostgreSQL server (through Qt's QPSQL driver and its client library): the server's
// name, how a connection is opened and set up, how the server's errors map onto the
// layer's numbers and which of them are failures of the database itself, the watchdog
// that bounds every wait, the reading of a socket the server has closed, the settling
// of a commit whose answer was lost, and how it compares keys. Its bulk load is carico_server.cpp,
// its administration of company databases amministrazione_postgres.cpp.
#include "piattaforma/db/dialetto.h"

#include "piattaforma/db/amministrazione_interna.h"
#include "piattaforma/db/carico_server.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <libpq-fe.h>

namespace db {

long nativoDaStatoSql(const QString& stato)
{
    if (stato == QLatin1String("42501"))
        return Nativo::PermessoNegato;
    if (stato == QLatin1String("28P01") || stato == QLatin1String("28000"))
        return Nativo::AccessoNonRiuscito;
    if (stato == QLatin1String("3D000"))
        return Nativo::DatabaseInesistente;
    if (stato == QLatin1String("55P03"))
        return Nativo::AttesaBloccoScaduta;
    if (stato == QLatin1String("42P04"))
        return Nativo::DatabaseEsistente;
    // Connection exceptions and a server shutting down or starting: not running for us.
    if (stato.startsWith(QLatin1String("08")) || stato == QLatin1String("57P01")
        || stato == QLatin1String("57P02") || stato == QLatin1String("57P03"))
        return Nativo::ServerNonAttivo;
    return 0;
}

namespace {

// The digits of a port, 1 to 65535.
bool leggiPorta(QStringView cifre, int* porta)
{
    if (cifre.isEmpty() || cifre.size() > 5)
        return false;
    for (const QChar c : cifre)
        if (c < u'0' || c > u'9')
            return false;
    const int p = cifre.toInt();
    if (p < 1 || p > 65535)
        return false;
    *porta = p;
    return true;
}

// An IPv6 address as the client library takes it, with a zone after '%' (fe80::1%eth0).
bool indirizzoIPv6(const QString& testo)
{
    const qsizetype zona = testo.indexOf(QLatin1Char('%'));
    if (zona >= 0) {
        const QStringView nome = QStringView(testo).mid(zona + 1);
        if (nome.isEmpty())
            return false;
        for (const QChar c : nome)
            if (!(c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_') || c.unicode() > 127)
                return false;
    }
    in6_addr a{};
    return ::inet_pton(AF_INET6, testo.left(zona < 0 ? testo.size() : zona).toLatin1().constData(), &a) == 1;
}

}  // namespace

bool dividiServer(const QString& server, QString* host, int* porta)
{
    const QString s = server.trimmed();
    *porta = -1;
    *host = s;
    if (s.startsWith(QLatin1Char('['))) {
        // An IPv6 address in brackets, the port after them.
        const qsizetype chiusa = s.indexOf(QLatin1Char(']'));
        if (chiusa < 0 || !indirizzoIPv6(s.mid(1, chiusa - 1)))
            return false;
        const QStringView dopo = QStringView(s).mid(chiusa + 1);
        if (!dopo.isEmpty() && !(dopo.startsWith(u':') && leggiPorta(dopo.mid(1), porta)))
            return false;
        *host = s.mid(1, chiusa - 1);
        return true;
    }
    // More than one ':' without brackets is an IPv6 address, which then has no port: any
    // other such name (localhost:5432:1) is no name of a server.
    if (s.count(QLatin1Char(':')) > 1)
        return indirizzoIPv6(s);
    // After the colon comes the port, in digits only: "localhost:" or "localhost:4321O"
    // is no name the client library can be given, nor a host called so.
    const qsizetype i = s.indexOf(QLatin1Char(':'));
    if (i >= 0) {
        if (!leggiPorta(QStringView(s).mid(i + 1), porta))
            return false;
        *host = s.left(i);
    }
    if (host->isEmpty())
        return false;
    for (const QChar c : std::as_const(*host))
        if (c.isSpace() || c.category() == QChar::Other_Control || c == u',')
            return false;
    return true;
}

QString testoServerNonValido(const QString& server)
{
    return QStringLiteral("\"%1\" non è il nome di un server: host o host:porta, un indirizzo IPv6 tra parentesi "
                          "quadre con o senza porta ([::1], [::1]:5432) o senza parentesi e senza porta (::1), "
                          "oppure la cartella del suo socket (come localhost, localhost:5432 o /var/run/postgresql).")
        .arg(server);
}

bool serverRaggiungibile(const QString& host, int porta, int secondi)
{
    const int p = porta > 0 ? porta : 5432;
    const int attesaMs = std::max(1, secondi) * 1000;
    auto attendi = [attesaMs](int fd) {
        pollfd pf{fd, POLLOUT, 0};
        if (::poll(&pf, 1, attesaMs) <= 0)
            return false;
        int err = 0;
        socklen_t len = sizeof err;
        return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    };
    auto prova = [&](int famiglia, const sockaddr* indirizzo, socklen_t lunghezza) {
        const int fd = ::socket(famiglia, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        bool ok = ::connect(fd, indirizzo, lunghezza) == 0;
        if (!ok && errno == EINPROGRESS)
            ok = attendi(fd);
        ::close(fd);
        return ok;
    };

    const QString h = host.isEmpty() ? QStringLiteral("/var/run/postgresql") : host;
    if (h.startsWith(QLatin1Char('/'))) {
        const QByteArray percorso = (h + QStringLiteral("/.s.PGSQL.%1").arg(p)).toLocal8Bit();
        sockaddr_un un{};
        un.sun_family = AF_UNIX;
        if (static_cast<size_t>(percorso.size()) >= sizeof un.sun_path)
            return false;
        std::memcpy(un.sun_path, percorso.constData(), static_cast<size_t>(percorso.size()));
        return prova(AF_UNIX, reinterpret_cast<const sockaddr*>(&un), sizeof un);
    }
    addrinfo suggerimenti{};
    suggerimenti.ai_socktype = SOCK_STREAM;
    addrinfo* elenco = nullptr;
    if (::getaddrinfo(h.toLocal8Bit().constData(), QByteArray::number(p).constData(), &suggerimenti,
                      &elenco) != 0)
        return false;
    bool ok = false;
    for (addrinfo* a = elenco; a && !ok; a = a->ai_next)
        ok = prova(a->ai_family, a->ai_addr, a->ai_addrlen);
    ::freeaddrinfo(elenco);
    return ok;
}

QString utenteSistema()
{
    if (const passwd* pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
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

// The failure of the database itself that a server's error is.
Guasto guastoServer(const ErroreDb& e)
{
    if (e.erroreNativo == Nativo::ServerNonAttivo)
        return Guasto::ConnessionePersa;
    const QString& s = e.statoSql;
    if (s == QLatin1String("57014"))  // a statement cancelled at its time limit
        return Guasto::TempoScaduto;
    if (s == QLatin1String("53100"))
        return Guasto::DiscoPieno;
    if (s == QLatin1String("25006"))  // a read-only session or a standby server
        return Guasto::SoloLettura;
    if (s == QLatin1String("58030"))
        return Guasto::ErroreDisco;
    if (s == QLatin1String("XX001") || s == QLatin1String("XX002"))
        return Guasto::Danneggiato;
    return Guasto::Nessuno;
}

// Past the server's own statement limit: a server that answers ends the statement itself.
constexpr int MargineAttesaMs = 2000;

// When a server process started, in whole microseconds: a text that does not depend on
// the session's time zone or date style.
const QString AvvioProcesso = QStringLiteral("(extract(epoch from backend_start) * 1000000)::bigint::text");

class DialettoPostgres final : public Dialetto {
public:
    Motore motore() const override { return Motore::Postgres; }
    QString driverQt() const override { return QStringLiteral("QPSQL"); }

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
        QElapsedTimer apertura;
        apertura.start();
        if (!db.open()) {
            // Past the connection timeout the server did not answer: asking it again would
            // only wait once more.
            const bool scaduta = apertura.elapsed() >= attesa * 1000LL - 500;
            errori.append(erroreConnessione(db.lastError(), p, host, porta, scaduta ? 0 : std::min(attesa, 5)));
            return false;
        }
        if (!p.autenticazioneServer && !passwordChiesta(db)) {
            errori.append({.numero = Codice::Connessione, .descrizione = accessoSenzaPassword(p), .origine = driverQt(),
                           .statoSql = QStringLiteral("28000"), .codici = codiciDi(motore())});
            db.close();
            return false;
        }
        // The wait for a row lock is bounded by the command timeout; the statement limit
        // sits a second later so that a lock wait ends as a lock wait.
        const int ms = p.secondiComando() * 1000;
        QSqlQuery q(db);
        // Notices ("does not exist, skipping") are not errors and must not reach the console.
        if (!q.exec(QStringLiteral("SET client_min_messages = warning"))
            || !q.exec(QStringLiteral("SET lock_timeout = %1").arg(ms))
            || !q.exec(QStringLiteral("SET statement_timeout = %1").arg(ms + 1000))
            || (p.soloLettura && !q.exec(QStringLiteral("SET default_transaction_read_only = on")))) {
            errori.append(errore(q.lastError(), QString(), p, db));
            q = QSqlQuery();
            db.close();
            return false;
        }
        return true;
    }

    ErroreDb errore(const QSqlError& e, const QString&, const ParametriConnessione& p,
                    const QSqlDatabase& db) const override
    {
        ErroreDb r;
        r.codici = codiciDi(motore());
        r.numero = Codice::Database;
        r.origine = driverQt();
        r.statoSql = e.nativeErrorCode().trimmed();
        r.descrizione = testoServer(e);
        r.erroreNativo = nativoDaStatoSql(r.statoSql);
        // A statement that ended with the connection (cut, timed out, its server gone)
        // often has no condition code, and the client library says why in the user's
        // language: the connection's own state tells, unless the code names a failure
        // of its own (a full disk...).
        if (r.erroreNativo == 0 && guastoDi(r) == Guasto::Nessuno && connessionePersa(db))
            r.erroreNativo = Nativo::ServerNonAttivo;
        if (r.erroreNativo == Nativo::AccessoNonRiuscito)
            r.descrizione = accessoNonRiuscito(p, r.descrizione);
        return r;
    }

    QString inizioTransazione() const override { return QStringLiteral("BEGIN"); }
    QString attesaBloccoPrima(int) const override { return {}; }
    QString attesaBloccoDopo(int ms) const override { return QStringLiteral("SET LOCAL lock_timeout = %1").arg(ms); }
    QString perAggiornamento() const override { return QStringLiteral(" FOR UPDATE"); }
    bool soloAvanti() const override { return false; }
    bool verificaPrimaDiConfermare() const override { return true; }
    QString indirizzoRiga() const override { return QStringLiteral("ctid"); }
    QString condizioneIndirizzo() const override { return QStringLiteral("ctid = ?::tid"); }
    bool indirizzoCambiaAllAggiornamento() const override { return true; }

    QString sqlTabella() const override
    {
        return QStringLiteral(
            "SELECT c.relname, CASE WHEN c.relkind IN ('v', 'm') THEN 'view' ELSE 'table' END "
            "FROM pg_catalog.pg_class c "
            "WHERE lower(c.relname) = lower(?) AND c.relkind IN ('r', 'p', 'v', 'm', 'f') "
            "AND pg_catalog.pg_table_is_visible(c.oid) "
            "ORDER BY (c.relname = ?) DESC, c.relname LIMIT 1");
    }
    QString sqlColonne() const override
    {
        return QStringLiteral(
            "SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), "
            "a.attnotnull AND NOT a.atthasdef AND a.attidentity = '' "
            "FROM pg_catalog.pg_attribute a "
            "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
            "WHERE c.relname = ? AND pg_catalog.pg_table_is_visible(c.oid) "
            "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum");
    }
    TipoColonna tipoColonna(const QString& dichiarato, bool obbligatoria) const override
    {
        return tipoDichiarato(dichiarato, obbligatoria, 32);
    }

    // The exact decimal text: the server turns it into NUMERIC without a binary step.
    QVariant perVincolo(const QVariant& v) const override
    {
        if (eFisso(v))
            return v.value<comune::Fisso>().testo();
        return testoNonNullo(v);
    }

    Guasto guasto(const ErroreDb& e) const override
    {
        // Opening again the connection of a database the server no longer has.
        if (e.numero == Codice::Connessione)
            return e.erroreNativo == Nativo::DatabaseInesistente && e.origine == driverQt() ? Guasto::DatabaseMancante
                                                                                            : Guasto::Nessuno;
        return guastoServer(e);
    }

    // The server's words may be in any language: the table is the one the layer's
    // statement named (ErroreDb::tabella).
    QString tabellaMancante(const ErroreDb& e) const override
    {
        return e.statoSql == QLatin1String("42P01") && e.origine == driverQt() ? e.tabella : QString();
    }

    // Without regard to the case of any letter (citext).
    bool stessaChiave(const QString& a, const QString& b) const override
    {
        return a.compare(b, Qt::CaseInsensitive) == 0;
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
        *testo = QStringLiteral("Il server del database non ha risposto entro %1 secondi: la connessione "
                                "è stata chiusa.")
                     .arg(p.secondiComando() + 1 + MargineAttesaMs / 1000);
        return true;
    }

    void connessioneChiusa() override
    {
        if (sorvegliante_)
            sorvegliante_->lascia();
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

    QString sqlIdTransazione() const override
    {
        return QStringLiteral("select pg_current_xact_id()::text, pg_backend_pid(), ") + AvvioProcesso
               + QStringLiteral(" from pg_stat_get_activity(pg_backend_pid())");
    }

    EsitoTransazione esitoTransazione(Connessione& c, const IdTransazione& id,
                                      const std::function<std::optional<Marca>(Connessione&)>& marca) const override
    {
        // The process is known by its pid and its start, so a later process given the same
        // pid is not taken for it. A process of another role shows no start: it may be the
        // transaction's, so the transaction may still commit there.
        auto stato = [&]() -> std::optional<StatoTransazione> {
            db::Lettura l = c.leggi(QStringLiteral("select ") + AvvioProcesso
                                        + QStringLiteral(", coalesce(backend_xid = cast(? as text)::xid8::xid, false)::int "
                                                         "from pg_stat_activity where pid = ?"),
                                    {id.id, id.processo});
            if (!l.valida())
                return std::nullopt;
            for (bool riga = !l.fine(); riga; riga = l.prossima()) {
                if (l.campo(0).nullo())
                    return StatoTransazione::InCorso;
                if (l.campo(0).testo() == id.avvio)
                    return l.campo(1).intero() ? StatoTransazione::InCorso : StatoTransazione::Conclusa;
            }
            return StatoTransazione::ProcessoFinito;
        };
        std::optional<StatoTransazione> s = stato();
        if (s == StatoTransazione::InCorso) {
            // The COMMIT may still be running (slow, or its answer lost on the way): it is
            // given a few moments to end; then its process, which has not noticed that the
            // client is gone, is ended, which settles the transaction one way or the other.
            const int comando = c.parametri().secondiComando();
            const int attesaMs = std::min(5000, comando * 500);
            QElapsedTimer orologio;
            orologio.start();
            while (s == StatoTransazione::InCorso && orologio.elapsed() < attesaMs) {
                QThread::msleep(100);
                s = stato();
            }
            if (s == StatoTransazione::InCorso) {
                bool ok = false;
                c.valore(QStringLiteral("select pg_terminate_backend(pid, ?) from pg_stat_activity where pid = ? "
                                        "and ") + AvvioProcesso + QStringLiteral(" = ? and backend_xid = cast(? as text)::xid8::xid"),
                         {attesaMs, id.processo, id.avvio, id.id}, &ok);
                s = stato();
            }
        }
        // Read only now: a mark read as not there while the transaction may still commit
        // would say nothing.
        std::optional<Marca> m;
        if (s && *s != StatoTransazione::InCorso && marca)
            m = marca(c);
        return decidiEsito(s, m);
    }

private:
    std::unique_ptr<Sorvegliante> sorvegliante_;  // made at the first bounded wait

    // No connection of the client library under db, or one it has found lost.
    static bool connessionePersa(const QSqlDatabase& db)
    {
        QSqlDatabase d = db;
        const PGconn* pg = connessioneServer(d);
        return !pg || PQstatus(pg) == CONNECTION_BAD;
    }

    // The server's text without the condition code that the driver appends to it, even
    // when it is empty ("()": an error of the client library, such as a lost connection).
    static QString testoServer(const QSqlError& e)
    {
        QString t = e.databaseText().trimmed();
        const QString stato = e.nativeErrorCode().trimmed();
        if (t.endsWith(QLatin1Char('(') + stato + QLatin1Char(')')))
            t.chop(stato.size() + 2);
        t = unaRiga(t);
        if (t.isEmpty())
            t = unaRiga(e.driverText());
        return t;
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

    static QString accessoSenzaPassword(const ParametriConnessione& p)
    {
        return QStringLiteral("Il server %1 ha fatto entrare l'utente '%2' senza chiedere la password, e la "
                              "connessione è stata chiusa: l'accesso deve dipendere dalla password digitata. "
                              "Il tecnico deve richiedere la password per i ruoli dei cassieri nel file pg_hba.conf "
                              "del server (metodo scram-sha-256, non trust né peer).")
            .arg(p.server.trimmed(), p.utente);
    }

    static QString accessoNonRiuscito(const ParametriConnessione& p, const QString& testo)
    {
        const QString utente = p.autenticazioneServer || p.utente.isEmpty() ? utenteSistema() : p.utente;
        return QStringLiteral("Accesso non riuscito per l'utente '%1'. %2").arg(utente, testo);
    }

    // The server's refusal of a log-on, by its condition code: the client library keeps
    // none for a connection that did not open, and its words are in the user's language
    // and the server's. The log-on is tried once more on a connection of our own, whose
    // errors the library writes as their code alone.
    struct Rifiuto {
        QString stato;                  // the server's SQLSTATE; "" when it sent none
        bool raggiunto = false;         // something answered at the address
        bool passwordMancante = false;  // the server asked for a password there was none of
    };
    static Rifiuto rifiutoDelServer(const ParametriConnessione& p, const QString& host, int porta, int secondi)
    {
        QList<QByteArray> chiavi{"host", "dbname", "connect_timeout"};
        QList<QByteArray> valori{host.toUtf8(), p.database.toUtf8(), QByteArray::number(secondi)};
        if (porta > 0) {
            chiavi << "port";
            valori << QByteArray::number(porta);
        }
        if (!p.autenticazioneServer) {
            chiavi << "user" << "password" << "passfile";
            valori << p.utente.toUtf8() << p.password.toUtf8() << "/dev/null/nessun_file";
        }
        std::vector<const char*> k, v;
        for (qsizetype i = 0; i < chiavi.size(); ++i) {
            k.push_back(chiavi[i].constData());
            v.push_back(valori[i].constData());
        }
        k.push_back(nullptr);
        v.push_back(nullptr);
        Rifiuto r;
        PGconn* pg = PQconnectStartParams(k.data(), v.data(), 0);
        if (!pg)
            return r;
        PQsetErrorVerbosity(pg, PQERRORS_SQLSTATE);
        QElapsedTimer orologio;
        orologio.start();
        PostgresPollingStatusType stato = PQstatus(pg) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
        while (stato == PGRES_POLLING_READING || stato == PGRES_POLLING_WRITING) {
            const qint64 resto = secondi * 1000LL - orologio.elapsed();
            pollfd pf{PQsocket(pg), static_cast<short>(stato == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
            if (resto <= 0 || pf.fd < 0 || ::poll(&pf, 1, static_cast<int>(resto)) <= 0)
                break;
            stato = PQconnectPoll(pg);
            const ConnStatusType fase = PQstatus(pg);
            r.raggiunto = r.raggiunto || fase == CONNECTION_MADE || fase == CONNECTION_AWAITING_RESPONSE
                          || fase == CONNECTION_AUTH_OK || fase == CONNECTION_SSL_STARTUP
                          || fase == CONNECTION_GSS_STARTUP;
        }
        if (stato == PGRES_POLLING_FAILED) {
            // "<severity>:  <code>" ends the message of an error the server sent.
            static const QRegularExpression codice(QStringLiteral(":\\s+([0-9A-Z]{5})\\s*$"));
            const QRegularExpressionMatch m = codice.match(QString::fromUtf8(PQerrorMessage(pg)));
            if (m.hasMatch()) {
                r.stato = m.captured(1);
                r.raggiunto = true;
            }
            r.passwordMancante = PQconnectionNeedsPassword(pg) == 1;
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
    // none, by whether anything answered at the address. attesa 0: the server did not
    // answer within the connection timeout.
    ErroreDb erroreConnessione(const QSqlError& e, const ParametriConnessione& p, const QString& host,
                               int porta, int attesa) const
    {
        ErroreDb r;
        r.codici = codiciDi(motore());
        r.numero = Codice::Connessione;
        r.origine = driverQt();
        r.descrizione = testoServer(e);
        const Rifiuto rifiuto = attesa > 0 ? rifiutoDelServer(p, host, porta, attesa) : Rifiuto{};
        r.statoSql = rifiuto.stato;
        if (rifiuto.stato.isEmpty() && rifiuto.passwordMancante)
            r.statoSql = QStringLiteral("28P01");
        else if (rifiuto.stato.isEmpty() && !rifiuto.raggiunto)
            r.statoSql = QStringLiteral("08001");
        r.erroreNativo = nativoDaStatoSql(r.statoSql);
        if (r.statoSql == QLatin1String("28000"))
            r.descrizione = utenteRifiutato(p, r.descrizione);
        else if (r.erroreNativo == Nativo::AccessoNonRiuscito)
            r.descrizione = accessoNonRiuscito(p, r.descrizione);
        else if (r.erroreNativo == Nativo::DatabaseInesistente)
            r.descrizione = databaseAssente(p, r.descrizione);
        return r;
    }

public:
    // The administration of company databases on the server: amministrazione_postgres.cpp.
    bool creaDatabase(const ParametriConnessione& p, const QString& nome, const QString& file,
                      amministrazione::Creazione scopo, QList<ErroreDb>* errori, bool* rimasto) const override
    {
        return amministrazione::postgres::creaDatabase(p, nome, file, scopo, errori, rimasto);
    }
    bool copiaSchema(Connessione& modello, Connessione& nuovo) const override
    {
        return amministrazione::postgres::copiaSchema(modello, nuovo);
    }
    bool concludiImportazione(const ParametriConnessione& p, const QString& nome,
                              QList<ErroreDb>* errori) const override
    {
        return amministrazione::postgres::concludiImportazione(p, nome, errori);
    }
    std::optional<bool> importazioneIncompleta(Connessione& c) const override
    {
        return amministrazione::postgres::importazioneIncompleta(c);
    }
    QString daEliminareOltreIlFile(const QString& nome, const QString& server) const override
    {
        return amministrazione::postgres::daEliminareSulServer(nome, server);
    }
    bool eliminaDalServer(const ParametriConnessione& p, const QString& nome, QList<ErroreDb>* errori) const override
    {
        return amministrazione::postgres::eliminaDalServer(p, nome, errori);
    }
    std::optional<bool> databaseNonValido(const ParametriConnessione& p) const override
    {
        return amministrazione::postgres::databaseNonValido(p);
    }
};

}  // namespace

std::unique_ptr<Dialetto> creaDialettoPostgres()
{
    return std::make_unique<DialettoPostgres>();
}

}  // namespace db
