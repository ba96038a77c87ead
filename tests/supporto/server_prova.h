// The PostgreSQL test server that the run names in its environment (scripts/test.sh
// exports it): its address and test role, and whether the run requires it.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <gtest/gtest.h>

namespace prova_supporto {

// host:port of the test server; "" when none is configured.
QString serverPg();
// TEST_PG_REQUIRED=1: a server test that cannot reach the server fails instead of skipping.
bool pgObbligatorio();

// Points a Qt connection at database on the test server, as its test role.
void indirizzoServer(QSqlDatabase& db, const QString& database);

// Runs one statement (CREATE DATABASE, DROP DATABASE) on the server's maintenance
// database through a Qt connection of its own, named connessione, removed afterwards.
// false with the reason in *errore.
bool eseguiSulServer(const QString& connessione, const QString& istruzione, QString* errore);

// A port of this machine where nothing listens (the system's choice for a socket bound
// to none).
int portaLibera();

// A PostgreSQL cluster of the test's own (scripts/pg_test.sh) on a free port, for a test
// that changes the server itself; stopped and removed with the object. Like the run's
// server, it speaks the language PG_TEST_LC_MESSAGES names.
class ServerProprio {
public:
    ServerProprio();
    ~ServerProprio();
    ServerProprio(const ServerProprio&) = delete;
    ServerProprio& operator=(const ServerProprio&) = delete;
    // "" when it runs; otherwise why not.
    const QString& errore() const { return errore_; }
    // 127.0.0.1:porta, and the folder of its local socket.
    const QString& server() const { return server_; }
    const QString& socket() const { return socket_; }

private:
    QString cartella_;
    QString server_;
    QString socket_;
    QString errore_;
};

}  // namespace prova_supporto

// A test database that could not be made: a missing PostgreSQL server skips the test
// unless the run requires the server; any other failure fails it.
#define RICHIEDE_PRONTO(pronto, postgres, errore)                                              \
    do {                                                                                       \
        if (!(pronto)) {                                                                       \
            if ((postgres) && !prova_supporto::pgObbligatorio())                               \
                GTEST_SKIP() << "server PostgreSQL non disponibile: " << (errore).toStdString(); \
            FAIL() << (errore).toStdString();                                                  \
        }                                                                                      \
    } while (0)
