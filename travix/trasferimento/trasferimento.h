// Transfer of the source archives of the chosen company and year into the new database,
// in its fixed steps, with progress, counts and failures in the run log.
#pragma once

namespace db { class Connessione; }

namespace trasferimento {

// Runs every step on ConnNuovo and closes it at the end.
void TrasferisciArchivi(db::Connessione& ConnNuovo);

}  // namespace trasferimento
