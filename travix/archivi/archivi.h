// The source archives of an installation and their open and close operations.
//
// Every archive has a suffix and a name pattern: F (folder & suffix), FC (folder &
// company & suffix) or FYC (folder & year & company & suffix), built from the run state.
// Its open and close operations store each ISAM status in stato.EsitoIsam and hand a
// failure to ErroreArchivio with the archive's report triple (operation, archive code,
// position), all read from one table (Archivi()).
#pragma once

#include "travix/archivi/stato.h"

#include <QString>

#include <cstdint>
#include <span>

namespace archivi {

// The password every archive of an installation is opened with.
inline const QString PasswordArchivi = QStringLiteral("KR47BAVOLET5529064P");

// The layouts the deferred-VAT archives are created with.
inline const QString TracciatoIs = QStringLiteral("X20$,$,X8$,$,$,$,#,#,#,$,#,$,$,#,#");
inline const QString TracciatoIf = QStringLiteral("X50$,$,X8$,$,$,$,#,#,#,$,#,$,$,#,#");

enum class Schema { F, FC, FYC };

enum class Archivio {
    Dataz, Ct, Ff, Gg, Param, Pc, Is, If, Ax, Ba, Bp, Civa, Cpag, Tt, Ia, Ic, Iv, Mc, Ra, Si,
    Sd, St, Sf, Pr
};

struct Terna {
    std::int16_t operazione;
    std::int16_t archivio;
    std::int16_t posizione;
};

// What an open or close operation of the layer does after its ISAM call.
struct Operazione {
    enum Tipo {
        Assente,      // the layer has no such operation: the steps open or close it plainly
        SoloEsito,    // stores the status only
        ConReport,    // stores the status and reports a failure with `terna`
    } tipo;
    Terna terna;
};

struct DescrizioneArchivio {
    Archivio archivio;
    const char* suffisso;
    Schema schema;
    std::int32_t StatoTravix::*handle;
    Operazione apertura;
    Operazione chiusura;
};

// The table of the source archives, one entry per Archivio, in the enum's order.
std::span<const DescrizioneArchivio> Archivi();
const DescrizioneArchivio& Descrizione(Archivio a);

// The archive's name from the run state (CartellaArchivi, AnnoArchivi, CodiceAzienda).
QString NomeArchivio(Archivio a);
// The same for any folder, company and year (the fixture writer and the year probe).
QString NomeArchivio(Archivio a, const QString& cartella, const QString& codice, const QString& anno);

// The archive's handle in the run state.
std::int32_t& HandleDi(Archivio a);

// Opens the archive into its handle as its open operation does (ApriIs and ApriIf for
// "is" and "if"); for an archive the table gives no open operation, the plain open the
// steps make themselves, stored and not reported.
void Apri(Archivio a);
// Closes the archive's handle as its close operation does; for an archive without one,
// the plain close, stored and not reported.
void Chiudi(Archivio a);

// Names in the run log an archive whose file is there but could not be opened (apertura)
// or read, after the status `esito` of that open or read: the file's name and the
// reason, the ISAM layer's own words after it. Silent unless ArchivioGuasto(esito), so an
// archive that is not there stays unsaid. Reads the layer's last error: call it before
// any other ISAM call.
void SegnalaFile(Archivio a, std::int16_t esito, bool apertura);
// SegnalaFile's sentence, said nowhere; "" unless ArchivioGuasto(esito).
QString TestoFileGuasto(Archivio a, std::int16_t esito, bool apertura);

inline void ApriCt() { Apri(Archivio::Ct); }
inline void ApriFf() { Apri(Archivio::Ff); }
inline void ApriGg() { Apri(Archivio::Gg); }
inline void ApriParam() { Apri(Archivio::Param); }
inline void ApriPc() { Apri(Archivio::Pc); }
inline void ApriAx() { Apri(Archivio::Ax); }
inline void ApriBa() { Apri(Archivio::Ba); }
inline void ApriBp() { Apri(Archivio::Bp); }
inline void ApriCpag() { Apri(Archivio::Cpag); }
inline void ApriTt() { Apri(Archivio::Tt); }
inline void ApriIa() { Apri(Archivio::Ia); }
inline void ApriIc() { Apri(Archivio::Ic); }
inline void ApriIv() { Apri(Archivio::Iv); }
inline void ApriMc() { Apri(Archivio::Mc); }
inline void ApriRa() { Apri(Archivio::Ra); }
inline void ApriSi() { Apri(Archivio::Si); }
inline void ApriSd() { Apri(Archivio::Sd); }
inline void ApriSt() { Apri(Archivio::St); }
inline void ApriSf() { Apri(Archivio::Sf); }

inline void ChiudiCt() { Chiudi(Archivio::Ct); }
inline void ChiudiGg() { Chiudi(Archivio::Gg); }
inline void ChiudiParam() { Chiudi(Archivio::Param); }
inline void ChiudiPc() { Chiudi(Archivio::Pc); }
inline void ChiudiIs() { Chiudi(Archivio::Is); }
inline void ChiudiIf() { Chiudi(Archivio::If); }
inline void ChiudiAx() { Chiudi(Archivio::Ax); }
inline void ChiudiBa() { Chiudi(Archivio::Ba); }
inline void ChiudiBp() { Chiudi(Archivio::Bp); }
inline void ChiudiCpag() { Chiudi(Archivio::Cpag); }
inline void ChiudiTt() { Chiudi(Archivio::Tt); }
inline void ChiudiIa() { Chiudi(Archivio::Ia); }
inline void ChiudiIc() { Chiudi(Archivio::Ic); }
inline void ChiudiIv() { Chiudi(Archivio::Iv); }
inline void ChiudiMc() { Chiudi(Archivio::Mc); }
inline void ChiudiRa() { Chiudi(Archivio::Ra); }
inline void ChiudiSi() { Chiudi(Archivio::Si); }
inline void ChiudiSd() { Chiudi(Archivio::Sd); }
inline void ChiudiSt() { Chiudi(Archivio::St); }
inline void ChiudiSf() { Chiudi(Archivio::Sf); }

// Open "is" ("if") of the company; when it does not exist, create it, open it again and
// run InizializzaIs (InizializzaIf).
void ApriIs();
void ApriIf();

// Add the counter "is" ("isf") to "pr" and the sub-account "00025" ("00026") to "pc" of
// the current company and year when their lookups fail. Both open those two archives
// themselves, under handles of their own, and close them again: the handles of the run
// state are left alone.
void InizializzaIs();
void InizializzaIf();

}  // namespace archivi
