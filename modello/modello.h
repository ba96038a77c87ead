// The model database: the schema of every company-database table and the standard rows
// that a new model carries, for the embedded engine (SQLite) and for PostgreSQL.
//
// One description (tabelle.def, built into the library) holds the tables, their column
// order, types, defaults, keys and indexes, and the standard rows; the statements of
// both backends are generated from it, so the two never drift apart. The importer copies
// several tables of the model by column position, which is why the order matters.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace modello {

// Name of the model database: the SQLite file "modello.mdf", the PostgreSQL database
// "modello", and the value of archivio in its own dati_azienda row.
inline constexpr const char* NomeModello = "modello";

// CREATE statements of every table and index, in the order to run them. On PostgreSQL
// the first statement creates the citext extension (case-insensitive texts).
QStringList istruzioniSchema(bool postgres);

// INSERT statements of the standard rows: the model's own dati_azienda row and the
// parametri rows 1 and 2.
QStringList istruzioniRighe(bool postgres);

// Runs istruzioniSchema and istruzioniRighe on an open, empty database, in one
// transaction. On failure nothing stays, and *errore (when given) names the statement
// that failed and the database's message.
bool creaModello(QSqlDatabase& db, bool postgres, QString* errore = nullptr);

// Table names in the order of the description, spelled as the programs spell them.
QStringList tabelle();
// Columns of a table in their order; empty for an unknown table. The name compares
// without regard to letter case.
QStringList colonne(const QString& tabella);

// "" when the built-in description was read without fault, otherwise what is wrong with
// it (a fault of the build, reported by the tests).
QString erroreDescrizione();

}  // namespace modello
