// Values of the company database turned into the program's fields, with the failures the
// loaders report: a Null, a text that is not a number, a number that does not fit.
#pragma once

#include <QString>
#include <QVariant>

#include <stdexcept>

#include "piattaforma/db/db.h"

namespace sellora {

// A failed read or conversion; descrizione is what the message box shows.
struct ErroreLettura {
    QString descrizione;
};

namespace conversione {

// Each throws ErroreLettura on a Null, a non-numeric text or an out-of-range number.
QString testo(const db::Campo& c, const QString& colonna);
double numero(const db::Campo& c, const QString& colonna);
qint16 intero(const db::Campo& c, const QString& colonna);   // -32768..32767, halves to even
qint32 lungo(const db::Campo& c, const QString& colonna);    // 32-bit, halves to even

// The column of the current row; a missing column or a read past the last row throws
// with the layer's description.
db::Campo campo(db::Connessione& conn, const db::Lettura& l, const QString& colonna);

// Throws with the connection's last error when the query failed.
void controllaLettura(db::Connessione& conn, const db::Lettura& l, const QString& sql);

}  // namespace conversione
}  // namespace sellora
