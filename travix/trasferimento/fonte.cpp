/*
 * Gives the transfer steps one buffer per source archive and routes each open, close and read
 * through the archive access layer, storing every status in the shared run state (stato.EsitoIsam)
 * as well as returning it. Reads find where to write through conBuffer: the chart of accounts, the
 * two suspended-VAT archives and the progressive totals go into the run state's own records, and
 * the rest go into the process-wide Buffer. A step calls Apri, then loops on Prossimo or PerChiave
 * until FineNormale says the status ends the loop normally. It reports any other status with
 * SegnalaLettura and reads the record through the matching Rec accessor.
 */
#include "travix/trasferimento/fonte.h"

#include "piattaforma/isam/isam.h"
#include "travix/archivi/archivi.h"
#include "travix/archivi/errore.h"
#include "travix/archivi/stato.h"

namespace trasferimento::fonte {

namespace {

using archivi::stato;

// One record for each archive whose record the run state does not already hold; each read of that
// archive writes into it, so a step copies what it needs before reading that archive again.
struct Buffer {
    RecordAgenda gg;
    RecordCausaleAutomatica ax;
    RecordBeneAmm ba;
    RecordBilancioPrev bp;
    RecordCodiceIva civa;
    RecordPagamento cpag;
    RecordTesti tt;
    RecordIvaAcquisti ia;
    RecordIvaCorrispettivi ic;
    RecordIvaVendite iv;
    RecordMovimento mc;
    RecordRitenuta ra;
    RecordSaldiIva si;
    RecordScadenzaCliente sd;
    RecordScadenzaRb st;
    RecordScadenzaFornitore sf;
    RecordFf ff;
    RecordParametri param;
    RecordControllo ct;
};

// The buffers last for the life of the process, as the run state's do: a keyed read that
// fails leaves the buffer as an earlier read left it.
Buffer& buffer()
{
    // A function-local static, built on first use and shared by every caller of buffer() and of
    // the Rec accessors.
    static Buffer b;
    return b;
}

// Calls f with the buffer of archive a and returns what f returns, so Prossimo and PerChiave need
// one generic lambda for every record type.
template <class F>
int conBuffer(Archivio a, F&& f)
{
    Buffer& b = buffer();
    switch (a) {
    // Pc, Is, If and Pr read into the run state's records rather than into Buffer, so a read of
    // them changes what anything else sees in stato.
    case Archivio::Pc: return f(stato.RecPc);
    case Archivio::Gg: return f(b.gg);
    case Archivio::Ax: return f(b.ax);
    case Archivio::Ba: return f(b.ba);
    case Archivio::Bp: return f(b.bp);
    case Archivio::Civa: return f(b.civa);
    case Archivio::Cpag: return f(b.cpag);
    case Archivio::Tt: return f(b.tt);
    case Archivio::Ia: return f(b.ia);
    case Archivio::Ic: return f(b.ic);
    case Archivio::Iv: return f(b.iv);
    case Archivio::Is: return f(stato.RecIs);
    case Archivio::If: return f(stato.RecIf);
    case Archivio::Mc: return f(b.mc);
    case Archivio::Ra: return f(b.ra);
    case Archivio::Si: return f(b.si);
    case Archivio::Sd: return f(b.sd);
    case Archivio::St: return f(b.st);
    case Archivio::Sf: return f(b.sf);
    case Archivio::Ff: return f(b.ff);
    case Archivio::Param: return f(b.param);
    case Archivio::Pr: return f(stato.RecPr);
    case Archivio::Ct: return f(b.ct);
    // Dataz has no buffer here: it leaves the switch and gets isam::ArgomentoNonValido without f
    // being called.
    case Archivio::Dataz: break;
    }
    return isam::ArgomentoNonValido;
}

// The archive code a read report names: the one the archive's own open or close passes,
// and for the archives whose operations report nothing, the entry of the report's table
// that names the archive.
std::int16_t codiceArchivio(Archivio a)
{
    const auto& d = archivi::Descrizione(a);
    if (d.apertura.tipo == archivi::Operazione::ConReport)
        return d.apertura.terna.archivio;
    // Bp is kept from its close's code and takes 37 from the table below; Civa, which reports on
    // neither operation, gets 9.
    if (d.chiusura.tipo == archivi::Operazione::ConReport && a != Archivio::Bp)
        return d.chiusura.terna.archivio;
    switch (a) {
    case Archivio::Civa: return 9;    // "codici iva"
    case Archivio::Pr: return 4;      // "progressivi"
    case Archivio::Ba: return 34;     // "beni amm."
    case Archivio::Bp: return 37;     // "bil. prev."
    case Archivio::Ra: return 35;     // "ritenute acconto"
    case Archivio::Ff: return 33;     // "file FF"
    case Archivio::Pc: return 1;      // "piano conti"
    case Archivio::Gg: return 21;     // "agenda"
    case Archivio::Param: return 22;  // "parametri"
    default: return 0;
    }
}

// Where a read failure is reported from: the position the keyed reads of the settings
// and control records pass.
constexpr std::int16_t PosizioneLettura = 110;

}  // namespace

int Apri(Archivio a)
{
    // The status is read back from the run state that the access layer's open leaves, not from a
    // return value.
    archivi::Apri(a);
    return stato.EsitoIsam;
}

void Chiudi(Archivio a) { archivi::Chiudi(a); }

int Prossimo(Archivio a)
{
    const std::int32_t h = archivi::HandleDi(a);
    // Index 0 with isam::Successivo steps to the next key; the record's key goes into
    // stato.ChiaveRecord, the index key into a discarded local, and the status, narrowed to 16
    // bits, is both stored and returned.
    stato.EsitoIsam = static_cast<std::int16_t>(conBuffer(a, [&](auto& r) {
        QString chiaveIndice;
        return int(isam::VmxGet(h, 0, isam::Successivo, QString(), chiaveIndice, stato.ChiaveRecord, r));
    }));
    return stato.EsitoIsam;
}

int PerChiave(Archivio a, const QString& chiave)
{
    const std::int32_t h = archivi::HandleDi(a);
    stato.EsitoIsam = static_cast<std::int16_t>(conBuffer(a, [&](auto& r) {
        // Both keys that come back go to locals, so unlike Prossimo the run state's ChiaveRecord
        // keeps the key of the last sequential read.
        QString chiaveIndice, chiavePrimaria;
        return int(isam::VmxGet(h, 0, isam::PerChiave, chiave, chiaveIndice, chiavePrimaria, r));
    }));
    return stato.EsitoIsam;
}

bool FineNormale(int esito, bool perChiave)
{
    if (esito == isam::Fatto || esito == isam::FineArchivio)
        return true;
    // ChiaveNonTrovata ends a keyed loop normally (perChiave true) but counts as a failure in a
    // sequential one, where only Fatto and FineArchivio pass.
    return perChiave && esito == isam::ChiaveNonTrovata;
}

void SegnalaLettura(Archivio a, int esito)
{
    // The given status replaces the run state's before the reports run, so the run state holds the
    // failed status.
    stato.EsitoIsam = static_cast<std::int16_t>(esito);
    // Operation 5, the code from codiceArchivio and position 110 identify the failed read in the
    // report.
    archivi::ErroreArchivio(5, codiceArchivio(a), PosizioneLettura);
    archivi::SegnalaFile(a, static_cast<std::int16_t>(esito), false);
}

void ErroreLetturaChiave(Archivio a)
{
    // Unlike SegnalaLettura it takes the status already in the run state, the one the keyed read
    // just left.
    const std::int16_t esito = stato.EsitoIsam;
    archivi::ErroreArchivio(5, codiceArchivio(a), PosizioneLettura);
    archivi::SegnalaFile(a, esito, false);
}

int Esito() { return stato.EsitoIsam; }
const QString& ChiaveRecord() { return stato.ChiaveRecord; }

QString ConvertiData(const QString& testo) { return archivi::ConvertiData(testo); }

bool DataValida(const QString& testo) { return archivi::DataValida(testo); }

// RecPc, RecIs, RecIf and RecPr return the run state's records, the same objects conBuffer fills
// for those archives; the others return the process-wide buffers.
archivi::RecordPianoConti& RecPc() { return stato.RecPc; }
RecordAgenda& RecGg() { return buffer().gg; }
RecordCausaleAutomatica& RecAx() { return buffer().ax; }
RecordBeneAmm& RecBa() { return buffer().ba; }
RecordBilancioPrev& RecBp() { return buffer().bp; }
RecordCodiceIva& RecCiva() { return buffer().civa; }
RecordPagamento& RecCpag() { return buffer().cpag; }
RecordTesti& RecTt() { return buffer().tt; }
RecordIvaAcquisti& RecIa() { return buffer().ia; }
RecordIvaCorrispettivi& RecIc() { return buffer().ic; }
RecordIvaVendite& RecIv() { return buffer().iv; }
archivi::RecordIvaSospesa& RecIs() { return stato.RecIs; }
archivi::RecordIvaSospesa& RecIf() { return stato.RecIf; }
RecordMovimento& RecMc() { return buffer().mc; }
RecordRitenuta& RecRa() { return buffer().ra; }
RecordSaldiIva& RecSi() { return buffer().si; }
RecordScadenzaCliente& RecSd() { return buffer().sd; }
RecordScadenzaRb& RecSt() { return buffer().st; }
RecordScadenzaFornitore& RecSf() { return buffer().sf; }
RecordFf& RecFf() { return buffer().ff; }
RecordParametri& RecParam() { return buffer().param; }
archivi::RecordProgressivo& RecPr() { return stato.RecPr; }
RecordControllo& RecCt() { return buffer().ct; }

}  // namespace trasferimento::fonte
