#include "travix/iniziali/iniziali.h"

namespace iniziali {

// Filled in by the seeding steps.
void CaricaDatiIniziali(db::Connessione&, db::Connessione&) {}

}  // namespace iniziali
