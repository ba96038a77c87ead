// The archive error report and the date texts of the source archives.
#pragma once

#include <QString>

#include <cstdint>

namespace archivi {

// Reports stato.EsitoIsam when it is not 0: the box of a special status (11 disk full,
// 12 out of memory, 13 DOS error, 14 disk error, 18 too many open files), then, unless
// the operation is a close (3), the report box naming the operation, the archive and the
// position, and a run-log line naming the operation and the archive.
void ErroreArchivio(std::int16_t operazione, std::int16_t archivio, std::int16_t posizione);

// Appends stato.RigaErrore to the run log; a failure of the log is ignored.
void RegistraErrore();

// Whether a status says that an archive which is there failed (damaged, refused by the
// system, a disk error...), as opposed to an archive, a record or a further record that
// is simply not there (missing archive, missing key, end, a handle never opened because
// its archive is missing).
bool ArchivioGuasto(std::int16_t esito);

// The texts of the report's tables; empty outside them.
QString TestoOperazione(int operazione);
QString NomeArchivioErrore(int archivio);

// Eight digits year, month, day -> day, month, year (by character positions, so a
// shorter text is rearranged the same way and never fails).
QString InvertiData(const QString& testo);
// Eight digits day, month, year -> "dd/mm/yyyy" (likewise by positions: "" gives "//").
QString FormattaData(const QString& testo);
// FormattaData(InvertiData(testo)): a source date as the new database stores it.
QString ConvertiData(const QString& testo);
// Whether a source date (eight digits year, month, day) is a real date between 1900 and
// 2099. An empty date ("", all zeros, "__/__/__", "__/__/____") is not. 29 February is
// valid in every leap year of the Gregorian calendar.
bool DataValida(const QString& testo);

}  // namespace archivi
