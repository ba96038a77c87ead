// The print entry of Sellora's print form: the one operation that another window calls.
// The caller fills the print job and the print document in the shared state (Stato, see
// sellora/accesso/lavoro_stampa.h) and calls stampamodulo once per copy of a posted
// document (database road: the document is read back by id_doc) or once for the preview
// of a sale that is not posted (stampa_da_video = 1: the caller's print document is used
// and the preview window opens with only paging, zoom and "&Annulla").
//
// One call: the component kinds go to StampaCompo; otherwise the layout is chosen and
// loaded (moduli.h), the document read (database road) or its counterpart completed by
// CaricaNominativo (screen road), and the printer of the layout's family called. Every
// failure is reported in the call's own message box, unless the caller asks for it.
#pragma once

#include <QList>
#include <QString>

#include "sellora/accesso/lavoro_stampa.h"

namespace sellora {

// True when the document went out: to the printer, to the preview, or kept by the engine
// as the printer set-up asks. With motivo, a failure shows no box of its own: its text
// goes into *motivo ("" for a print that ends without a word) for the caller to say; and
// so does the word on a print that went out to a paused printer, into *avviso ("" when
// there is none).
bool stampamodulo(QString* motivo = nullptr, QString* avviso = nullptr);

// The copies of one press, a call of stampamodulo each, under the wait pointer and within
// one bound on the print service for them all (servizio_stampa.h): the first copy that
// does not go out ends the press, since the ones after it would wait on the same printer
// in vain. Returns the copies that went out; *motivo says why the failed one did not,
// *avviso is the first copy's word on a paused printer.
int stampamoduloCopie(int copie, QString* motivo, QString* avviso);

// Test seam: while it records, each call of stampamodulo keeps a copy of the print job
// and the print document as they were at the call, and prints nothing.
namespace provastampa {
void avvia();   // starts recording, forgetting earlier calls
void ferma();
const QList<LavoroStampa>& chiamate();
}  // namespace provastampa

}  // namespace sellora
