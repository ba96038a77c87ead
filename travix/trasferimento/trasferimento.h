// Transfer of the source archives of the chosen company and year into the new database,
// in its fixed steps, with progress, counts and failures in the run log.
//
// Every failure costs its lines in the run log and the transfer goes on. Beyond what the
// older importer did, the run also:
//  - reports a read that fails for another reason than the end of the archive (operation
//    5, "lettura dati") before the step's count line, instead of ending the step silently;
//  - leaves row 1 of parametri and controllo alone when their source record cannot be read;
//  - writes lines 0 to 60 of a fixed asset that claims more, with one line saying so;
//  - logs a customer or supplier column that cannot be set, with the record's two lines;
//  - binds the counter keys into their query;
//  - groups its writes in transactions (see scrittura.h), committed before every point
//    where the window may take a click, so that ending the program mid-run keeps what the
//    log shows as done.
//
// A failure of the database itself (a lost connection, a full disk, a database that cannot
// be written), as opposed to a row it refuses, stops the run at once: one line ends the run
// log, naming the step and the first source record that was not stored.
#pragma once

#include <optional>

#include "travix/console/registro.h"

namespace db { class Connessione; }

namespace trasferimento {

// Runs every step on ConnNuovo and closes it at the end. The run state of the archive
// layer (source folder, company, year) must be set. Returns the stop when a failure of
// the database ended the run early, nothing when every step ran.
std::optional<registro::Interruzione> TrasferisciArchivi(db::Connessione& ConnNuovo);

}  // namespace trasferimento
