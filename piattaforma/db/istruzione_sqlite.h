// A statement of the embedded engine run row after row through SQLite's own interface,
// or read whole into a Lotto's rows.
//
// Qt's driver binds a value by its position through a text made of that position and a
// lookup by that text, which costs more than the engine's own work on the row; an import
// of hundreds of thousands of rows spends most of its time there. This statement binds
// the same values the same way the driver does (Null, whole numbers, doubles, texts)
// straight into the engine, and words a refusal as the driver does (the engine's own
// message). A value of any other kind is not bound here: the caller runs that row
// through the driver instead.
// A read takes its columns from the engine after its first step, when the engine has
// prepared the statement again for a schema another connection changed since: a statement
// kept by the driver, whose columns the driver counts before that step, would write the
// row of a table with one column more past the room it made for it.
#pragma once

#include <QString>
#include <QVariant>

#include "piattaforma/db/db.h"

#include <memory>
#include <string>
#include <vector>

class QSqlDatabase;
class QSqlError;
struct sqlite3;
struct sqlite3_stmt;

namespace db {

// The engine's own handle under a Qt connection of the embedded engine, or null.
sqlite3* manigliaSqlite(const QSqlDatabase& d);
// The engine's extended result code of the last failure on that connection (the driver
// does not keep it for a failed commit), 0 without one.
int codiceErroreSqlite(const QSqlDatabase& d);

// An error of the engine on connection d as its callers read it. A write the system
// refused for the process's file size limit (EFBIG), or for a full file system (ENOSPC)
// where the engine does not say so itself, reaches the engine as an I/O error; it is the
// same want of room as a full disk, so it is given as the engine's own
// full-database error (code and message), as a full disk gives it. Any other error
// comes back as it is.
QSqlError erroreSqlite(const QSqlError& e, const QSqlDatabase& d);

class IstruzioneSqlite {
public:
    // Prepared on an open connection of the embedded engine; null with the engine's
    // description in errore when it cannot be (or the connection is not one).
    static std::unique_ptr<IstruzioneSqlite> prepara(QSqlDatabase& d, const QString& sql, QString* errore);
    ~IstruzioneSqlite();
    IstruzioneSqlite(const IstruzioneSqlite&) = delete;
    IstruzioneSqlite& operator=(const IstruzioneSqlite&) = delete;

    enum class Esito { Fatta, Rifiutata, DaDriver };
    // Whether every one of valori is of a kind bound here (else the driver binds it).
    static bool legabili(const QVariantList& valori);
    // Runs once with the values bound in order. Rifiutata: the engine's description is in
    // descrizione. DaDriver: a value is of a kind the driver binds its own way, nothing ran.
    Esito esegui(const QVariantList& valori, QString* descrizione);
    // Runs once with the values bound in order, its rows (with its columns' names) appended
    // to righe as the driver would read them. Rifiutata and DaDriver as esegui.
    Esito leggi(const QVariantList& valori, Righe& righe, QString* descrizione);
    // The engine's extended result code of the last refusal (a full disk, an I/O error...).
    int codiceErrore() const { return codice_; }

private:
    IstruzioneSqlite(sqlite3* s, sqlite3_stmt* q) : s_(s), q_(q) {}
    // The values bound; DaDriver or Rifiutata (reset) when they cannot be, Fatta when they are.
    Esito lega(const QVariantList& valori, QString* descrizione);
    // A step that failed with esito: its message and code, the statement reset.
    Esito rifiuto(int esito, QString* descrizione);
    sqlite3* s_;
    sqlite3_stmt* q_;
    std::vector<std::string> ascii_;  // per value: a plain ASCII text bound from here
    int codice_ = 0;
};

}  // namespace db
