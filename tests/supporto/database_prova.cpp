/*
 * Builds a company database from the model for one test, either a SQLite file in the fixture's
 * temporary folder or a fresh database on the PostgreSQL test server, and drops it again at the
 * end. Each fixture reaches it through its own named Qt connection. The first failure is kept in
 * errore_ and leaves pronto_ false. completa holds that state: it refuses to run once not ready
 * and clears pronto_ on its own failure.
 */
#include "tests/supporto/database_prova.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <atomic>

#include "modello/modello.h"
#include "tests/supporto/server_prova.h"

namespace prova_supporto {

namespace {
// Shared by every fixture in the process, so connection names stay distinct even for one database
// name, e.g. prova_ana_1 then prova_ana_2.
std::atomic<int> progressivo{0};
}  // namespace

DatabaseModello::DatabaseModello(bool postgres, QString nome, const QString& localeServer)
    : postgres_(postgres), nome_(std::move(nome)),
      connQt_(QStringLiteral("prova_%1_%2").arg(nome_).arg(++progressivo))
{
    if (postgres_) {
        if (serverPg().isEmpty()) {
            errore_ = QStringLiteral("TEST_PG_SERVER non impostato");
            return;
        }
        QString crea = QStringLiteral("CREATE DATABASE \"%1\"").arg(nome_);
        if (!localeServer.isEmpty())
            crea += QStringLiteral(" TEMPLATE template0 LC_CTYPE '%1' LC_COLLATE '%1'").arg(localeServer);
        // The admin connection gets a name apart from the fixture's own; on failure pronto_ stays
        // false.
        if (!eseguiSulServer(connQt_ + QStringLiteral("_amm"), crea, &errore_))
            return;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connQt_);
        indirizzoServer(db, nome_);
        if (!db.open()) {
            errore_ = db.lastError().text();
            return;
        }
        // Empty NOME.mdf marker in the program folder.
        scriviFile(nome_ + QStringLiteral(".mdf"), {});
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connQt_);
        db.setDatabaseName(db::fileDatabaseLocale(dir_.path(), nome_));
        if (!db.open()) {
            errore_ = db.lastError().text();
            return;
        }
    }
    QSqlDatabase db = qt();
    // The model is built only once a connection is open.
    pronto_ = modello::creaModello(db, postgres_, &errore_);
}

DatabaseModello::~DatabaseModello()
{
    {
        // Inner scope releases this handle before removeDatabase, which Qt expects.
        QSqlDatabase db = QSqlDatabase::database(connQt_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connQt_);
    // FORCE ends sessions still open on the database; a failed drop is ignored.
    if (postgres_ && !serverPg().isEmpty()) {
        QString errore;
        eseguiSulServer(connQt_ + QStringLiteral("_amm"),
                        QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(nome_), &errore);
    }
}

QSqlDatabase DatabaseModello::qt() const
{
    return QSqlDatabase::database(connQt_);
}

bool DatabaseModello::completa(const QString& istruzione, const QVariantList& valori)
{
    if (!pronto_)
        return false;
    QSqlQuery q(qt());
    bool ok = true;
    if (valori.isEmpty()) {
        ok = q.exec(istruzione);
    } else {
        ok = q.prepare(istruzione);
        for (const QVariant& v : valori)
            q.addBindValue(v);
        // A failed prepare stays failed even if exec would succeed.
        ok = ok && q.exec();
    }
    if (!ok) {
        errore_ = istruzione + QStringLiteral(": ") + q.lastError().text();
        // Later calls then return false at once, so errore_ keeps the first failure.
        pronto_ = false;
    }
    return ok;
}

db::ParametriConnessione DatabaseModello::parametri(int timeoutComando) const
{
    db::ParametriConnessione p;
    p.server = postgres_ ? serverPg() : QString::fromLatin1(db::ServerLocale);
    p.cartella = dir_.path();
    p.database = nome_;
    p.utente = postgres_ ? qEnvironmentVariable("TEST_PG_USER") : QStringLiteral("sa");
    p.password = postgres_ ? qEnvironmentVariable("TEST_PG_PASSWORD") : QString();
    p.timeoutComando = timeoutComando;
    return p;
}

void DatabaseModello::sql(const QString& testo, const QVariantList& valori)
{
    QSqlQuery q(qt());
    // ASSERT_TRUE leaves only this helper; the calling test goes on after a failure.
    ASSERT_TRUE(q.prepare(testo)) << testo.toStdString() << ": " << q.lastError().text().toStdString();
    for (const QVariant& v : valori)
        q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << testo.toStdString() << ": " << q.lastError().text().toStdString();
}

void DatabaseModello::scriviFile(const QString& nome, const QByteArray& contenuto)
{
    QFile f(dir_.filePath(nome));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contenuto);
}

}  // namespace prova_supporto
