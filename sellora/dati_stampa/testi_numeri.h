// Number texts of the print data that comune does not give: the plain number text of
// registers, pages and VAT rates (always a full stop, whatever the machine's locale) and
// the text of a number read from a text, with the Italian decimal comma.
#pragma once

#include <QString>

namespace sellora::dati_stampa {

// Shortest decimal text of the value, 15 significant digits, "." as decimal point, no
// grouping, no leading blank: 22 -> "22", 10.5 -> "10.5", -5 -> "-5".
QString testoSemplice(double v);

// The same with the Italian decimal comma: 12.5 -> "12,5", 23 -> "23".
QString testoItaliano(double v);

// The value of a text that holds a number ("00023", " 12.50"), formatted with a mask;
// "" for an empty text, the text itself when it is not a number.
QString formattaTesto(const QString& testo, const QString& maschera);

}  // namespace sellora::dati_stampa
