// The graphic ("tipo 1") layout printers of the print form: positioned boxes holding a
// fixed text, a field value or a picture, straight lines, and the grid of the document's
// rows, page after page, on the print form's engine. One call is one print job: it builds
// one engine document from start to end and, when the job is a preview (modo_anteprima 1),
// returns only after the preview window has closed.
//
// On entry the print entry has loaded the layout (StatoStampa.ModelloTipo1), the print
// document (Stato.righe_stampa, TestataStampa, ...) and the document members of
// StatoStampa. On return StatoStampa holds the last page number, the document's weight
// and quantity sums, the last grid row visited and that row's article data.
#pragma once

#include <QString>

namespace sellora {

// A document of the counter or of the other sale kinds: rows looked up in the article
// master, weight and quantity summed; a "*" row is dropped in the kinds "fv", "fa", "nc",
// "bv", "br" and "bb".
void stampamodulo2();

// A component document ("compocar", "compousc", "compoentr"): rows looked up in the
// component master (category and unit only), no weight, "*" rows always printed.
void stampamodulo2_compo();

// A measure as the engine takes it: the value with at least two digits before the point
// and one after it, rounded, then the unit ("cm" or "mm"); the point is always ".".
// 2.26 gives "02.3cm", 0.5 with "mm" gives "00.5mm".
QString testoMisura(double valore, const char* unita = "cm");

}  // namespace sellora
