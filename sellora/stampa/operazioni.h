// The operations of the print form that its procedures call on each other: the entries
// of this folder, the layout printers and the print data's loaders. None takes
// arguments or returns a result; they work on the shared state (Stato) and StatoStampa.
#pragma once

namespace sellora {

// Print of a component document ("compocar", "compousc", "compoentr"); reached through
// stampamodulo.
void StampaCompo();

// The second print of a foreign-currency document, its amounts converted into euro.
// Called by stampamodulo right after the document was read and printed.
void stampaestero();

}  // namespace sellora

// The layout printers and the print data's loaders, built beside the print form.
#include "sellora/dati_stampa/dati_stampa.h"
#include "sellora/stampa/stampa_grafica.h"
#include "sellora/stampa/stampa_testo.h"
