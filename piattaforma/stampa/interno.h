// What the engine's own sources share and callers do not need.
#pragma once

#include <QFont>

#include "piattaforma/stampa/motore_stampa.h"

namespace stampa {

// Blank kept inside a table cell on each side of its text, twips (about 1 mm).
inline constexpr int MargineCella = 60;
// Blank above and below the text of a row whose height follows the text, twips.
inline constexpr int MargineRiga = 30;

// The font that draws and measures a model font: pixel size in twips, so that the
// measures of the model and the drawing on any device agree.
QFont fontDi(const Carattere& c);

}  // namespace stampa
