// Bulk loading on the PostgreSQL server: rows handed over in the text form of COPY, one
// round trip per table instead of one per row.
//
// A row loaded this way must be exactly the row the layer's INSERT with the same bound
// values stores, because the callers fall back on the statements whenever a load cannot
// be made or fails. The statements send a number as a numeric constant, which the server
// converts to the column's type (a whole-number column rounds 51.5 to 52), while COPY reads
// every field with the column type's own input (which refuses "51.5" for a whole
// number). So a value is put into a load only where both readings give the same stored
// value; where they could differ, campoCopia says no and the row goes by statement.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "piattaforma/db/db.h"

class QSqlDatabase;
class QSqlDriver;

namespace db {

// Appends to riga the COPY text field that stores what binding v to a column of that
// type stores. Returns false, leaving riga as it was, when the two could differ (a
// fraction for a whole-number column, a number for a column that is neither number nor
// text, a boolean, a date, a text holding NUL, infinity...). driver is the connection's
// driver: a number is written as the driver writes its constant.
bool campoCopia(QByteArray& riga, const QVariant& v, const TipoColonna& tipo, const QSqlDriver* driver);

// Loads rows (COPY text format, one line each, fields in the order of colonne) into a
// table of the server connection, inside the caller's transaction when one is open.
// False with the server's description when the load is refused or the connection is not
// a server connection; nothing of a refused load stays.
bool copiaDentro(QSqlDatabase& d, const QString& tabella, const QStringList& colonne, const QByteArray& righe,
                 QString* errore);
// The same in two halves, so that the caller can go on with its own work while the server
// stores the rows: inviaCopia returns once the rows are sent (false when the server
// refuses the load at once), fineCopia waits for the server's answer. Between the two the
// connection takes no other statement.
bool inviaCopia(QSqlDatabase& d, const QString& tabella, const QStringList& colonne, const QByteArray& righe,
                QString* errore);
bool fineCopia(QSqlDatabase& d, QString* errore);

// Whether the client library has lost the server connection under d (the server stopped,
// the session was ended, the network went down): nothing more can be sent on it. motivo
// receives the library's last message.
bool connessioneInterrotta(QSqlDatabase& d, QString* motivo = nullptr);

// The rows of a query in COPY text format (the counterpart of copiaDentro).
bool copiaFuori(QSqlDatabase& d, const QString& query, QByteArray* righe, QString* errore);

}  // namespace db
