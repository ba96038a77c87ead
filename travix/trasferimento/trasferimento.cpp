#include "travix/trasferimento/trasferimento.h"

namespace trasferimento {

// Filled in by the transfer steps.
void TrasferisciArchivi(db::Connessione&) {}

}  // namespace trasferimento
