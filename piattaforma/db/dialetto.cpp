#include "piattaforma/db/dialetto.h"

#include "piattaforma/db/copia.h"
#include "piattaforma/db/istruzione_sqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <libpq-fe.h>

namespace db {

QString virgolette(const QString& identificatore)
{
    QString s = identificatore;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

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

bool dividiServer(const QString& server, QString* host, int* porta)
{
    const QString s = server.trimmed();
    *porta = -1;
    *host = s;
    // After the last colon comes the port, in digits only: "localhost:" or "localhost:4321O"
    // is no name the client library can be given, nor a host called so.
    const int i = s.lastIndexOf(QLatin1Char(':'));
    if (i >= 0) {
        const QStringView cifre = QStringView(s).mid(i + 1);
        if (cifre.isEmpty() || cifre.size() > 5)
            return false;
        for (const QChar c : cifre)
            if (c < u'0' || c > u'9')
                return false;
        const int p = cifre.toInt();
        if (p < 1 || p > 65535)
            return false;
        *host = s.left(i);
        *porta = p;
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
    return QStringLiteral("\"%1\" non è il nome di un server, host:porta o la cartella del suo socket "
                          "(come localhost, localhost:5432 o /var/run/postgresql).")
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

bool eFisso(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<comune::Fisso>();
}

// The drivers bind a QString without data as Null, yet programs hand an empty text
// (QString()) for the many text columns they leave empty and read back without a Null
// test. Null is asked for with a Null QVariant; a text is always a text.
QVariant testoNonNullo(const QVariant& v)
{
    if (!v.isNull() && v.metaType() == QMetaType::fromType<QString>() && v.toString().isNull())
        return QVariant(QString(QLatin1String("")));
    return v;
}

// A declared column type in the words both engines use. Only what "integer" means
// differs: the embedded engine's own 64-bit whole number, the server's 32-bit one.
TipoColonna tipoDichiarato(const QString& dichiarato, bool obbligatoria, int bitInteger)
{
    using G = TipoColonna::Genere;
    TipoColonna t;
    t.obbligatoria = obbligatoria;
    const QString d = dichiarato.trimmed().toLower();
    auto intero = [&t](int bit) {
        t.genere = G::Intero;
        t.massimo = bit == 64 ? std::numeric_limits<qint64>::max() : (qint64(1) << (bit - 1)) - 1;
        t.minimo = -t.massimo - 1;
    };
    if (d == QLatin1String("integer")) {
        intero(bitInteger);
    } else if (d == QLatin1String("bigint") || d == QLatin1String("int8")) {
        intero(64);
    } else if (d == QLatin1String("smallint") || d == QLatin1String("int2")) {
        intero(16);
    } else if (d == QLatin1String("int") || d == QLatin1String("int4") || d == QLatin1String("mediumint")) {
        intero(32);
    } else if (d.contains(QLatin1String("char")) || d.contains(QLatin1String("text"))
               || d.contains(QLatin1String("clob"))) {
        t.genere = G::Testo;
    } else if (d.startsWith(QLatin1String("numeric")) || d.startsWith(QLatin1String("decimal"))) {
        t.genere = G::Decimale;
        static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"));
        const QRegularExpressionMatch m = re.match(d);
        if (m.hasMatch()) {
            t.cifre = m.captured(1).toInt();
            t.decimali = m.captured(2).toInt();
        }
    } else if (d.contains(QLatin1String("doub")) || d.contains(QLatin1String("real"))
               || d.contains(QLatin1String("floa"))) {
        t.genere = G::Doppio;
    }
    return t;
}

// ---------------------------------------------------------------- the embedded engine

class DialettoSqlite final : public Dialetto {
public:
    Motore motore() const override { return Motore::Sqlite; }
    QString driverQt() const override { return QStringLiteral("QSQLITE"); }

    bool apri(QSqlDatabase& db, const ParametriConnessione& p, QList<ErroreDb>& errori) override
    {
        auto rifiuta = [&](long numero, const QString& testo, long nativo) {
            errori.append({numero, testo, driverQt(), QString(), nativo});
            return false;
        };
        const QString file = fileDatabaseLocale(p.cartella, p.database);
        const QFileInfo info(file);
        // SQLite would create a missing file and hand back an empty database: the company
        // database that is not there must be an error instead.
        if (p.database.trimmed().isEmpty() || !info.isFile())
            return rifiuta(Codice::Connessione,
                           QStringLiteral("Impossibile aprire il database \"%1\": il file %2 non esiste.")
                              .arg(p.database, file),
                          Nativo::DatabaseInesistente);
        const int scrittura = p.soloLettura ? 0 : negataScrittura(file);
        // A file system mounted read-only is no matter of the user's permissions.
        if (info.isReadable() && scrittura == EROFS)
            return rifiuta(Codice::FileDatabase,
                          QStringLiteral("Impossibile aprire il database \"%1\": il file %2 è in un file system in "
                                         "sola lettura, dove il database non può essere scritto.")
                              .arg(p.database, file),
                          0);
        if (!info.isReadable() || scrittura != 0)
            return rifiuta(Codice::FileDatabase,
                          QStringLiteral("Impossibile aprire il database \"%1\": permesso negato sul file %2.")
                              .arg(p.database, file),
                          Nativo::PermessoNegato);
        // Every write also makes the engine's companion files beside the database: a
        // folder that cannot be written is said now, not at the first posting.
        if (!p.soloLettura && !QFileInfo(info.absolutePath()).isWritable())
            return rifiuta(Codice::FileDatabase,
                          QStringLiteral("Impossibile aprire il database \"%1\": la cartella %2 non può essere "
                                         "scritta, e il database vi scrive i suoi file di appoggio.")
                              .arg(p.database, info.absolutePath()),
                          Nativo::PermessoNegato);

        // mode=rw: even if the file vanishes between the test and the open, nothing is created.
        db.setDatabaseName(QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)
                           + (p.soloLettura ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(attesaMs(p)));
        // A failure of the engine itself (no room for its companion files, a damaged file,
        // a disk that fails) is said in Italian, the engine's text after it. A disk that is
        // full or fails also keeps the engine's code, so that the open's error is still
        // known as a failure of the database itself (see guastoDi): true for it. A damaged
        // file is the file's own state, told as a file that cannot be opened.
        auto inItaliano = [&p, &info](ErroreDb& e) {
            const QString motore = e.descrizione;
            const Guasto g = guastoDi(e);
            if (g != Guasto::Nessuno)
                e.descrizione = QStringLiteral("Impossibile aprire il database \"%1\": %2")
                                    .arg(p.database, descrizioneGuasto(g, motore));
            if (const QString compagni = compagniNonCreabili(p, info, e); !compagni.isEmpty())
                e.descrizione = QStringLiteral("Impossibile aprire il database \"%1\": %2 (%3)")
                                    .arg(p.database, compagni, unaRiga(motore));
            return g == Guasto::DiscoPieno || g == Guasto::ErroreDisco;
        };
        if (!db.open()) {
            ErroreDb e = errore(db.lastError(), QString(), p, db);
            const bool guasto = inItaliano(e);
            e.numero = Codice::Connessione;
            if (!guasto && e.erroreNativo != Nativo::PermessoNegato)
                e.erroreNativo = Nativo::DatabaseInesistente;
            errori.append(e);
            return false;
        }
        // The file is only read at the first statement: a file that is not a database
        // must fail the open, not the first query of the caller.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))
            || !q.exec(QStringLiteral("PRAGMA foreign_keys = ON"))) {
            ErroreDb e = errore(erroreSqlite(q.lastError(), db), QString(), p, db);
            const bool guasto = inItaliano(e);
            e.numero = Codice::Connessione;
            if (!guasto && e.erroreNativo != Nativo::AttesaBloccoScaduta)
                e.erroreNativo = Nativo::DatabaseInesistente;
            errori.append(e);
            q = QSqlQuery();
            db.close();
            return false;
        }
        // Write-ahead log: a read left open on one workstation must not hold up the
        // commit of another (with the rollback journal every open read does). A database
        // opened only to be read keeps its file as it is.
        if (!p.soloLettura)
            q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        // LIKE for every letter, as the server's searches; a file of the earlier builds'
        // letter order put back in the engine's.
        q.finish();
        QSqlError testi;
        if (!preparaTestiSqlite(db, &testi)) {
            ErroreDb e = errore(testi, QString(), p, db);
            inItaliano(e);
            e.numero = Codice::Connessione;
            errori.append(e);
            q = QSqlQuery();
            db.close();
            return false;
        }
        return true;
    }

private:
    // Why the system would refuse to write the file or folder: 0 when it would not,
    // EROFS for a file system mounted read-only, EACCES or EPERM for the user's rights.
    static int negataScrittura(const QString& percorso)
    {
        return ::access(QFile::encodeName(percorso).constData(), W_OK) == 0 ? 0 : errno;
    }

    // An open only to read a file that keeps the write-ahead log: the engine reads such a
    // file only through its companion files NOME.mdf-wal and NOME.mdf-shm, which it makes
    // beside it; where the folder cannot be written and they are not both there, the open
    // fails with the engine's read-only or cannot-open error. What is true, said in
    // Italian; "" for any other failure. (The file is never read as if nobody could be
    // writing it: a till may be.)
    static QString compagniNonCreabili(const ParametriConnessione& p, const QFileInfo& info, const ErroreDb& e)
    {
        const bool rifiutoDelMotore = e.erroreNativo == Nativo::PermessoNegato || (e.erroreNativo & 0xff) == 14;
        const QString file = info.absoluteFilePath();
        if (!p.soloLettura || !rifiutoDelMotore
            || (QFileInfo::exists(file + QStringLiteral("-shm")) && QFileInfo::exists(file + QStringLiteral("-wal"))))
            return {};
        QFile f(file);
        const QByteArray testa = f.open(QIODevice::ReadOnly) ? f.read(20) : QByteArray();
        if (testa.size() < 20 || testa[18] != 2 || testa[19] != 2)
            return {};
        const int cartella = negataScrittura(info.absolutePath());
        if (cartella == 0)
            return {};
        return QStringLiteral("il file %1 è nel modo registro (WAL): il motore lo legge solo attraverso i file di "
                              "appoggio %2-wal e %2-shm, che crea accanto ad esso; %3 e non vi possono essere "
                              "creati: il database non può essere letto lì.")
            .arg(file, info.fileName(),
                 cartella == EROFS ? QStringLiteral("la cartella %1 è in un file system in sola lettura").arg(info.absolutePath())
                                   : QStringLiteral("la cartella %1 è in sola lettura").arg(info.absolutePath()));
    }

public:
    ErroreDb errore(const QSqlError& e, const QString&, const ParametriConnessione&,
                    const QSqlDatabase&) const override
    {
        ErroreDb r;
        r.numero = Codice::Database;
        r.descrizione = unaRiga(e.databaseText());
        if (r.descrizione.isEmpty())
            r.descrizione = unaRiga(e.driverText());
        r.origine = driverQt();
        bool ok = false;
        const long codice = e.nativeErrorCode().toLong(&ok);
        if (!ok) {
            r.erroreNativo = 0;
            return r;
        }
        switch (codice & 0xff) {
        case 5:   // SQLITE_BUSY: another connection holds the write lock past the wait
        case 6:   // SQLITE_LOCKED
            r.erroreNativo = Nativo::AttesaBloccoScaduta;
            break;
        case 8:   // SQLITE_READONLY: the file system does not let us write
        case 23:  // SQLITE_AUTH
            r.erroreNativo = Nativo::PermessoNegato;
            break;
        default:
            r.erroreNativo = codice;
        }
        return r;
    }

    // The write lock at the start: two postings cannot both read a counter and then find
    // each other's lock at their first write.
    QString inizioTransazione() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    QString perAggiornamento() const override { return QString(); }
    bool soloAvanti() const override { return true; }
    bool verificaPrimaDiConfermare() const override { return false; }
    QString indirizzoRiga() const override { return QStringLiteral("rowid"); }
    QString condizioneIndirizzo() const override { return QStringLiteral("rowid = ?"); }
    bool indirizzoCambiaAllAggiornamento() const override { return false; }

    QString sqlTabella() const override
    {
        return QStringLiteral(
            "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') "
            "AND name = ? COLLATE NOCASE ORDER BY name = ? DESC LIMIT 1");
    }
    QString sqlColonne() const override
    {
        return QStringLiteral(
            "SELECT name, type, \"notnull\" <> 0 AND dflt_value IS NULL FROM pragma_table_info(?) ORDER BY cid");
    }
    TipoColonna tipoColonna(const QString& dichiarato, bool obbligatoria) const override
    {
        return tipoDichiarato(dichiarato, obbligatoria, 64);
    }

    // The nearest double reads back as the same ten-thousandth; a text would stay text in
    // a column without numeric affinity.
    QVariant perVincolo(const QVariant& v) const override
    {
        if (eFisso(v))
            return v.value<comune::Fisso>().aDouble();
        return testoNonNullo(v);
    }

    static int attesaMs(const ParametriConnessione& p)
    {
        return (p.timeoutComando > 0 ? p.timeoutComando : 30) * 1000;
    }
};

// ---------------------------------------------------------------- the server

class DialettoPostgres final : public Dialetto {
public:
    Motore motore() const override { return Motore::Postgres; }
    QString driverQt() const override { return QStringLiteral("QPSQL"); }

    bool apri(QSqlDatabase& db, const ParametriConnessione& p, QList<ErroreDb>& errori) override
    {
        QString host;
        int porta = -1;
        if (!dividiServer(p.server, &host, &porta)) {
            errori.append({Codice::Connessione, testoServerNonValido(p.server), driverQt(), QString(), 0});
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
        const int comando = p.timeoutComando > 0 ? p.timeoutComando : 30;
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
        if (!db.open()) {
            errori.append(erroreConnessione(db.lastError(), p, host, porta, attesa));
            return false;
        }
        if (!p.autenticazioneServer && !passwordChiesta(db)) {
            errori.append({Codice::Connessione, accessoSenzaPassword(p), driverQt(), QStringLiteral("28000"), 0});
            db.close();
            return false;
        }
        // The wait for a row lock is bounded by the command timeout; the statement limit
        // sits a second later so that a lock wait ends as a lock wait.
        const int ms = (p.timeoutComando > 0 ? p.timeoutComando : 30) * 1000;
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

private:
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

    // A failed log-on carries no condition code through the client library: the kind is
    // told from the server's text (in the server's language, English or Italian, and the
    // client library's prefix in the user's) and, when nothing there says, from whether
    // anything listens at the address at all.
    ErroreDb erroreConnessione(const QSqlError& e, const ParametriConnessione& p, const QString& host,
                               int porta, int attesa) const
    {
        ErroreDb r;
        r.numero = Codice::Connessione;
        r.origine = driverQt();
        r.descrizione = testoServer(e);
        const QString t = r.descrizione.toLower();
        auto c = [&t](const char* s) { return t.contains(QString::fromUtf8(s)); };
        if (c("password authentication failed") || c("no password supplied") || c("authentication failed")
            || c("pg_hba.conf") || c("is not permitted to log in") || (c("role ") && c("does not exist"))
            || c("autenticazione") || c("non è consentito effettuare il login")
            || (c("il ruolo ") && c("non esiste"))) {
            r.statoSql = c("password") ? QStringLiteral("28P01") : QStringLiteral("28000");
            r.erroreNativo = Nativo::AccessoNonRiuscito;
            r.descrizione = accessoNonRiuscito(p, r.descrizione);
        } else if (c("database ") && (c("does not exist") || c("non esiste"))) {
            r.statoSql = QStringLiteral("3D000");
            r.erroreNativo = Nativo::DatabaseInesistente;
            r.descrizione = databaseAssente(p, r.descrizione);
        } else if (c("permission denied") || c("permesso negato") || c("connect privilege")) {
            r.statoSql = QStringLiteral("42501");
            r.erroreNativo = Nativo::PermessoNegato;
        } else if (c("too many") || c("connection slots are reserved") || c("troppi client")
                   || c("troppe connessioni") || c("slot di connessione sono riservati")) {
            // The server is there and answers: not a lost connection (see guastoDi).
            r.statoSql = QStringLiteral("53300");
        } else if (c("starting up") || c("shutting down") || c("not yet accepting connections")
                   || c("not accepting connections") || c("recovery mode")
                   || c("si sta avviando") || c("si sta spegnendo") || c("non accetta ancora connessioni")
                   || c("non accetta connessioni") || c("modalità di ripristino")) {
            r.statoSql = QStringLiteral("57P03");
            r.erroreNativo = Nativo::ServerNonAttivo;
        } else if (!serverRaggiungibile(host, porta, std::min(attesa, 5)) || c("could not connect")
                   || c("connection refused") || c("timeout expired") || c("could not translate host name")
                   || c("connessione rifiutata") || c("timeout scaduto") || c("conversione del nome host")) {
            r.statoSql = QStringLiteral("08001");
            r.erroreNativo = Nativo::ServerNonAttivo;
        }
        return r;
    }
};

}  // namespace

std::unique_ptr<Dialetto> creaDialetto(Motore m)
{
    if (m == Motore::Postgres)
        return std::make_unique<DialettoPostgres>();
    return std::make_unique<DialettoSqlite>();
}

}  // namespace db
