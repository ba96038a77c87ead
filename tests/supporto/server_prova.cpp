#include "tests/supporto/server_prova.h"

#include <QSqlError>
#include <QSqlQuery>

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

}  // namespace prova_supporto
