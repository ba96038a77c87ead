// Seeding of a new company database: the standard rows every new company receives
// before the transfer, and the copies of the model database's settings and layouts.
#pragma once

namespace db { class Connessione; }

namespace iniziali {

// Runs the seeding on the new database (ConnNuovo), reading the model through
// ConnModello and the source archives through the run state of the archive layer.
// Every failing statement is shown in a box and the next one runs.
void CaricaDatiIniziali(db::Connessione& ConnNuovo, db::Connessione& ConnModello);

}  // namespace iniziali
