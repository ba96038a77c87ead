// How the transfer writes into the new company database.
//
// The transfer goes on after a statement the database refuses: it costs its lines in the
// run log and nothing else. A failure of the database itself stops it (see fermo). Long imports must not take one commit per row,
// so the writes are grouped in transactions; one refused row must still fail alone:
//  - on the embedded engine a refused statement undoes only itself, so statements run at
//    once inside a transaction that is committed every few hundred rows;
//  - on PostgreSQL a refused statement spoils its whole transaction, so a group of rows
//    is sent under one transaction and, when one of them is refused, the group is rolled
//    back and sent again with a savepoint per statement, which leaves every other row in.
//    A group of added rows goes to the server as one bulk load per table (COPY), not a
//    statement and a round trip per row; a group the load cannot carry exactly as the
//    statements would (see piattaforma/db/copia.h) is sent statement by statement. The
//    server stores a group while the next one is read: its answer, its commit and its
//    lines come when the next group is sent, or at svuota. A refused load is sent again
//    in halves, each behind a savepoint, down to the refused rows, which go by statement
//    (their descriptions are the statements'); a few round trips per refused row
//    instead of a few per row of the group.
// The run-log lines of the writes (and any line added in between through Scrittore) come
// out in the order of the statements either way.
// Every wait on the server is bounded as the connection's own operations are
// (db::Connessione::Attesa): a server that stops answering loses the connection, which
// stops the transfer, rather than holding it for ever.
#pragma once

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "piattaforma/db/copia.h"
#include "piattaforma/db/db.h"
#include "piattaforma/db/istruzione_sqlite.h"

namespace trasferimento {

class Scrittore {
public:
    explicit Scrittore(db::Connessione& c, int righePerGruppo = 1000);
    ~Scrittore();
    Scrittore(const Scrittore&) = delete;
    Scrittore& operator=(const Scrittore&) = delete;

    // The connection, with no group of the writer still being stored on it (a group left
    // to the server is answered first), so that the caller may read or write on it.
    db::Connessione& connessione();

    // The handler of failing statements: with an empty premise one line, the error's
    // description; otherwise two lines, the premise (which names the record) and then the
    // description. A statement keeps the handler that was active when it was given.
    void impostaPremessa(const QString& premessa) { premessa_ = premessa; }

    // The step under way (its run-log line) and the source record whose writes follow,
    // by its key: a failure of the database itself names them. passo starts the count of
    // the step's records; the writes of the step before must have been sent (svuota).
    void passo(const QString& nome);
    void record(const QString& chiave);

    // A failure of the database itself (a lost connection, a full disk, a database that
    // cannot be written), as opposed to a row it refuses, stops the writer at once: what
    // is not committed is rolled back, and nothing more is sent or logged, so that the
    // transfer stops. fermata() is then the run-log line that says at which step, from
    // which source record on nothing was stored (every record of a group whose commit did
    // not complete counts), and why.
    bool fermo() const { return guasto_ != db::Guasto::Nessuno; }
    QString fermata() const;
    const QString& passoCorrente() const { return passo_; }
    // What happened, in Italian, then the engine's own text.
    QString motivoFermata() const;
    // A statement that failed on the connection outside the writer (a table's lookup of a
    // row): a failure of the database stops the writer, any other is the active handler's
    // lines.
    void erroreDb(const QSqlError& e);

    // A line of the run log, in order with the writes around it.
    void riga(const QString& testo);
    // A failing statement that never reaches the database (a column that cannot be set,
    // a table that is not open): the active handler's lines.
    void errore(const QString& descrizione);

    // A write with bound values ('?' placeholders).
    void scrivi(const QString& sql, const QVariantList& valori);
    // The same through a statement registered once (the rows of a table repeat theirs).
    // An INSERT names its table, its columns (as the catalogue spells them) and what they
    // hold, so that on the server its rows can be loaded in bulk.
    int registra(const QString& sql, const QString& tabella = {}, const QStringList& colonne = {},
                 const std::vector<db::TipoColonna>& tipi = {});
    void scrivi(int istruzione, const QVariantList& valori);
    // End of one source record: a group may be sent here. restaAperto: the record still
    // has a row to write (saved when the next record begins, or at the step's end), so it
    // does not count as stored with the group sent here.
    void fineRecord(bool restaAperto = false);
    // Sends and commits everything pending, so the run log is complete and the database
    // holds every row written so far. Called before anything reads or reports.
    void svuota();
    // Sends what is pending and lets the prepared statements go, before the connection
    // closes.
    void rilascia();

    // Columns of a table (actual names), or an empty list with the reason when the
    // table cannot be opened. Read once per table per run.
    QStringList colonne(const QString& tabella, QString* errore);
    // An identifier quoted for the engine.
    QString identificatore(const QString& nome) const;

private:
    struct Voce {
        int istruzione = -1;    // the statement, or -1 for a line of the log
        QString testo;          // the line
        QVariantList valori;
        QString premessa;
    };
    bool esegui(const Voce& v, QString* descrizione);
    // Whether e is a failure of the database itself; if so the writer stops.
    bool guasto(const db::ErroreDb& e);
    bool guasto(const QSqlError& e) { return guasto(c_.erroreDi(e)); }
    // After a failed bulk load: whether the server connection was lost (the writer stops).
    bool caricoInterrotto(const QString& descrizione);
    void righeDi(const std::vector<Voce>& gruppo);
    // The last record all of whose writes are sent: the one under way is not.
    int recordCompleti() const { return recordAperto_ ? numeroRecord_ - 1 : numeroRecord_; }
    void righeErrore(const QString& premessa, const QString& descrizione);
    void inizia();
    // Commits; on success every record up to finoAlRecord is stored.
    bool conferma(int finoAlRecord);
    void annulla();
    bool comando(const QString& sql);
    void inviaGruppo();
    void ripeti(const std::vector<Voce>& gruppo, int finoAlRecord);
    bool daSola(const Voce& v, QString* descrizione);
    // Server: the rows of one statement in a group, as COPY lines.
    struct Lotto {
        int istruzione = -1;
        std::vector<std::size_t> voci;   // their places in the group
        std::vector<qsizetype> inizi;    // where each line begins in righe, then the end
        QByteArray righe;
    };
    bool componi(const std::vector<Voce>& gruppo, std::vector<Lotto>& lotti);
    enum class Carico { InVolo, Rifiutato, NonPossibile };
    Carico carica(std::vector<Voce>& gruppo, int finoAlRecord);
    void completa();
    void ripetiCaricando(const std::vector<Voce>& gruppo, int finoAlRecord);
    void isola(const Lotto& l, std::size_t da, std::size_t a, const std::vector<Voce>& gruppo,
               std::vector<std::optional<QString>>& rifiuti);

    db::Connessione& c_;
    bool server_ = false;
    int righePerGruppo_;
    QString premessa_;
    bool inTransazione_ = false;
    int recordNelGruppo_ = 0;
    std::vector<Voce> attesa_;   // PostgreSQL: the group not yet sent
    std::vector<Voce> inVolo_;   // PostgreSQL: the group sent, its answer not yet read
    bool attesaConIstruzioni_ = false;
    int finoInVolo_ = 0;         // PostgreSQL: the last record of the group sent

    QString passo_;
    int numeroRecord_ = 0;       // records of the step read so far
    bool recordAperto_ = false;  // the last of them is still being written
    int ultimoConfermato_ = 0;   // the last record of the step all of whose writes are committed
    int incertiFino_ = 0;        // a commit lost with the connection covered the records up to here
    std::deque<std::pair<int, QString>> chiavi_;  // the keys of the records after it
    db::Guasto guasto_ = db::Guasto::Nessuno;
    QString testoGuasto_;        // the engine's own text of the failure
    QHash<QString, int> numeri_;                       // statement text -> number
    QStringList istruzioni_;                           // number -> statement text
    // number -> prepared, once it is: through the driver, and on the embedded engine also
    // through the engine's own interface, which takes the rows the driver is not needed for.
    struct Preparata {
        std::unique_ptr<QSqlQuery> qt;
        std::unique_ptr<db::IstruzioneSqlite> diretta;
    };
    std::vector<Preparata> preparate_;
    struct Inserimento {
        QString tabella;    // empty: not a row added to a table
        QStringList colonne;
        std::vector<db::TipoColonna> tipi;
    };
    std::vector<Inserimento> inserimenti_;             // number -> what it adds
    QHash<QString, QStringList> colonne_;
    QHash<QString, QString> erroriTabella_;
};

// A number read from a text of the archive, with that text.
struct Letto {
    QVariant valore;
    QString testo;
};

// The target table as the steps see it: opened on a table (rows added) or on the one row
// a query finds (columns changed in place), columns set by name regardless of letter
// case, a row saved by aggiorna. Every operation that cannot be done reports through the
// Scrittore's active handler and the step goes on, as the transfer does after a failure.
class Tabella {
public:
    explicit Tabella(Scrittore& s) : s_(s) {}

    // Opens on the bare table name: rows are added.
    void apri(const QString& tabella);
    // Opens on "select * from tabella where chiave = ?" with the value bound: the columns
    // are then set on the row found. A failed query is reported and leaves it closed.
    void apriRiga(const QString& tabella, const QString& chiave, const QVariant& valore);
    bool aperta() const { return aperta_; }
    // On a row opened by apriRiga: whether the query found one.
    bool trovata() const { return trovata_; }

    // AddNew: a new row. With salvaPendente, a row begun before and not yet saved is saved
    // first (a failure to save it is reported here), as a recordset under optimistic
    // locking does.
    void nuova(bool salvaPendente = false);
    // Sets a column, with the value made ready for it as on either engine; a value the
    // column cannot hold leaves it as it was, with a line that names the column as the
    // step spells it (the same on both engines). silenzioso passes a failure over without
    // a line (the counters' date).
    void imposta(const QString& colonna, const QVariant& valore, bool silenzioso = false);
    // The same with a number read from a text of the archive, which the line names as the
    // archive holds it.
    void imposta(const QString& colonna, const Letto& valore);
    // The value of a column of the current row, as set; false when it cannot be read.
    bool valore(const QString& colonna, QVariant* v);
    // Update: saves the current row.
    void aggiorna();
    // UpdateBatch: saves the row still pending.
    void aggiornaTutto();
    void chiudi();

private:
    bool giaAperta();
    void assumi(const QStringList& colonne, bool perRiga);
    int indice(const QString& colonna);
    // tieni: the row's values stay set after the save (Update), else they are let go.
    void salva(bool tieni = false);
    void impostaValore(const QString& colonna, const QVariant& valore, bool silenzioso, const QString& letto);

    Scrittore& s_;
    QString tabella_;
    QStringList colonne_;
    std::vector<db::TipoColonna> tipi_;  // what each of colonne_ holds
    std::vector<int> obbligatorie_;      // columns a new row cannot go without
    QHash<QString, int> indici_;     // column names as the steps spell them
    QHash<QString, int> sql_;        // statements by the columns they set
    std::vector<int> firmaUltima_;   // the columns the last row saved set, in order
    int istruzioneUltima_ = -1;      // and its statement
    // The steps set the same columns in the same order row after row: the k-th column set
    // since the row began is looked for first where it stood the last time.
    std::vector<std::pair<QString, int>> ordine_;
    std::size_t passo_ = 0;
    bool aperta_ = false;
    bool perRiga_ = false;
    bool trovata_ = false;
    QString chiave_;
    QVariant valoreChiave_;
    bool inCorso_ = false;   // a row being added or changed
    std::vector<std::pair<int, QVariant>> valori_;
};

}  // namespace trasferimento
