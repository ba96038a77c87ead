// The entry point alone, while the layers the steps stand on are not yet in the build.
#include "travix/trasferimento/trasferimento.h"

namespace trasferimento {

void TrasferisciArchivi(db::Connessione&) {}

}  // namespace trasferimento
