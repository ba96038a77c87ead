// A server of the test's own on loopback that speaks just enough of the server's protocol
// to answer a client's start-up in one state, then closes the connection: refusing it with
// an error of the code the test names (a server starting up or shutting down, one that
// ends the session), or, with no code, taking the connection and closing it before any
// answer (a port forward or a relay in front of a server that is not there, a server that
// dies during the start-up). Every connection is answered alike until it goes.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

namespace prova_supporto {

class ServerFinto {
public:
    // stato: the SQLSTATE of the error every start-up is answered with; "" takes the
    // connection and closes it at once.
    explicit ServerFinto(const QByteArray& stato);
    ~ServerFinto();
    ServerFinto(const ServerFinto&) = delete;
    ServerFinto& operator=(const ServerFinto&) = delete;

    bool pronto() const { return porta_ > 0; }
    int porta() const { return porta_; }
    // 127.0.0.1:porta, as serv.dat names a server.
    QString server() const;
    // How many connections it has taken so far.
    int connessioni() const { return connessioni_; }

private:
    void gira();
    void rispondi(int fd) const;

    QByteArray stato_;
    int ascolto_ = -1;
    int porta_ = 0;
    int sveglia_[2] = {-1, -1};
    std::atomic<bool> fine_{false};
    std::atomic<int> connessioni_{0};
    std::thread filo_;
};

}  // namespace prova_supporto
