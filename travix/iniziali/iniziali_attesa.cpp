// Entry point while the database and archive layers are not in the build: the seeding
// needs both, so it writes nothing.
#include "travix/iniziali/iniziali.h"

namespace iniziali {

void CaricaDatiIniziali(db::Connessione&, db::Connessione&) {}

}  // namespace iniziali
