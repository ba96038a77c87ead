// A program folder and a source installation for one test: the model database (the
// SQLite file modello.mdf, or a database of its own on the PostgreSQL test server with
// its marker file), serv.dat, and a small installation of the older product written with
// our own ISAM library. Every name is unique to the test process, so tests run in
// parallel; the databases are dropped at the end.
#pragma once

#include "travix/console/form1.h"

#include "piattaforma/db/db.h"
#include "tests/supporto/server_prova.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable texts in the tests' failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace prova_console {

// The test server from the environment (empty when there is none), and whether a
// missing server is a failure (CI) rather than a reason to skip.
using prova_supporto::pgObbligatorio;
using prova_supporto::serverPg;

class Impianto {
public:
    Impianto();
    ~Impianto();

    // Lays out the model database on the engine; false with the reason when it cannot.
    bool preparaModello(bool postgres, QString* errore);
    // The source installation: two companies, "Rossi Forniture srl" (code 001, years 2023
    // and 2024, one ledger group in 2024) and "Bianchi snc" (code 002, no year).
    void preparaSorgente();
    void scriviServ(const QByteArray& contenuto);

    // The main window on this program folder, its picker answering with the source folder,
    // its year 2024, its ending recorded in `uscite`.
    std::unique_ptr<travix::Form1> finestra();
    // Browses the source and picks the company, as the user does.
    void scegli(travix::Form1& f, const QString& azienda = QStringLiteral("Rossi Forniture srl"));

    db::ParametriConnessione parametri(const QString& database) const;
    // Marks a database for dropping at the end of the test.
    void daEliminare(const QString& nome) { eliminare_.append(nome); }
    // A database name unique to this test ("ditta" + the process id + a suffix).
    QString nomeUnico(const QString& suffisso = QString()) const;

    QString programma;  // program folder
    QString sorgente;   // source installation folder
    QString server;     // serv.dat's server
    QString modello;    // the model database's name
    bool postgres = false;
    int uscite = 0;

private:
    QTemporaryDir radice_;
    QStringList eliminare_;
};

// A test on a program folder with its model and a source installation, once for each
// engine (true: the PostgreSQL server), with every box recorded.
class SuImpianto : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override;
    void TearDown() override;

    Impianto imp;
};

}  // namespace prova_console

// Skips a server test where no server is configured, and fails it where one is required.
#define RICHIEDI_POSTGRES()                                                                  \
    do {                                                                                     \
        if (prova_console::serverPg().isEmpty()) {                                           \
            if (prova_console::pgObbligatorio()) {                                              \
                FAIL() << "TEST_PG_REQUIRED=1 but TEST_PG_SERVER is not set";                \
            }                                                                                \
            GTEST_SKIP() << "no PostgreSQL test server (TEST_PG_SERVER)";                    \
        }                                                                                    \
    } while (0)
