// The importer's run state that the console, the seeding and the transfer share for the
// life of the process: the source folder, company and year, the server and model names,
// the status of the last ISAM call, the last archive-error line, and one handle and one
// record buffer per source archive.
//
// Also the two seams through which the archive layer reaches the window: the message box
// (the console points it at Travix's own box; tests at a recorder) and the run log (the
// run log of travix_registro, which keeps its lines in memory until the window installs
// itself).
#pragma once

#include "travix/archivi/record.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace archivi {

struct StatoTravix {
    QString CartellaArchivi;  // source installation folder, ending with a separator
    QString CodiceAzienda;    // primary key of the chosen company in "dataz"
    QString AnnoArchivi;      // four-digit year
    QString NomeAzienda;      // the chosen company's name as the company list shows it
    QString NomeServer;
    QString DatabaseModello;
    std::int16_t EsitoIsam = 0;  // status of the last ISAM call, 0 = done
    QString RigaErrore;          // last archive-error line for the run log
    // Run-log lines since the run began that report an archive which is there but could
    // not be opened, read or written (ArchivioGuasto): the run then ends "with errors".
    int SegnalazioniArchivi = 0;
    QString ChiaveRecord;        // primary key of the record read last

    // Handles: 0 until an open writes them; a close leaves the value in place.
    std::int32_t hDataz = 0, hCt = 0, hFf = 0, hGg = 0, hParam = 0, hPc = 0, hIs = 0, hIf = 0,
                 hAx = 0, hBa = 0, hBp = 0, hCiva = 0, hCpag = 0, hTt = 0, hIa = 0, hIc = 0,
                 hIv = 0, hMc = 0, hRa = 0, hSi = 0, hSd = 0, hSt = 0, hSf = 0, hPr = 0;

    // Record buffers of the shared records; each read fills one whole. The transfer
    // keeps the buffers of the archives only it reads.
    RecordAzienda RecAzienda;
    RecordPianoConti RecPc;
    RecordProgressivo RecPr;
    RecordIvaSospesa RecIs;
    RecordIvaSospesa RecIf;
    // Written only by InizializzaIs and InizializzaIf.
    RecordPianoConti RecPcNuovo;
    RecordProgressivo RecPrNuovo;
};

extern StatoTravix stato;

// Back to the state of a program just started (every handle 0, every buffer empty).
void AzzeraStato();

// Travix's message box: text, style and title in; 1 (OK), 6 (SI), 7 (NO) or 0 out. The
// console installs its box; with none installed nothing is shown and 0 comes back.
using FunzioneMessaggio = std::function<int(const QString& testo, int stile, const QString& titolo)>;
void ImpostaMessaggio(FunzioneMessaggio f);
int MostraMessaggio(const QString& testo, int stile, const QString& titolo);

}  // namespace archivi
