// What the files of the database layer share about a connection and no caller sees: the
// prepared statements, what is known of each table, and the memo of the reads rewritten
// with a row's address. Included only by the layer's own .cpp files.
#pragma once

#include "piattaforma/db/db.h"

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace db {

// One prepared statement. Kept per SQL text so that a loop of rows into one table
// prepares once; a statement still read by a Lettura is lent to nobody else.
struct Connessione::Istruzione {
    std::optional<QSqlQuery> q;
    bool inUso = false;
    bool inCache = false;
};

struct Connessione::InfoTabella {
    QString nome;     // as the catalogue spells it
    QString nomeSql;  // quoted
    bool vista = false;
    QStringList colonne;
    QStringList colonneSql;
    QList<TipoColonna> tipi;
    QHash<QString, int> posizione;  // lower-case name -> position
};

// A read's text as it is run: with the row's address added when its rows can be changed
// in place (Lettura::aggiorna).
struct Riscrittura {
    QString sql;
    QString tabella;  // stored name; empty when the read cannot be updated in place
};

struct Connessione::Cache {
    QHash<QString, std::shared_ptr<Istruzione>> istruzioni;
    std::vector<std::weak_ptr<Istruzione>> prestate;  // statements outside the cache
    QHash<QString, std::shared_ptr<InfoTabella>> tabelle;  // key: lower-case name
    QHash<QString, Riscrittura> riscritture;
    QHash<QString, QString> inserimenti;  // table and columns -> INSERT text
    // The shape of the last row added: a loop of rows into one table skips the lookups.
    QString ultimaTabella;
    QList<int> ultimePosizioni;
    std::shared_ptr<Istruzione> ultimaIstruzione;
};

// Names of columns and tables are found regardless of letter case.
inline QString minuscolo(const QString& s)
{
    return s.toLower();
}

// The rows of a read gone through Qt's driver, appended to r as a Lotto keeps them.
void aggiungiRighe(Lettura& l, Righe& r);

}  // namespace db
