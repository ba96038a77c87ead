/*
 * Helpers for tests that need a PostgreSQL server. They read the shared test server's address and
 * role from the environment, run a single statement on its maintenance database, and offer raw
 * loopback socket utilities. ServerProprio runs the external SCRIPT_PG_TEST program with a verb
 * and a per-instance folder. Its constructor picks a free port, starts a cluster, and overlays the
 * environment variables the script prints, keeping the old values in prima_. The destructor sends
 * SIGCONT to any processes congela stopped, stops the cluster and then puts those variables back.
 */
#include "tests/supporto/server_prova.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace prova_supporto {

QString serverPg()
{
    return qEnvironmentVariable("TEST_PG_SERVER");
}

bool pgObbligatorio()
{
    return qEnvironmentVariable("TEST_PG_REQUIRED") == QLatin1String("1");
}

void indirizzoServer(QSqlDatabase& db, const QString& database)
{
    const QString s = serverPg();
    // The last colon splits host from port, so "db.local:5433" gives host "db.local" and port
    // 5433. With no colon the whole string is the host and the port is left unset.
    const qsizetype dp = s.lastIndexOf(QLatin1Char(':'));
    db.setHostName(dp < 0 ? s : s.left(dp));
    if (dp >= 0)
        db.setPort(s.mid(dp + 1).toInt());
    db.setUserName(qEnvironmentVariable("TEST_PG_USER"));
    db.setPassword(qEnvironmentVariable("TEST_PG_PASSWORD"));
    db.setDatabaseName(database);
}

bool eseguiSulServer(const QString& connessione, const QString& istruzione, QString* errore)
{
    bool ok = false;
    {
        QSqlDatabase amm = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connessione);
        // Connecting to "postgres" lets statements such as CREATE DATABASE run when the target
        // database does not exist yet.
        indirizzoServer(amm, QStringLiteral("postgres"));
        // errore is written without a check on each failure path, so callers must pass a valid
        // pointer.
        if (!amm.open()) {
            *errore = amm.lastError().text();
        } else {
            QSqlQuery q(amm);
            ok = q.exec(istruzione);
            if (!ok)
                *errore = q.lastError().text();
            amm.close();
        }
    }
    QSqlDatabase::removeDatabase(connessione);
    return ok;
}

// A port of the loopback nobody listens on now.
int portaLibera()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    int porta = 0;
    // sin_port is left at 0, so bind lets the kernel choose an ephemeral port, and getsockname
    // reads back the port it chose. If either call fails, 0 is returned.
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l) == 0)
        porta = ntohs(a.sin_port);
    ::close(s);
    return porta;
}

int ascoltoSuLoopback(int* porta)
{
    // SOCK_CLOEXEC keeps the listening socket out of child processes that the tests start.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    // The checks short-circuit in order. Any failure closes the socket if one was made, returns -1
    // and leaves *porta unchanged.
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 16) != 0
        || ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l) != 0) {
        if (s >= 0)
            ::close(s);
        return -1;
    }
    *porta = ntohs(a.sin_port);
    return s;
}

bool inviaTutto(int fd, const char* b, size_t n)
{
    for (size_t fatto = 0; fatto < n;) {
        // With MSG_NOSIGNAL, a peer that has closed makes send fail instead of raising SIGPIPE in
        // the test process.
        const ssize_t k = ::send(fd, b + fatto, n - fatto, MSG_NOSIGNAL);
        // A return of zero or any error, including an interrupted call, ends the send with false.
        // Bytes already sent stay sent.
        if (k <= 0)
            return false;
        fatto += static_cast<size_t>(k);
    }
    return true;
}

namespace {

// The counter is bumped once per construction, so two ServerProprio objects in one process get
// distinct folders even when built concurrently.
std::atomic<int> progressivo{0};

// The processes whose parent is genitore.
std::vector<pid_t> figli(pid_t genitore)
{
    std::vector<pid_t> r;
    // Every numeric entry under /proc is a process. Other entries are skipped by the toInt check
    // below.
    const QStringList voci = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& v : voci) {
        bool numero = false;
        const pid_t pid = v.toInt(&numero);
        if (!numero)
            continue;
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QByteArray stat = f.readAll();
        // After the last ')' comes " state ppid ...", and the +2 skips ") ". For "12 (a) b) S 45
        // ..." this yields "S 45 ...", so campi[1] is the parent "45". Only direct children match.
        const QList<QByteArray> campi = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (campi.size() > 1 && campi[1].toInt() == genitore)
            r.push_back(pid);
    }
    return r;
}

}  // namespace

ServerProprio::ServerProprio(bool durevole)
    : cartella_(QStringLiteral("/tmp/pgproprio-%1-%2").arg(QCoreApplication::applicationPid()).arg(++progressivo))
{
    // A zero port means no free port was found, which is checked after the arguments are built. In
    // that case avviato_ stays false.
    const int porta = portaLibera();
    QStringList argomenti{QStringLiteral("start"), cartella_, QString::number(porta)};
    if (durevole)
        argomenti << QStringLiteral("durevole");
    if (porta == 0) {
        errore_ = QStringLiteral("nessuna porta libera");
        return;
    }
    QString ambiente;
    // On a script failure errore_ already holds the reason. avviato_ stays false, but the
    // destructor still runs "stop" on the folder.
    if (!script(argomenti, &ambiente))
        return;
    // The script prints the environment that points at its server (its address, its
    // roles, the password file of the server's own authentication): all of it is this
    // server's while it lives, as the run's was before.
    for (const QString& riga : ambiente.split(u'\n')) {
        if (!riga.startsWith(QLatin1String("export ")))
            continue;
        const QString assegnazione = riga.mid(7);
        // The name is the text before the first '='. The value, taken by section(u'=', 1), keeps
        // any later '=' and is used literally, with no quotes stripped. For example, "export
        // PGPORT=5433" sets PGPORT to "5433".
        const QByteArray nome = assegnazione.section(u'=', 0, 0).toUtf8();
        if (nome.isEmpty())
            continue;
        // The earlier value is saved before overwriting. The destructor treats a null saved value
        // as a variable that was unset.
        prima_.emplace_back(nome, qgetenv(nome.constData()));
        qputenv(nome.constData(), assegnazione.section(u'=', 1).toUtf8());
    }
    // server_ and avviato_ are set only after the script succeeded and the environment was
    // applied.
    server_ = QStringLiteral("127.0.0.1:%1").arg(porta);
    avviato_ = true;
}

ServerProprio::~ServerProprio()
{
    // Frozen processes are resumed first, so that the stop the script performs can reach them.
    riprendi();
    script({QStringLiteral("stop"), cartella_});
    // The saved variables are restored in the order they were overlaid.
    for (const auto& [nome, valore] : prima_) {
        if (valore.isNull())
            qunsetenv(nome.constData());
        else
            qputenv(nome.constData(), valore);
    }
}

bool ServerProprio::script(const QStringList& argomenti, QString* uscita)
{
    QProcess p;
    p.start(QStringLiteral(SCRIPT_PG_TEST), argomenti);
    // A run counts as successful only if it finishes within 60 s, exits normally and returns
    // status 0. A timeout, a crash or a non-zero status fails it.
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        errore_ = argomenti.join(u' ') + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError());
    if (uscita)
        *uscita = QString::fromUtf8(p.readAllStandardOutput());
    return ok;
}

bool ServerProprio::arresta()
{
    return script({QStringLiteral("arresta"), cartella_});
}

bool ServerProprio::chiudiDopoLeSessioni()
{
    return script({QStringLiteral("chiudi"), cartella_});
}

bool ServerProprio::riavvia()
{
    return script({QStringLiteral("riavvia"), cartella_});
}

bool ServerProprio::aggiungiRegola(const QString& riga)
{
    return script({QStringLiteral("regola"), cartella_, riga});
}

bool ServerProprio::congela()
{
    QFile f(cartella_ + QStringLiteral("/dati/postmaster.pid"));
    if (!f.open(QIODevice::ReadOnly)) {
        errore_ = QStringLiteral("postmaster.pid non leggibile");
        return false;
    }
    // The first line of postmaster.pid is the postmaster's pid. Unreadable text becomes 0, which
    // the next check rejects.
    const pid_t principale = f.readLine().trimmed().toInt();
    // The postmaster first, so that it starts no process that would escape.
    if (principale <= 0 || ::kill(principale, SIGSTOP) != 0) {
        errore_ = QStringLiteral("server non fermato");
        return false;
    }
    congelati_.push_back(principale);
    // Only direct children that were really stopped are recorded, so riprendi sends SIGCONT only
    // to processes that got SIGSTOP.
    for (pid_t figlio : figli(principale))
        if (::kill(figlio, SIGSTOP) == 0)
            congelati_.push_back(figlio);
    return true;
}

void ServerProprio::riprendi()
{
    // Clearing the list makes a second riprendi, or the one the destructor makes, do nothing.
    for (pid_t p : congelati_)
        ::kill(p, SIGCONT);
    congelati_.clear();
}

}  // namespace prova_supporto
