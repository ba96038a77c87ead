#include "comune/numeri.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace comune {

namespace {

bool spazio(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }

// The text with its blanks, tabs and line feeds taken out, as ASCII; any other
// non-ASCII character becomes a character that no number can continue with.
std::string compatta(const QString& testo)
{
    std::string s;
    s.reserve(testo.size());
    for (QChar c : testo) {
        const char16_t u = c.unicode();
        if (spazio(u))
            continue;
        s.push_back(u < 128 ? static_cast<char>(u) : '\x01');
    }
    return s;
}

bool cifra(char c) { return c >= '0' && c <= '9'; }

std::optional<double> leggiInteroBase(const std::string& s, std::size_t i, int base)
{
    std::uint64_t v = 0;
    bool trabocco = false;
    for (; i < s.size(); ++i) {
        int d;
        const char c = s[i];
        if (cifra(c))
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        if (d >= base)
            break;
        if (v > (UINT64_MAX - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base))
            trabocco = true;
        v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    if (trabocco)
        return std::nullopt;
    return static_cast<double>(v);
}

// 15 significant digits of |v| and the place of the decimal point: |v| = 0.D x 10^punto.
struct Cifre {
    std::string d;  // exactly 15 digits, the first not zero (unless v is 0)
    int punto = 0;
};

Cifre cifreSignificative(double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    const std::string s(buf, r.ptr);
    Cifre c;
    const auto e = s.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (cifra(s[i]))
            c.d.push_back(s[i]);
    c.punto = std::stoi(s.substr(e + 1)) + 1;
    if (v == 0)
        c.punto = 1;
    return c;
}

}  // namespace

// The common case of the importer's keys and numbers: digits and blanks only, few enough
// digits for a double to hold the number exactly (what the general reading gives too).
std::optional<double> soloCifre(const QString& testo)
{
    std::uint64_t v = 0;
    int cifre = 0;
    for (const QChar c : testo) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            if (++cifre > 15)
                return std::nullopt;
            v = v * 10 + (u - u'0');
        } else if (!spazio(u)) {
            return std::nullopt;
        }
    }
    if (cifre == 0)
        return std::nullopt;
    return static_cast<double>(v);
}

std::optional<double> ValControllato(const QString& testo)
{
    if (const std::optional<double> n = soloCifre(testo))
        return n;
    const std::string s = compatta(testo);
    if (s.size() >= 2 && s[0] == '&') {
        const char b = s[1];
        if (b == 'h' || b == 'H')
            return leggiInteroBase(s, 2, 16);
        if (b == 'o' || b == 'O')
            return leggiInteroBase(s, 2, 8);
        return 0.0;
    }
    std::size_t i = 0;
    std::string numero;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-')
            numero.push_back('-');
        ++i;
    }
    bool cifre = false;
    while (i < s.size() && cifra(s[i])) {
        numero.push_back(s[i++]);
        cifre = true;
    }
    if (i < s.size() && s[i] == '.') {
        numero.push_back('.');
        ++i;
        while (i < s.size() && cifra(s[i])) {
            numero.push_back(s[i++]);
            cifre = true;
        }
    }
    if (!cifre)
        return 0.0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        std::size_t j = i + 1;
        std::string esponente = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            esponente.push_back(s[j++]);
        bool cifreEsponente = false;
        while (j < s.size() && cifra(s[j])) {
            esponente.push_back(s[j++]);
            cifreEsponente = true;
        }
        if (cifreEsponente)
            numero += esponente;
    }
    // Leading zeros and a lone point are fine for from_chars once the sign is handled.
    double v = 0;
    const char* inizio = numero.data();
    const char* fine = numero.data() + numero.size();
    const bool negativo = *inizio == '-';
    if (negativo)
        ++inizio;
    const auto r = std::from_chars(inizio, fine, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too small to hold is zero; too large cannot be computed. The place of the
        // first significant digit plus the exponent tells which.
        const std::string mantissa = numero.substr(0, numero.find('e'));
        const auto puntoPos = mantissa.find('.');
        const auto primaCifra = mantissa.find_first_of("123456789");
        if (primaCifra == std::string::npos)
            return 0.0;
        const long long interePrima = puntoPos == std::string::npos || primaCifra < puntoPos
            ? static_cast<long long>((puntoPos == std::string::npos ? mantissa.size() : puntoPos) - primaCifra)
            : -static_cast<long long>(primaCifra - puntoPos - 1);
        const auto ePos = numero.find('e');
        const long long esponente = ePos == std::string::npos ? 0 : std::atoll(numero.c_str() + ePos + 1);
        if (interePrima + esponente <= 0)
            return 0.0;
        return std::nullopt;
    }
    if (r.ec != std::errc())
        return 0.0;
    if (!std::isfinite(v))
        return std::nullopt;
    return negativo ? -v : v;
}

double Val(const QString& testo)
{
    if (auto v = ValControllato(testo))
        return *v;
    // Only a number too large for a double lands here; its sign is the text's.
    return compatta(testo).find('-') == 0 ? -HUGE_VAL : HUGE_VAL;
}

std::optional<qint64> InteroVicino(double v, qint64 minimo, qint64 massimo)
{
    if (!std::isfinite(v))
        return std::nullopt;
    double n = std::floor(v);
    const double resto = v - n;  // exact: below 2^52 a double has room for it, above it is 0
    if (resto > 0.5 || (resto == 0.5 && std::fmod(n, 2.0) != 0))
        n += 1;
    // 2^63 itself is out of range; every double below it converts exactly.
    if (n < -9223372036854775808.0 || n >= 9223372036854775808.0)
        return std::nullopt;
    const qint64 intero = static_cast<qint64>(n);
    if (intero < minimo || intero > massimo)
        return std::nullopt;
    return intero;
}

QString TestoNumero(double v)
{
    if (std::isnan(v))
        return QStringLiteral(" 0");
    const QString segno = v < 0 ? QStringLiteral("-") : QStringLiteral(" ");
    if (std::isinf(v))
        return segno + QStringLiteral("1E+309");
    if (v == 0)
        return QStringLiteral(" 0");
    Cifre c = cifreSignificative(v);
    while (c.d.size() > 1 && c.d.back() == '0')
        c.d.pop_back();
    const int esponente = c.punto - 1;
    std::string s;
    if (esponente >= 15 || esponente < -4) {
        // Too large or too small for plain digits: one digit, the rest after the point,
        // and a signed exponent of at least two digits ("1E+16", "1.5E-07").
        s.push_back(c.d[0]);
        if (c.d.size() > 1) {
            s.push_back('.');
            s.append(c.d, 1, std::string::npos);
        }
        char e[16];
        std::snprintf(e, sizeof e, "E%c%02d", esponente < 0 ? '-' : '+', std::abs(esponente));
        s += e;
    } else if (c.punto <= 0) {
        s = "." + std::string(static_cast<std::size_t>(-c.punto), '0') + c.d;
    } else if (static_cast<std::size_t>(c.punto) >= c.d.size()) {
        s = c.d + std::string(static_cast<std::size_t>(c.punto) - c.d.size(), '0');
    } else {
        s = c.d.substr(0, static_cast<std::size_t>(c.punto)) + "." + c.d.substr(static_cast<std::size_t>(c.punto));
    }
    return segno + QString::fromLatin1(s);
}

QString FormattaMaschera(double v, const QString& maschera)
{
    if (!std::isfinite(v))
        return QString();

    // The mask: integer positions before the first '.', decimal positions after it.
    const qsizetype posPunto = maschera.indexOf(u'.');
    const QString parteIntera = posPunto < 0 ? maschera : maschera.left(posPunto);
    const QString parteDecimale = posPunto < 0 ? QString() : maschera.mid(posPunto + 1);
    const bool raggruppa = parteIntera.contains(u',');
    int minimoIntere = 0;     // positions from the first '0' to the point
    bool zeroVisto = false;
    for (QChar c : parteIntera) {
        if (c == u'0')
            zeroVisto = true;
        if (zeroVisto && (c == u'0' || c == u'#'))
            ++minimoIntere;
    }
    int decimali = 0;          // decimal positions: the value is rounded to them
    int decimaliFissi = 0;     // up to the last '0' they are always printed
    for (QChar c : parteDecimale) {
        if (c == u'0' || c == u'#')
            ++decimali;
        if (c == u'0')
            decimaliFissi = decimali;
    }

    // The value's digits, rounded half away from zero to the decimals of the mask.
    // Fifteen significant digits first, so 2.675 is the 2.675 that was typed.
    const Cifre c = cifreSignificative(v);
    std::string cifre;
    int punto = c.punto;  // digits of `cifre` before the decimal point
    if (punto <= 0) {
        cifre = std::string(static_cast<std::size_t>(-punto) + 1, '0') + c.d;
        punto = 1;
    } else {
        cifre = c.d;
        if (cifre.size() < static_cast<std::size_t>(punto))
            cifre.append(static_cast<std::size_t>(punto) - cifre.size(), '0');
    }
    const std::size_t tenute = static_cast<std::size_t>(punto + decimali);
    bool suPiu = tenute < cifre.size() && cifre[tenute] >= '5';
    if (cifre.size() < tenute)
        cifre.append(tenute - cifre.size(), '0');
    cifre.resize(tenute);
    for (std::size_t i = cifre.size(); suPiu && i > 0; --i) {
        if (cifre[i - 1] == '9') {
            cifre[i - 1] = '0';
        } else {
            ++cifre[i - 1];
            suPiu = false;
        }
    }
    if (suPiu) {
        cifre.insert(cifre.begin(), '1');
        ++punto;
    }

    std::string intere = cifre.substr(0, static_cast<std::size_t>(punto));
    std::string frazione = cifre.substr(static_cast<std::size_t>(punto));
    const bool nullo = cifre.find_first_not_of('0') == std::string::npos;

    const auto primaCifra = intere.find_first_not_of('0');
    intere = primaCifra == std::string::npos ? std::string() : intere.substr(primaCifra);
    if (intere.size() < static_cast<std::size_t>(minimoIntere))
        intere.insert(0, static_cast<std::size_t>(minimoIntere) - intere.size(), '0');
    while (frazione.size() > static_cast<std::size_t>(decimaliFissi) && frazione.back() == '0')
        frazione.pop_back();

    // Italian separators whatever the machine: '.' groups thousands, ',' marks decimals.
    QString testo;
    if (raggruppa) {
        for (std::size_t i = 0; i < intere.size(); ++i) {
            if (i > 0 && (intere.size() - i) % 3 == 0)
                testo.append(u'.');
            testo.append(QLatin1Char(intere[i]));
        }
    } else {
        testo = QString::fromLatin1(intere);
    }
    if (!frazione.empty())
        testo += u',' + QString::fromLatin1(frazione);
    if (testo.isEmpty())
        return testo;
    // A value that rounds to zero prints without a sign: never "-0,00".
    if (v < 0 && !nullo)
        testo.prepend(u'-');
    return testo;
}

bool TogliZeroDecimale(QString& testo, QChar decimale)
{
    const qsizetype separatore = decimale.isNull() ? -1 : testo.lastIndexOf(decimale);
    if (separatore < 0 || testo.size() - 1 <= separatore || !testo.endsWith(u'0'))
        return false;
    testo.chop(1);
    if (testo.size() - 1 == separatore)
        testo.chop(1);
    return true;
}

}  // namespace comune
