#include "sellora/dati_stampa/testi_numeri.h"

#include <cmath>

#include "comune/numeri.h"

namespace sellora::dati_stampa {

QString testoSemplice(double v)
{
    if (v == 0)
        return QStringLiteral("0");
    // Whole values up to 15 digits print as integers; others with 15 significant digits
    // and no trailing zeros, the exponent form for the very large and the very small.
    if (std::fabs(v) < 1e15 && v == std::trunc(v))
        return QString::number(static_cast<qint64>(v));
    QString t = QString::number(v, 'g', 15);
    return t.toUpper();
}

QString testoItaliano(double v)
{
    QString t = testoSemplice(v);
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

QString formattaTesto(const QString& testo, const QString& maschera)
{
    const QString t = testo.trimmed();
    if (t.isEmpty())
        return QString();
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return testo;
    return comune::FormattaMaschera(v, maschera);
}

}  // namespace sellora::dati_stampa
