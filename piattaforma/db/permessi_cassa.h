// What the clerks' group (amministrazione::RuoloCassa) may do on a company database on a
// server: what the counter does, and no more. It reads the tables the counter reads;
// it adds a posting's rows (stock movements, the receipt's header, rows and VAT lines) but
// never changes nor deletes them; of the stock rows it changes only the columns a sale
// discharges, of the counters only their number and date; it writes the marks of its
// postings, and reads and removes them only through the functions of the database's owner
// that take their values (no clerk lists or deletes another till's marks); it creates
// nothing in the database. Everything else (articles, price lists, parameters, layouts, the
// company's data, the accounts) it can neither write nor, where the counter does not read
// it, read. One list serves the company's creation, the statements the README gives the
// owner of a company made earlier, and the messages that name a missing grant.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class Connessione;
}

namespace db::amministrazione {

// Gives the clerks' group its grants (istruzioniCassa) on the database c is open on, as
// its owner, on the tables it has; nothing when the server has no such group, or c is on
// the embedded engine, which has no roles. On a server whose database has the marks'
// table it makes the marks' functions first, group or not. False with the refused
// statement in c's errors. The schema copy of a new company calls it.
bool concediCassa(Connessione& c);

// The functions of the database's owner through which the clerks read one mark of a
// posting (the document it names and whether its sale was told, no row when it is not
// there), remove marks (how many went) and set marks as told (how many), by their
// values: FunzioneLeggiMarca(marca), FunzioneTogliMarche(VARIADIC marche),
// FunzioneSegnaMarche(VARIADIC marche). Every role that calls them acts as their owner on
// those marks only, and removes or sets as told only the marks its own role wrote (the
// marks' column ruolo).
inline constexpr const char* FunzioneLeggiMarca = "leggi_marca_registrazione";
inline constexpr const char* FunzioneTogliMarche = "togli_marche_registrazione";
inline constexpr const char* FunzioneSegnaMarche = "segna_marche_dette";
// Their definitions (the read dropped first: an earlier one gives fewer columns, which a
// replacement cannot change): part of the model's schema on a server, and so of every
// company copied from it.
QStringList istruzioniFunzioniMarche();
// What a clerk is told of a company whose marks' table is there without those functions:
// what is missing, and what its owner runs.
QString funzioniMarcheMancanti();

// The marks' column ruolo, where a table made earlier lacks it: the role that writes a mark,
// by default; marks written before it have none.
QStringList istruzioniRuoloMarche();

// What the owner of a company made earlier runs in it (the README gives the same
// statements): the marks' table where it is missing, its columns ruolo and detta where
// they are missing, the marks' functions, then the clerks' grants (istruzioniCassa).
QStringList istruzioniAziendaPrecedente();

// The statements that give the clerks' group its grants on a company database, run by
// the database's owner: first the revocation of whatever the group had on its tables and
// sequences (an earlier version granted it everything), then the grants, the marks'
// functions to the group alone, and no role's right to create objects in the schema
// public (servers before 15 give it to every role). With esiste, only the tables it
// accepts (by their names in small letters) are named: a statement left without a table
// is left out, and so are the functions' grants without the marks' table.
QStringList istruzioniCassa(const std::function<bool(const QString&)>& esiste = {});

// The grants the counter needs on those of tabelle it uses, for a message: "SELECT e
// INSERT su documenti_iva", one table after another separated by "; "; "" when it uses
// none of them.
QString permessiCassaSu(const QStringList& tabelle);

}  // namespace db::amministrazione
