#include "sellora/accesso/date.h"

#include <cmath>

#include "comune/numeri.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/stato.h"

namespace sellora {

namespace {

// A part of the date as a whole number, halves to the even neighbour.
double parteData(const QString& testo, qsizetype da, qsizetype quanti)
{
    return std::nearbyint(comune::Val(testo.mid(da, quanti)));
}

// The company year reads as a number only when the whole text is one.
bool annoNumerico(const QString& anno, double* valore)
{
    bool ok = false;
    const double v = anno.trimmed().toDouble(&ok);
    if (ok)
        *valore = v;
    return ok;
}

}  // namespace

bool AnnoBisestile(int anno)
{
    return (anno % 4 == 0 && anno % 100 != 0) || anno % 400 == 0;
}

bool DataVuota(const QString& testo, const QString& maschera)
{
    return testo.isEmpty() || testo == QLatin1String("__/__/____") || testo == maschera;
}

qint16 ControllaData(QString& testo)
{
    if (testo == QLatin1String("__/__/__"))
        testo.clear();
    if (testo == QLatin1String("__/__/____"))
        testo.clear();
    if (comune::Val(testo) == 0)
        testo.clear();

    bool valida = testo.size() == 10 && !testo.contains(QLatin1Char('_'));
    if (valida) {
        const double giorno = parteData(testo, 0, 2);
        const double mese = parteData(testo, 3, 2);
        const double anno = parteData(testo, 6, 4);
        if (giorno < 1 || giorno > 31 || mese < 1 || mese > 12)
            valida = false;
        else if (giorno == 31 && (mese == 4 || mese == 6 || mese == 9 || mese == 11))
            valida = false;
        else if (mese == 2) {
            // The year's four characters may spell a number no calendar year is ("1e99");
            // such a year is no leap year, and fails the company-year comparison anyway.
            const bool bisestile = anno >= 1 && anno <= 9999 && AnnoBisestile(static_cast<int>(anno));
            if (giorno > (bisestile ? 29 : 28))
                valida = false;
        }
        double annoAzienda = 0;
        if (!annoNumerico(Stato.anno_esercizio, &annoAzienda) || anno != annoAzienda)
            valida = false;
    }
    if (valida)
        return -1;
    ui::beep();
    ui::mostra(QStringLiteral("La data inserita non è valida"), ui::Stile::Esclamazione,
               QStringLiteral("Errore"));
    return 0;
}

QString DataInvertita(const QString& testo)
{
    // Up to ten characters the year is the tail; a longer text keeps characters 7 to 10.
    const QString anno = testo.size() <= 10 ? testo.right(4) : testo.mid(6, 4);
    return anno + testo.mid(3, 2) + testo.left(2);
}

void NessunaAzione() {}

}  // namespace sellora
