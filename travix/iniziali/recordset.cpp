/*
 * Implements the seeding's shared error handler, the per-step transaction, the one-statement
 * savepoint wrapper, and the target and source recordsets. A Passo wraps each step's writes.
 * Destinazione gathers the values of one row, by position for a table or by name for a one-row
 * query, and writes them through daSolo when the next row begins or on update. Origine walks the
 * model's rows forward. All of them report through one Segnalazione: once it records a failure of
 * the database itself, fermo() holds and every later box is silenced.
 */
#include "travix/iniziali/recordset.h"

#include "piattaforma/ui/messaggi.h"
#include "travix/archivi/stato.h"

namespace iniziali {

namespace {

const QString NonAperta = QStringLiteral("Operazione non consentita: la tabella non è aperta.");
// Used both as the stop's text in collega and as the box text in apri and apriRiga.
const QString ConnessioneChiusa = QStringLiteral("La connessione al nuovo database non è aperta.");

// Null of a text column: what "@@" joined with Null gives.
QVariant testoNullo() { return QVariant(QMetaType::fromType<QString>()); }

// The savepoint of the one write that may fail alone.
const QString PuntoScrittura = QStringLiteral("seme_scrittura");

}  // namespace

// ---------------------------------------------------------------- error handler

Segnalazione::Segnalazione(Mostra mostra) : mostra_(std::move(mostra)) {
    // An empty Mostra falls back to the archive layer's box, so mostra_ is always callable.
    if (!mostra_)
        mostra_ = [](const QString& testo, int stile, const QString& titolo) {
            return archivi::MostraMessaggio(testo, stile, titolo);
        };
}

void Segnalazione::errore(const QString& descrizione) {
    // Once stopped, later failures are consequences: they are neither counted nor shown.
    if (fermo())
        return;
    ++conteggio_;
    ui::beep();
    mostra_(descrizione, 48, TitoloErrore);
}

void Segnalazione::erroreDb(db::Connessione& c, const QString& altrimenti) {
    // The first error that classifies as a database failure records the stop. The errore call
    // below then returns silently, so such a failure shows no box.
    for (const db::ErroreDb& e : c.errori())
        if (const db::Guasto g = db::guastoDi(e); g != db::Guasto::Nessuno) {
            guasto(g, e.descrizione);
            break;
        }
    QString d = c.ultimoErrore();
    if (d.isEmpty())
        d = altrimenti;
    // Cleared before reporting, so that the next statement's erroreDb does not report this error
    // again.
    c.pulisciErrori();
    errore(d);
}

void Segnalazione::guasto(db::Guasto g, const QString& testo) {
    if (fermo() || g == db::Guasto::Nessuno)
        return;
    // Only the first failure is kept, because fermo() returns early for later ones.
    guasto_ = g;
    testo_ = testo;
}

QString Segnalazione::motivo() const {
    return db::descrizioneGuasto(guasto_, testo_);
}

// ---------------------------------------------------------------- transactions

Passo::Passo(db::Connessione& c, Segnalazione& s) : c_(c), s_(s) {
    // A closed connection, or one already inside a transaction, leaves transazione_ false. This
    // Passo then neither begins nor commits anything.
    if (!c_.aperta() || c_.inTransazione())
        return;
    transazione_ = c_.iniziaTransazione();
    // The failed begin's error is dropped so that the step's first failing write reports its own
    // error, not the begin's.
    if (!transazione_)
        c_.pulisciErrori();  // the step still runs, a commit per write
}

Passo::~Passo() {
    // Commits only a transaction this Passo began and that is still open.
    if (transazione_ && c_.inTransazione() && !c_.confermaTransazione())
        s_.erroreDb(c_, QStringLiteral("Le scritture del passo non sono state confermate."));
}

bool daSolo(db::Connessione& c, const std::function<bool()>& scrittura) {
    // A savepoint is used only where a refusal would spoil an open transaction; otherwise the
    // write runs bare.
    const bool punto = c.unRifiutoGuastaLaTransazione() && c.inTransazione();
    if (!punto)
        return scrittura();
    // If the savepoint cannot be set, the write never runs, and the savepoint's own error is what
    // gets reported.
    if (!c.puntoSalvataggio(PuntoScrittura))
        return false;
    // On success, the outcome is whether the savepoint could be released.
    if (scrittura())
        return c.rilasciaPunto(PuntoScrittura);
    // Keep the write's own error first: that is what the box shows.
    const QList<db::ErroreDb> errori = c.errori();
    c.tornaAlPunto(PuntoScrittura);
    c.rilasciaPunto(PuntoScrittura);
    // Clearing drops whatever the rollback and release added; only the write's saved errors are
    // put back.
    c.pulisciErrori();
    for (const db::ErroreDb& e : errori)
        c.aggiungiErrore(e);
    return false;
}

// ---------------------------------------------------------------- target

void Destinazione::collega() {
    collegata_ = c_.aperta();
    if (!collegata_)
        s_.guasto(db::Guasto::ConnessionePersa, ConnessioneChiusa);
}

void Destinazione::apri(const QString& tabella) {
    if (aperta()) {
        s_.errore(QStringLiteral("Operazione non consentita: la tabella è già aperta."));
        return;
    }
    if (!collegata_ || !c_.aperta()) {
        s_.errore(ConnessioneChiusa);
        return;
    }
    // An empty column list is taken to mean the table cannot be opened.
    QStringList colonne = c_.colonne(tabella);
    if (colonne.isEmpty()) {
        s_.erroreDb(c_, QStringLiteral("La tabella \"%1\" non può essere aperta.").arg(tabella));
        return;
    }
    // State changes only after success, so a failed open leaves the target closed.
    modo_ = Modo::Tabella;
    tabella_ = tabella;
    colonne_ = std::move(colonne);
    tipi_ = c_.tipiColonne(tabella);
    inCorso_ = false;
    valori_.clear();
}

void Destinazione::apriRiga(const QString& sql, const QVariantList& valori) {
    if (aperta()) {
        s_.errore(QStringLiteral("Operazione non consentita: la tabella è già aperta."));
        return;
    }
    if (!collegata_ || !c_.aperta()) {
        s_.errore(ConnessioneChiusa);
        return;
    }
    // A query refused on the server must not spoil the step's transaction either.
    std::optional<db::Lettura> l;
    // l is dereferenced only when daSolo returned true, which means the lambda ran and emplaced
    // it.
    if (!daSolo(c_, [&] {
            l.emplace(c_.leggi(sql, valori));
            return l->valida();
        })) {
        s_.erroreDb(c_, QStringLiteral("La query non può essere aperta."));
        return;
    }
    modo_ = Modo::Riga;
    // trovata_ records whether the query returned a first row. imposta and vuota rely on it.
    trovata_ = !l->fine();
    riga_ = std::move(l);
    inCorso_ = false;
    nomi_.clear();
}

bool Destinazione::richiediAperta() {
    if (aperta())
        return true;
    s_.errore(NonAperta);
    return false;
}

bool Destinazione::vuota() {
    if (!richiediAperta())
        return true;
    // Table mode is never empty; only a query with no row is.
    return modo_ == Modo::Riga && !trovata_;
}

bool Destinazione::salvaPendente() {
    if (!inCorso_)
        return true;
    inCorso_ = false;
    // The pending values are swapped out before writing, so a failed save drops the row instead of
    // retrying it on the next save.
    QList<std::pair<int, QVariant>> valori;
    valori.swap(valori_);
    return daSolo(c_, [&] { return c_.aggiungiPerPosizione(tabella_, valori); });
}

void Destinazione::nuova() {
    if (!richiediAperta())
        return;
    if (modo_ != Modo::Tabella) {
        s_.errore(QStringLiteral("Operazione non consentita: alla query non si aggiungono righe."));
        return;
    }
    const bool salvata = salvaPendente();
    // The new row begins even when saving the previous one failed.
    inCorso_ = true;
    if (!salvata)
        s_.erroreDb(c_, QStringLiteral("La riga non può essere salvata."));
}

void Destinazione::imposta(const QString& colonna, const QVariant& valore) {
    if (!richiediAperta())
        return;
    if (modo_ == Modo::Riga) {
        if (!trovata_ || !riga_->esisteCampo(colonna)) {
            s_.errore(QStringLiteral("La colonna \"%1\" non esiste nella tabella.").arg(colonna));
            return;
        }
        // The row of a read that cannot be changed in place takes values as they come: its
        // update fails anyway.
        const QString tabella = riga_->tabella();
        // With no table, or a column that is not found, the default column type is used.
        db::TipoColonna tipo;
        if (!tabella.isEmpty()) {
            const qsizetype i = c_.colonne(tabella).indexOf(colonna, Qt::CaseInsensitive);
            const QList<db::TipoColonna> tipi = c_.tipiColonne(tabella);
            if (i >= 0 && i < tipi.size())
                tipo = tipi.at(i);
        }
        const std::optional<QVariant> v = pronto(valore, tipo, tabella, colonna);
        if (!v)
            return;
        // Setting a column twice keeps one entry, holding the latest value.
        for (auto& [nome, x] : nomi_)
            if (nome.compare(colonna, Qt::CaseInsensitive) == 0) {
                x = *v;
                return;
            }
        nomi_.append({colonna, *v});
        inCorso_ = true;
        return;
    }
    // The first case-insensitive match wins.
    int i = -1;
    for (int k = 0; k < colonne_.size() && i < 0; ++k)
        if (colonne_[k].compare(colonna, Qt::CaseInsensitive) == 0)
            i = k;
    if (i < 0) {
        s_.errore(QStringLiteral("La colonna \"%1\" non esiste nella tabella %2.").arg(colonna, tabella_));
        return;
    }
    impostaPosizione(i, valore);
}

void Destinazione::impostaPosizione(int posizione, const QVariant& valore) {
    if (!richiediAperta())
        return;
    // A row must have been begun with nuova() before any value can be set.
    if (modo_ != Modo::Tabella || !inCorso_) {
        s_.errore(QStringLiteral("Operazione non consentita: nessuna riga in aggiunta."));
        return;
    }
    if (posizione < 0 || posizione >= colonne_.size()) {
        s_.errore(QStringLiteral("La tabella %1 non ha una colonna in posizione %2.").arg(tabella_).arg(posizione));
        return;
    }
    const std::optional<QVariant> v = pronto(
        valore, posizione < tipi_.size() ? tipi_.at(posizione) : db::TipoColonna{}, tabella_, colonne_.at(posizione));
    if (!v)
        return;
    for (auto& [p, x] : valori_)
        if (p == posizione) {
            x = *v;
            return;
        }
    valori_.append({posizione, *v});
}

std::optional<QVariant> Destinazione::pronto(const QVariant& valore, const db::TipoColonna& tipo,
                                             const QString& tabella, const QString& colonna) {
    QString perche;
    std::optional<QVariant> v = db::valorePerColonna(valore, tipo, tabella, colonna, &perche);
    if (!v)
        s_.errore(perche);
    return v;
}

void Destinazione::prefissa() {
    if (!richiediAperta())
        return;
    if (modo_ != Modo::Tabella || !inCorso_ || colonne_.isEmpty()) {
        s_.errore(QStringLiteral("Operazione non consentita: nessuna riga in aggiunta."));
        return;
    }
    // With no value set yet at position 0, the field counts as Null text. For example, "ABC"
    // becomes "@@ABC", while Null is stored again as explicit Null.
    QVariant attuale = testoNullo();
    for (const auto& [p, v] : valori_)
        if (p == 0)
            attuale = v;
    if (attuale.isNull()) {
        impostaPosizione(0, testoNullo());
        return;
    }
    // Non-text values are refused rather than prefixed.
    if (!attuale.canConvert<QString>()) {
        s_.errore(QStringLiteral("Il valore della prima colonna di %1 non è un testo.").arg(tabella_));
        return;
    }
    impostaPosizione(0, QVariant(QStringLiteral("@@") + attuale.toString()));
}

void Destinazione::aggiorna() {
    if (!richiediAperta())
        return;
    if (modo_ == Modo::Tabella) {
        if (!salvaPendente())
            s_.erroreDb(c_, QStringLiteral("La riga non può essere salvata."));
        return;
    }
    // A query row with nothing set issues no update at all.
    if (!inCorso_)
        return;
    inCorso_ = false;
    QList<std::pair<QString, QVariant>> valori;
    valori.swap(nomi_);
    if (!daSolo(c_, [&] { return riga_->aggiorna(valori); }))
        s_.erroreDb(c_, QStringLiteral("La riga non può essere aggiornata."));
}

void Destinazione::aggiornaTutto() {
    if (!richiediAperta())
        return;
    // In query mode this does nothing: only aggiorna writes a changed query row.
    if (modo_ == Modo::Tabella && !salvaPendente())
        s_.erroreDb(c_, QStringLiteral("La riga non può essere salvata."));
}

void Destinazione::chiudi() {
    if (!richiediAperta())
        return;
    // A row begun and never saved is dropped, as closing a table abandons its edit.
    modo_ = Modo::Chiusa;
    inCorso_ = false;
    valori_.clear();
    nomi_.clear();
    colonne_.clear();
    tipi_.clear();
    riga_.reset();
    trovata_ = false;
}

// ---------------------------------------------------------------- source

void Origine::apri(const QString& sql) {
    // Reset first, so that a failed open leaves fine() true and a copy loop sees no rows.
    lettura_.reset();
    if (!c_.aperta()) {
        s_.errore(QStringLiteral("La connessione al database modello non è aperta."));
        return;
    }
    db::Lettura l = c_.leggi(sql);
    if (!l.valida()) {
        s_.erroreDb(c_, QStringLiteral("La query sul database modello non può essere aperta."));
        return;
    }
    lettura_.emplace(std::move(l));
}

std::optional<QVariant> Origine::campo(int i) {
    if (!lettura_ || lettura_->fine()) {
        s_.errore(QStringLiteral("Nessuna riga corrente nel database modello."));
        return std::nullopt;
    }
    if (i < 0 || i >= lettura_->numeroCampi()) {
        s_.errore(QStringLiteral("La tabella del database modello non ha una colonna in posizione %1.").arg(i));
        return std::nullopt;
    }
    return lettura_->campo(i).valore();
}

void Origine::prossima() {
    if (!lettura_)
        return;
    // A read that breaks off is not the end of the model's rows: the copy ends with the
    // rows it could read, and says so.
    const qsizetype prima = c_.errori().size();
    if (!lettura_->prossima() && c_.errori().size() > prima)
        s_.erroreDb(c_, QStringLiteral("La lettura del database modello si è interrotta."));
}

void Origine::chiudi() { lettura_.reset(); }

}  // namespace iniziali
