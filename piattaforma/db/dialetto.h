// What differs between the embedded engine and the server, in one place: how a
// connection opens, how the backend's errors map onto the native numbers the programs
// test, the SQL of the catalogue, the row address that an in-place update uses, and how
// a fixed-point value is bound. Everything else of the layer is written once.
#pragma once

#include "piattaforma/db/db.h"

#include <QSqlError>
#include <QString>
#include <QVariant>

#include <memory>

namespace db {

// A value the driver hands over as a whole number (or a truth value).
bool daInteri(const QVariant& v);

// A bound number as toDouble and toLongLong read it, read in place when it is held as a
// double or a whole number of the usual widths: the import reads every value so.
inline double comeDoppio(const QVariant& v, int tipo)
{
    return tipo == QMetaType::Double ? *static_cast<const double*>(v.constData()) : v.toDouble();
}
inline qint64 comeIntero(const QVariant& v, int tipo)
{
    if (tipo == QMetaType::Int)
        return *static_cast<const int*>(v.constData());
    if (tipo == QMetaType::LongLong)
        return *static_cast<const qlonglong*>(v.constData());
    return v.toLongLong();
}

class Dialetto {
public:
    virtual ~Dialetto() = default;

    virtual Motore motore() const = 0;
    virtual QString driverQt() const = 0;  // "QSQLITE" or "QPSQL"

    // Opens db (already created with driverQt()) for p; on failure appends to errori.
    virtual bool apri(QSqlDatabase& db, const ParametriConnessione& p, QList<ErroreDb>& errori) = 0;
    // One backend error in the layer's terms; db is the connection it happened on, whose
    // state tells a lost connection from a refused statement.
    virtual ErroreDb errore(const QSqlError& e, const QString& origine, const ParametriConnessione& p,
                            const QSqlDatabase& db) const = 0;

    virtual QString inizioTransazione() const = 0;
    virtual QString perAggiornamento() const = 0;
    // A read through the whole result right away (the server) or row by row (SQLite):
    // the server's row-by-row mode would lose a read as soon as another statement runs
    // on the same connection, and the programs nest reads and writes.
    virtual bool soloAvanti() const = 0;
    // A rolled-back statement inside a transaction spoils it on the server: the commit
    // must first prove the transaction is still good.
    virtual bool verificaPrimaDiConfermare() const = 0;

    // The hidden address of a row and how an update finds it again.
    virtual QString indirizzoRiga() const = 0;                     // "rowid" / "ctid"
    virtual QString condizioneIndirizzo() const = 0;               // "rowid = ?" / "ctid = ?::tid"
    virtual bool indirizzoCambiaAllAggiornamento() const = 0;      // the server's ctid moves

    // Catalogue: one table or view by name in any letter case, two parameters (the name
    // twice) giving (name as stored, "table" or "view"); and the columns of a table given
    // its stored name, in order: name, declared type, and whether it must have a value that
    // nothing fills in (not Null, no default, no identity), read by tipoColonna.
    virtual QString sqlTabella() const = 0;
    virtual QString sqlColonne() const = 0;
    virtual TipoColonna tipoColonna(const QString& dichiarato, bool obbligatoria) const = 0;

    // A value ready for binding: a comune::Fisso goes exactly.
    virtual QVariant perVincolo(const QVariant& v) const = 0;
};

std::unique_ptr<Dialetto> creaDialetto(Motore m);

// "name" with inner quotes doubled: safe as an identifier on both backends.
QString virgolette(const QString& identificatore);

// The one table a statement of ours reads or writes (after FROM, JOIN, INTO or UPDATE), as
// the statement writes it; "" when it names none (a definition) or more than one.
QString tabellaDellIstruzione(const QString& sql);

// Classification of the server's condition codes (SQLSTATE) onto the native numbers.
long nativoDaStatoSql(const QString& stato);

// Host and port of a server name other than "(locale)": a host name, or the folder of
// the server's local socket (from "/"), with ":porta" after it when not the default port
// (port -1 then). The one rule for serv.dat, the log-on's server and modello_pg (which
// the scripts ask about SERVER_PG): false for anything else ("localhost:",
// "localhost:4321O", ":5432", a blank or a comma in the name).
bool dividiServer(const QString& server, QString* host, int* porta);
// What is said of a name that dividiServer refuses, the name quoted first.
QString testoServerNonValido(const QString& server);

// Whether something listens at host:porta (or in the socket folder host) within secondi.
bool serverRaggiungibile(const QString& host, int porta, int secondi);

// The operating-system user, the role the server's own authentication logs on as.
QString utenteSistema();

}  // namespace db
