#include "comune/fisso.h"

#include <cmath>
#include <limits>

namespace comune {

namespace {

// Quotient of a / b rounded to the nearest integer, ties to the even neighbour (b > 0).
__int128 dividiPari(__int128 a, __int128 b)
{
    __int128 q = a / b;
    __int128 r = a % b;
    if (r < 0) {  // floor division
        q -= 1;
        r += b;
    }
    const __int128 doppio = 2 * r;
    if (doppio > b || (doppio == b && (q % 2 != 0)))
        q += 1;
    return q;
}

std::int64_t satura(__int128 v)
{
    if (v > std::numeric_limits<std::int64_t>::max())
        return std::numeric_limits<std::int64_t>::max();
    if (v < std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// Floor division of n by d (d > 0).
std::int64_t dividiGiu(std::int64_t n, std::int64_t d)
{
    std::int64_t q = n / d;
    if (n % d != 0 && n < 0)
        q -= 1;
    return q;
}

}  // namespace

std::optional<Fisso> Fisso::daDoubleControllato(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    if (v == 0)
        return Fisso();
    // Exactly: v = m x 2^e with m a whole number of at most 53 bits, so v x 10000 is
    // m x 10000 (at most 67 bits) shifted by e, rounded to the nearest, ties to even.
    // A product in double precision would round first and could move a value across
    // the half-way point.
    int e = 0;
    const double frazione = std::frexp(v, &e);                      // v = frazione x 2^e
    const auto m = static_cast<std::int64_t>(std::ldexp(frazione, 53));  // exact
    e -= 53;
    const __int128 prodotto = __int128(m) * 10000;
    __int128 n;
    if (e >= 0) {
        if (e > 60)
            return std::nullopt;
        n = prodotto * (__int128(1) << e);
    } else if (e < -100) {
        n = 0;  // far below half a ten-thousandth
    } else {
        n = dividiPari(prodotto, __int128(1) << -e);
    }
    if (n > std::numeric_limits<std::int64_t>::max() || n < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return daDecimillesimi(static_cast<std::int64_t>(n));
}

Fisso Fisso::daDouble(double v)
{
    if (auto f = daDoubleControllato(v))
        return *f;
    if (std::isnan(v))
        return Fisso();
    return daDecimillesimi(v > 0 ? std::numeric_limits<std::int64_t>::max()
                                 : std::numeric_limits<std::int64_t>::min());
}

bool Fisso::daTesto(const QString& testo, Fisso* out)
{
    const QString t = testo.trimmed();
    int i = 0;
    bool negativo = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negativo = t[i] == u'-';
        ++i;
    }
    __int128 intero = 0;
    int cifreIntere = 0;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
        intero = intero * 10 + (t[i].unicode() - u'0');
        if (intero > (__int128(1) << 80))
            return false;
        ++cifreIntere;
        ++i;
    }
    __int128 frazione = 0;
    __int128 scala = 1;
    int cifreDecimali = 0;
    if (i < t.size() && t[i] == u'.') {
        ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
            if (cifreDecimali < 30) {
                frazione = frazione * 10 + (t[i].unicode() - u'0');
                scala *= 10;
            }
            ++cifreDecimali;
            ++i;
        }
    }
    if (i != t.size() || cifreIntere + cifreDecimali == 0)
        return false;
    __int128 n = intero * 10000;
    if (scala <= 10000)
        n += frazione * (10000 / scala);
    else
        n += dividiPari(frazione, scala / 10000);
    if (negativo)
        n = -n;
    if (n > std::numeric_limits<std::int64_t>::max() || n < std::numeric_limits<std::int64_t>::min())
        return false;
    if (out)
        *out = daDecimillesimi(static_cast<std::int64_t>(n));
    return true;
}

QString Fisso::testo() const
{
    const bool negativo = n_ < 0;
    // Work on the magnitude as unsigned so the most negative value still prints.
    const std::uint64_t m = negativo ? std::uint64_t(0) - static_cast<std::uint64_t>(n_)
                                     : static_cast<std::uint64_t>(n_);
    QString s = QString::number(m / 10000) + u'.'
        + QStringLiteral("%1").arg(m % 10000, 4, 10, QLatin1Char('0'));
    if (negativo)
        s.prepend(u'-');
    return s;
}

Fisso Fisso::parteIntera() const
{
    return daDecimillesimi(dividiGiu(n_, 10000) * 10000);
}

Fisso Fisso::tagliaCentesimi() const
{
    return daDecimillesimi(dividiGiu(n_, 100) * 100);
}

Fisso Fisso::operator*(Fisso o) const
{
    return daDecimillesimi(satura(dividiPari(__int128(n_) * o.n_, 10000)));
}

}  // namespace comune
