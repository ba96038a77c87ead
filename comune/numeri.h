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

// The whole number nearest to v, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2), as a computed number becomes a whole number wherever one is stored: a
// counter or a whole-number column. Nothing when v is not a number or the result lies
// outside minimo..massimo (an overflow), so the caller leaves its target unchanged.
std::optional<qint64> InteroVicino(double v, qint64 minimo, qint64 massimo);

// The signed number text: a blank before a number not below zero, "-" otherwise, no
// leading zero before the point (2 -> " 2", 0.5 -> " .5", 0 -> " 0", -2 -> "-2"), '.' as
// the point whatever the machine's locale, 15 significant digits, and the exponent form
// outside 1E-04 .. 1E+15 (" 1E+15", "-1.5E-07").
QString TestoNumero(double v);

// Formats a number with a mask of '#', '0', ',' and '.', always with Italian separators
// (',' for decimals, '.' for thousands) whatever the machine's locale:
// "#####0.00", "###,###,##0.00", "####0", "##", "00000" and their kin. Rounds half away
// from zero to the mask's decimals, as a mask format does, on the value's 15 significant
// digits (2.675 gives "2,68"). '#' is a digit shown when significant, '0' one always
// shown, ',' among the integer positions groups thousands; the mask sets no maximum.
// A value that rounds to zero prints no sign, and under a mask without '0' it prints ""
// ("##" of 0 gives ""). Infinity and NaN give "".
QString FormattaMaschera(double v, const QString& maschera);

// A number text one character shorter at no cost to its value, where it must fit a
// field: its last zero after the decimal separator `decimale` (the one its format prints)
// goes, and the separator with it when no decimal is left ("1936,2700" -> "1936,270",
// "12,0" -> "12"). False, the text unchanged, when it does not end in such a zero: a digit
// that counts, or no separator (a thousands point is not one when `decimale` is ',').
bool TogliZeroDecimale(QString& testo, QChar decimale);

}  // namespace comune
