#include "tests/supporto/staffetta.h"

#include "tests/supporto/server_prova.h"

#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace prova_supporto {

namespace {

sockaddr_in indirizzo(int porta)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(porta));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

bool invia(int a, const char* b, size_t n)
{
    for (size_t fatto = 0; fatto < n;) {
        const ssize_t k = ::send(a, b + fatto, n - fatto, MSG_NOSIGNAL);
        if (k <= 0)
            return false;
        fatto += static_cast<size_t>(k);
    }
    return true;
}

// Everything that arrived on da goes to a; false when da ended.
bool passa(int da, int a)
{
    char b[65536];
    const ssize_t n = ::recv(da, b, sizeof b, 0);
    return n > 0 && invia(a, b, static_cast<size_t>(n));
}

}  // namespace

Staffetta::Staffetta()
{
    const QString s = serverPg();
    const qsizetype dp = s.lastIndexOf(QLatin1Char(':'));
    portaServer_ = s.mid(dp + 1).toInt();
    ascolto_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = indirizzo(0);
    socklen_t l = sizeof a;
    if (ascolto_ < 0 || ::bind(ascolto_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || ::listen(ascolto_, 16) != 0 || ::getsockname(ascolto_, reinterpret_cast<sockaddr*>(&a), &l) != 0
        || ::pipe2(sveglia_, O_CLOEXEC) != 0)
        return;
    porta_ = ntohs(a.sin_port);
    filo_ = std::thread([this] { gira(); });
}

Staffetta::~Staffetta()
{
    fine_ = true;
    svegliaFilo();
    if (filo_.joinable())
        filo_.join();
    for (const Coppia& c : coppie_) {
        ::close(c.till);
        ::close(c.server);
    }
    for (int fd : {ascolto_, sveglia_[0], sveglia_[1]})
        if (fd >= 0)
            ::close(fd);
}

QString Staffetta::server() const
{
    return QStringLiteral("127.0.0.1:%1").arg(porta_);
}

void Staffetta::annunciaVersione(const QByteArray& v)
{
    std::lock_guard l(m_);
    versione_ = v;
}

void Staffetta::congela(bool ancheLeNuove)
{
    {
        std::lock_guard l(m_);
        for (Coppia& c : coppie_)
            c.ferma = true;
        fermaLeNuove_ = ancheLeNuove;
    }
    svegliaFilo();
}

void Staffetta::congelaAlCommit()
{
    std::lock_guard l(m_);
    alCommit_ = true;
}

void Staffetta::taglia()
{
    std::unique_lock l(m_);
    for (Coppia& c : coppie_)
        c.chiudi = true;
    svegliaFilo();
    chiuse_.wait_for(l, std::chrono::seconds(5), [this] {
        return std::none_of(coppie_.begin(), coppie_.end(), [](const Coppia& c) { return c.chiudi; });
    });
}

void Staffetta::azzera()
{
    std::lock_guard l(m_);
    giri_ = 0;
    risposto_ = true;
}

int Staffetta::giri()
{
    std::lock_guard l(m_);
    return giri_;
}

void Staffetta::svegliaFilo()
{
    if (sveglia_[1] >= 0)
        (void)!::write(sveglia_[1], "x", 1);
}

bool Staffetta::dalTill(Coppia& c)
{
    if (!alCommit_)
        return passa(c.till, c.server);
    char b[65536];
    const ssize_t n = ::recv(c.till, b, sizeof b, 0);
    if (n <= 0)
        return false;
    if (QByteArray::fromRawData(b, n).contains("COMMIT")) {
        c.ferma = true;
        alCommit_ = false;
        return true;
    }
    return invia(c.server, b, static_cast<size_t>(n));
}

// From the server to the till: while the log-on lasts, whole messages, the version the
// server announces (its parameter server_version) replaced when one is set.
bool Staffetta::dalServer(Coppia& c)
{
    if (!c.avvio || versione_.isEmpty())
        return passa(c.server, c.till);
    char b[65536];
    const ssize_t n = ::recv(c.server, b, sizeof b, 0);
    if (n <= 0)
        return false;
    c.dalServer.append(b, n);
    QByteArray uscita;
    while (c.avvio && !c.dalServer.isEmpty()) {
        // The one-byte refusal of an encrypted connection, before the log-on.
        if (!c.autenticazione && c.dalServer[0] == 'N') {
            uscita.append(c.dalServer.left(1));
            c.dalServer.remove(0, 1);
            continue;
        }
        if (c.dalServer.size() < 5)
            break;
        const quint32 lunghezza = qFromBigEndian<quint32>(c.dalServer.constData() + 1);
        if (static_cast<quint32>(c.dalServer.size()) < lunghezza + 1)
            break;
        QByteArray messaggio = c.dalServer.left(lunghezza + 1);
        c.dalServer.remove(0, lunghezza + 1);
        c.autenticazione = true;
        if (messaggio[0] == 'S' && messaggio.mid(5).startsWith(QByteArrayLiteral("server_version\0"))) {
            const QByteArray corpo = QByteArrayLiteral("server_version") + '\0' + versione_ + '\0';
            messaggio = QByteArray(1, 'S') + QByteArray(4, '\0') + corpo;
            qToBigEndian<quint32>(static_cast<quint32>(corpo.size() + 4), messaggio.data() + 1);
        }
        c.avvio = messaggio[0] != 'Z';
        uscita += messaggio;
    }
    if (!c.avvio) {
        uscita += c.dalServer;
        c.dalServer.clear();
    }
    return invia(c.till, uscita.constData(), static_cast<size_t>(uscita.size()));
}

void Staffetta::gira()
{
    while (!fine_) {
        std::vector<pollfd> pf{{ascolto_, POLLIN, 0}, {sveglia_[0], POLLIN, 0}};
        std::vector<size_t> quale;
        {
            std::lock_guard l(m_);
            for (size_t i = 0; i < coppie_.size();) {
                if (coppie_[i].chiudi) {
                    ::close(coppie_[i].till);
                    ::close(coppie_[i].server);
                    coppie_.erase(coppie_.begin() + static_cast<std::ptrdiff_t>(i));
                    chiuse_.notify_all();
                    continue;
                }
                if (!coppie_[i].ferma) {
                    pf.push_back({coppie_[i].till, POLLIN, 0});
                    pf.push_back({coppie_[i].server, POLLIN, 0});
                    quale.push_back(i);
                }
                ++i;
            }
        }
        if (::poll(pf.data(), pf.size(), 200) <= 0)
            continue;
        if (pf[1].revents) {
            char b[64];
            (void)!::read(sveglia_[0], b, sizeof b);
            continue;
        }
        std::lock_guard l(m_);
        if (pf[0].revents & POLLIN) {
            const int till = ::accept4(ascolto_, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in a = indirizzo(portaServer_);
            if (till >= 0 && server >= 0 && ::connect(server, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
                Coppia c;
                c.till = till;
                c.server = server;
                c.ferma = fermaLeNuove_;
                coppie_.push_back(c);
            } else {
                ::close(till);
                ::close(server);
            }
        }
        for (size_t j = 0; j < quale.size(); ++j) {
            Coppia& c = coppie_[quale[j]];
            const pollfd& t = pf[2 + 2 * j];
            const pollfd& s = pf[3 + 2 * j];
            if (t.revents && std::exchange(risposto_, false))
                ++giri_;
            if (s.revents)
                risposto_ = true;
            if ((t.revents && !dalTill(c)) || (s.revents && !dalServer(c)))
                c.chiudi = true;
        }
    }
}

}  // namespace prova_supporto
