// How the transfer writes into the new company database: the writer's shared part (the
// grouping of source records, the order of the run-log lines, the stop and the counting of
// the records stored) and the target table as the steps see it (Tabella). What an engine
// does with the writes is its own writer's: scrittura_sqlite.h for the embedded engine,
// scrittura_postgres.h for the server; Scrittore::crea gives the one of a connection's
// engine.
//
// The transfer goes on after a statement the database refuses: it costs its lines in the
// run log and nothing else. A failure of the database itself stops it (see fermo). Long
// imports must not take one commit per row, so the writes are grouped in transactions;
// one refused row must still fail alone, which each engine's writer sees to its own way.
// The run-log lines of the writes (and any line added in between through Scrittore) come
// out in the order of the statements either way.
// Every wait on the server is bounded as the connection's own operations are
// (db::Connessione::Attesa): a server that stops answering loses the connection, which
// stops the transfer, rather than holding it for ever.
#pragma once

#include <QHash>
#include <QList>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "piattaforma/db/db.h"

namespace trasferimento {

class Scrittore {
public:
    // The writer of the connection's engine.
    static std::unique_ptr<Scrittore> crea(db::Connessione& c, int righePerGruppo = 1000);
    // Each engine's writer sends what is pending when it goes (svuota), while its own part
    // is still there.
    virtual ~Scrittore();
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
    virtual void scrivi(int istruzione, const QVariantList& valori) = 0;
    // End of one source record: a group may be sent here. restaAperto: the record still
    // has a row to write (saved when the next record begins, or at the step's end), so it
    // does not count as stored with the group sent here.
    void fineRecord(bool restaAperto = false)
    {
        recordAperto_ = restaAperto && numeroRecord_ > 0;
        if (fermo() || ++recordNelGruppo_ < righePerGruppo_)
            return;
        recordNelGruppo_ = 0;
        fineGruppo();
    }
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

protected:
    Scrittore(db::Connessione& c, int righePerGruppo);

    // What each engine does with the writes.
    // The group of source records is complete (righePerGruppo of them since the last).
    virtual void fineGruppo() = 0;
    // Sends what the writer still holds and reads the answer to what the engine was left
    // to store; once the writer stopped, only the lines still held come out, in order.
    virtual void inviaTutto() = 0;
    // Reads the answer to what the engine was left to store while the transfer read on.
    virtual void completa() = 0;
    // The writer has just stopped: the lines of what the engine was storing come out
    // before the stop line.
    virtual void fermato() = 0;
    // A line of the run log, after the lines of the writes given before it.
    virtual void rigaInOrdine(const QString& testo) = 0;
    // After a failure: whether the connection was lost (then the writer stops), in which
    // case descrizione is the failure's text when the connection tells none.
    virtual bool connessionePersa(const QString& descrizione) = 0;
    // The error of the commit that just failed.
    virtual QSqlError erroreConferma() = 0;
    // Whether a commit whose answer was lost with the connection may have been stored.
    virtual bool confermaIncerta() const = 0;
    // A statement was registered (the next number): what it adds, when it is an INSERT.
    virtual void registrata(const QString& tabella, const QStringList& colonne,
                            const std::vector<db::TipoColonna>& tipi) = 0;
    // The engine's own prepared statements go, before the connection closes.
    virtual void lasciaIstruzioni() = 0;

    // Whether e is a failure of the database itself; if so the writer stops.
    bool guasto(const db::ErroreDb& e);
    bool guasto(const QSqlError& e) { return guasto(c_.erroreDi(e)); }
    // Whether a statement can be sent: not once the writer stopped, nor on a connection
    // that is not open (which stops it); descrizione says why not.
    bool pronta(QString* descrizione);
    // A registered statement run through the driver (prepared once).
    bool eseguiConDriver(int istruzione, const QVariantList& valori, QString* descrizione);
    const QString& testoIstruzione(int istruzione) const { return istruzioni_.at(istruzione); }
    static void righeErrore(const QString& premessa, const QString& descrizione);
    static QString descrizioneErrore(const QSqlError& e);
    // The last record all of whose writes are sent: the one under way is not.
    int recordCompleti() const { return recordAperto_ ? numeroRecord_ - 1 : numeroRecord_; }
    void inizia();
    // Commits; on success every record up to finoAlRecord is stored.
    bool conferma(int finoAlRecord);

    db::Connessione& c_;
    QString premessa_;
    bool inTransazione_ = false;

private:
    // The connection is not open: a lost connection, which stops the writer.
    void nonAperta();

    int righePerGruppo_;
    int recordNelGruppo_ = 0;

    QString passo_;
    int numeroRecord_ = 0;       // records of the step read so far
    bool recordAperto_ = false;  // the last of them is still being written
    int ultimoConfermato_ = 0;   // the last record of the step all of whose writes are committed
    int incertiFino_ = 0;        // a commit lost with the connection covered the records up to here
    int rifiutatiFino_ = 0;      // a commit the database refused covered the records up to here
    std::deque<std::pair<int, QString>> chiavi_;  // the keys of the records after it
    db::Guasto guasto_ = db::Guasto::Nessuno;
    QString testoGuasto_;        // the engine's own text of the failure
    QHash<QString, int> numeri_;                       // statement text -> number
    QStringList istruzioni_;                           // number -> statement text
    std::vector<std::unique_ptr<QSqlQuery>> preparate_;  // number -> prepared through the driver, once it is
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
