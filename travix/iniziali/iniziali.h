// Seeding of a new company database: the standard rows every new company receives
// before the transfer, and the copies of the model database's settings and layouts.
#pragma once

#include <QString>

#include <optional>

#include "travix/console/registro.h"

namespace db { class Connessione; }

namespace iniziali {

// Runs the seeding on the new database (ConnNuovo), reading the model through
// ConnModello and the source chart of accounts through the run state of the archive
// layer (archivi::stato). Every failing statement beeps and is shown in a box titled
// "Errore scrittura sul database", and the next one runs. A failure of the database itself
// (a lost connection, a full disk...) stops the seeding instead, without a box: the stop
// is returned, its line added to the run log, for the run to report.
std::optional<registro::Interruzione> CaricaDatiIniziali(db::Connessione& ConnNuovo, db::Connessione& ConnModello);

// What the company row takes from the request of the run.
struct Richiesta {
    QString nomeDatabase;  // the new database's name, as the user typed it (untrimmed)
    QString anno;          // the chosen year, four digits
    QString azienda;       // the chosen company's name, as the company list shows it
};

// The request of the current run: the name ConnNuovo was opened under (the typed name),
// the run state's year, and the company record that the request's check read back by
// its listed name.
Richiesta RichiestaCorrente(const db::Connessione& ConnNuovo);

}  // namespace iniziali
