// The operations of the print form that its procedures call on each other: the entries
// of this folder, the layout printers and the print data's loaders. None takes
// arguments or returns a result; they work on the shared state (Stato) and StatoStampa.
#pragma once

#include <QString>

#include "comune/fisso.h"

namespace sellora {

// Print of a component document ("compocar", "compousc", "compoentr"); reached through
// stampamodulo.
void StampaCompo();

// The second print of a foreign-currency document, its amounts converted into euro.
// Called by stampamodulo right after the document was read and printed.
void stampaestero();

namespace stampa {

struct ErroreStampa;

// The print entries' handler: a beep and the error's description under "Errore".
void gestoreErrore(const ErroreStampa& e);

// VAT summary slots 1..5 emptied.
void svuotaCastelletto();
// des_iva of a VAT code, "" when the code has no row.
QString descrizioneIva(const QString& codice);

// The euro conversion of one amount: x * cambio to the cent, half up, after the sum is
// taken to four decimals. Of a row price: cut to the cent after adding half a cent.
comune::Fisso convertiInEuro(comune::Fisso importo, double cambio);
double convertiPrezzoInEuro(double prezzo, double cambio);
// Converts the document in the print records and rebuilds its VAT lines, totals and
// summary (the euro reprint without its layout load and print).
void convertiDocumentoInEuro();

}  // namespace stampa
}  // namespace sellora

// The layout printers and the print data's loaders, built beside the print form.
#if __has_include("sellora/stampa/stampa_grafica.h")
#include "sellora/stampa/stampa_grafica.h"
#else
namespace sellora {
void stampamodulo2();
void stampamodulo2_compo();
}  // namespace sellora
#endif
#if __has_include("sellora/stampa/stampa_testo.h")
#include "sellora/stampa/stampa_testo.h"
#else
namespace sellora {
void stampamodulo_TIPO2();
void stampamodulo_tipo2_compo();
}  // namespace sellora
#endif
#if __has_include("sellora/dati_stampa/dati_stampa.h")
#include "sellora/dati_stampa/dati_stampa.h"
#else
namespace sellora {
void CaricaNominativo();
void CaricaFornitore();
}  // namespace sellora
#endif
