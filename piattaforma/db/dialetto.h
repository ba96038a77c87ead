// What differs between the embedded engine and the server and needs no connection, behind
// one interface with one stateless class per engine (dialetto_sqlite.cpp,
// dialetto_postgres.cpp), one object of each for every connection (dialettoDi): how the
// backend's errors map onto the native numbers the programs test and which of them are
// failures of the database itself, the SQL of transactions and of the catalogue, the row
// address that an in-place update uses, how a fixed-point value is bound, how keys
// compare, and the administration of company databases. What a connection does with its
// engine (its opening, the engine's handle, the bounded waits, the loss, the settling of
// a commit) is its session (sessione.h). Everything else of the layer is written once
// and tests no engine.
#pragma once

#include "piattaforma/db/db.h"

#include <QSqlError>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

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

    // One backend error in the layer's terms, as its codes and words say it; p are the
    // parameters of the connection it happened on (see Sessione::errore for what the
    // connection's own state adds).
    virtual ErroreDb errore(const QSqlError& e, const QString& origine, const ParametriConnessione& p) const = 0;

    virtual QString inizioTransazione() const = 0;
    // How a transaction's wait for a lock is bounded to ms: a statement before it begins
    // (the embedded engine waits for its write lock at the begin) or one right after (the
    // server waits at the locked row); "" where that engine needs none.
    virtual QString attesaBloccoPrima(int ms) const = 0;
    virtual QString attesaBloccoDopo(int ms) const = 0;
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

    // The postings' marks (permessi_cassa.h): the read of the mark bound (the mark's columns
    // by name, the document it names, its "detta" where the table has it, and that
    // document's receipt key "rr"; no row when the mark is not there), the removal of n
    // marks bound by their values, and n marks set as told. The server's go through the
    // functions of the database's owner, the only way a clerk reaches a mark; the embedded
    // engine has no roles, and reaches the table.
    virtual QString sqlLeggiMarca() const = 0;
    virtual QString sqlTogliMarche(qsizetype n) const = 0;
    virtual QString sqlSegnaMarche(qsizetype n) const = 0;
    // Whether the database has the marks' table and the ways above reach it: one row of two
    // whole numbers, 1 or 0.
    virtual QString sqlMarche() const = 0;

    // A value ready for binding: a comune::Fisso goes exactly.
    virtual QVariant perVincolo(const QVariant& v) const = 0;

    // Which failure of the database itself an error of this engine is (see guastoDi),
    // past what every engine shares: a log-on refused by a server that is there, a
    // connection lost or not open.
    virtual Guasto guasto(const ErroreDb& e) const = 0;
    // Whether the error's own description says that failure in Italian already.
    virtual bool guastoGiaDetto(const ErroreDb& e) const
    {
        (void)e;
        return false;
    }
    // The cause of an error of this engine that is no failure of the database itself, in
    // Italian, for an engine whose own words are not (the embedded engine's); "" otherwise.
    virtual QString causa(const ErroreDb& e) const
    {
        (void)e;
        return {};
    }
    // The table that an error of this engine says does not exist; "" otherwise.
    virtual QString tabellaMancante(const ErroreDb& e) const = 0;

    // The administration of company databases where the engines differ (the engine's own is
    // amministrazione_sqlite.cpp or amministrazione_postgres.cpp; what they share and the
    // checks before these calls, amministrazione.cpp): see db::amministrazione.
    // Creates the database nome whose file in the program folder is file (the database
    // itself, or the server's marker), marked when scopo is an import.
    virtual bool creaDatabase(const ParametriConnessione& p, const QString& nome, const QString& file,
                              amministrazione::Creazione scopo, QList<ErroreDb>* errori, bool* rimasto) const = 0;
    // The model's schema into nuovo, inside nuovo's transaction.
    virtual bool copiaSchema(Connessione& modello, Connessione& nuovo) const = 0;
    // The import's mark cleared from the database nome, and read on c.
    virtual bool concludiImportazione(const ParametriConnessione& p, const QString& nome,
                                      QList<ErroreDb>* errori) const = 0;
    virtual std::optional<bool> importazioneIncompleta(Connessione& c) const = 0;
    // What is to be removed besides the file NOME.mdf of the program folder, as it follows
    // that file's words; "" when nothing.
    virtual QString daEliminareOltreIlFile(const QString& nome, const QString& server) const
    {
        (void)nome;
        (void)server;
        return {};
    }
    // Whether the catalogue says that the database p names was left invalid (an
    // interrupted removal); nothing when it cannot be read. Never on the embedded engine.
    virtual std::optional<bool> databaseNonValido(const ParametriConnessione& p) const
    {
        (void)p;
        return false;
    }
    // Drops the database nome where it is more than the files of the program folder (which
    // the caller removes after); true where there is nothing else.
    virtual bool eliminaDalServer(const ParametriConnessione& p, const QString& nome, QList<ErroreDb>* errori) const
    {
        (void)p;
        (void)nome;
        (void)errori;
        return true;
    }
};

// The engine's dialect, one object for every connection; the two that make each.
const Dialetto& dialettoDi(Motore m);
std::unique_ptr<Dialetto> creaDialettoSqlite();
std::unique_ptr<Dialetto> creaDialettoPostgres();
// The dialect of the engine whose codes an error carries, which maps it.
const Dialetto& dialettoDi(FamigliaCodici f);

// Marks the embedded file at percorso with marca (its application id) through the
// engine's own API: an empty file becomes an empty database that carries the mark.
// False with the engine's message in *motivo and its code in *nativo as the layer's
// errors of the engine carry it (a refused write is Nativo::PermessoNegato; a disk that
// is full or fails keeps the engine's code, a failure of the database itself).
bool segnaFileSqlite(const QString& percorso, qint64 marca, QString* motivo, long* nativo);

// The embedded engine's result code for a write the system refused with errno e when it
// is a disk that is full or fails (its full-database or disk I/O error); 0 otherwise.
long nativoSqliteDelDisco(int e);

// What the engines' classes share.
// Whether v holds a comune::Fisso.
bool eFisso(const QVariant& v);
// The drivers bind a QString without data as Null, yet programs hand an empty text
// (QString()) for the many text columns they leave empty and read back without a Null
// test. Null is asked for with a Null QVariant; a text is always a text.
QVariant testoNonNullo(const QVariant& v);
// A declared column type in the words both engines use. Only what "integer" means
// differs: bitInteger, the embedded engine's own 64-bit whole number, the server's 32.
TipoColonna tipoDichiarato(const QString& dichiarato, bool obbligatoria, int bitInteger);

// "?, ?, ?": n placeholders, as a list of values takes them.
QString segni(qsizetype n);

// "name" with inner quotes doubled: safe as an identifier on both backends.
QString virgolette(const QString& identificatore);

// Every name a statement of ours reads or writes (after FROM, JOIN, INTO or UPDATE, and
// the others of a list after FROM), once each, as the statement writes it: its tables,
// and what it reads from as a table (a function); none for a definition.
QStringList tabelleDellIstruzione(const QString& sql);
// The same on the error of the statement sql (ErroreDb::tabelle).
void nominaTabelle(ErroreDb& e, const QString& sql);

// Classification of the server's condition codes (SQLSTATE) onto the native numbers.
long nativoDaStatoSql(const QString& stato);
// What the server's dialect and its session both say of an error: the server's text
// without the condition code that the driver appends to it, even when it is empty ("()":
// an error of the client library, such as a lost connection); and a log-on refused for
// its name or password, in the words the callers test.
QString testoServer(const QSqlError& e);
QString accessoNonRiuscito(const ParametriConnessione& p, const QString& testo);

// Host and port of a server name other than "(locale)": a host name, or the folder of
// the server's local socket (from "/"), with ":porta" after it when not the default port
// (port -1 then); an IPv6 address in brackets, with ":porta" after them or not ("[::1]",
// "[::1]:5432"), or bare without a port ("::1", "fe80::1%eth0": a zone as the client
// library takes it). The one rule for serv.dat, the log-on's server and modello_pg (which
// the scripts ask about SERVER_PG): false for anything else ("localhost:",
// "localhost:4321O", ":5432", a blank or a comma in the name, and any other name with
// more than one ':', such as "localhost:5432:1").
bool dividiServer(const QString& server, QString* host, int* porta);
// What is said of a name that dividiServer refuses, the name quoted first.
QString testoServerNonValido(const QString& server);

// Whether something listens at host:porta (or in the socket folder host) within secondi.
bool serverRaggiungibile(const QString& host, int porta, int secondi);

// The network file system that a folder's file system kind names (statfs f_type and,
// for a FUSE mount, its type in the mount table, such as "fuse.sshfs"): NFS, SMB/CIFS, a
// network FUSE mount and the like, said by name; "" for a file system of this machine.
QString fileSystemDiRete(unsigned long tipo, const QString& tipoMontaggio);
// The same for a folder, read from the system; "" also when it cannot be read.
QString fileSystemDiReteDellaCartella(const QString& cartella);
// Why a company or model file in the folder on the network file system tipo is refused,
// in Italian, to follow "Impossibile aprire il database ...: ".
QString testoCartellaDiRete(const QString& cartella, const QString& tipo);

}  // namespace db
