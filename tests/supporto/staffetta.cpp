/*
 * A loopback TCP relay between the code under test (the till) and the PostgreSQL test server,
 * running on its own thread to simulate network faults. The thread polls the listening socket, a
 * wake-up pipe and each connection pair. Public methods change state shared under m_ and write to
 * the pipe, so the loop rebuilds its poll set. A pair can be frozen, cut, limited to a number of
 * server bytes, stopped at a COMMIT or sent to another port, and the server_version it reports can
 * be rewritten while logging on. giri counts request and reply rounds.
 */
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

// Everything that arrived on da goes to a; false when da ended.
bool passa(int da, int a)
{
    char b[65536];
    const ssize_t n = ::recv(da, b, sizeof b, 0);
    // False on end of stream, on a receive error or when forwarding fails.
    return n > 0 && inviaTutto(a, b, static_cast<size_t>(n));
}

}  // namespace

Staffetta::Staffetta()
{
    const QString s = serverPg();
    const qsizetype dp = s.lastIndexOf(QLatin1Char(':'));
    // With no colon, dp is -1 and the whole string is parsed, so the port is 0 unless the value is
    // a bare number.
    portaServer_ = s.mid(dp + 1).toInt();
    int porta = 0;
    ascolto_ = ascoltoSuLoopback(&porta);
    // On failure no thread starts and porta_ is not set.
    if (ascolto_ < 0 || ::pipe2(sveglia_, O_CLOEXEC) != 0)
        return;
    porta_ = porta;
    // The thread starts only after the listening socket and the pipe exist.
    filo_ = std::thread([this] { gira(); });
}

Staffetta::~Staffetta()
{
    // The wake-up makes poll return at once instead of after up to 200 ms.
    fine_ = true;
    svegliaFilo();
    if (filo_.joinable())
        filo_.join();
    // The pairs are closed only after join, so the thread never uses a closed descriptor.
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
        // A frozen pair is left out of poll, so its data waits in the kernel buffers and nothing
        // reaches the other side.
        for (Coppia& c : coppie_)
            c.ferma = true;
        fermaLeNuove_ = ancheLeNuove;
    }
    svegliaFilo();
}

void Staffetta::congelaAlCommit()
{
    std::lock_guard l(m_);
    // No wake-up is needed, because dalTill checks the flag on the next data from any till.
    alCommit_ = true;
}

void Staffetta::taglia()
{
    std::unique_lock l(m_);
    for (Coppia& c : coppie_)
        c.chiudi = true;
    svegliaFilo();
    // wait_for releases m_ while it waits, so the thread can close and erase the pairs. It returns
    // once none is still marked, or after 5 s.
    chiuse_.wait_for(l, std::chrono::seconds(5), [this] {
        return std::none_of(coppie_.begin(), coppie_.end(), [](const Coppia& c) { return c.chiudi; });
    });
}

void Staffetta::inoltraA(int porta)
{
    std::lock_guard l(m_);
    // Only connections accepted later are affected. A value of 0 or less returns to the test
    // server's port.
    portaInoltro_ = porta;
}

void Staffetta::tagliaDopo(qint64 byte, int volte)
{
    std::lock_guard l(m_);
    byteTaglio_ = byte;
    // A positive volte cuts that many pairs, 0 removes the limit for new pairs, and a negative
    // value keeps cutting without end. With (100, 2), every pair gets 100 bytes, the first two to
    // exceed them are cut, and the others are then unlimited.
    tagliDaFare_ = volte;
    for (Coppia& c : coppie_)
        c.restoPrimaDelTaglio = volte != 0 ? byte : -1;
}

// What the server sent, on to the till up to the cut tagliaDopo asked for; false once the
// connection is cut there.
bool Staffetta::versoIlTill(Coppia& c, const char* b, size_t n)
{
    // A negative remainder means no limit. This runs on the relay thread with m_ held.
    if (c.restoPrimaDelTaglio < 0)
        return inviaTutto(c.till, b, n);
    // With 100 bytes left and n = 150, 100 bytes are sent, the remainder reaches 0 and the pair is
    // cut. With n = 100 exactly, it survives until its next chunk.
    const size_t quanti = std::min<size_t>(n, static_cast<size_t>(c.restoPrimaDelTaglio));
    if (quanti > 0 && !inviaTutto(c.till, b, quanti))
        return false;
    c.restoPrimaDelTaglio -= static_cast<qint64>(quanti);
    if (quanti == n)
        return true;
    ++tagliFatti_;
    // Once the last requested cut is done, the limit is lifted from every other pair.
    if (tagliDaFare_ > 0 && --tagliDaFare_ == 0)
        for (Coppia& altra : coppie_)
            altra.restoPrimaDelTaglio = -1;
    return false;
}

void Staffetta::azzera()
{
    std::lock_guard l(m_);
    giri_ = 0;
    // The next data from a till then starts a new round.
    risposto_ = true;
}

int Staffetta::giri()
{
    std::lock_guard l(m_);
    return giri_;
}

void Staffetta::svegliaFilo()
{
    // One byte is enough to wake the thread, and the thread drains up to 64 bytes per wake-up.
    if (sveglia_[1] >= 0)
        (void)!::write(sveglia_[1], "x", 1);
}

bool Staffetta::dalTill(Coppia& c)
{
    // Called with m_ held, so reading alCommit_ is consistent with congelaAlCommit.
    if (!alCommit_)
        return passa(c.till, c.server);
    char b[65536];
    const ssize_t n = ::recv(c.till, b, sizeof b, 0);
    if (n <= 0)
        return false;
    // The chunk holding "COMMIT" is withheld from the server, and this pair freezes. Only the
    // first pair to send it is stopped, since the flag is then cleared.
    if (QByteArray::fromRawData(b, n).contains("COMMIT")) {
        c.ferma = true;
        alCommit_ = false;
        return true;
    }
    return inviaTutto(c.server, b, static_cast<size_t>(n));
}

// From the server to the till: while the log-on lasts, whole messages, the version the
// server announces (its parameter server_version) replaced when one is set.
bool Staffetta::dalServer(Coppia& c)
{
    char b[65536];
    const ssize_t n = ::recv(c.server, b, sizeof b, 0);
    if (n <= 0)
        return false;
    // Only the log-on phase is parsed, and only when a version is set. Everything else passes
    // through.
    if (!c.avvio || versione_.isEmpty())
        return versoIlTill(c, b, static_cast<size_t>(n));
    // Bytes are buffered because one message can span several recv chunks.
    c.dalServer.append(b, n);
    QByteArray uscita;
    while (c.avvio && !c.dalServer.isEmpty()) {
        // The one-byte refusal of an encrypted connection, before the log-on.
        if (!c.autenticazione && c.dalServer[0] == 'N') {
            uscita.append(c.dalServer.left(1));
            c.dalServer.remove(0, 1);
            continue;
        }
        // A message starts with its type byte and a 4-byte length that counts itself but not the
        // type. A length of 25 therefore means 26 bytes, and fewer waits for more data.
        if (c.dalServer.size() < 5)
            break;
        const quint32 lunghezza = qFromBigEndian<quint32>(c.dalServer.constData() + 1);
        if (static_cast<quint32>(c.dalServer.size()) < lunghezza + 1)
            break;
        QByteArray messaggio = c.dalServer.left(lunghezza + 1);
        c.dalServer.remove(0, lunghezza + 1);
        c.autenticazione = true;
        // A parameter report 'S' for server_version is rebuilt with versione_ as its value. Its
        // length is the new body plus 4.
        if (messaggio[0] == 'S' && messaggio.mid(5).startsWith(QByteArrayLiteral("server_version\0"))) {
            const QByteArray corpo = QByteArrayLiteral("server_version") + '\0' + versione_ + '\0';
            messaggio = QByteArray(1, 'S') + QByteArray(4, '\0') + corpo;
            qToBigEndian<quint32>(static_cast<quint32>(corpo.size() + 4), messaggio.data() + 1);
        }
        // 'Z', ready for query, ends the log-on. Later bytes are no longer parsed.
        c.avvio = messaggio[0] != 'Z';
        uscita += messaggio;
    }
    // Bytes that followed the 'Z' in the same chunk are forwarded as they are.
    if (!c.avvio) {
        uscita += c.dalServer;
        c.dalServer.clear();
    }
    // The rewritten bytes still go through the cut limit.
    return versoIlTill(c, uscita.constData(), static_cast<size_t>(uscita.size()));
}

void Staffetta::gira()
{
    while (!fine_) {
        // Slot 0 is the listening socket and slot 1 is the wake-up pipe. Each pair that is not
        // frozen then adds its till and server slots, and quale maps pair number j back to its
        // index in coppie_.
        std::vector<pollfd> pf{{ascolto_, POLLIN, 0}, {sveglia_[0], POLLIN, 0}};
        std::vector<size_t> quale;
        {
            std::lock_guard l(m_);
            for (size_t i = 0; i < coppie_.size();) {
                // Only this thread closes a pair's sockets. Erasing without ++i keeps the next
                // pair at the same index, and notify_all releases taglia.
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
        // The 200 ms timeout lets fine_ be checked. A timeout or an interrupted poll just starts a
        // new round.
        if (::poll(pf.data(), pf.size(), 200) <= 0)
            continue;
        // A wake-up discards this round, because coppie_ may have changed. Readiness of other
        // sockets is reported again by the next poll.
        if (pf[1].revents) {
            char b[64];
            (void)!::read(sveglia_[0], b, sizeof b);
            continue;
        }
        // m_ stays held while data is forwarded, so public methods wait for the current round.
        std::lock_guard l(m_);
        if (pf[0].revents & POLLIN) {
            const int till = ::accept4(ascolto_, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in a = indirizzo(portaInoltro_ > 0 ? portaInoltro_ : portaServer_);
            if (till >= 0 && server >= 0 && ::connect(server, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
                Coppia c;
                c.till = till;
                c.server = server;
                // A new pair inherits the freeze and the cut budget in force when it is accepted.
                c.ferma = fermaLeNuove_;
                c.restoPrimaDelTaglio = tagliDaFare_ != 0 ? byteTaglio_ : -1;
                coppie_.push_back(c);
            } else {
                ::close(till);
                ::close(server);
            }
        }
        // The indices in quale stay valid, because nothing was erased since they were taken and a
        // new pair is only appended.
        for (size_t j = 0; j < quale.size(); ++j) {
            Coppia& c = coppie_[quale[j]];
            const pollfd& t = pf[2 + 2 * j];
            const pollfd& s = pf[3 + 2 * j];
            // A till read counts a round only if the server has answered since the last counted
            // one. Query, reply, query therefore counts 2.
            if (t.revents && std::exchange(risposto_, false))
                ++giri_;
            if (s.revents)
                risposto_ = true;
            // A failed direction marks the pair so that the next loop closes it. After a till
            // failure the server side is not read this round.
            if ((t.revents && !dalTill(c)) || (s.revents && !dalServer(c)))
                c.chiudi = true;
        }
    }
}

}  // namespace prova_supporto
