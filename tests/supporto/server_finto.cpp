#include "tests/supporto/server_finto.h"

#include "tests/supporto/server_prova.h"

#include <QtEndian>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace prova_supporto {

namespace {

// The codes of the requests a client may send before its start-up message: an encrypted
// connection (SSL, GSS), which this server refuses with one byte.
constexpr quint32 RichiestaSsl = 80877103;
constexpr quint32 RichiestaGss = 80877104;

// Reads n bytes within a few seconds; false when the client went or said nothing.
bool leggi(int fd, char* b, size_t n)
{
    for (size_t letti = 0; letti < n;) {
        pollfd pf{fd, POLLIN, 0};
        if (::poll(&pf, 1, 5000) <= 0)
            return false;
        const ssize_t k = ::recv(fd, b + letti, n - letti, 0);
        if (k <= 0)
            return false;
        letti += static_cast<size_t>(k);
    }
    return true;
}

void invia(int fd, const QByteArray& dati)
{
    inviaTutto(fd, dati.constData(), static_cast<size_t>(dati.size()));
}

}  // namespace

ServerFinto::ServerFinto(const QByteArray& stato) : stato_(stato)
{
    int porta = 0;
    ascolto_ = ascoltoSuLoopback(&porta);
    if (ascolto_ < 0 || ::pipe2(sveglia_, O_CLOEXEC) != 0)
        return;
    porta_ = porta;
    filo_ = std::thread([this] { gira(); });
}

ServerFinto::~ServerFinto()
{
    fine_ = true;
    if (sveglia_[1] >= 0)
        (void)!::write(sveglia_[1], "x", 1);
    if (filo_.joinable())
        filo_.join();
    for (int fd : {ascolto_, sveglia_[0], sveglia_[1]})
        if (fd >= 0)
            ::close(fd);
}

QString ServerFinto::server() const
{
    return QStringLiteral("127.0.0.1:%1").arg(porta_);
}

void ServerFinto::gira()
{
    while (!fine_) {
        pollfd pf[2] = {{ascolto_, POLLIN, 0}, {sveglia_[0], POLLIN, 0}};
        if (::poll(pf, 2, -1) <= 0 || pf[1].revents)
            continue;
        const int fd = ::accept4(ascolto_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++connessioni_;
        rispondi(fd);
        ::close(fd);
    }
}

// The client's requests for encryption refused, its start-up message read whole, then the
// error: severity FATAL, the code, a message of the test's own.
void ServerFinto::rispondi(int fd) const
{
    if (stato_.isEmpty())
        return;
    for (;;) {
        char testa[8];
        if (!leggi(fd, testa, sizeof testa))
            return;
        const quint32 lunghezza = qFromBigEndian<quint32>(testa);
        const quint32 codice = qFromBigEndian<quint32>(testa + 4);
        if (lunghezza == 8 && (codice == RichiestaSsl || codice == RichiestaGss)) {
            invia(fd, QByteArrayLiteral("N"));
            continue;
        }
        if (lunghezza < 8 || lunghezza > 10000)
            return;
        QByteArray resto(static_cast<qsizetype>(lunghezza - 8), '\0');
        if (!leggi(fd, resto.data(), static_cast<size_t>(resto.size())))
            return;
        break;
    }
    QByteArray campi;
    for (const QByteArray& c : {QByteArrayLiteral("SFATAL"), QByteArrayLiteral("VFATAL"),
                                QByteArrayLiteral("C") + stato_, QByteArrayLiteral("Mrisposta del server di prova")})
        campi += c + '\0';
    campi += '\0';
    QByteArray messaggio(5, '\0');
    messaggio[0] = 'E';
    qToBigEndian<quint32>(static_cast<quint32>(campi.size() + 4), messaggio.data() + 1);
    invia(fd, messaggio + campi);
}

}  // namespace prova_supporto
