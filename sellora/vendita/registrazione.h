// Posting a counter receipt: the stock movements and stock values of its article rows,
// the document header, its rows and VAT lines, and the counters that number them, all in
// one transaction.
//
// Postings of several counters on one company database run one after the other: the
// transaction takes the lock row "xx" of prog first, chooses the receipt number under it
// and releases it only at its end. The wait for another counter's posting is bounded by
// the connection's command time-out; when it runs out nothing is written and the clerk
// is told that another counter is posting.
//
// The posting needs no window: the counter window calls it with its list, number, date,
// payment and note, and so can anything else that holds a connection.
#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QStringList>
#include <QString>

#include "comune/fisso.h"
#include "piattaforma/db/db.h"
#include "sellora/vendita/documento.h"
#include "sellora/vendita/riga.h"

namespace vendita {

// What the counter window hands to the posting.
struct DatiRegistrazione {
    int numero = 0;        // receipt number; raised to the first number no document uses
    QString data;          // sale date, "dd/mm/yyyy"
    QString pagamento;     // payment text
    QString riga_note;     // note line
    int magazzino = 1;     // warehouse
    // The posting writes its mark (marche_registrazione), so that a COMMIT whose answer is
    // lost, or a till stopped during its COMMIT, can be settled, where the company has the
    // marks whole; a company made before that table, or whose owner has not yet made the
    // functions that reach it, posts without (as the log-on learned it).
    db::MarcheDatabase marche = db::MarcheDatabase::Complete;
};

// What every box of a posting that failed before its COMMIT tells the clerk.
extern const QString VenditaNonRegistrata;

// What the clerk is told, once, before posting on the embedded engine while the journal
// of the database may not be kept in its folder (%1 the folder, %2 the journal's name).
extern const QString GiornaleNonConservato;

// What the clerk checks before entering again a sale whose fate is not known (%1 its
// number).
extern const QString VerificareSeRegistrata;

// The receipt key of number n: "1" followed by n with at least five digits (42 -> 100042).
QString chiaveRicevuta(int n);

// The table of the postings' marks, and what the database c has of the marks, read alone
// (the log-on reads it with its other reads): no table when it cannot be read.
extern const QString TabellaMarche;
db::MarcheDatabase marcheDelDatabase(db::Connessione& c);
// Removes the marks named, in one statement (in a posting's transaction, or alone); false
// with the error in c's list.
bool togliMarche(db::Connessione& c, const QStringList& marche);
// Notes on the database that the fates of the marks' postings were told, in one
// statement; false with the error in c's list (a company whose owner has not yet given it
// the told column).
bool segnaMarcheDette(db::Connessione& c, const QStringList& marche);
// Whether the mark is on the database c (its posting committed there); nothing when it
// cannot be read, with the error in c's list.
std::optional<bool> marcaScritta(db::Connessione& c, const QString& marca);

// A posting whose fate the clerk has not been told: recorded before its COMMIT (inCorso),
// or kept because its COMMIT was under way when the connection to the server was lost and
// the server could not be asked yet. What it takes to settle it later (the transaction and
// the mark it wrote, empty when it wrote none) and what it took from the screen.
struct RegistrazioneSospesa {
    db::IdTransazione transazione;
    QString marca;
    qint64 iddocumento = 0;
    int numero = 0;
    QString data;
    QString pagamento;
    QString riga_note;
    comune::Fisso totale;
    QList<RigaElenco> righe;
    // Recorded before its COMMIT, its fate never told: a till that finds it at its start
    // stopped while it was registering the sale.
    bool inCorso = false;
    bool presente() const { return !righe.isEmpty(); }
};

// Registrata, NonRegistrata, Sospesa (not known yet: ask again), Indeterminabile (never to
// be known: the posting wrote no mark, and its transaction can no longer commit).
enum class EsitoRegistrazione { Registrata, NonRegistrata, Sospesa, Indeterminabile };

// Settles a pending posting by asking the server (on c, opened again when it was lost).
// Registrata with its iddocumento in *iddoc and its receipt number in *numero, as its mark
// and the document it names tell: a posting recorded before it took the shop's lock may
// have raised the number it was recorded with. Shows no message and changes nothing: the
// kept sale's mark stays until the clerk has been told (VenditaSospesa). *detta: registered,
// and its fate already told to the clerk, as its mark notes (segnaMarcheDette).
EsitoRegistrazione verificaSospesa(db::Connessione& c, const RegistrazioneSospesa& s, QString* iddoc,
                                   int* numero = nullptr, bool* detta = nullptr);

// Posts the sale. The row store of doc is rebuilt from elenco and broken down by VAT;
// each article row receives its stock-movement id in rif_mov_mag. On success returns
// true with the new iddocumento in *iddoc. On failure everything written is rolled back,
// the failure has been reported in a message box, and false comes back; dati.numero may
// show the advanced receipt number.
//
// When the connection is lost while the COMMIT is under way, the server is asked what
// became of it before the clerk is told: registered with its number (true, as after any
// posting), not registered (false: post it again), or, while the server cannot be
// reached, not known yet: false, the clerk is told not to enter the sale again, and
// tieni (when given) receives what settles it later (verificaSospesa), before anything
// else is posted. tieni runs before the clerk is told, so that what it keeps (the till's
// file) is kept even if the till stops while the box is up. A posting without a mark
// whose fate its id cannot tell is never to be known: false, and the clerk is told the
// receipt number to check.
//
// registro (when given) receives the posting once its breakdown is checked, before its
// transaction begins and so before the shop's lock is taken: its mark, made first, and
// what it takes from the screen (the receipt number as typed: the one chosen under the
// lock is read back by the mark when the record is settled). The till records it
// durably there, where no other till waits for its disk, so that a till stopped at any
// later instant tells the sale's fate at its next start; it gives back the marks the
// posting deletes in its transaction (MarcheCassa: only those whose records are gone
// for good).
using TieniSospesa = std::function<void(const RegistrazioneSospesa&)>;
using RegistroPosting = std::function<QStringList(const RegistrazioneSospesa&)>;
bool registra(db::Connessione& c, Documento& doc, const QList<RigaElenco>& elenco,
              DatiRegistrazione& dati, QString* iddoc, const TieniSospesa& tieni = {},
              const RegistroPosting& registro = {});

}  // namespace vendita
