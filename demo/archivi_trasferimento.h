// The archives of the demo installation that only the transfer reads: every one of them,
// with a few records each, enough for every step of the transfer to move something.
#pragma once

#include <QString>

namespace archivi { class Installazione; }

namespace demo {

// Writes, for the company `codice` and the year `anno`, the archives "gg", "ax", "ba",
// "bp", "civa", "cpag", "tt", "ia", "ic", "iv", "is", "if", "mc", "ra", "si", "sd", "st",
// "sf", "ff", "param", "pr" and "ct" (key "1"). Returns the first status that is not 0.
int ScriviArchiviTrasferimento(archivi::Installazione& inst, const QString& codice, const QString& anno);

}  // namespace demo
