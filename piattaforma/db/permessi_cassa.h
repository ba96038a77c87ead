// What the clerks' group (amministrazione::RuoloCassa) may do on a company database on a
// server: what the counter does, and no more. It reads the tables the counter reads;
// it adds a posting's rows (stock movements, the receipt's header, rows and VAT lines) but
// never changes nor deletes them; of the stock rows it changes only the columns a sale
// discharges, of the counters only their number and date; it writes and removes the
// marks of its postings. Everything else (articles, price lists, parameters, layouts, the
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
// the embedded engine, which has no roles. False with the refused statement in c's
// errors. The schema copy of a new company calls it.
bool concediCassa(Connessione& c);

// The statements that give the clerks' group its grants on a company database, run by
// the database's owner: first the revocation of whatever the group had on its tables and
// sequences (an earlier version granted it everything), then the grants. With esiste,
// only the tables it accepts (by their names in small letters) are named: a statement
// left without a table is left out.
QStringList istruzioniCassa(const std::function<bool(const QString&)>& esiste = {});

// The grants the counter needs on those of tabelle it uses, for a message: "SELECT e
// INSERT su documenti_iva", one table after another separated by "; "; "" when it uses
// none of them.
QString permessiCassaSu(const QStringList& tabelle);

}  // namespace db::amministrazione
