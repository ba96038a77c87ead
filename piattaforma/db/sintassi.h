// What the database layer reads of a statement's text before running it: its words
// (quotes, comments and brackets understood), whether it changes the schema, and whether
// it is a plain read of one table whose rows can be changed in place.
#pragma once

#include <QList>
#include <QString>

namespace db::sintassi {

struct Parola {
    QString testo;
    int posizione = 0;    // where the word starts in the statement
    int profondita = 0;   // how many brackets it is inside
    enum Tipo { Nome, Citato, Segno } tipo = Segno;
};

// The statement's words: names (with their dots), quoted names, signs; literal strings
// and comments are left out.
QList<Parola> parole(const QString& sql);

// Whether a statement changes the schema: what the layer knows of tables is then stale.
bool cambiaSchema(const QString& sql);

// Whether a statement ends the transaction under way (COMMIT, END, ROLLBACK).
bool concludeTransazione(const QString& sql);

// Whether a statement's result is every column of a table ("*", "t.*"): its columns then
// follow the table's.
bool tutteLeColonne(const QString& sql);

// The statement's text with the lists that follow the data it is made for (the rows of a
// VALUES list, an IN list of values alone) each reduced to one mark: the texts of one
// family differ only in how much data they carry.
QString famiglia(const QString& sql);

// A plain read of one table: "select <list without functions> from <table> [alias] ..."
// with nothing after the table that joins, groups or combines. Gives the table name (as
// written, unquoted), the qualifier to put before a hidden column and where FROM starts.
bool selectSemplice(const QString& sql, QString* tabella, QString* qualificatore, int* inizioFrom);

}  // namespace db::sintassi
