// The PostgreSQL test server that the run names in its environment (scripts/test.sh
// exports it): its address and test role, and whether the run requires it.
#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <utility>
#include <vector>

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
// to none); 0 when none could be had.
int portaLibera();

// A socket listening on this machine's loopback, on a port the system chooses (in *porta),
// for the servers and relays of the tests' own; -1 when none could be had.
int ascoltoSuLoopback(int* porta);
// Sends the n bytes at b whole on the socket fd; false once the peer is gone.
bool inviaTutto(int fd, const char* b, size_t n);

// A PostgreSQL cluster of the test's own (scripts/pg_test.sh), for a test that stops or
// freezes its server, which the run's shared one must never be: on a free port, and
// named in the environment as the test server while it lives (the fixtures read it from
// there, so a fixture made after it and gone before it lives on it). When it goes it is
// resumed, stopped and removed, whatever became of the test. durevole: a commit reported
// to a client survives an immediate stop. Like the run's server, it speaks the language
// PG_TEST_LC_MESSAGES names.
class ServerProprio {
public:
    explicit ServerProprio(bool durevole = false);
    ~ServerProprio();
    ServerProprio(const ServerProprio&) = delete;
    ServerProprio& operator=(const ServerProprio&) = delete;

    // False (with the reason in errore()) when the cluster did not start.
    bool avviato() const { return avviato_; }
    const QString& errore() const { return errore_; }
    // 127.0.0.1:porta, and the folder of its local socket.
    const QString& server() const { return server_; }
    const QString& socket() const { return cartella_; }

    // Stops the server at once, as a crash, and starts it again as it was.
    bool arresta();
    bool riavvia();
    // Asks the server to stop once its sessions have ended: meanwhile it refuses every new
    // connection as a server shutting down.
    bool chiudiDopoLeSessioni();
    // Stops every process of the server (SIGSTOP), as on a machine that hung: its
    // connections stay open and nothing answers on them; riprendi resumes them.
    bool congela();
    void riprendi();
    // Puts riga ("host all nome 127.0.0.1/32 reject") first among the server's access
    // rules, in force for the connections that follow.
    bool aggiungiRegola(const QString& riga);

private:
    bool script(const QStringList& argomenti, QString* uscita = nullptr);
    QString cartella_;
    QString server_;
    std::vector<std::pair<QByteArray, QByteArray>> prima_;  // the environment it replaced
    bool avviato_ = false;
    QString errore_;
    std::vector<pid_t> congelati_;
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

// A test that needs the PostgreSQL test server: skipped without one, unless the run
// requires the server, which fails it.
#define RICHIEDE_SERVER()                                                                      \
    do {                                                                                       \
        if (prova_supporto::serverPg().isEmpty()) {                                            \
            if (prova_supporto::pgObbligatorio())                                              \
                FAIL() << "TEST_PG_SERVER non impostato";                                      \
            GTEST_SKIP() << "server PostgreSQL non disponibile";                               \
        }                                                                                      \
    } while (0)
