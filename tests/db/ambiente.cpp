/*
 * Support for the database tests: it checks once whether the PostgreSQL server named in
 * TEST_PG_SERVER answers, and it builds connection parameters for SQLite or PostgreSQL. It gives
 * each test database a unique name, and its Database object creates that database on construction
 * and drops it on destruction only if creation succeeded. Driver errors are formatted into
 * readable lines, and the test program's main is provided.
 */
#include "ambiente.h"

#include "piattaforma/db/dialetto.h"
#include "tests/supporto/lingua_prova.h"

#include <QCoreApplication>

#include <atomic>

#include <unistd.h>

namespace prova {

QString motivoSenzaServer()
{
    const QString server = qEnvironmentVariable("TEST_PG_SERVER");
    if (server.isEmpty())
        return QStringLiteral("TEST_PG_SERVER non impostata");
    QString host;
    int porta = -1;
    db::dividiServer(server, &host, &porta);
    // An unreachable server returns a reason text. An empty result means the server is available.
    if (!db::serverRaggiungibile(host, porta, 3))
        return QStringLiteral("%1 non risponde").arg(server);
    return QString();
}

bool serverDisponibile()
{
    // The server is probed only once per process, and every later call reuses the cached result.
    static const bool disponibile = motivoSenzaServer().isEmpty();
    return disponibile;
}

db::ParametriConnessione parametri(db::Motore m, const QString& cartella, const QString& database)
{
    db::ParametriConnessione p;
    p.cartella = cartella;
    p.database = database;
    p.timeoutConnessione = 5;
    p.timeoutComando = 30;
    if (m == db::Motore::Sqlite) {
        p.server = QString::fromLatin1(db::ServerLocale);
    } else {
        p.server = qEnvironmentVariable("TEST_PG_SERVER");
        p.utente = qEnvironmentVariable("TEST_PG_USER");
        p.password = qEnvironmentVariable("TEST_PG_PASSWORD");
    }
    return p;
}

QString nomeUnico(const char* radice)
{
    static std::atomic<int> n{0};
    // The process id and an atomic counter keep names distinct across parallel test processes and
    // repeated calls, for example "radice_4321_1" then "radice_4321_2".
    return QStringLiteral("%1_%2_%3").arg(QLatin1String(radice)).arg(::getpid()).arg(++n);
}

Database::Database(db::Motore m, const QString& cartella, const char* radice)
    : m_(m), cartella_(cartella), nome_(nomeUnico(radice))
{
    // Creation errors are kept in errori_ for errori() to report.
    creato_ = db::amministrazione::creaDatabase(prova::parametri(m_, cartella_), nome_, &errori_);
}

Database::~Database()
{
    // The database is dropped only when this object created it, so a failed creation never removes
    // a database of the same name.
    if (creato_)
        db::amministrazione::eliminaDatabase(prova::parametri(m_, cartella_), nome_, nullptr);
}

QString Database::errori() const
{
    return testo(errori_);
}

QString testo(const QList<db::ErroreDb>& errori)
{
    QStringList righe;
    for (const db::ErroreDb& e : errori)
        righe.append(QStringLiteral("[%1/%2 %3 %4] %5")
                         .arg(e.numero)
                         .arg(e.erroreNativo)
                         .arg(e.origine, e.statoSql, e.descrizione));
    return righe.join(QLatin1Char('\n'));
}

bool haNativo(const QList<db::ErroreDb>& errori, long nativo)
{
    for (const db::ErroreDb& e : errori)
        if (e.erroreNativo == nativo)
            return true;
    return false;
}

}  // namespace prova

int main(int argc, char** argv)
{
    prova_supporto::linguaDellaProva();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
