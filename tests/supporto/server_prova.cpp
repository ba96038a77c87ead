#include "tests/supporto/server_prova.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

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
        indirizzoServer(amm, QStringLiteral("postgres"));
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

namespace {

// Runs scripts/pg_test.sh; false with what it said in *errore.
bool script(const QStringList& argomenti, QString* errore)
{
    QProcess p;
    p.start(QStringLiteral(SCRIPT_PG_TEST), argomenti);
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    *errore = argomenti.join(u' ') + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError());
    return false;
}

}  // namespace

int portaLibera()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
    const int porta = ntohs(a.sin_port);
    ::close(s);
    return porta;
}

ServerProprio::ServerProprio()
{
    static int progressivo = 0;
    cartella_ = QStringLiteral("/tmp/pgproprio-%1-%2").arg(QCoreApplication::applicationPid()).arg(++progressivo);
    const int porta = portaLibera();
    if (!script({QStringLiteral("start"), cartella_, QString::number(porta)}, &errore_))
        return;
    server_ = QStringLiteral("127.0.0.1:%1").arg(porta);
    socket_ = cartella_;
}

ServerProprio::~ServerProprio()
{
    QString errore;
    script({QStringLiteral("stop"), cartella_}, &errore);
}

}  // namespace prova_supporto
