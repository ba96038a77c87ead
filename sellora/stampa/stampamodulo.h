// The print entry of Sellora's print form: the one operation that another window calls.
// The caller fills the print job and the print document in the shared state (Stato, see
// sellora/accesso/lavoro_stampa.h) and calls stampamodulo once per copy (a posted
// document, read back from the database) or once for the preview of a sale that is not
// posted (stampa_da_video = 1).
//
// For now the entry takes the hand-over and prints nothing; tests read what each call
// was handed.
#pragma once

#include <QList>

#include "sellora/accesso/lavoro_stampa.h"

namespace sellora {

void stampamodulo();

// Test seam: while it records, each call of stampamodulo keeps a copy of the print job
// and the print document as they were at the call.
namespace provastampa {
void avvia();   // starts recording, forgetting earlier calls
void ferma();
const QList<LavoroStampa>& chiamate();
}  // namespace provastampa

}  // namespace sellora
