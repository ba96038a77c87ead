#include "azienda.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <atomic>

#include "modello/modello.h"
#include "sellora/accesso/stato.h"

namespace prova_accesso {

namespace {
std::atomic<int> progressivo{0};

QString nomeUnico()
{
    return QStringLiteral("acc_%1_%2").arg(QCoreApplication::applicationPid()).arg(++progressivo);
}

void partiServer(QSqlDatabase& db, const QString& database)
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
}  // namespace

QString serverPg()
{
    return qEnvironmentVariable("TEST_PG_SERVER");
}

bool pgObbligatorio()
{
    return qEnvironmentVariable("TEST_PG_REQUIRED") == QLatin1String("1");
}

Azienda::Azienda(bool postgres, QString nome)
    : postgres_(postgres), nome_(nome.isEmpty() ? nomeUnico() : std::move(nome))
{
    connQt_ = QStringLiteral("fixture_") + nomeUnico();
    if (postgres_) {
        if (serverPg().isEmpty()) {
            errore_ = QStringLiteral("TEST_PG_SERVER non impostato");
            return;
        }
        {
            QSqlDatabase amm = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connQt_ + QStringLiteral("_amm"));
            partiServer(amm, QStringLiteral("postgres"));
            if (!amm.open()) {
                errore_ = amm.lastError().text();
            } else {
                QSqlQuery q(amm);
                if (!q.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(nome_)))
                    errore_ = q.lastError().text();
                amm.close();
            }
        }
        QSqlDatabase::removeDatabase(connQt_ + QStringLiteral("_amm"));
        if (!errore_.isEmpty())
            return;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connQt_);
        partiServer(db, nome_);
        if (!db.open()) {
            errore_ = db.lastError().text();
            return;
        }
        scriviFile(nome_ + QStringLiteral(".mdf"), {});
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connQt_);
        db.setDatabaseName(db::fileDatabaseLocale(dir_.path(), nome_));
        if (!db.open()) {
            errore_ = db.lastError().text();
            return;
        }
    }
    QSqlDatabase db = QSqlDatabase::database(connQt_);
    if (!modello::creaModello(db, postgres_, &errore_))
        return;
    // The model's own company row becomes this company's, in 2014; the importer would
    // have seeded the warehouse counter.
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update dati_azienda set archivio = ?, anno = '2014', Descrizione = 'Ditta di prova'"));
    q.addBindValue(nome_);
    if (!q.exec()) {
        errore_ = q.lastError().text();
        return;
    }
    if (!q.exec(QStringLiteral("insert into prog (idprog, prnumero, prdata) values ('magaz', 0, '')"))) {
        errore_ = q.lastError().text();
        return;
    }
    pronta_ = true;
}

Azienda::~Azienda()
{
    // The program's connection goes first, so the database can be dropped.
    sellora::Stato.Connessione.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(connQt_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connQt_);
    if (postgres_ && !serverPg().isEmpty()) {
        {
            QSqlDatabase amm = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connQt_ + QStringLiteral("_amm"));
            partiServer(amm, QStringLiteral("postgres"));
            if (amm.open()) {
                QSqlQuery q(amm);
                q.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(nome_));
                amm.close();
            }
        }
        QSqlDatabase::removeDatabase(connQt_ + QStringLiteral("_amm"));
    }
}

QString Azienda::server() const
{
    return postgres_ ? serverPg() : QString::fromLatin1(db::ServerLocale);
}

QString Azienda::utente() const
{
    return postgres_ ? qEnvironmentVariable("TEST_PG_USER") : QStringLiteral("sa");
}

QString Azienda::password() const
{
    return postgres_ ? qEnvironmentVariable("TEST_PG_PASSWORD") : QString();
}

void Azienda::sql(const QString& testo, const QVariantList& valori)
{
    QSqlQuery q(QSqlDatabase::database(connQt_));
    ASSERT_TRUE(q.prepare(testo)) << testo.toStdString() << ": " << q.lastError().text().toStdString();
    for (const QVariant& v : valori)
        q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << testo.toStdString() << ": " << q.lastError().text().toStdString();
}

void Azienda::scriviFile(const QString& nome, const QByteArray& contenuto)
{
    QFile f(dir_.filePath(nome));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contenuto);
}

bool Azienda::apriStato()
{
    sellora::Stato.cartella_app = dir_.path() + QLatin1Char('/');
    sellora::Stato.Connessione = std::make_unique<db::Connessione>();
    db::ParametriConnessione p;
    p.server = server();
    p.cartella = dir_.path();
    p.database = nome_;
    p.utente = utente();
    p.password = password();
    return sellora::Stato.Connessione->apri(p);
}

}  // namespace prova_accesso
