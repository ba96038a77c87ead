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
