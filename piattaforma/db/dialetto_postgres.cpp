// The PostgreSQL server's dialect (stateless, one object for every connection): the
// server's name, how its errors map onto the layer's numbers and which of them are
// failures of the database itself, its SQL and how it compares keys. What a connection
// to it does (its opening, the bounded waits, a socket the server has closed, the
// settling of a commit whose answer was lost) is its session, sessione_postgres.cpp; its
// bulk load carico_server.cpp, its administration of company databases
// amministrazione_postgres.cpp.
#include "piattaforma/db/dialetto.h"

#include "piattaforma/db/amministrazione_interna.h"
#include "piattaforma/db/permessi_cassa.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

QString testoServer(const QSqlError& e)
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

QString accessoNonRiuscito(const ParametriConnessione& p, const QString& testo)
{
    const QString utente = p.autenticazioneServer || p.utente.isEmpty() ? utenteSistema() : p.utente;
    return QStringLiteral("Accesso non riuscito per l'utente '%1'. %2").arg(utente, testo);
}

namespace {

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

class DialettoPostgres final : public Dialetto {
public:
    Motore motore() const override { return Motore::Postgres; }
    QString driverQt() const override { return QStringLiteral("QPSQL"); }

    ErroreDb errore(const QSqlError& e, const QString&, const ParametriConnessione& p) const override
    {
        ErroreDb r;
        r.codici = codiciDi(motore());
        r.numero = Codice::Database;
        r.origine = driverQt();
        r.statoSql = e.nativeErrorCode().trimmed();
        r.descrizione = testoServer(e);
        r.erroreNativo = nativoDaStatoSql(r.statoSql);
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
    QString sqlLeggiMarca() const override
    {
        return QStringLiteral("select m.*, d.rr from %1(?) m left join documenti d on "
                              "d.iddocumento = m.iddocumento")
            .arg(QLatin1String(amministrazione::FunzioneLeggiMarca));
    }
    QString sqlTogliMarche(qsizetype n) const override
    {
        return QStringLiteral("select * from %1(%2)").arg(QLatin1String(amministrazione::FunzioneTogliMarche), segni(n));
    }
    // Looked up as the statements above name them, through the session's search path.
    QString sqlMarche() const override
    {
        return QStringLiteral("select (to_regclass('marche_registrazione') is not null)::int, "
                              "(to_regprocedure('%1(text)') is not null and to_regprocedure('%2(text[])') is not "
                              "null and to_regprocedure('%3(text[])') is not null)::int")
            .arg(QLatin1String(amministrazione::FunzioneLeggiMarca), QLatin1String(amministrazione::FunzioneTogliMarche),
                 QLatin1String(amministrazione::FunzioneSegnaMarche));
    }
    QString sqlSegnaMarche(qsizetype n) const override
    {
        return QStringLiteral("select * from %1(%2)").arg(QLatin1String(amministrazione::FunzioneSegnaMarche), segni(n));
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
    // statement named, when it named one (ErroreDb::tabelle).
    QString tabellaMancante(const ErroreDb& e) const override
    {
        return e.statoSql == QLatin1String("42P01") && e.origine == driverQt() ? e.unicaTabella() : QString();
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
