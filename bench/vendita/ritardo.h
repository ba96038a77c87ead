// A relay of the bench's own between a till and its server, on loopback: every piece of
// the conversation is handed on only once it has been `ritardo` milliseconds on its way,
// each way, as over a link with that delay; and the round trips are counted, as the till
// makes them: one begins each time the till speaks again after the server has answered.
// It also notes the round trip in which the till first asked for a row lock (the shop's
// lock row, the first a posting takes) and the last one that carried a COMMIT, so that
// the rounds the lock is held are known.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace bench {

class Ritardo {
public:
    // The relay to the server host:porta.
    Ritardo(const QString& server, int ritardoMs);
    ~Ritardo();
    Ritardo(const Ritardo&) = delete;
    Ritardo& operator=(const Ritardo&) = delete;

    bool pronto() const { return porta_ > 0; }
    // 127.0.0.1:porta, the server the till is given.
    QString server() const;

    // From now on the rounds are counted from 0.
    void azzera();
    int giri() const;
    // The rounds from the one that took the first row lock to the last COMMIT, both
    // counted; 0 when there was no lock or no COMMIT since azzera.
    int giriSottoBlocco() const;

private:
    struct Pezzo {
        std::chrono::steady_clock::time_point quando;
        QByteArray dati;
    };
    struct Coppia {
        int till = -1;
        int server = -1;
        std::deque<Pezzo> versoServer;
        std::deque<Pezzo> versoTill;
    };
    void gira();
    void dalTill(const QByteArray& dati);

    QByteArray host_;
    int portaServer_ = 0;
    std::chrono::milliseconds ritardo_;
    int ascolto_ = -1;
    int porta_ = 0;
    std::vector<Coppia> coppie_;
    mutable std::mutex m_;
    int giri_ = 0;
    bool risposto_ = true;     // the server spoke since the till last did
    int primoBlocco_ = -1;
    int ultimoCommit_ = -1;
    QSet<QByteArray> istruzioniBlocco_;  // the prepared statements that lock a row
    std::atomic<bool> fine_{false};
    std::thread filo_;
};

}  // namespace bench
