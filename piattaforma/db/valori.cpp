// Values made ready for the column they go into, the same way on both engines, the
// values read back (Campo), and the backends' messages on one line.
#include "piattaforma/db/db.h"
#include "piattaforma/db/dialetto.h"

#include "comune/fisso.h"
#include "comune/numeri.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace db {

namespace {

// Doubles and floats only; rifiuta uses it to tell a NaN from an overflow.
bool virgolaMobile(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

// A whole number as bound; a truth value is none.
bool intera(const QVariant& v)
{
    return daInteri(v) && v.typeId() != QMetaType::Bool;
}

// How a refused value is shown in the overflow message: whole numbers as their digits, infinities
// as Italian words, other numbers through comune::TestoNumero, trimmed.
QString testoValore(const QVariant& v)
{
    if (intera(v))
        return v.toString();
    const double d = v.toDouble();
    if (std::isinf(d))
        return d < 0 ? QStringLiteral("-infinito") : QStringLiteral("infinito");
    return comune::TestoNumero(d).trimmed();
}

// Always returns an empty result, so callers can write "return rifiuta(...)". The message is
// written only when perche is given; the text as read (letto), when present, is shown in quotes in
// place of the bound value.
std::optional<QVariant> rifiuta(const QVariant& v, const QString& tabella, const QString& colonna, QString* perche,
                                const QString& letto)
{
    if (perche) {
        // A NaN fits no column, so it gets its own message instead of one about range.
        if (virgolaMobile(v) && std::isnan(v.toDouble()))
            *perche = QStringLiteral("Valore non numerico per la colonna %1 della tabella %2, che non è stata "
                                     "scritta. Verificare il dato di origine.")
                          .arg(colonna, tabella);
        else
            *perche = QStringLiteral("Overflow: il valore %1 non rientra nella colonna %2 della tabella %3, che "
                                     "non è stata scritta. Verificare il dato di origine.")
                          .arg(letto.isNull() ? testoValore(v) : QLatin1Char('"') + letto + QLatin1Char('"'),
                               colonna, tabella);
    }
    return std::nullopt;
}

// Ten-thousandths a fixed-point column of that precision and scale cannot reach.
bool oltreLaPrecisione(comune::Fisso f, const TipoColonna& t)
{
    const int intere = t.cifre - t.decimali;
    if (t.cifre <= 0 || intere < 0 || intere >= 15)
        return false;  // no precision given, or one wider than four-decimal fixed point
    // cifre 5 and decimali 2 leave 3 whole digits: limite = 10000 × 10³ = 10,000,000
    // ten-thousandths, so 999.99 fits and 1000 is refused.
    std::int64_t limite = 10000;
    for (int i = 0; i < intere; ++i)
        limite *= 10;
    const std::int64_t n = f.decimillesimi();
    return n >= limite || n <= -limite;
}

}  // namespace

// Null values pass unchanged, strings lose their NUL characters, and other non-numeric types and
// truth values pass as bound. Numbers are checked against the column's kind; an empty result means
// the value was refused, with the reason in perche.
std::optional<QVariant> valorePerColonna(const QVariant& v, const TipoColonna& tipo, const QString& tabella,
                                         const QString& colonna, QString* perche, const QString& letto)
{
    using G = TipoColonna::Genere;
    if (v.isNull())
        return v;
    const int id = v.typeId();
    if (id == QMetaType::QString) {
        // The string is read in place; a copy is made only when there is a NUL to remove.
        const QString& testo = *static_cast<const QString*>(v.constData());
        if (!testo.contains(QChar(0)))
            return v;
        QString t = testo;
        t.remove(QChar(0));
        return QVariant(t);
    }
    const bool mobile = id == QMetaType::Double || id == QMetaType::Float;
    // Bool is excluded, so true and false pass unchanged even into an integer column.
    const bool interi = !mobile && daInteri(v) && id != QMetaType::Bool;
    if (!mobile && !interi)
        return v;
    switch (tipo.genere) {
    case G::Intero: {
        if (interi) {
            const qint64 n = comeIntero(v, id);
            if (n < tipo.minimo || n > tipo.massimo)
                return rifiuta(v, tabella, colonna, perche, letto);
            return v;
        }
        // A fractional value is turned into a whole number inside [minimo, massimo] by
        // comune::InteroVicino; an empty result refuses it.
        const std::optional<qint64> n = comune::InteroVicino(comeDoppio(v, id), tipo.minimo, tipo.massimo);
        if (!n)
            return rifiuta(v, tabella, colonna, perche, letto);
        return QVariant(static_cast<qlonglong>(*n));
    }
    case G::Doppio:
        // Whole numbers always pass; a float passes only if finite.
        if (mobile && !std::isfinite(comeDoppio(v, id)))
            return rifiuta(v, tabella, colonna, perche, letto);
        return v;
    case G::Decimale: {
        // Whole numbers as far as four-decimal fixed point reaches.
        constexpr qint64 massimoIntero = std::numeric_limits<std::int64_t>::max() / 10000;
        std::optional<comune::Fisso> f;
        if (mobile)
            f = comune::Fisso::daDoubleControllato(comeDoppio(v, id));
        else if (const qint64 n = comeIntero(v, id); n >= -massimoIntero && n <= massimoIntero)
            f = comune::Fisso::daIntero(n);
        if (!f || oltreLaPrecisione(*f, tipo))
            return rifiuta(v, tabella, colonna, perche, letto);
        // A float is written back as Fisso's own double, so the stored value is the one the
        // precision check measured; a whole number is written as bound.
        return mobile ? QVariant(f->aDouble()) : v;
    }
    case G::Testo:
    case G::Altro:
        return v;
    }
    // Reached only if genere holds a value outside the listed ones.
    return v;
}

// "  a\r\n\r\n b \n" splits on runs of CR and LF into "  a" and " b ", which trim to "a" and "b"
// and join as "a b"; lines made only of spaces are dropped.
QString unaRiga(const QString& testo)
{
    static const QRegularExpression acapo(QStringLiteral("[\\r\\n]+"));
    QStringList parti = testo.split(acapo, Qt::SkipEmptyParts);
    for (QString& p : parti)
        p = p.trimmed();
    parti.removeAll(QString());
    return parti.join(QLatin1Char(' '));
}

// A column's value as read, in the forms the programs ask for it.


QString Campo::testo() const
{
    if (nullo())
        return QString();
    if (decimale_) {
        // "12.3400" reads as 12.34, as the same value does from the embedded engine.
        QString s = valore_.toString().trimmed();
        // Zeros are cut only after a decimal point, so "1200" stays as it is.
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
        // "-0.00" loses its zeros and point and would read "-0".
        if (s == QLatin1String("-0"))
            s = QStringLiteral("0");
        return s;
    }
    switch (valore_.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // 15 significant digits, so 0.1 reads as "0.1".
        return QString::number(valore_.toDouble(), 'g', 15);
    default:
        return valore_.toString();
    }
}

// Null reads as 0. Decimal text is parsed as a plain number with a dot; other text and bytes (as
// UTF-8) go through comune::Val.
double Campo::numero() const
{
    if (nullo())
        return 0;
    switch (valore_.metaType().id()) {
    case QMetaType::QString:
        return decimale_ ? valore_.toString().toDouble() : comune::Val(valore_.toString());
    case QMetaType::QByteArray:
        return comune::Val(QString::fromUtf8(valore_.toByteArray()));
    default:
        return valore_.toDouble();
    }
}

// Bool counts too; callers that want a numeric value exclude it, as intera and valorePerColonna
// do.
bool daInteri(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Decimal text is rounded half away from zero in fixed point: "2.5" gives 25000, q 2, r 5000, so
// 3; "-2.5" gives q -2, r -5000, so -3. Anything else rounds numero() with llround.
qint64 Campo::intero() const
{
    if (nullo())
        return 0;
    if (daInteri(valore_))
        return valore_.toLongLong();
    if (decimale_) {
        comune::Fisso f;
        if (comune::Fisso::daTesto(valore_.toString().trimmed(), &f)) {
            const std::int64_t n = f.decimillesimi();
            const std::int64_t q = n / 10000, r = n % 10000;
            if (r >= 5000)
                return q + 1;
            if (r <= -5000)
                return q - 1;
            return q;
        }
    }
    return static_cast<qint64>(std::llround(numero()));
}

// Null gives a default Fisso and whole numbers convert exactly. Text goes through Fisso::daTesto
// first and falls back to comune::Val and a double; other types convert through their double.
comune::Fisso Campo::fisso() const
{
    if (nullo())
        return comune::Fisso();
    if (daInteri(valore_))
        return comune::Fisso::daIntero(valore_.toLongLong());
    if (valore_.metaType().id() == QMetaType::QString) {
        comune::Fisso f;
        if (comune::Fisso::daTesto(valore_.toString().trimmed(), &f))
            return f;
        return comune::Fisso::daDouble(comune::Val(valore_.toString()));
    }
    return comune::Fisso::daDouble(valore_.toDouble());
}

}  // namespace db
