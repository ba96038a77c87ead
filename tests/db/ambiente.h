// Where the database tests run: a fresh company database per test, on the embedded
// engine in a temporary program folder or on the test server named by the environment.
#pragma once

#include "piattaforma/db/db.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace prova {

// The test server of scripts/pg_test.sh, when the environment names one.
bool serverDisponibile();
// Why the server tests cannot run; empty when they can.
QString motivoSenzaServer();

// Connection parameters for a database on motore, program folder cartella.
db::ParametriConnessione parametri(db::Motore m, const QString& cartella, const QString& database = {});

// A name no other test (or concurrent test program) uses.
QString nomeUnico(const char* radice);

// Skips (or fails, when the server is required) a server test without a server.
#define RICHIEDI_MOTORE(m)                                                                   \
    do {                                                                                     \
        if ((m) == db::Motore::Postgres && !prova::serverDisponibile()) {                    \
            if (qEnvironmentVariable("TEST_PG_REQUIRED") == QLatin1String("1"))              \
                FAIL() << "server di prova richiesto ma non raggiungibile: "                 \
                       << prova::motivoSenzaServer().toStdString();                          \
            GTEST_SKIP() << "nessun server di prova: " << prova::motivoSenzaServer().toStdString(); \
        }                                                                                    \
    } while (0)

// A created, empty company database that is dropped at the end.
class Database {
public:
    Database(db::Motore m, const QString& cartella, const char* radice = "dbt");
    ~Database();
    bool creato() const { return creato_; }
    const QString& nome() const { return nome_; }
    db::ParametriConnessione parametri() const { return prova::parametri(m_, cartella_, nome_); }
    QString errori() const;

private:
    db::Motore m_;
    QString cartella_;
    QString nome_;
    bool creato_ = false;
    QList<db::ErroreDb> errori_;
};

// Text of an error list, for failure messages.
QString testo(const QList<db::ErroreDb>& errori);
bool haNativo(const QList<db::ErroreDb>& errori, long nativo);

}  // namespace prova
