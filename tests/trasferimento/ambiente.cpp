/*
 * Builds the ground the transfer tests stand on. DatabaseProva::crea makes a uniquely named
 * company database, either a SQLite file in its own temporary folder or a PostgreSQL database
 * created through a connection to "postgres". It builds the model in that database, writes the
 * seed rows, and only then opens the transfer's connection conn_. A second Qt connection named
 * nomeQt_ serves valore, conta and esegui. The destructor closes both connections and drops the
 * PostgreSQL database. SorgenteProva::preparaStato points the archive layer's global run state at
 * its temporary installation and records message boxes in MessaggiMostrati.
 */
#include "tests/trasferimento/ambiente.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "modello/modello.h"
#include "tests/supporto/server_prova.h"
#include "travix/archivi/stato.h"
#include "travix/console/registro.h"

namespace prova {

namespace {

// Joins the process id with the first 12 hex digits of a new UUID, so concurrent test processes
// and repeated creations get distinct names. The name holds only letters, digits and underscores,
// which lets it go unquoted into CREATE and DROP DATABASE.
QString nomeUnico()
{
    return QStringLiteral("trasf_%1_%2")
        .arg(QCoreApplication::applicationPid())
        .arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
}

// Only registers and addresses the connection; opening it and reporting failure are left to the
// caller.
QSqlDatabase amministratore(const QString& nomeQt, const QString& database)
{
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nomeQt);
    prova_supporto::indirizzoServer(d, database);
    return d;
}

// The rows of the seeding that the transfer updates or relies on.
const char* const RigheSeminate[] = {
    "INSERT INTO controllo (idcontrollo, controllo_bil) VALUES (1, '01/01/2000')",
    "INSERT INTO prog (idprog, prnumero, prdata) VALUES ('conto', 50, '')",
    "INSERT INTO prog (idprog, prnumero, prdata) VALUES ('ba', 0, '')",
    "INSERT INTO prog (idprog, prnumero, prdata) VALUES ('mm', 0, '')",
    "INSERT INTO prog (idprog, prnumero, prdata) VALUES ('mc', 0, '')",
    "INSERT INTO prog (idprog, prnumero, prdata) VALUES ('prot1', 0, '02/01/2000')",
    "INSERT INTO prog (idprog, prnumero, prdata) VALUES ('regia3', 0, '')",
    "INSERT INTO prog (idprog, prnumero, prdata) VALUES ('v', 110000, '')",
};

}  // namespace

std::unique_ptr<DatabaseProva> DatabaseProva::crea(db::Motore motore, QString* perche)
{
    std::unique_ptr<DatabaseProva> p(new DatabaseProva);
    p->motore_ = motore;
    p->nome_ = nomeUnico();
    p->nomeQt_ = QStringLiteral("verifica_") + p->nome_;
    p->parametri_.cartella = p->cartella_.path();
    p->parametri_.database = p->nome_;
    QString errore;
    if (motore == db::Motore::Sqlite) {
        p->parametri_.server = QString::fromLatin1(db::ServerLocale);
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), p->nomeQt_);
        d.setDatabaseName(db::fileDatabaseLocale(p->parametri_.cartella, p->nome_));
        // On failure the reason is creaModello's message followed by the driver's last error,
        // either of which may be empty.
        if (!d.open() || !modello::creaModello(d, false, &errore)) {
            *perche = errore + d.lastError().text();
            return nullptr;
        }
    } else {
        if (prova_supporto::serverPg().isEmpty()) {
            *perche = QStringLiteral("TEST_PG_SERVER non impostato");
            return nullptr;
        }
        {
            QSqlDatabase a = amministratore(QStringLiteral("amm_") + p->nome_, QStringLiteral("postgres"));
            if (!a.open()) {
                *perche = a.lastError().text();
                return nullptr;
            }
            QSqlQuery q(a);
            if (!q.exec(QStringLiteral("CREATE DATABASE %1").arg(p->nome_))) {
                *perche = q.lastError().text();
                return nullptr;
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("amm_") + p->nome_);
        QSqlDatabase d = amministratore(p->nomeQt_, p->nome_);
        if (!d.open() || !modello::creaModello(d, true, &errore)) {
            *perche = errore + d.lastError().text();
            return nullptr;
        }
        // Only conn_ reads these parameters; the checking connection was addressed through
        // indirizzoServer instead.
        p->parametri_.server = prova_supporto::serverPg();
        p->parametri_.utente = qEnvironmentVariable("TEST_PG_USER");
        p->parametri_.password = qEnvironmentVariable("TEST_PG_PASSWORD");
    }
    // Seeding goes through the checking connection, before conn_ is opened.
    for (const char* sql : RigheSeminate) {
        if (!p->esegui(QString::fromLatin1(sql))) {
            *perche = QStringLiteral("riga iniziale non scritta: ") + QString::fromLatin1(sql);
            return nullptr;
        }
    }
    if (!p->apriConnessione()) {
        *perche = p->conn_.ultimoErrore();
        return nullptr;
    }
    return p;
}

bool DatabaseProva::apriConnessione() { return conn_.apri(parametri_); }

DatabaseProva::~DatabaseProva()
{
    // Closes the transfer's connection first; the inner block then releases the checking handle so
    // that removeDatabase finds no copy in use.
    conn_.chiudi();
    {
        QSqlDatabase d = QSqlDatabase::database(nomeQt_, false);
        d.close();
    }
    QSqlDatabase::removeDatabase(nomeQt_);
    if (motore_ == db::Motore::Postgres) {
        {
            QSqlDatabase a = amministratore(QStringLiteral("amm_") + nome_, QStringLiteral("postgres"));
            if (a.open()) {
                QSqlQuery q(a);
                // WITH (FORCE) ends any session still attached to the database, which a plain DROP
                // would refuse.
                q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(nome_));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("amm_") + nome_);
    }
}

QVariant DatabaseProva::valore(const QString& sql, const QVariantList& valori)
{
    QSqlQuery q(QSqlDatabase::database(nomeQt_));
    q.prepare(sql);
    for (const QVariant& v : valori)
        q.addBindValue(v);
    // A failed query and a query with no row both give a null QVariant, so conta reads either as
    // 0.
    if (!q.exec() || !q.next())
        return QVariant();
    return q.value(0);
}

qint64 DatabaseProva::conta(const QString& tabella)
{
    return valore(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabella)).toLongLong();
}

bool DatabaseProva::esegui(const QString& sql, const QVariantList& valori)
{
    QSqlQuery q(QSqlDatabase::database(nomeQt_));
    // The server prepares only reads and row changes: a schema change runs as it is.
    if (valori.isEmpty())
        return q.exec(sql);
    // Values are bound by position, in the order of the list.
    q.prepare(sql);
    for (const QVariant& v : valori)
        q.addBindValue(v);
    return q.exec();
}

SorgenteProva::SorgenteProva() : inst_(std::make_unique<archivi::Installazione>(dir_.path())) {}

void SorgenteProva::preparaStato()
{
    // The state is cleared first so that nothing a previous test set survives; then it is pointed
    // at this installation's company and year.
    archivi::AzzeraStato();
    archivi::stato.CartellaArchivi = inst_->cartella();
    archivi::stato.CodiceAzienda = codice();
    archivi::stato.AnnoArchivi = anno();
    // Each box is kept as "title | text" and answered with 1, so a run never waits on a user.
    archivi::ImpostaMessaggio([](const QString& testo, int, const QString& titolo) {
        MessaggiMostrati() << titolo + QStringLiteral(" | ") + testo;
        return 1;
    });
    MessaggiMostrati().clear();
    // The log is reset before each run: its lines are emptied and the record counter restarts at
    // zero.
    registro::installa(nullptr);
    registro::PulisciElenco();
    registro::ContatoreRecord = 0;
}

QStringList& MessaggiMostrati()
{
    // A function-local static, built on first use and shared by every test in the process;
    // preparaStato empties it.
    static QStringList m;
    return m;
}

}  // namespace prova
