// Database layer of both programs: one connection per company database, on the embedded
// engine (a SQLite file NOME.mdf in the program folder) or on a PostgreSQL server.
//
// What the programs expect of a connection: an error list they can report and clear,
// forward-only reads of SQL text with bound values, statements sent together, rows added
// by position (the copies of a new company), the current row of a one-table query changed
// in place, transactions with a row lock whose wait is bounded, and the administration
// that creates a company database from the model.
//
// Nothing here throws: every operation returns whether it worked and, when not, leaves
// its errors in the connection's error list.
//
// Inside the layer everything is written once for both engines but two things per engine:
// its dialect (dialetto.h), stateless and one object for every connection (the SQL that
// differs, the mapping of its error codes, how it compares keys, the administration), and
// a connection's session with it (sessione.h), held by the connection alone: the
// opening, the bounded waits, the loss, the settling of a commit whose answer was lost.
// The engine's handle under the Qt connection is reached only there and by the engine's
// fast paths beside it (the server's bulk load, the embedded engine's own statements and
// comparisons).
#pragma once

#include <QList>
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "comune/fisso.h"

namespace db {

enum class Motore { Sqlite, Postgres };

// The codes an error carries: the embedded engine's result codes, or the server's
// conditions (SQLSTATE) with the native numbers they map onto.
enum class FamigliaCodici { Sqlite, Postgres };
// The family of the codes of an engine's errors.
constexpr FamigliaCodici codiciDi(Motore m)
{
    return m == Motore::Postgres ? FamigliaCodici::Postgres : FamigliaCodici::Sqlite;
}

class Dialetto;
class Sessione;

// The server name of serv.dat that means the embedded engine.
inline constexpr const char* ServerLocale = "(locale)";

// One entry of a connection's error list, with the five parts the log-on reports.
struct ErroreDb {
    long numero = 0;                  // a number of the layer (see Codice)
    QString descrizione = QString();  // text of the backend, or of the layer
    QString origine = QString();      // "QSQLITE", "QPSQL" or the layer's operation
    QString statoSql = QString();     // SQLSTATE on PostgreSQL, "" otherwise
    long erroreNativo = 0;            // see the mapping below
    // The family of the codes and texts the error carries, whose engine's dialect maps it
    // (guastoDi, testoErrore): the connection engine's, for its errors and the layer's on
    // it; the embedded engine's for a file of the program folder that cannot be made or
    // written, which is said in that engine's codes whatever engine the run is on.
    FamigliaCodici codici = FamigliaCodici::Sqlite;
    // An error of opening a connection that was not open before (not the opening again of
    // one that was lost): whatever its words, it tells of no lost connection.
    bool apertura = false;
    // Every table the failed statement names, as it names them. The layer fills it from
    // its own statement, so that a table missing or refused on a server that speaks
    // another language is still named.
    QStringList tabelle = QStringList();
    // The table the failed statement names, when it names only one; "" otherwise.
    QString unicaTabella() const { return tabelle.size() == 1 ? tabelle.first() : QString(); }
};

// Numbers of the layer in ErroreDb::numero.
namespace Codice {
inline constexpr long Database = 1;             // reported by the backend
inline constexpr long Connessione = 2;          // the connection is not open or cannot be opened
inline constexpr long Uso = 3;                  // a call the layer refuses (bad name, no transaction...)
inline constexpr long Inesistente = 4;          // a table or column that does not exist
inline constexpr long RigaCambiata = 5;         // the row to change is no longer as it was read
inline constexpr long PermessoCreazione = 262;  // the server refuses to create a database
inline constexpr long FileDatabase = 5120;      // the database file cannot be created or opened
}  // namespace Codice

// Native error numbers the callers test. PostgreSQL's conditions are mapped onto them:
// a server that cannot be reached gives ServerNonAttivo, a refused permission
// PermessoNegato, a failed log-on AccessoNonRiuscito; the description of a log-on
// refused for its name or password then contains "Accesso non riuscito per l'utente".
//   server (SQLSTATE): 08xxx, 57P01-03, no answer at the address or none within the
//     bound of the opening, and an error whose code names no failure of its own on a
//     connection the client library has lost (which may speak any language) ->
//     ServerNonAttivo; a failed opening, or a statement whose connection was lost, then
//     says in the layer's words which server (as ParametriConnessione::server names it)
//     and why (not running or not reachable, starting or stopping, the session ended by
//     the server), by the code and the connection's state, whatever the library said;
//     42501 -> PermessoNegato; 28P01 (a wrong password, or a role the server does not
//     have), 28000 (a rule of the server or the role refuses the user) ->
//     AccessoNonRiuscito, the description of a 28000 saying what the technician checks
//     instead of the failed-log-on words; 3D000 ->
//     DatabaseInesistente; 55P03 (lock_timeout) -> AttesaBloccoScaduta; 42P04 ->
//     DatabaseEsistente; anything else 0, with the SQLSTATE in statoSql.
//   SQLite: a missing or unreadable file -> DatabaseInesistente; BUSY/LOCKED after the
//     busy timeout -> AttesaBloccoScaduta; READONLY/AUTH -> PermessoNegato; anything else
//     SQLite's own result code.
namespace Nativo {
inline constexpr long ServerNonAttivo = 6;
inline constexpr long PermessoNegato = 229;
inline constexpr long AccessoNonRiuscito = 18456;
inline constexpr long DatabaseInesistente = 4060;
inline constexpr long AttesaBloccoScaduta = 1222;
inline constexpr long DatabaseEsistente = 1801;
}  // namespace Nativo

// A failure of the database itself, as opposed to a row or a statement it refuses: while
// it lasts nothing more can be stored, so a long run stops at once and a posting is never
// taken for done. ConnessionePersa also covers a connection that is not open, but not a
// log-on that a server there refused with a reason of its own (28000: a rule, or let in
// without the password; 53300: too many connections; at a first log-on any condition
// code that is no failure of the database): that server is there;
// DatabaseMancante is a server's database dropped or renamed under an open connection.
enum class Guasto {
    Nessuno, ConnessionePersa, TempoScaduto, DiscoPieno, SoloLettura, ErroreDisco, Danneggiato, DatabaseMancante
};
Guasto guastoDi(const ErroreDb& e);
// The first failure of the database itself in an error list; Nessuno when there is none.
Guasto guastoDi(const QList<ErroreDb>& errori);
// What happened, in one Italian sentence for the clerk or a run's log; "" for Nessuno.
QString descrizioneGuasto(Guasto g);
// The same on one line for a run's log, with the engine's own text after it in brackets.
QString descrizioneGuasto(Guasto g, const QString& testoMotore);
// An error as a user reads it: for a failure of the database itself the Italian sentence,
// then the engine's own text for the technician; a table the database does not have is
// said in Italian too (the database is not a company database, or was left unfinished);
// any other error is its description.
QString testoErrore(const ErroreDb& e);
// A connection's error list as a user reads it (see testoErrore): the failure of the
// database itself when there is one, with the last error's text when that differs;
// otherwise the last error. "" for an empty list.
QString testoErrori(const QList<ErroreDb>& errori);
// The same for a clerk's box: the embedded engine speaks English only, so its words go to
// the terminal (standard error) for the technician, and the box names the cause in Italian
// by the engine's code. The server's words, in its own language, stay in the box.
QString testoErroriAlCassiere(const QList<ErroreDb>& errori);
// Whether the error carries the embedded engine's own words (English, never for a box).
bool paroleDelMotoreIncorporato(const ErroreDb& e);
// The engine's words of an error, one line, on standard error for the technician.
void alTerminale(const QString& testo);
// Another session of the database (a till or another program) held what a statement
// waited for, past its bound: one Italian sentence.
QString descrizioneAttesaScaduta();
// The table named by an error of the engine that says it does not exist: on the server
// the one the failed statement named (ErroreDb::tabella), since the server's words may be
// in any language; "" otherwise.
QString tabellaMancante(const ErroreDb& e);
// The same for an error of a connection to the server named `server` (as serv.dat names
// it): a server that cannot be reached at all is said so, with what to check on this
// system, before the client library's own text.
QString testoErrore(const ErroreDb& e, const QString& server);
// How the layer's sentences on a server it could not reach begin, naming it as serv.dat
// does: "Il server del database "X"".
QString ilServer(const QString& server);

// The command time of a connection whose parameters give none, in seconds.
inline constexpr int TimeoutComandoPredefinito = 30;

struct ParametriConnessione {
    QString server;            // "(locale)", "host" or "host:porta"
    QString cartella;          // program folder: where NOME.mdf lives for "(locale)"
    QString database;          // company database name, without ".mdf"
    // Without autenticazioneServer the log-on is decided by this password alone: the
    // client library reads no password file, and a server that lets the role in without
    // asking for the password (trust, peer) is refused.
    QString utente;            // empty with autenticazioneServer
    QString password;
    bool autenticazioneServer = false;  // the server's own authentication, no password
    int timeoutConnessione = 15;        // seconds
    int timeoutComando = TimeoutComandoPredefinito;  // seconds; also bounds the wait for a row lock
    // Only to read it (the model of a new company): the embedded file is opened read-only
    // and left byte for byte as it was (no switch to the write-ahead log, no companion
    // files); on the server every transaction of the session is read-only. A company file
    // keeps the write-ahead log, which the engine reads only through its companion files:
    // where they are not there and the folder cannot be written, such an open fails and
    // says so (it never reads the file alone, which a till may be writing).
    bool soloLettura = false;
    // On the server, how long a transaction of the session may wait on the program, in
    // seconds: past it the server ends the session and rolls the transaction back with its
    // locks, so that a program that hung or a machine that vanished in the middle of one
    // holds no other for longer. 0: no bound (a program whose transactions may wait on
    // something slow between statements).
    int inattivitaTransazione = 0;
    // The command time in force, in seconds: timeoutComando, the default where it gives none.
    int secondiComando() const { return timeoutComando > 0 ? timeoutComando : TimeoutComandoPredefinito; }
};

class Connessione;

// A transaction of the server as another connection can find it again: its id and the
// server process that runs it (its pid and when it started: a pid alone may be given to
// a later process). An id names one transaction only within one run of the server: after
// a crash (of the server or of any of its processes), an id that never reached the log is
// given again.
struct IdTransazione {
    QString id;          // pg_current_xact_id()
    qint64 processo = 0; // pg_backend_pid()
    QString avvio;       // when that process started, in microseconds since 1970
    bool valido() const { return !id.isEmpty(); }
};

// What became of a transaction whose COMMIT got no answer: committed, rolled back, not
// known yet (ask again later), or never to be known (nothing it wrote can tell).
enum class EsitoTransazione { Confermata, Annullata, Ignoto, Indeterminabile };

// Where the transaction stands, as the settling learns it from the lock its transaction
// holds until it ends (Connessione::segnaTransazione): it may still commit (the lock was
// not had within the bound), or it has ended one way or the other.
enum class StatoTransazione { InCorso, Conclusa };
// What the transaction's own mark, a row only it wrote, says: there (committed), not
// there, or the database has no table for marks.
enum class Marca { Presente, Assente, TabellaMancante };

// What a company database has of the postings' marks: their table and, on a server, the
// functions of its owner through which a clerk reaches them (Complete); the table without
// those functions (a company made earlier whose owner has not run the README's
// statements); no table at all.
enum class MarcheDatabase { Complete, SenzaFunzioni, Assenti };

// The settling rule. A mark that is there decides alone: the row is visible only once its
// transaction committed. A mark that is not there decides only once the transaction can
// no longer commit; the id's status never decides, since after a crash the id may be
// another transaction's. A database without the table of marks never tells. Nothing read
// (nullopt) is not known yet.
EsitoTransazione decidiEsito(std::optional<StatoTransazione> stato, std::optional<Marca> marca);

// Asks the database, on the connection c (another one than the transaction's, open on the
// same database, outside a transaction), what became of the transaction whose mark is the
// text marca: leggi reads that mark (nullopt: it could not be read). A mark that is there
// settles it at once. On the server one that is not there is read again once the lock
// named by marca, which the transaction holds until it ends, is had within a few moments,
// and then decides; not had, it is not known yet. Nothing of another process (its role,
// its pid, its start) is read or ended. On the embedded engine the transaction ended with
// the program that asks about it, and the mark decides at once.
EsitoTransazione esitoTransazione(Connessione& c, const QString& marca,
                                  const std::function<std::optional<Marca>(Connessione&)>& leggi);

// What a column holds, as the catalogue of either engine declares it, so that a value is
// made ready for it the same way on both (valorePerColonna).
struct TipoColonna {
    enum class Genere { Altro, Testo, Intero, Doppio, Decimale };
    Genere genere = Genere::Altro;
    qint64 minimo = 0;      // Intero: the range the column holds
    qint64 massimo = 0;
    int cifre = 0;          // Decimale: precision and scale, 0 when the type sets none
    int decimali = 0;
    // Not Null and nothing that fills it: the embedded engine would give a whole-number
    // key without a value a number of its own, where the server refuses the row.
    bool obbligatoria = false;
};

// A value made ready for a column, the same on both engines: for a whole-number column a
// number becomes the nearest whole number, a half going to the even one; for a fixed-point
// column it is rounded to four decimals; a text loses its NUL characters, which the server
// cannot store. A number the column cannot hold (an overflow, an infinity, not a number)
// gives nothing, and *perche (when given) says so naming the table and the column: the
// caller leaves the column as it was. letto, when given, is the text the number was read
// from: *perche names it as its source holds it rather than the number it gave.
std::optional<QVariant> valorePerColonna(const QVariant& v, const TipoColonna& tipo, const QString& tabella,
                                         const QString& colonna, QString* perche = nullptr,
                                         const QString& letto = QString());

// A backend's message on one line: its lines (message, detail, hint) joined by a blank.
QString unaRiga(const QString& testo);

// A value read from a row: Null told apart, readable as text, number or fixed point.
class Campo {
public:
    Campo() = default;
    explicit Campo(QVariant v) : valore_(std::move(v)) {}
    // decimale: v is the exact decimal text of a NUMERIC value (the server's form).
    Campo(QVariant v, bool decimale) : valore_(std::move(v)), decimale_(decimale) {}
    bool nullo() const { return valore_.isNull() || !valore_.isValid(); }
    QString testo() const;        // Null gives ""; a NUMERIC without its trailing zeros
    double numero() const;        // Null gives 0; text goes through the numeric value of a text
    qint64 intero() const;        // rounded half away from zero
    comune::Fisso fisso() const;  // exact for NUMERIC values; never through binary floating point when the backend gives text
    const QVariant& valore() const { return valore_; }

private:
    QVariant valore_;
    bool decimale_ = false;
};

// A fixed-point value to bind: the layer sends it exactly (decimal text to the server,
// the nearest double to SQLite, which reads back to the same ten-thousandth).
inline QVariant valore(comune::Fisso f) { return QVariant::fromValue(f); }

// Forward-only rows of one query. Obtained from Connessione::leggi.
class Lettura {
public:
    Lettura();
    Lettura(Lettura&&) noexcept;
    Lettura& operator=(Lettura&&) noexcept;
    ~Lettura();

    bool valida() const;          // false when the query failed (errors are in the connection)
    bool fine() const;            // past the last row (true at once on an empty result)
    bool prossima();              // moves to the next row; false at the end
    int numeroCampi() const;
    QString nomeCampo(int i) const;
    bool esisteCampo(const QString& nome) const;
    // By name, regardless of letter case. A missing column adds an error to the
    // connection and gives a Null value with *ok (when given) set to false.
    Campo campo(const QString& nome, bool* ok = nullptr) const;
    Campo campo(int i) const;

    // Changes the current row of a one-table query in place (the query must read the
    // table's key or rowid: the layer adds what it needs). Returns false and records the
    // error when the update fails.
    //
    // How: a plain "select <columns> from <table> [alias] [where/order/limit/for...]"
    // (no join, grouping, distinct or function in the column list) on a table is read
    // with the row's own address added as a hidden column (rowid on SQLite, ctid on
    // PostgreSQL); the update is "update <table> set ... where <address> = ?". When the
    // row was changed or deleted by someone else since it was read, nothing is written
    // and the error is Codice::RigaCambiata. Other queries cannot be updated in place.
    bool aggiorna(const QList<std::pair<QString, QVariant>>& valori);
    // The table of a read that can be changed in place (its name as stored), "" otherwise.
    QString tabella() const;

private:
    friend class Connessione;
    friend class Lotto;
    struct Dati;
    std::unique_ptr<Dati> d_;
};

// One row of a read gone through by Connessione::scorri, valid only while it is handed.
class Riga {
public:
    virtual ~Riga() = default;
    virtual int numeroCampi() const = 0;
    // As Lettura::campo gives it: the same value and kind for the same column.
    virtual Campo campo(int i) const = 0;
};

// The rows of one read of a Lotto, whole: its columns' names and its rows' values.
struct Righe {
    QStringList nomi;
    QList<QList<Campo>> righe;
};

// Statements sent together, when invia is called. On the server they leave at once, one
// behind the other, and invia waits for their answers together (the client library's
// pipeline): one round trip for them all, however many; each text is prepared on the
// server the first time the connection sends it, in the same round trip, and run by name
// afterwards, so that the statements a till sends sale after sale are parsed and planned
// once per connection. On the embedded engine, where a
// statement costs no round trip, they run one by one, those without rows through the
// engine's own interface (whose binding of many values costs less than the driver's).
// Either way they run in the order given and stop at the first that fails: the ones after
// it are not run, and invia says so with its error in the connection's list (inside a
// transaction, the transaction is then spoiled).
//
// A Lotto that raccoglie also takes, until it is sent, every statement the connection
// runs with esegui (whoever runs it): those, too, leave with the next statement that
// waits for an answer of its own (a read, a row added, the COMMIT), or with invia. Such a
// statement's esegui says true once it is taken, and its failure is said then. Once sent,
// a Lotto takes no more.
class Lotto {
public:
    explicit Lotto(Connessione& c, bool raccoglie = false);
    ~Lotto();  // what was not sent is dropped
    Lotto(const Lotto&) = delete;
    Lotto& operator=(const Lotto&) = delete;

    void esegui(const QString& sql, const QVariantList& valori = {});
    // A read whose rows righe(i) gives once the Lotto is sent; i is what leggi returns.
    int leggi(const QString& sql, const QVariantList& valori = {});
    // Sends what the Lotto holds and waits for every answer; false at the first failure.
    bool invia();
    const Righe& righe(int i) const;
    // The same rows as a Lettura, for readers written for one (they cannot be changed in
    // place).
    Lettura lettura(int i) const;

    struct Istruzione {
        QString sql;
        QVariantList valori;
        int lettura = -1;  // its index among the reads, -1 for a statement without rows
    };

private:
    friend class Connessione;
    Connessione& c_;
    QList<Istruzione> istruzioni_;
    QList<Righe> letture_;
};

// A transaction that rolls back unless confermata() is called: leave a scope on an error
// and nothing of it stays.
class Transazione {
public:
    explicit Transazione(Connessione& c);
    // The same with every wait for a lock bounded to attesaBloccoMs (see
    // Connessione::iniziaTransazione); once it is over, the connection's own bound holds
    // again.
    Transazione(Connessione& c, int attesaBloccoMs);
    // The same begun with the statements con holds, in their round trip on the server (see
    // Connessione::iniziaTransazione): its begin is then told by con's invia.
    Transazione(Connessione& c, int attesaBloccoMs, Lotto& con);
    ~Transazione();
    bool iniziata() const { return iniziata_; }
    bool conferma();
    void annulla();
    Transazione(const Transazione&) = delete;
    Transazione& operator=(const Transazione&) = delete;

private:
    Connessione& c_;
    bool iniziata_ = false;
    bool chiusa_ = false;
    bool attesaPropria_ = false;
};

class Connessione {
public:
    Connessione();
    ~Connessione();
    Connessione(const Connessione&) = delete;
    Connessione& operator=(const Connessione&) = delete;

    // Opens the company database. On failure the error list says why (see Nativo).
    //
    // On the server no wait is unbounded: a statement ends at the server's own limit
    // (timeoutComando, one second later than the wait for a row lock), and a server that
    // does not answer at all is given up two seconds after that, the connection then
    // being lost. A connection lost outside a transaction (the server restarted, the
    // network down) is opened again, with the same parameters, by the next operation
    // (not while a read of it is being gone through, nor once it was handed out with
    // qtPerIstruzioniProprie);
    // one lost inside a transaction fails its remaining statements, since the server
    // has rolled the transaction back.
    bool apri(const ParametriConnessione& p);
    void chiudi();
    bool aperta() const;
    // Open, or lost and to be opened again by the next operation (see apri).
    bool utilizzabile() const { return aperta() || riapribile_; }
    Motore motore() const { return motore_; }
    const ParametriConnessione& parametri() const { return parametri_; }

    // Error list: every failure appends; callers report and then clear it.
    const QList<ErroreDb>& errori() const { return errori_; }
    void pulisciErrori() { errori_.clear(); }
    // Description of the last error, "" when the list is empty.
    QString ultimoErrore() const;
    void aggiungiErrore(const ErroreDb& e) { errori_.append(e); }
    // An error of the Qt connection as the layer reports it, without adding it to the
    // list: for callers that run statements on qtPerIstruzioniProprie themselves.
    ErroreDb erroreDi(const QSqlError& e, const QString& origine = {}) const;

    // Statement with bound values ('?' placeholders). righe receives the rows affected.
    bool esegui(const QString& sql, const QVariantList& valori = {}, int* righe = nullptr);
    // Forward-only read of SQL text with bound values. On SQLite rows are stepped as they
    // are read; from the server the whole result arrives at once, so that reads and writes
    // can nest on one connection (a row-by-row result would be lost at the next statement).
    // Statements are prepared once per SQL text and connection and then reused.
    Lettura leggi(const QString& sql, const QVariantList& valori = {});
    // Every row of a read handed to perRiga in turn, for a caller that lists many rows and
    // works on each (a search's list). On the server the statement is planned for the
    // values given, and its rows come one by one while the server makes the next ones, so
    // that the caller's work on a row and the server's on the next overlap; on the embedded
    // engine, and on the server for a value it cannot take that way, the rows are leggi's.
    // perRiga runs no statement on this connection. False, with the error in the list,
    // when the read cannot be run or breaks off (the rows before it were handed).
    bool scorri(const QString& sql, const QVariantList& valori, const std::function<void(const Riga&)>& perRiga);
    // First column of the first row, or a Null Campo (ok false when the query failed).
    Campo valore(const QString& sql, const QVariantList& valori = {}, bool* ok = nullptr);

    // Adds one row setting columns by position (0 = first column of the table); positions
    // not given keep their defaults; a Null QVariant stays Null.
    bool aggiungiPerPosizione(const QString& tabella, const QList<std::pair<int, QVariant>>& valori);
    // The same with the columns named (in any letter case); a name the table lacks is an
    // error in the list, and nothing is added.
    bool aggiungiPerNome(const QString& tabella, const QList<std::pair<QString, QVariant>>& valori);
    // Column names of a table, in order (empty on error).
    QStringList colonne(const QString& tabella);
    // What each column of a table holds, in the same order (empty on error).
    QList<TipoColonna> tipiColonne(const QString& tabella);
    bool esisteTabella(const QString& tabella);

    // Transactions. On SQLite the write lock is taken at begin (BEGIN IMMEDIATE) and
    // waiting for it is bounded by timeoutComando.
    bool iniziaTransazione();
    // The same with this transaction's waits for a lock bounded to attesaBloccoMs: the
    // embedded engine's wait for its write lock at the begin (set on the connection until
    // ripristinaAttesaBlocco), the server's at a locked row (for this transaction only).
    // A wait past it fails with Nativo::AttesaBloccoScaduta. False, the transaction
    // rolled back, when the bound cannot be set.
    bool iniziaTransazione(int attesaBloccoMs);
    // The same begun with the statements of con: on the server the begin and the bound go
    // first among them, sent with them in one round trip, and their failure is con's
    // (inTransazione is true from here, so that a failure rolls back whatever began); on
    // the embedded engine, whose begin waits for the write lock, begun here at once.
    bool iniziaTransazione(int attesaBloccoMs, Lotto& con);
    // The connection's own bound on the wait for a lock (timeoutComando) again.
    void ripristinaAttesaBlocco();
    // Whether a statement refused inside a transaction spoils the whole transaction (the
    // server): a write that must fail alone then goes behind a savepoint.
    bool unRifiutoGuastaLaTransazione() const;
    bool confermaTransazione();
    bool annullaTransazione();
    bool inTransazione() const { return inTransazione_; }
    // The embedded engine keeps the commits in its journal (NOME.mdf-wal) until they reach
    // the file: where the journal's name may not be in its folder for good (the folder's
    // sync failed since the journal was made, and fails again now), a power cut takes those
    // commits with it. True the first time that is found since the connection was made, so
    // that the clerk is told once; false once the folder was synced, and on a server.
    bool giornaleNonDurevoleDaDire();
    // What tells this database from every other, whatever name its server is reached by
    // (an address or a name, through a relay or not): on the server, its cluster's
    // identifier and its number there. "" on the embedded engine, whose file's place is
    // its identity, and "" with the error in the list when it cannot be read.
    QString identitaDatabase();
    // The current transaction's id on the server, so that a COMMIT whose answer is lost
    // can be settled (esitoTransazione), read with the statements of l, in their round
    // trip: the read's index in l, -1 on the embedded engine, whose COMMIT leaves no such
    // doubt (nothing is read). idLetto gives it once l is sent (an empty id for -1).
    int leggiIdTransazione(Lotto& l);
    static IdTransazione idLetto(const Lotto& l, int i);
    // Makes the current transaction one whose COMMIT can be settled: its commit durable
    // whatever the role's or the database's settings, and, with a mark, the lock named by
    // it held until the transaction ends, which esitoTransazione waits for. Nothing on the
    // embedded engine. False with the error when it cannot be done.
    bool segnaTransazione(const QString& marca = {});
    // After a failed confermaTransazione: the connection was lost while the COMMIT was
    // under way, so whether it was committed is not known here.
    bool confermaIncerta() const { return confermaIncerta_; }
    // Savepoints, so that inside a long transaction one failing statement fails alone.
    bool puntoSalvataggio(const QString& nome);
    bool tornaAlPunto(const QString& nome);
    bool rilasciaPunto(const QString& nome);

    // How many values one statement may bind at most on this engine (the embedded
    // engine's own limit, as this build of it sets it; the server's protocol).
    int massimoValori() const;
    // A bound value as a statement of the server needs it where nothing else gives it a
    // type (a list of VALUES): "cast(? as tipo)" there, "?" on the embedded engine, whose
    // arithmetic then stays the value's own.
    QString segnaposto(const QString& tipoServer) const;

    // " LIMIT n" appended to a select (the pickers' "top n"), the same on both backends.
    QString limite(int n) const;
    // What differs per backend: " FOR UPDATE" on the server, "" on the embedded engine.
    QString perAggiornamento() const;
    // The statements of the postings' marks as this engine takes them (Dialetto): the
    // read of one mark (bound: the mark; giving by name the document it names, "detta"
    // where the table has it, and that document's receipt key "rr", no row when it is not
    // there), the removal of n marks and n marks set as told (bound: their values). On a
    // server through the functions of the database's owner, the only way a clerk's role
    // reaches a mark.
    QString sqlLeggiMarca() const;
    QString sqlTogliMarche(qsizetype n) const;
    QString sqlSegnaMarche(qsizetype n) const;
    // The read of what the database has of the marks (one row: the table, the functions,
    // each 1 or 0), and what the row it read says; Assenti when it could not be read.
    QString sqlMarche() const;
    static MarcheDatabase marcheLette(Lettura& l);

    // The Qt connection handed to a caller that runs statements and transactions of its
    // own on it (the transfer's writer, the model's creation). From then on until the
    // next apri the layer never opens this connection again when it is lost: the
    // caller's statements and transaction stay on the lost one and fail there, instead of
    // going on unnoticed on a new connection outside the transaction (see apri).
    QSqlDatabase& qtPerIstruzioniProprie()
    {
        consegnataAlChiamante_ = true;
        return db_;
    }
    // A look at the Qt connection (its driver, its client library handle), for no
    // statements of the caller's own.
    const QSqlDatabase& qt() const { return db_; }

    // Errors of the layer itself (not of the backend).
    void erroreLayer(long numero, const QString& descrizione, const QString& origine,
                     long nativo = 0);

    struct Cache;
    struct Istruzione;
    // One operation that may wait on the server, from its first statement to its last,
    // bounded as every wait of this connection is (see apri): past the bound the
    // connection is lost, so that the wait ends. Nested operations share the outermost
    // one's bound, and a lost connection is not opened again while one is under way. A
    // connection given up at the bound is told by the layer's own sentence alone, in
    // place of what its statements reported of the loss. For callers that run statements
    // on qtPerIstruzioniProprie themselves; nothing on the embedded engine.
    class Attesa {
    public:
        Attesa(Connessione& c, const QString& origine);
        ~Attesa();
        Attesa(const Attesa&) = delete;
        Attesa& operator=(const Attesa&) = delete;

    private:
        Connessione& c_;
        QString origine_;
        bool armata_ = false;
        qsizetype primoErrore_ = 0;  // the error list's size when the bound was armed
    };

private:
    friend class Lettura;
    friend class Transazione;
    friend class Lotto;
    friend EsitoTransazione esitoTransazione(Connessione& c, const QString& marca,
                                             const std::function<std::optional<Marca>(Connessione&)>& leggi);
    void registraErrore(const QSqlError& e, const QString& origine);
    // The error of a statement, with the table it names (ErroreDb::tabella).
    void registraErrore(const QSqlQuery& q, const QString& origine);
    // schemaVisto: the caller has just compared the schema's version (a read that names a
    // table's columns), so it is not read twice for one statement.
    std::shared_ptr<Istruzione> prendi(const QString& sql, const QString& origine, bool schemaVisto = false);
    bool esegui(Istruzione& ist, const QVariantList& valori, const QString& origine);
    Lettura leggiInterna(const QString& sql, const QVariantList& valori, const QString& origine);
    // Open, or opened again when it was lost and may be (see apri); false with the error
    // otherwise.
    bool apertaORiaperta(const QString& origine);
    // Whether the server has closed this connection since its last statement: what waits
    // on its socket is read (the server's farewell, the end of the stream). Never on the
    // embedded engine.
    bool persaSulSocket();
    // Whether a read of this connection holds its statement (rows still to go through).
    bool letturaInCorso() const;
    struct InfoTabella;
    const InfoTabella* infoTabella(const QString& nome, bool erroreSeManca, const QString& origine);
    QString colonneDelMotore(const QString& elenco, const QString& qual, const InfoTabella& t) const;
    bool inserisci(const InfoTabella& t, const QList<int>& posizioni, const QVariantList& valori,
                   const QString& origine);
    std::optional<bool> ripetiInserimento(const QString& tabella, const QList<std::pair<int, QVariant>>& valori,
                                          const QString& origine);
    void dimenticaSchema();
    Motore motore_ = Motore::Sqlite;
    // The connection's session with its engine (the server's watchdog with it), kept
    // while the engine stays; and the engine's dialect, the session's, for what needs no
    // connection.
    std::unique_ptr<Sessione> sessione_;
    const Dialetto* dialetto_ = nullptr;
    std::unique_ptr<Cache> cache_;
    std::shared_ptr<int> vita_;  // Letture hold it weakly: a closed connection is never touched
    ParametriConnessione parametri_;
    QString nomeQt_;
    QSqlDatabase db_;
    QList<ErroreDb> errori_;
    bool inTransazione_ = false;
    bool confermaIncerta_ = false;
    bool giornaleDetto_ = false;  // giornaleNonDurevoleDaDire said it
    bool riapribile_ = false;   // opened once: a lost connection is opened again
    bool riaprendo_ = false;    // apri is opening again a connection that was lost
    int attese_ = 0;            // nesting of Attesa
    bool consegnataAlChiamante_ = false; // qtPerIstruzioniProprie since the last apri
    Lotto* raccolta_ = nullptr;  // the Lotto that takes this connection's esegui now
    // The statements of a Lotto, run by the engine's session together or here one by one;
    // false at the first that fails.
    bool inviaLotto(QList<Lotto::Istruzione>& istruzioni, QList<Righe>& letture);
    bool puoIniziare(const QString& origine);
    // What the collecting Lotto holds, sent before a statement that waits for an answer.
    bool inviaRaccolta();
    // The begin, with what the transaction sets for itself after it (dopo) in one text.
    bool iniziaTransazione(const QString& dopo);
};

// Motore of a server name: "(locale)" (any letter case, blanks trimmed) is SQLite.
Motore motoreDelServer(const QString& server);
// Syncs the folder cartella: the names made or removed in it reach the disk, so that a
// power cut right after keeps them. False when that cannot be made sure.
bool sincronizzaCartella(const QString& cartella);
// The server that the program folder's serv.dat names: its first field as both programs
// read it (up to a comma or the end of the first line, leading blanks skipped, a quoted
// field without its quotes); "" when the file is missing.
QString serverDellaCartella(const QString& cartella);
// The operating-system user: the role the server's own authentication logs on as, and
// the user a till's own files in the program folder are named for.
QString utenteSistema();
// Path of the embedded database NOME.mdf in the program folder.
QString fileDatabaseLocale(const QString& cartella, const QString& nome);

// Gives an open QSQLITE connection of the layer its texts: LIKE without regard to the
// case of any letter (À = à), as the server's citext compares, while keys keep the
// engine's own NOCASE (A to Z only), the order of what the file's indexes hold. A file of
// the earlier builds in their every-letter order (PRAGMA user_version 1) is put back in the
// engine's order once, at its first writable open, under the write lock, and marked
// (user_version 2); opened read-only it is read from a copy in memory put in order there,
// and left as it is. Every open of the layer calls it. False, with the reason in Italian
// and the engine's error number in *errore, when such a file cannot be put in order (its
// write lock held past the wait); nothing of it is then changed.
bool preparaTestiSqlite(QSqlDatabase& db, QSqlError* errore = nullptr);

// Administration (what creating a company database needs).
namespace amministrazione {

// The longest database name, in UTF-8 bytes: the server cuts longer identifiers, which
// would make the database and its marker differ. The same limit holds on both engines.
inline constexpr int LunghezzaMassimaNome = 63;

// The group role of Sellora's clerks on a server. Every company database that Travix
// makes there grants it what the counter does and no more (permessi_cassa.h), when the
// server has that role: a clerk's role needs no more than to be one of its members,
// never a superuser.
inline constexpr const char* RuoloCassa = "cassa";

// What a NOME.mdf file of a program folder is: missing; a marker that stands for the
// database NOME on a server (see testoMarcatore); or the database itself, a file of the
// embedded engine (any other content, an empty file included: the engine takes an empty
// file for an empty database).
enum class TipoFile { Mancante, Marcatore, Database };
// *server (when given) receives the server the marker names; "" when it does not say.
TipoFile tipoFile(const QString& percorso, QString* server = nullptr);
// The content of the marker of the server database NOME.
QByteArray testoMarcatore(const QString& nome, const QString& server);

// What a new company database is for. Importazione: an import is about to fill it, and
// until concludiImportazione the database says that its import has not completed, so that
// neither program takes what a stopped, killed or powered-off import left for a whole
// company. The mark is there from the moment the programs can list the database.
enum class Creazione { Vuota, Importazione };

// Creates an empty company database. SQLite: the file NOME.mdf in the program folder,
// created exclusively (an existing file is never reused). PostgreSQL: the database on the
// server, then the marker file NOME.mdf in the program folder. The connection p names the
// server, the folder and the credentials; its database field is ignored.
// On a server, *rimasto (when given) becomes true when a failure may have left the
// database there: the creation could not be undone, or the connection was lost under it.
bool creaDatabase(const ParametriConnessione& p, const QString& nome, QList<ErroreDb>* errori,
                  Creazione scopo = Creazione::Vuota, bool* rimasto = nullptr);

// Records that the import into the database nome has completed: its mark goes, in a
// transaction of its own. The caller calls it once every write of the import is
// committed. p as for creaDatabase.
bool concludiImportazione(const ParametriConnessione& p, const QString& nome, QList<ErroreDb>* errori);

// Whether the database of the open connection carries the mark of an import that has not
// completed (see Creazione). Nothing, with the error in the connection's list, when the
// mark cannot be read. Reads no table of the company: a database the import left before
// or during its schema copy answers too.
std::optional<bool> importazioneIncompleta(Connessione& c);

// What both programs say of such a database of the program folder whose serv.dat names
// server: import again under another name, or under the same after removing it by hand.
QString testoImportazioneIncompleta(const QString& nome, const QString& server);
// After a failed open of the database that p names: whether the server's catalogue, read
// through its maintenance database with p's log-on, says that an interrupted removal or
// creation left that database invalid (pg_database.datconnlimit = -2), which no
// connection can open. The server's words are never read for it. False where the
// catalogue cannot be read, where the open failed because the server could not be
// reached or refused the log-on (erroriApertura), and on the embedded engine.
bool nonValidoSulServer(const ParametriConnessione& p, const QList<ErroreDb>& erroriApertura);
// What both programs say of such a database: its import or its removal did not complete,
// and how to use its name again (see daEliminare).
QString testoDatabaseNonValido(const QString& nome, const QString& server);
// What a technician removes by hand to use the name of the database nome again: its file
// in the program folder, and on a server the database too, by its owner. The object of
// "eliminare" in an Italian sentence.
QString daEliminare(const QString& nome, const QString& server);

// Copies the schema of the open model database into the open new one, without data:
// tables with their column order, types, defaults, keys, indexes and views; on a server
// also the marks' functions and the grants to RuoloCassa (concediCassa). All in one transaction on the new
// database: on failure nothing of the copy stays. The errors, those of reading the model included, are left in
// the new connection's list.
bool copiaSchema(Connessione& modello, Connessione& nuovo);

// Drops a database (tests and failed runs): SQLite removes the file, PostgreSQL drops
// the database (closing the connections still on it) and removes the marker. A database
// that is already missing is not an error.
bool eliminaDatabase(const ParametriConnessione& p, const QString& nome, QList<ErroreDb>* errori);

}  // namespace amministrazione

}  // namespace db
