/*
 * Relays TCP traffic between a till and its server, holding each received chunk for ritardo_
 * before passing it on. The constructor splits host:port, opens a loopback listener and starts a
 * thread running gira. The destructor sets fine_, joins that thread, and then closes every pair
 * and the listener. Only gira touches coppie_; the round counters and istruzioniBlocco_ are shared
 * with callers under m_. Each chunk from the till goes through dalTill before it is queued, and
 * each chunk from the server sets risposto_, so the till's next chunk opens a new round.
 */
#include "bench/vendita/ritardo.h"

#include "tests/supporto/server_prova.h"

#include <QRegularExpression>

#include <algorithm>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

namespace {

// Turns off Nagle's algorithm, so a small chunk leaves as soon as its delay is over instead of
// waiting to be coalesced.
void senzaAttesa(int fd)
{
    int uno = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
}

}  // namespace

Ritardo::Ritardo(const QString& server, int ritardoMs) : ritardo_(ritardoMs)
{
    // The last colon splits host from port: "db:6000" gives host "db" and port 6000. Text with no
    // colon is all host, on port 5432.
    const qsizetype dp = server.lastIndexOf(QLatin1Char(':'));
    host_ = (dp < 0 ? server : server.left(dp)).toUtf8();
    portaServer_ = dp < 0 ? 5432 : server.mid(dp + 1).toInt();
    int porta = 0;
    ascolto_ = prova_supporto::ascoltoSuLoopback(&porta);
    // When the listener fails, porta_ stays 0, so pronto() is false and no thread is started.
    if (ascolto_ < 0)
        return;
    porta_ = porta;
    filo_ = std::thread([this] { gira(); });
}

Ritardo::~Ritardo()
{
    // gira checks fine_ once per pass, and poll waits at most about 100 ms, so the join returns
    // within roughly one wait.
    fine_ = true;
    if (filo_.joinable())
        filo_.join();
    for (const Coppia& c : coppie_) {
        ::close(c.till);
        ::close(c.server);
    }
    if (ascolto_ >= 0)
        ::close(ascolto_);
}

QString Ritardo::server() const
{
    return QStringLiteral("127.0.0.1:%1").arg(porta_);
}

void Ritardo::azzera()
{
    std::lock_guard l(m_);
    giri_ = 0;
    // With risposto_ true, the till's next chunk becomes round 1.
    risposto_ = true;
    primoBlocco_ = -1;
    ultimoCommit_ = -1;
}

int Ritardo::giri() const
{
    std::lock_guard l(m_);
    return giri_;
}

int Ritardo::giriSottoBlocco() const
{
    std::lock_guard l(m_);
    // Both ends count: a lock in round 3 and a last COMMIT in round 5 give 3.
    return primoBlocco_ > 0 && ultimoCommit_ >= primoBlocco_ ? ultimoCommit_ - primoBlocco_ + 1 : 0;
}

// What the till sends: a new round when the server has answered since, and whether it
// asks for a row lock (a statement with FOR UPDATE, or one prepared with it and now run
// by name: by the driver's PREPARE and EXECUTE, or by the protocol's Parse and Bind of a
// named statement) or a COMMIT.
void Ritardo::dalTill(const QByteArray& dati)
{
    // Matches an SQL PREPARE name AS text, or a protocol Parse message: 'P', four length bytes,
    // the name, a NUL, then the query up to the next NUL. Only one of captures 1 and 2 is filled,
    // so joining them gives the name.
    static const QRegularExpression preparata(
        QStringLiteral("(?:PREPARE\\s+(\\w+)\\s+AS\\s+|P[\\s\\S]{4}(\\w+)\\x00)([^\\x00]*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression eseguita(QStringLiteral("(?:EXECUTE\\s+|B[\\s\\S]{4}\\x00)(\\w+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QString testo = QString::fromLatin1(dati);
    std::lock_guard l(m_);
    // Chunks sent before the server answers all stay in the same round.
    if (risposto_) {
        ++giri_;
        risposto_ = false;
    }
    bool blocco = testo.contains(QLatin1String("for update"), Qt::CaseInsensitive);
    for (auto i = preparata.globalMatch(testo); i.hasNext();) {
        const auto m = i.next();
        if (m.captured(3).contains(QLatin1String("for update"), Qt::CaseInsensitive))
            istruzioniBlocco_.insert((m.captured(1) + m.captured(2)).toLatin1());
    }
    for (auto i = eseguita.globalMatch(testo); i.hasNext();)
        if (istruzioniBlocco_.contains(i.next().captured(1).toLatin1()))
            blocco = true;
    // Only the first lock round is kept until azzera.
    if (blocco && primoBlocco_ < 0)
        primoBlocco_ = giri_;
    // Each COMMIT overwrites the last, so the latest one wins.
    if (testo.contains(QLatin1String("COMMIT"), Qt::CaseInsensitive))
        ultimoCommit_ = giri_;
}

void Ritardo::gira()
{
    using Orologio = std::chrono::steady_clock;
    while (!fine_) {
        // The listener sits at index 0, and pair j's till and server sit at 1+2j and 2+2j.
        std::vector<pollfd> pf{{ascolto_, POLLIN, 0}};
        auto prossimo = Orologio::now() + std::chrono::milliseconds(100);
        for (const Coppia& c : coppie_) {
            pf.push_back({c.till, POLLIN, 0});
            pf.push_back({c.server, POLLIN, 0});
            for (const auto* coda : {&c.versoServer, &c.versoTill})
                if (!coda->empty())
                    prossimo = std::min(prossimo, coda->front().quando);
        }
        const auto attesa = std::chrono::duration_cast<std::chrono::milliseconds>(prossimo - Orologio::now());
        ::poll(pf.data(), pf.size(), int(std::max<qint64>(0, attesa.count() + 1)));
        // A pair accepted in this pass has no pollfd entries yet, which is why the read loop runs
        // only while j < viste.
        const size_t viste = coppie_.size();  // the pairs poll looked at
        if (pf[0].revents & POLLIN) {
            const int till = ::accept4(ascolto_, nullptr, nullptr, SOCK_CLOEXEC);
            addrinfo* ai = nullptr;
            addrinfo suggerimento{};
            suggerimento.ai_socktype = SOCK_STREAM;
            const QByteArray porta = QByteArray::number(portaServer_);
            int server = -1;
            if (till >= 0 && ::getaddrinfo(host_.constData(), porta.constData(), &suggerimento, &ai) == 0) {
                for (addrinfo* p = ai; p && server < 0; p = p->ai_next) {
                    server = ::socket(p->ai_family, p->ai_socktype | SOCK_CLOEXEC, p->ai_protocol);
                    if (server >= 0 && ::connect(server, p->ai_addr, p->ai_addrlen) != 0) {
                        ::close(server);
                        server = -1;
                    }
                }
                ::freeaddrinfo(ai);
            }
            if (till >= 0 && server >= 0) {
                senzaAttesa(till);
                senzaAttesa(server);
                coppie_.push_back({till, server, {}, {}});
            } else if (till >= 0) {
                ::close(till);
            }
        }
        const auto ora = Orologio::now();
        for (size_t j = 0; j < coppie_.size(); ++j) {
            Coppia& c = coppie_[j];
            bool chiusa = false;
            for (int lato = 0; lato < 2 && j < viste; ++lato) {
                const pollfd& p = pf[1 + 2 * j + size_t(lato)];
                if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char b[65536];
                const ssize_t n = ::recv(p.fd, b, sizeof b, 0);
                // A peer that closes or fails still has its due chunks flushed below; chunks not
                // yet due are dropped when the pair closes.
                if (n <= 0) {
                    chiusa = true;
                    continue;
                }
                const QByteArray dati(b, n);
                if (lato == 0) {
                    dalTill(dati);
                    // The delay counts from the moment after poll returned, not from when the
                    // chunk arrived.
                    c.versoServer.push_back({ora + ritardo_, dati});
                } else {
                    {
                        std::lock_guard l(m_);
                        risposto_ = true;
                    }
                    c.versoTill.push_back({ora + ritardo_, dati});
                }
            }
            for (auto [coda, a] : {std::pair{&c.versoServer, c.server}, std::pair{&c.versoTill, c.till}})
                while (!coda->empty() && coda->front().quando <= Orologio::now()) {
                    chiusa = !prova_supporto::inviaTutto(a, coda->front().dati.constData(),
                                                         static_cast<size_t>(coda->front().dati.size()))
                             || chiusa;
                    coda->pop_front();
                }
            if (chiusa) {
                ::close(c.till);
                ::close(c.server);
                // Erasing shifts the later pairs, so the loop stops here and those pairs wait for
                // the next pass.
                coppie_.erase(coppie_.begin() + std::ptrdiff_t(j));
                break;
            }
        }
    }
}

}  // namespace bench
