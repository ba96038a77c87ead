// The ISAM library through which the importer reads the source archives and adds the few
// records it writes into them.
//
// Six operations, each returning a 16-bit status (0 = done):
//   VmxOpen   opens an archive by name (without extension) and writes its handle
//   VmxGet    reads a record by key (mode 1) or the next in an index's order (mode 2)
//   VmxPut    writes a record under a primary key
//   VmxClose  closes a handle
//   VmxCreate creates an empty archive with a layout string
//   VmxBOF    positions a handle before the first record
//
// An archive NAME is the file NAME.isd: a SQLite file holding the layout string, a check
// of the archive password, and one row per record with its primary key, the keys of its
// further indexes and the record bytes (tracciato.h says how records are stored). A
// backslash in a name separates folders, as a forward slash does.
//
// Indexes: 0 is the primary key; 1, 2, ... are the further indexes that the layout marks
// ("X40$": that String of the record is the key). Keys compare byte by byte in
// Windows-1252; a further key may repeat, and records with the same key come in
// primary-key order.
//
// Handles: a positive number, never reused in the life of the process; a call on a
// closed or unknown handle acts on nothing and returns HandleNonValido. Several handles
// may be open on one archive, each with its own position; what one writes the others
// read at once.
//
// The library never throws: a missing, truncated, foreign or damaged file, a wrong
// password and any failure of the disk come back as statuses.
#pragma once

#include "tracciato.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace isam {

enum Esito : std::int16_t {
    Fatto = 0,
    ArgomentoNonValido = 1,   // index that the archive lacks, unknown mode, empty name or
                              // key, malformed layout string
    SolaLettura = 2,          // a write through a handle opened for reading only
    TracciatoDiverso = 3,     // the record does not have the archive's layout
    ChiaveNonTrovata = 4,     // mode 1: no record with that key
    ArchivioEsistente = 5,    // VmxCreate: the file is already there
    PasswordErrata = 6,
    HandleNonValido = 7,      // closed, never opened, or 0
    ChiaveDuplicata = 8,      // VmxPut without replacement on a key already present
    FineArchivio = 9,         // mode 2: no record after the position
    AccessoNegato = 10,       // the file is there but the system refuses it (rights,
                              // read-only medium, a folder of that name)
    DiscoPieno = 11,
    MemoriaEsaurita = 12,
    ArchivioMancante = 13,    // VmxOpen: no such file; VmxCreate: no such folder
    ErroreDisco = 14,         // input/output error; a truncated, foreign or damaged file
    TroppiFileAperti = 18,    // the system's or the library's limit of open files
    ErroreInterno = 19,       // a failure with none of the causes above
    ArchivioOccupato = 20,    // another program holds the archive locked beyond the wait
};

// VmxOpen: values the importer passes (0, 3). `accesso`: 3 reads and writes, 1 only
// reads; `condivisione` is kept for the callers' sake and means nothing here.
constexpr std::int16_t AccessoLetturaScrittura = 3;
constexpr std::int16_t AccessoLettura = 1;

// VmxGet modes.
constexpr std::int16_t PerChiave = 1;
constexpr std::int16_t Successivo = 2;

// VmxPut flag: 1 replaces a record already present under the key, 0 refuses it
// (ChiaveDuplicata).
constexpr std::int16_t Sostituisci = 1;
constexpr std::int16_t SoloNuovo = 0;

// The password an archive is created with when VmxCreate is given none: the one that
// every archive of a source installation shares.
inline const QString PasswordPredefinita = QStringLiteral("KR47BAVOLET5529064P");

std::int16_t VmxOpen(const QString& nome, std::int16_t condivisione, std::int16_t accesso,
                     std::int32_t& handle, const QString& password);

std::int16_t VmxClose(std::int32_t handle);

// Creates an empty archive. The four values are kept in the file and mean nothing to the
// library (the importer passes 8, 0, 0, 0). The layout string's grammar is in
// tracciato.h.
std::int16_t VmxCreate(const QString& nome, std::int16_t v1, std::int16_t v2, std::int16_t v3,
                       std::int16_t v4, const QString& tracciato);
std::int16_t VmxCreate(const QString& nome, std::int16_t v1, std::int16_t v2, std::int16_t v3,
                       std::int16_t v4, const QString& tracciato, const QString& password);

// Positions the handle before the first record: the next read in mode 2, on any index,
// returns that index's first record. An open leaves the handle there too.
std::int16_t VmxBOF(std::int32_t handle, std::int16_t indice);

// Reads a record. Mode 1: the first record (in the index's order) whose key in `indice`
// equals `chiave`; mode 2: the record after the handle's position in the order of
// `indice` (`chiave` is not used). On success the handle is positioned on the record,
// `chiaveIndice` receives its key in `indice`, `chiavePrimaria` its primary key, and the
// record is filled whole. On any failure the outputs and the position stay as they were,
// except that a damaged record (ErroreDisco) in mode 2 is passed over, so the next read
// goes on after it.
std::int16_t VmxGet(std::int32_t handle, std::int16_t indice, std::int16_t modo,
                    const QString& chiave, QString& chiaveIndice, QString& chiavePrimaria,
                    QByteArray& dati);

// Writes a record under its primary key (the further keys come from the record). The
// bytes must be well formed for the archive's layout (TracciatoDiverso otherwise).
std::int16_t VmxPut(std::int32_t handle, const QString& chiave, const QByteArray& dati,
                    std::int16_t flag);

// Groups the writes of a handle's archive into one transaction until VmxFineGruppo (or
// the handle's close): for writers of many records, such as the fixtures and the demo.
std::int16_t VmxIniziaGruppo(std::int32_t handle);
std::int16_t VmxFineGruppo(std::int32_t handle);

// What went wrong in the last call that failed, for diagnostics (empty after success):
// where, and the engine's or the system's own words.
QString UltimoErrore();

// A status said in Italian, for a user or a log ("" for Fatto).
QString TestoEsito(std::int16_t esito);

// The file that holds the archive NAME (NAME.isd, a backslash read as a separator).
QString FileArchivio(const QString& nome);

// Handles open in the process.
int HandleAperti();

namespace dettaglio {
using Decodificatore = void (*)(void* contesto, const char* dati, qsizetype lunghezza);
std::int16_t leggi(std::int32_t handle, std::int16_t indice, std::int16_t modo, const QString& chiave,
                   QString& chiaveIndice, QString& chiavePrimaria, const Tracciato* tipo,
                   Decodificatore decodifica, void* contesto);
std::int16_t scrivi(std::int32_t handle, const QString& chiave, const QByteArray& dati,
                    std::int16_t flag, const Tracciato* tipo);
}  // namespace dettaglio

// The same read into a record type: TracciatoDiverso when the archive's layout does not
// have the type's items (the index marks aside).
template <Record R>
std::int16_t VmxGet(std::int32_t handle, std::int16_t indice, std::int16_t modo,
                    const QString& chiave, QString& chiaveIndice, QString& chiavePrimaria,
                    R& record) {
    return dettaglio::leggi(
        handle, indice, modo, chiave, chiaveIndice, chiavePrimaria, &tracciatoLetto<R>(),
        [](void* r, const char* dati, qsizetype) { decodificaFidata(dati, *static_cast<R*>(r)); },
        &record);
}

template <Record R>
std::int16_t VmxPut(std::int32_t handle, const QString& chiave, const R& record, std::int16_t flag) {
    return dettaglio::scrivi(handle, chiave, codifica(record), flag, &tracciatoLetto<R>());
}

}  // namespace isam
