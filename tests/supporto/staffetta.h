// A relay on loopback between tills and their server (the run's test server). It forwards
// both ways until it is frozen: the connections open then stay open, this machine's system
// acknowledging what arrives, and nothing more goes through them (a till's machine that
// hung, a link that dropped behind a device that still answers). Connections opened later
// go through, unless the freeze takes them too (a server's machine that hung: its system
// still accepts a connection, nothing answers on it). taglia closes the connections open
// now, as a till that is switched off; tagliaDopo closes a connection in the middle of
// what the server sends on it, as a link that breaks during a long answer.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace prova_supporto {

class Staffetta {
public:
    Staffetta();
    ~Staffetta();
    Staffetta(const Staffetta&) = delete;
    Staffetta& operator=(const Staffetta&) = delete;

    bool pronta() const { return porta_ > 0; }
    // 127.0.0.1:porta, the address the tills are given.
    QString server() const;
    // The connections opened from now on are told that the server's version is v (such
    // as "12.22"): a server older than this machine has, as the till would see it.
    void annunciaVersione(const QByteArray& v);
    // Freezes the connections open now; with ancheLeNuove, those opened later too.
    void congela(bool ancheLeNuove = false);
    // The connection whose till sends a COMMIT next freezes with it, the COMMIT never
    // reaching the server.
    void congelaAlCommit();
    // Returns once the connections are closed: the till's next check of its connection
    // finds it lost, rather than racing the relay's thread to it.
    void taglia();
    // The next `volte` connections (-1: every one) through which the server sends more than
    // `byte` bytes from now on (a connection opened later: from its start) are closed once
    // those bytes have passed, the rest never reaching the till.
    void tagliaDopo(qint64 byte, int volte);
    // The connections opened from now on go to the server on this machine's port porta
    // instead of the test server (0: the test server again).
    void inoltraA(int porta);
    // How many connections tagliaDopo has closed so far.
    int tagliFatti() const { return tagliFatti_; }
    // The round trips of the tills since the last azzera: one begins each time a till
    // speaks again after its server has answered.
    void azzera();
    int giri();

private:
    struct Coppia {
        int till = -1;
        int server = -1;
        bool ferma = false;
        bool chiudi = false;
        // Until the server is ready for the first query: what it sent, read message by
        // message, so that the version it announces can be replaced.
        bool avvio = true;
        bool autenticazione = false;   // a message of the log-on seen (no refusal of encryption after it)
        QByteArray dalServer;
        qint64 restoPrimaDelTaglio = -1;   // bytes of the server still to pass; -1: no cut
    };
    void svegliaFilo();
    bool dalTill(Coppia& c);
    bool dalServer(Coppia& c);
    bool versoIlTill(Coppia& c, const char* b, size_t n);
    void gira();

    int ascolto_ = -1;
    int porta_ = 0;
    int portaServer_ = 0;
    int portaInoltro_ = 0;
    int sveglia_[2] = {-1, -1};
    std::mutex m_;
    std::condition_variable chiuse_;   // taglia's connections closed
    std::vector<Coppia> coppie_;
    QByteArray versione_;
    bool alCommit_ = false;
    int giri_ = 0;
    bool risposto_ = true;
    bool fermaLeNuove_ = false;
    qint64 byteTaglio_ = -1;
    int tagliDaFare_ = 0;
    std::atomic<int> tagliFatti_{0};
    std::atomic<bool> fine_{false};
    std::thread filo_;
};

}  // namespace prova_supporto
