// The steps that the four layout printers share: the start and the end of a print job on
// the print form's engine, the article step of a document row, and the loading of a
// layout picture. Internal to the printers.
#pragma once

#include <QImage>
#include <QString>

#include "sellora/dati_stampa/dati_stampa.h"

namespace stampa {
class MotoreStampa;
}
namespace db {
class Lettura;
}

namespace sellora::stampanti {

// Where a row's code is looked up: the article master of the sale documents, or the
// component master of the component documents.
enum class Anagrafica { Articoli, Componenti };

// What each job works with, forgotten at its start so that nothing of the job before
// shows in this one: page number, row index and the shared row counter, the weight and
// quantity sums, the current row's article data, the field hand-over texts and the
// picture holder.
void azzeraLavoro();

// Preview mode from the printer set-up and the job's mode, then the page orientation, the
// start of the engine document and the name of a receipt's job ("Ricevuta n. 12").
void avviaDocumento(::stampa::MotoreStampa& motore);

// Ends the engine document, then shows the preview window (modo_anteprima 1) or has the
// kept document printed (imposta_stampante 1). A print that could not go out is told to
// the user: the job is over and nothing else would say so; so is one that went to a
// paused printer, which prints only when the printer resumes.
void chiudiDocumento(::stampa::MotoreStampa& motore);

// The article step of document row `riga`: a "*" row emptied in the kinds that drop it
// (article master only), the article data emptied, the code looked up and the sums
// updated. A row index outside the print document is an empty row. Returns the row's
// code as it stands afterwards ("" = an empty row, printed as nothing).
QString passoArticolo(int riga, Anagrafica anagrafica);

// The article rows of a posted document's rows, read with the document's other reads so
// that the article step reads none of them again: letturaArticoliDocumento, bound to the
// document's id, gives each row's code as the row holds it (first column) and its
// article's columns (Null where the code has no article), as the step's own lookup by
// that code finds it; tieniArticoli keeps them for the article step of this print, whose
// other codes (a component, a row the document does not have) are still looked up one by
// one. They are kept in StatoStampa.articoli_letti; dimenticaArticoli empties them at
// every print entry: nothing of an earlier print's articles is taken for this one's.
QString letturaArticoliDocumento();
void tieniArticoli(db::Lettura& l);
void dimenticaArticoli();

// The picture file `nome` of the folder ImmaginiModuli under the program folder; a
// null picture when the name is empty, the file is missing or unreadable, or the name
// leads to a file outside that folder.
QImage caricaImmagine(const QString& nome);

// The field value of a token through the field-code resolver (codice_campo in,
// testo_campo out); *formato (when given) tells whether the value is a number, and the
// decimal separator it prints.
QString valoreCampo(const QString& token, FormatoNumero* formato = nullptr);

}  // namespace sellora::stampanti
