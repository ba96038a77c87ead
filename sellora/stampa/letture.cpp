#include "sellora/stampa/letture.h"

#include <QMetaType>

#include <cmath>
#include <limits>

#include "sellora/accesso/stato.h"

namespace sellora::stampa {

void fallisci(const QString& descrizione)
{
    throw ErroreStampa{descrizione};
}

db::Connessione& connessione()
{
    if (!Stato.Connessione || !Stato.Connessione->aperta())
        fallisci(QStringLiteral("Connessione al database non aperta"));
    return *Stato.Connessione;
}

db::Lettura leggi(const QString& sql, const QVariantList& valori)
{
    db::Connessione& c = connessione();
    db::Lettura l = c.leggi(sql, valori);
    if (!l.valida()) {
        const QString d = c.ultimoErrore();
        c.pulisciErrori();
        fallisci(d.isEmpty() ? QStringLiteral("Errore di lettura del database") : d);
    }
    return l;
}

namespace {

// The column of the current row as it is, Null included; a missing column raises.
db::Campo colonnaDi(const db::Lettura& l, const char* colonna)
{
    bool ok = true;
    db::Campo c = l.campo(QString::fromLatin1(colonna), &ok);
    if (!ok) {
        connessione().pulisciErrori();
        fallisci(QStringLiteral("Elemento non trovato nell'insieme corrispondente al nome richiesto: %1")
                     .arg(QString::fromLatin1(colonna)));
    }
    return c;
}

db::Campo campo(const db::Lettura& l, const char* colonna)
{
    db::Campo c = colonnaDi(l, colonna);
    if (c.nullo())
        fallisci(ErroreNullo);
    return c;
}

// The numeric value of a column for the whole-number and double conversions: a number as
// it is; a text only when the whole of it reads as a number.
double numeroDi(const db::Campo& c)
{
    const QVariant& v = c.valore();
    const int tipo = v.metaType().id();
    if (tipo == QMetaType::QString || tipo == QMetaType::QByteArray) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            fallisci(ErroreTipo);
        return d;
    }
    return c.numero();
}

qint64 interoEntro(const db::Campo& c, qint64 minimo, qint64 massimo)
{
    const double d = numeroDi(c);
    // Whole-number conversions round to the nearest, halves to the even neighbour.
    const double r = std::nearbyint(d);
    if (!std::isfinite(r) || r < static_cast<double>(minimo) || r > static_cast<double>(massimo))
        fallisci(ErroreOverflow);
    return static_cast<qint64>(r);
}

}  // namespace

QString testo(const db::Lettura& l, const char* colonna)
{
    return campo(l, colonna).testo();
}

QString testoONullo(const db::Lettura& l, const char* colonna)
{
    const db::Campo c = colonnaDi(l, colonna);
    return c.nullo() ? QString() : c.testo();
}

qint16 intero(const db::Lettura& l, const char* colonna)
{
    return static_cast<qint16>(interoEntro(campo(l, colonna), std::numeric_limits<qint16>::min(),
                                           std::numeric_limits<qint16>::max()));
}

qint32 lungo(const db::Lettura& l, const char* colonna)
{
    return static_cast<qint32>(interoEntro(campo(l, colonna), std::numeric_limits<qint32>::min(),
                                           std::numeric_limits<qint32>::max()));
}

double doppio(const db::Lettura& l, const char* colonna)
{
    return numeroDi(campo(l, colonna));
}

comune::Fisso fisso(const db::Lettura& l, const char* colonna)
{
    const db::Campo c = campo(l, colonna);
    const int tipo = c.valore().metaType().id();
    if (tipo == QMetaType::QString || tipo == QMetaType::QByteArray) {
        comune::Fisso f;
        if (!comune::Fisso::daTesto(c.valore().toString().trimmed(), &f))
            fallisci(ErroreTipo);
        return f;
    }
    return c.fisso();
}

QString conSegno(qint64 n)
{
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

}  // namespace sellora::stampa
