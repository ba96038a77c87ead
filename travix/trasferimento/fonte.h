// The source archives as the transfer steps reach them: the open and close operations
// with their reports, the sequential and the keyed read, and what the steps need of the
// run state (EsitoIsam, ChiaveRecord) and of the date texts. A thin layer over the
// archive access layer, so the steps read like the run they make.
#pragma once

#include <QString>

#include "travix/archivi/archivi.h"
#include "travix/archivi/record.h"
#include "travix/trasferimento/record_trasferimento.h"

namespace trasferimento::fonte {

using archivi::Archivio;

// The open of the archive: its operation of the access layer (which reports a failure as
// the layer does), or for "civa" and "pr" the plain open that the steps make themselves,
// unreported. Leaves the status in EsitoIsam and returns it.
int Apri(Archivio a);
// The close of the archive (reported or not as the access layer does; "civa", "ff" and
// "pr" are closed plainly). Leaves the status in EsitoIsam.
void Chiudi(Archivio a);

// The next record in key order into the step's buffer, its key into ChiaveRecord.
int Prossimo(Archivio a);
// The record with the given key into the step's buffer; the key read goes to a scratch
// text, ChiaveRecord stays as it was.
int PerChiave(Archivio a, const QString& chiave);

// Whether a read status means only that the archive has no further record (or, for a
// keyed read, that the key is not there): the statuses that end a loop normally.
bool FineNormale(int esito, bool perChiave);
// Reports a read that failed for another reason: operation 5 ("lettura dati") with the
// archive's code, through the archive error report, and names the archive's file when
// it is there but could not be read.
void SegnalaLettura(Archivio a, int esito);
// The report of the keyed read of the settings or control record that just ran,
// whatever its status (a missing record too); its file named as above.
void ErroreLetturaChiave(Archivio a);

int Esito();
const QString& ChiaveRecord();

// Eight digits year, month, day turned into "dd/mm/yyyy", unchecked.
QString ConvertiData(const QString& testo);
bool DataValida(const QString& testo);

// The steps' buffers.
archivi::RecordPianoConti& RecPc();
RecordAgenda& RecGg();
RecordCausaleAutomatica& RecAx();
RecordBeneAmm& RecBa();
RecordBilancioPrev& RecBp();
RecordCodiceIva& RecCiva();
RecordPagamento& RecCpag();
RecordTesti& RecTt();
RecordIvaAcquisti& RecIa();
RecordIvaCorrispettivi& RecIc();
RecordIvaVendite& RecIv();
archivi::RecordIvaSospesa& RecIs();
archivi::RecordIvaSospesa& RecIf();
RecordMovimento& RecMc();
RecordRitenuta& RecRa();
RecordSaldiIva& RecSi();
RecordScadenzaCliente& RecSd();
RecordScadenzaRb& RecSt();
RecordScadenzaFornitore& RecSf();
RecordFf& RecFf();
RecordParametri& RecParam();
archivi::RecordProgressivo& RecPr();
RecordControllo& RecCt();

}  // namespace trasferimento::fonte
