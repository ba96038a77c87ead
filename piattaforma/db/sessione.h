// A connection's session with its engine: one object per connection and engine, held by
// the connection (Connessione, the one owner of the Qt connection and of the engine's
// handle under it), one class per engine (sessione_sqlite.cpp, sessione_postgres.cpp).
// It is where the connection's own work reaches the engine's handle: how the connection
// opens, the engine's errors read with what only the handle knows, and what only the
// server has: the bound on every wait (its watchdog lives as long as the session), a
// connection lost under the program, the transaction's id and the settling of a commit
// whose answer was lost. What needs no connection it asks of the engine's stateless
// dialect (dialetto.h).
#pragma once

#include "piattaforma/db/dialetto.h"

#include <functional>
#include <memory>
#include <optional>

struct pg_conn;

namespace db {

class Sessione {
public:
    explicit Sessione(const Dialetto& dialetto) : dialetto_(dialetto) {}
    virtual ~Sessione() = default;
    Sessione(const Sessione&) = delete;
    Sessione& operator=(const Sessione&) = delete;

    const Dialetto& dialetto() const { return dialetto_; }
    Motore motore() const { return dialetto_.motore(); }

    // Opens db (already created with the dialect's driverQt()) for p; on failure appends
    // to errori.
    virtual bool apri(QSqlDatabase& db, const ParametriConnessione& p, QList<ErroreDb>& errori) = 0;
    // One backend error in the layer's terms: the dialect's mapping, with what db, the
    // connection it happened on, knows of it (the embedded engine's own code of a write
    // refused for want of room; the server connection's state, which tells a lost
    // connection from a refused statement).
    virtual ErroreDb errore(const QSqlError& e, const QString& origine, const ParametriConnessione& p,
                            const QSqlDatabase& db) const = 0;

    // The bound on one operation's waits (the outermost Connessione::Attesa), where the
    // engine can be waited on without end: armed on db's socket for p's command time,
    // false when nothing was armed. disarmaAttesa ends it and says, with the text to
    // report, whether the bound ran out and the connection was given up.
    virtual bool armaAttesa(QSqlDatabase& db, const ParametriConnessione& p)
    {
        (void)db;
        (void)p;
        return false;
    }
    virtual bool disarmaAttesa(const ParametriConnessione& p, QString* testo)
    {
        (void)p;
        (void)testo;
        return false;
    }
    // The connection was closed: what the session held of it for the bound goes.
    virtual void connessioneChiusa() {}
    // The connection is about to close: statements the session prepared on it go first.
    virtual void lasciaIstruzioni() {}
    // Whether a statement that Qt's driver keeps prepared on the engine, refused with e,
    // was refused for being kept (its plan no longer fits a table changed since, its name
    // no longer known) rather than for what it does: prepared anew, it can run.
    virtual bool daPreparareDiNuovo(const QSqlError& e) const
    {
        (void)e;
        return false;
    }
    // Whether another connection changed the schema of db's database since this was last
    // asked, in which case the engine reads the schema again before the next statement is
    // prepared: the statements kept prepared by Qt's driver then go. Never where the
    // engine checks the driver's statements itself (the server).
    virtual bool schemaCambiato(QSqlDatabase& db)
    {
        (void)db;
        return false;
    }
    // Whether the connection under db, open so far, was closed by its server since its
    // last statement (what waits on its socket is read). Never on a file.
    virtual bool persaSulSocket(QSqlDatabase& db)
    {
        (void)db;
        return false;
    }
    // What is said of a connection to the engine p names that persaSulSocket found closed
    // by its server; "" where no server closes one.
    virtual QString chiusaDalServer(const ParametriConnessione& p) const
    {
        (void)p;
        return {};
    }

    // Connessione::scorri the engine's own way, on c, the connection of this session, open
    // on db: whether the read ran to its end, its error added to c's list; nothing where
    // the engine has no way of its own or a value cannot go that way (c then reads through
    // Qt's driver).
    virtual std::optional<bool> scorri(Connessione& c, QSqlDatabase& db, const QString& sql,
                                       const QVariantList& valori, const std::function<void(const Riga&)>& perRiga)
    {
        (void)c;
        (void)db;
        (void)sql;
        (void)valori;
        (void)perRiga;
        return std::nullopt;
    }

    // The statements of a Lotto the engine's own way, on c, the connection of this
    // session, open on db: all sent before the first answer is waited for, the rows of
    // each read into letture (at the read's index); whether all ran, the first failure's
    // error added to c's list. Nothing where the engine has no such way or a value cannot
    // go that way (c then runs them one by one).
    virtual std::optional<bool> lotto(Connessione& c, QSqlDatabase& db, const QList<Lotto::Istruzione>& istruzioni,
                                      QList<Righe>& letture)
    {
        (void)c;
        (void)db;
        (void)istruzioni;
        (void)letture;
        return std::nullopt;
    }
    // Whether a COMMIT that failed with e, on db, may have committed all the same: a fate
    // not known, settled later by the transaction's mark (esitoTransazione). On the server
    // that is a connection lost under the COMMIT (persaSulSocket), asked apart.
    virtual bool confermaForseAvvenuta(const QSqlError& e, QSqlDatabase& db) const
    {
        (void)e;
        (void)db;
        return false;
    }
    // Whether the current transaction is spoiled by a statement that failed, as the
    // engine's handle knows it without asking; nothing where it does not know.
    virtual std::optional<bool> transazioneGuasta(QSqlDatabase& db)
    {
        (void)db;
        return std::nullopt;
    }
    // How many values one statement may bind.
    virtual int massimoValori(QSqlDatabase& db) const = 0;

    // Whether the journal of the connection's database, where the engine keeps the commits
    // until they reach the file, is in its folder for good (its name synced); asked again
    // while it is not. True where there is no such journal.
    virtual bool giornaleDurevole() { return true; }

    // The read of what tells the connection's database from every other, whatever name its
    // server is reached by; "" where the database's place is its identity (a file).
    virtual QString sqlIdentitaDatabase() const { return {}; }
    // The read of the current transaction's id (id, process, the process's start), so that
    // a COMMIT whose answer is lost can be settled; "" where a COMMIT leaves no doubt.
    virtual QString sqlIdTransazione() const { return {}; }
    // The statement of Connessione::segnaTransazione, with the mark as its one parameter
    // (conMarca); "" where a COMMIT leaves no doubt.
    virtual QString sqlSegnaTransazione(bool conMarca) const
    {
        (void)conMarca;
        return {};
    }
    // What became of the transaction whose mark is marca (see db::esitoTransazione), asked
    // on c, the connection of this session; Ignoto where there is nothing to settle.
    virtual EsitoTransazione esitoTransazione(Connessione& c, const QString& marca,
                                              const std::function<std::optional<Marca>(Connessione&)>& leggi) const
    {
        (void)c;
        (void)marca;
        (void)leggi;
        return EsitoTransazione::Ignoto;
    }

protected:
    QString driverQt() const { return dialetto_.driverQt(); }

private:
    const Dialetto& dialetto_;
};

// A new session of the engine m for one connection; the two that make each.
std::unique_ptr<Sessione> creaSessione(Motore m);
std::unique_ptr<Sessione> creaSessioneSqlite();
std::unique_ptr<Sessione> creaSessionePostgres();

// The client library's connection under an open server connection of Qt, or null: for
// the server's session and its bulk load (carico_server.h), and for the tests that cut a
// connection at its socket.
pg_conn* connessioneServer(QSqlDatabase& d);

}  // namespace db
