// How the seeding reads and writes: a target table on the new database and a source
// query on the model database, each operation one statement of the run.
//
// The seeding goes on after every failing statement: the statement reports itself through
// Segnalazione (a beep and a box titled "Errore scrittura sul database") and leaves what
// it was to set unchanged, and the step carries on with its next statement. A table that
// cannot be opened therefore costs one box for the open and one for every later
// operation that needs it. A failure of the database itself (a lost connection, a full
// disk...) is no refused statement: it stops the seeding, and the run reports it.
//
// Writes are grouped in one transaction per step (Passo), not one commit per row. On
// PostgreSQL a refused statement would spoil the whole transaction, so there every write
// runs under a savepoint of its own and fails alone; on the embedded engine a refused
// statement already undoes only itself.
#pragma once

#include "piattaforma/db/db.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

namespace iniziali {

// Title of every box of the seeding.
inline const QString TitoloErrore = QStringLiteral("Errore scrittura sul database");

// The seeding's error handler.
class Segnalazione {
public:
    // How a box is shown: text, style, title in; the answer out. By default the archive
    // layer's message box, which the console points at Travix's own box.
    using Mostra = std::function<int(const QString& testo, int stile, const QString& titolo)>;
    explicit Segnalazione(Mostra mostra = {});

    // Beeps and shows the description with the warning style (48) and TitoloErrore.
    void errore(const QString& descrizione);
    // The description of the connection's last error (or `altrimenti` when it has none);
    // the connection's error list is cleared, the failure being reported here.
    void erroreDb(db::Connessione& c, const QString& altrimenti);

    // A failure of the database itself: the first one stops the seeding without a box of
    // its own (the run says the import did not complete), and whatever fails after it is
    // its consequence and shows nothing.
    void guasto(db::Guasto g, const QString& testo);
    bool fermo() const { return guasto_ != db::Guasto::Nessuno; }
    // What happened, in Italian, then the engine's own text.
    QString motivo() const;

    int conteggio() const { return conteggio_; }

private:
    Mostra mostra_;
    int conteggio_ = 0;
    db::Guasto guasto_ = db::Guasto::Nessuno;
    QString testo_;
};

// The writes of one step in one transaction on the new database. When the transaction
// cannot begin the step still runs, each write then committed on its own; a commit that
// fails is reported like any failing statement.
class Passo {
public:
    Passo(db::Connessione& c, Segnalazione& s);
    ~Passo();
    Passo(const Passo&) = delete;
    Passo& operator=(const Passo&) = delete;

private:
    db::Connessione& c_;
    Segnalazione& s_;
    bool transazione_ = false;
};

// One statement that fails alone: under a savepoint on the server when a transaction is
// open. Returns whether it worked; on failure the connection's error list says why.
bool daSolo(db::Connessione& c, const std::function<bool()>& scrittura);

// The target: a table of the new database, opened on its name (rows are added) or on a
// query that selects one row (its columns are changed in place).
class Destinazione {
public:
    Destinazione(db::Connessione& c, Segnalazione& s) : c_(c), s_(s) {}

    // Binds the target to the new database's connection; refused when it is not open.
    void collega();
    // Opens on the bare table name.
    void apri(const QString& tabella);
    // Opens on a query that selects one row of a table, with its values bound.
    void apriRiga(const QString& sql, const QVariantList& valori);
    bool aperta() const { return modo_ != Modo::Chiusa; }

    // Whether the one-row query found nothing (at its end or at its beginning). When the
    // test itself fails it reports and answers true, as the block it guards ("nothing
    // found: go to the close") then runs.
    bool vuota();

    // Add-new: a new row, saving the row still pending first (a failure to save it is
    // this statement's failure; the new row begins all the same).
    void nuova();
    // Sets a column of the current row by name (any letter case) or by position, with the
    // value made ready for the column as on either engine; a value the column cannot hold
    // is reported and leaves the column as it was.
    void imposta(const QString& colonna, const QVariant& valore);
    void impostaPosizione(int posizione, const QVariant& valore);
    // Field 0 of the new row becomes "@@" followed by what it holds now; Null stays Null.
    void prefissa();
    // Update: saves the current row.
    void aggiorna();
    // Batch update over all pending rows: saves the row still pending.
    void aggiornaTutto();
    void chiudi();

private:
    enum class Modo { Chiusa, Tabella, Riga };
    bool richiediAperta();
    bool salvaPendente();
    std::optional<QVariant> pronto(const QVariant& valore, const db::TipoColonna& tipo, const QString& tabella,
                                   const QString& colonna);

    db::Connessione& c_;
    Segnalazione& s_;
    bool collegata_ = false;
    Modo modo_ = Modo::Chiusa;
    QString tabella_;
    QStringList colonne_;                      // Tabella: the table's columns, in order
    QList<db::TipoColonna> tipi_;              // Tabella: what each of them holds
    std::optional<db::Lettura> riga_;          // Riga: the row found
    bool trovata_ = false;
    bool inCorso_ = false;                     // a row being added or changed
    QList<std::pair<int, QVariant>> valori_;   // Tabella: by position
    QList<std::pair<QString, QVariant>> nomi_; // Riga: by name
};

// The source: a forward-only, read-only query on the model database.
class Origine {
public:
    Origine(db::Connessione& c, Segnalazione& s) : c_(c), s_(s) {}

    void apri(const QString& sql);
    bool aperta() const { return lettura_.has_value(); }
    bool fine() const { return !lettura_ || lettura_->fine(); }
    // Field i of the current row, or nothing (reported) when the row has no such field.
    std::optional<QVariant> campo(int i);
    void prossima();
    // Closes a source that is open; one that never opened is passed over.
    void chiudi();

private:
    db::Connessione& c_;
    Segnalazione& s_;
    std::optional<db::Lettura> lettura_;
};

}  // namespace iniziali
