#include "sellora/vendita/riga.h"

#include "comune/numeri.h"

#include <cmath>

namespace vendita {

namespace {

// A left-aligned column: blanks added up to the width; a longer text shows its first
// characters (the values beside the line keep the whole text).
QString aSinistra(const QString& testo, int larghezza)
{
    return testo.left(larghezza).leftJustified(larghezza, u' ');
}

// A right-aligned number column. A number wider than its column cannot be shown in it:
// the column is filled with '*' so that a misleading cut figure never appears.
QString aDestra(const QString& testo, int larghezza)
{
    if (testo.size() > larghezza)
        return QString(larghezza, u'*');
    return testo.rightJustified(larghezza, u' ');
}

// The value of a number text written with the decimal comma.
double valoreConVirgola(const QString& testo)
{
    QString t = testo;
    t.replace(u',', u'.');
    return comune::Val(t);
}

// A fixed-position reading: the character at posizione (0-based) becomes the point.
double valoreAPosizione(QString testo, int posizione)
{
    if (posizione < testo.size())
        testo[posizione] = u'.';
    return comune::Val(testo);
}

}  // namespace

double importoRiga(double quantita, double prezzo, double sconto)
{
    return quantita * prezzo - (quantita * prezzo * sconto) / 100;
}

QString componiLinea(const QString& codice, const QString& descrizione, double quantita,
                     double prezzo, double sconto, double importo)
{
    QString linea;
    linea.reserve(LunghezzaLinea);
    linea += aSinistra(codice, 14);
    linea += aSinistra(descrizione, 30);
    linea += aDestra(comune::FormattaMaschera(quantita, QStringLiteral("####0")), 9);
    linea += aDestra(comune::FormattaMaschera(prezzo, QStringLiteral("#####0.00")), 9);
    linea += QStringLiteral("  ");
    linea += aSinistra(comune::FormattaMaschera(sconto, QStringLiteral("##")), 2);
    linea += aDestra(comune::FormattaMaschera(importo, QStringLiteral("#####0.00")), 10);
    return linea;
}

RigaElenco componiRiga(const QString& codice, const QString& descrizione, double quantita,
                       double prezzo, double sconto)
{
    const double importo = importoRiga(quantita, prezzo, sconto);
    RigaElenco r;
    r.linea = componiLinea(codice, descrizione, quantita, prezzo, sconto, importo);
    RigaVendita& v = r.valori;
    v.cod_art = codice.trimmed();
    // The description as the line pads it, so a posted row reads as it always did.
    v.des_art = descrizione.size() >= 30 ? descrizione : descrizione.leftJustified(30, u' ');
    // Each number as its column rounds it, so the values agree with what is shown.
    v.quantita = valoreConVirgola(comune::FormattaMaschera(quantita, QStringLiteral("####0")));
    v.prezzo = valoreConVirgola(comune::FormattaMaschera(prezzo, QStringLiteral("#####0.00")));
    v.sconto = static_cast<qint16>(
        -std::nearbyint(valoreConVirgola(comune::FormattaMaschera(sconto, QStringLiteral("##")))));
    v.importo = valoreConVirgola(comune::FormattaMaschera(importo, QStringLiteral("#####0.00")));
    return r;
}

RigaVendita leggiLinea(const QString& testo)
{
    const QString linea = testo.leftJustified(LunghezzaLinea, u' ');
    RigaVendita v;
    v.cod_art = linea.left(13).trimmed();
    v.des_art = linea.mid(14, 30);
    v.quantita = comune::Val(linea.mid(44, 9));
    v.prezzo = valoreAPosizione(linea.mid(54, 9), 5);
    v.sconto = static_cast<qint16>(-std::nearbyint(comune::Val(linea.mid(64, 2))));
    v.importo = importoLinea(linea);
    return v;
}

double importoLinea(const QString& linea)
{
    return valoreAPosizione(linea.right(10), 7);
}

}  // namespace vendita
