// Date helpers shared by Sellora's windows. Dates travel as "dd/mm/yyyy" texts; an empty
// date is a mask of underscores, or a text whose numeric value is 0.
#pragma once

#include <QString>

namespace sellora {

// Checks a date of the company year (Stato.anno_esercizio). Returns -1 when valid, 0 when
// not; an invalid date beeps and shows "La data inserita non è valida". The masks
// "__/__/__" and "__/__/____" and any text whose numeric value is 0 become "" first.
// Separators are not examined; 29 February is valid in every leap year.
qint16 ControllaData(QString& testo);

// Whether the date field's text holds no date: empty, the bare mask "__/__/____", or the
// window's own empty mask (maschera); the counter then dates the sale today.
bool DataVuota(const QString& testo, const QString& maschera);

// "dd/mm/yyyy" -> "yyyymmdd" (the last four characters, the two from position 4, the first
// two); the argument is left unchanged.
QString DataInvertita(const QString& testo);

// Does nothing: the edit boxes call it on a right mouse press.
void NessunaAzione();

// Gregorian leap year.
bool AnnoBisestile(int anno);

}  // namespace sellora
