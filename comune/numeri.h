// Numbers as the programs read and write them in texts.
#pragma once

#include <QString>

#include <optional>

namespace comune {

// The numeric value of a text: blanks (spaces, tabs, line feeds) are skipped anywhere;
// an optional sign; digits with one decimal point; an exponent with E or D; "&H" and "&O"
// whole numbers; reading stops at the first character that cannot continue the number;
// 0 when no number begins the text ("00051" -> 51, "12A" -> 12, "1 2" -> 12, "1D2" -> 100,
// "&H1F" -> 31, "" -> 0).
// A number too large for a double gives an infinity of its sign here; ValControllato
// tells that case apart (nothing) so a caller can leave its target unchanged.
double Val(const QString& testo);
std::optional<double> ValControllato(const QString& testo);

// The signed number text: a blank before a number not below zero, "-" otherwise, no
// leading zero before the point (2 -> " 2", 0.5 -> " .5", 0 -> " 0", -2 -> "-2").
QString TestoNumero(double v);

// Formats a number with a mask of '#', '0', ',' and '.', always with Italian separators
// (',' for decimals, '.' for thousands) whatever the machine's locale:
// "#####0.00", "###,###,##0.00", "####0", "##", "00000" and their kin. Rounds half away
// from zero to the mask's decimals, as a mask format does.
QString FormattaMaschera(double v, const QString& maschera);

}  // namespace comune
