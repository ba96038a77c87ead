// The writer's shared part (the grouping of source records, the order of the run-log
// lines, the stop and the counting of the records stored, the statements registered and
// the catalogue read) and the target table as the steps see it. What an engine does with
// the writes is in scrittura_sqlite.cpp and scrittura_postgres.cpp.
#include "travix/trasferimento/scrittura.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include "piattaforma/db/db.h"
#include "travix/console/registro.h"

namespace trasferimento {

namespace {

const QString NonAperta = QStringLiteral("Connessione al database non aperta.");

}  // namespace

QString Scrittore::descrizioneErrore(const QSqlError& e)
{
    QString t = db::unaRiga(e.databaseText());
    if (t.isEmpty())
        t = db::unaRiga(e.text());
    if (t.isEmpty())
        t = QStringLiteral("Errore del database.");
    return t;
}

Scrittore::Scrittore(db::Connessione& c, int righePerGruppo)
    : c_(c), righePerGruppo_(righePerGruppo < 1 ? 1 : righePerGruppo)
{
}

Scrittore::~Scrittore() = default;

db::Connessione& Scrittore::connessione()
{
    completa();
    return c_;
}

void Scrittore::passo(const QString& nome)
{
    passo_ = nome;
    numeroRecord_ = 0;
    ultimoConfermato_ = 0;
    incertiFino_ = 0;
    rifiutatiFino_ = 0;
    recordAperto_ = false;
    chiavi_.clear();
}

void Scrittore::record(const QString& chiave)
{
    ++numeroRecord_;
    recordAperto_ = true;
    chiavi_.emplace_back(numeroRecord_, chiave);
}

bool Scrittore::guasto(const db::ErroreDb& e)
{
    if (fermo())
        return true;
    const db::Guasto g = db::guastoDi(e);
    if (g == db::Guasto::Nessuno)
        return false;
    guasto_ = g;
    testoGuasto_ = e.descrizione;
    // Nothing of a group that did not complete stays half written (a failed commit may
    // leave its transaction open); on a lost connection the server has undone it.
    if (c_.aperta())
        c_.qtPerIstruzioniProprie().rollback();
    inTransazione_ = false;
    fermato();
    return true;
}

void Scrittore::nonAperta()
{
    if (!connessionePersa(NonAperta))
        guasto(db::ErroreDb{.numero = db::Codice::Connessione, .descrizione = NonAperta,
                            .codici = db::codiciDi(c_.motore())});
}

void Scrittore::erroreDb(const QSqlError& e)
{
    if (!guasto(e))
        errore(descrizioneErrore(e));
}

QString Scrittore::motivoFermata() const
{
    return db::descrizioneGuasto(guasto_, testoGuasto_);
}

QString Scrittore::fermata() const
{
    if (!fermo())
        return {};
    const int primo = ultimoConfermato_ + 1;
    QString dove;
    if (!chiavi_.empty() && chiavi_.front().first == primo)
        dove = QStringLiteral("il record %1 dell'archivio (chiave \"%2\") e i successivi non sono stati registrati")
                   .arg(primo)
                   .arg(chiavi_.front().second);
    else
        dove = QStringLiteral("dal record %1 dell'archivio in poi nessun record è stato registrato").arg(primo);
    if (incertiFino_ >= primo)
        dove += QStringLiteral(" (la conferma dei record da %1 a %2 si è interrotta con la connessione: il database "
                               "potrebbe averli registrati)")
                    .arg(primo)
                    .arg(incertiFino_);
    else if (rifiutatiFino_ >= primo)
        dove += QStringLiteral(" (il database ha rifiutato la conferma dei record da %1 a %2, che non ha registrato)")
                    .arg(primo)
                    .arg(rifiutatiFino_);
    return QStringLiteral("Importazione interrotta al passo \"%1\": %2. %3").arg(passo_, dove, motivoFermata());
}

void Scrittore::riga(const QString& testo)
{
    if (fermo())
        return;
    rigaInOrdine(testo);
}

void Scrittore::righeErrore(const QString& premessa, const QString& descrizione)
{
    if (!premessa.isEmpty())
        registro::AggiungiRiga(premessa);
    registro::AggiungiRiga(descrizione);
}

void Scrittore::errore(const QString& descrizione)
{
    if (fermo())
        return;
    if (!premessa_.isEmpty())
        riga(premessa_);
    riga(descrizione);
}

QString Scrittore::identificatore(const QString& nome) const
{
    QSqlDatabase& d = const_cast<db::Connessione&>(c_).qtPerIstruzioniProprie();
    if (d.driver())
        return d.driver()->escapeIdentifier(nome, QSqlDriver::FieldName);
    return QLatin1Char('"') + nome + QLatin1Char('"');
}

QStringList Scrittore::colonne(const QString& tabella, QString* errore)
{
    const QString chiave = tabella.toLower();
    if (auto it = colonne_.constFind(chiave); it != colonne_.constEnd())
        return *it;
    if (auto it = erroriTabella_.constFind(chiave); it != erroriTabella_.constEnd()) {
        if (errore)
            *errore = *it;
        return {};
    }
    if (!c_.aperta()) {
        if (errore)
            *errore = NonAperta;
        nonAperta();
        return {};
    }
    completa();
    db::Connessione::Attesa attesa(c_, QStringLiteral("trasferimento"));
    // The catalogue read does not disturb a transaction in progress on either engine.
    QSqlDatabase& d = c_.qtPerIstruzioniProprie();
    QString nome = tabella;
    const QStringList tabelle = d.tables(QSql::Tables);
    bool trovata = false;
    for (const QString& t : tabelle) {
        if (t.compare(tabella, Qt::CaseInsensitive) == 0) {
            nome = t;
            trovata = true;
            break;
        }
    }
    QStringList nomi;
    if (trovata) {
        const QSqlRecord r = d.record(nome);
        for (int i = 0; i < r.count(); ++i)
            nomi << r.fieldName(i);
    }
    if (nomi.isEmpty()) {
        // A catalogue that cannot be read says nothing of the table: the database is
        // asked once more, and a failure of its own stops the writer.
        QSqlQuery prova(d);
        if (!prova.exec(QStringLiteral("SELECT 1")) && guasto(prova.lastError())) {
            if (errore)
                errore->clear();
            return {};
        }
        const QString e = QStringLiteral("Tabella inesistente nel database: %1.").arg(tabella);
        erroriTabella_.insert(chiave, e);
        if (errore)
            *errore = e;
        return {};
    }
    // The name as the catalogue spells it leads the list, for the statements.
    nomi.prepend(nome);
    colonne_.insert(chiave, nomi);
    return nomi;
}

// The transfer is the connection's only user while it runs, so it drives the
// transactions on the Qt connection itself.
void Scrittore::inizia()
{
    db::Connessione::Attesa attesa(c_, QStringLiteral("trasferimento"));
    if (inTransazione_ || fermo() || !c_.aperta())
        return;
    inTransazione_ = c_.qtPerIstruzioniProprie().transaction();
    if (!inTransazione_ && !guasto(c_.qtPerIstruzioniProprie().lastError()))
        connessionePersa(c_.qtPerIstruzioniProprie().lastError().databaseText());
}

bool Scrittore::conferma(int finoAlRecord)
{
    db::Connessione::Attesa attesa(c_, QStringLiteral("trasferimento"));
    if (!inTransazione_)
        return !fermo();
    inTransazione_ = false;
    if (!c_.qtPerIstruzioniProprie().commit()) {
        const QSqlError e = erroreConferma();
        if (guasto(e) || connessionePersa(e.databaseText())) {
            // Only a connection lost under the COMMIT leaves its fate unknown: the database
            // may have committed before it went, and no answer came. A COMMIT the database
            // answered with a refusal (a full disk, a time limit, a read-only database)
            // stored nothing.
            if (confermaIncerta() && guasto_ == db::Guasto::ConnessionePersa)
                incertiFino_ = finoAlRecord;
            else
                rifiutatiFino_ = finoAlRecord;
            return false;
        }
        // What the commit lost is gone: say so once, the run goes on.
        registro::AggiungiRiga(descrizioneErrore(e));
        c_.qtPerIstruzioniProprie().rollback();
        return false;
    }
    if (finoAlRecord > ultimoConfermato_)
        ultimoConfermato_ = finoAlRecord;
    while (!chiavi_.empty() && chiavi_.front().first <= ultimoConfermato_)
        chiavi_.pop_front();
    return true;
}

bool Scrittore::pronta(QString* descrizione)
{
    if (fermo()) {
        *descrizione = testoGuasto_;
        return false;
    }
    if (!c_.aperta()) {
        *descrizione = NonAperta;
        nonAperta();
        return false;
    }
    return true;
}

bool Scrittore::eseguiConDriver(int istruzione, const QVariantList& valori, QString* descrizione)
{
    std::unique_ptr<QSqlQuery>& preparata = preparate_[std::size_t(istruzione)];
    if (!preparata) {
        auto q = std::make_unique<QSqlQuery>(c_.qtPerIstruzioniProprie());
        if (!q->prepare(istruzioni_.at(istruzione))) {
            *descrizione = descrizioneErrore(q->lastError());
            guasto(q->lastError());
            return false;
        }
        preparata = std::move(q);
    }
    QSqlQuery& q = *preparata;
    for (int i = 0; i < valori.size(); ++i)
        q.bindValue(i, valori.at(i));
    if (!q.exec()) {
        *descrizione = descrizioneErrore(q.lastError());
        guasto(q.lastError());
        q.finish();
        return false;
    }
    q.finish();
    return true;
}

int Scrittore::registra(const QString& sql, const QString& tabella, const QStringList& colonne,
                        const std::vector<db::TipoColonna>& tipi)
{
    if (auto it = numeri_.constFind(sql); it != numeri_.constEnd())
        return *it;
    const int n = int(istruzioni_.size());
    istruzioni_ << sql;
    preparate_.emplace_back();
    registrata(tabella, colonne, tipi);
    numeri_.insert(sql, n);
    return n;
}

void Scrittore::scrivi(const QString& sql, const QVariantList& valori) { scrivi(registra(sql), valori); }

void Scrittore::svuota()
{
    recordNelGruppo_ = 0;
    const bool giaFermo = fermo();
    inviaTutto();
    if (!giaFermo)
        conferma(recordCompleti());
}

void Scrittore::rilascia()
{
    svuota();
    // Letting a prepared statement go is a statement on the server.
    db::Connessione::Attesa attesa(c_, QStringLiteral("trasferimento"));
    for (auto& q : preparate_)
        q.reset();
    lasciaIstruzioni();
}

// ---------------------------------------------------------------------------------------

namespace {
const QString NonApertaTabella = QStringLiteral("Operazione non consentita: la tabella non è aperta.");
const QString NessunaRiga = QStringLiteral("Nessuna riga corrente: la ricerca non ha trovato righe.");
}  // namespace

// A table is opened once before it is closed; a second open is reported.
bool Tabella::giaAperta()
{
    if (aperta_)
        s_.errore(QStringLiteral("Operazione non consentita: la tabella è già aperta."));
    return aperta_;
}

// The columns read for a table (its name as the engine spells it first) become the open
// table's; the statements prepared for another table are forgotten.
void Tabella::assumi(const QStringList& c, bool perRiga)
{
    const bool altra = tabella_ != c.first();
    if (altra) {
        indici_.clear();
        sql_.clear();
        ordine_.clear();
        istruzioneUltima_ = -1;
        // The same table's columns stay as they were read (the Scrittore reads them once).
        tabella_ = c.first();
        colonne_ = c.mid(1);
    }
    if (altra) {
        // What each column holds, found by name; a column the layer cannot describe takes
        // its values as they come.
        db::Connessione& conn = s_.connessione();
        const QStringList nomi = conn.colonne(tabella_);
        const QList<db::TipoColonna> tipi = conn.tipiColonne(tabella_);
        tipi_.assign(std::size_t(colonne_.size()), db::TipoColonna{});
        obbligatorie_.clear();
        for (int i = 0; i < colonne_.size(); ++i) {
            int k = i < nomi.size() && nomi.at(i).compare(colonne_.at(i), Qt::CaseInsensitive) == 0 ? i : -1;
            for (int j = 0; k < 0 && j < nomi.size(); ++j)
                if (nomi.at(j).compare(colonne_.at(i), Qt::CaseInsensitive) == 0)
                    k = j;
            if (k >= 0 && k < tipi.size())
                tipi_[std::size_t(i)] = tipi.at(k);
            if (tipi_[std::size_t(i)].obbligatoria)
                obbligatorie_.push_back(i);
        }
    }
    aperta_ = true;
    perRiga_ = perRiga;
    valori_.clear();
}

void Tabella::apri(const QString& tabella)
{
    if (giaAperta())
        return;
    QString e;
    const QStringList c = s_.colonne(tabella, &e);
    if (c.isEmpty()) {
        s_.errore(e);
        return;
    }
    assumi(c, false);
    trovata_ = false;
    inCorso_ = false;
}

void Tabella::apriRiga(const QString& tabella, const QString& chiave, const QVariant& valore)
{
    if (giaAperta())
        return;
    // What the query finds must see every row written so far.
    s_.svuota();
    QString e;
    const QStringList c = s_.colonne(tabella, &e);
    if (c.isEmpty()) {
        s_.errore(e);
        return;
    }
    db::Connessione& conn = s_.connessione();
    db::Connessione::Attesa attesa(conn, QStringLiteral("trasferimento"));
    QSqlQuery q(conn.qtPerIstruzioniProprie());
    const QString sql = QStringLiteral("select * from %1 where %2 = ?").arg(tabella, chiave);
    if (!q.prepare(sql)) {
        s_.erroreDb(q.lastError());
        return;
    }
    q.addBindValue(valore);
    if (!q.exec()) {
        s_.erroreDb(q.lastError());
        return;
    }
    assumi(c, true);
    trovata_ = q.next();
    passo_ = 0;
    chiave_ = chiave;
    valoreChiave_ = trovata_ ? q.value(chiave) : QVariant();
    inCorso_ = trovata_;
}

int Tabella::indice(const QString& colonna)
{
    if (passo_ < ordine_.size()) {
        // The same literal of the same step shares its characters row after row.
        const QString& prima = ordine_[passo_].first;
        if ((prima.constData() == colonna.constData() && prima.size() == colonna.size()) || prima == colonna)
            return ordine_[passo_++].second;
    }
    if (auto it = indici_.constFind(colonna); it != indici_.constEnd()) {
        if (passo_ < ordine_.size())
            ordine_[passo_] = {colonna, *it};
        else
            ordine_.emplace_back(colonna, *it);
        ++passo_;
        return *it;
    }
    int trovato = -1;
    for (int i = 0; i < colonne_.size(); ++i) {
        if (colonne_.at(i).compare(colonna, Qt::CaseInsensitive) == 0) {
            trovato = i;
            break;
        }
    }
    indici_.insert(colonna, trovato);
    if (passo_ < ordine_.size())
        ordine_[passo_] = {colonna, trovato};
    else
        ordine_.emplace_back(colonna, trovato);
    ++passo_;
    return trovato;
}

void Tabella::salva(bool tieni)
{
    if (perRiga_) {
        if (!valori_.empty()) {
            QStringList set;
            QVariantList v;
            for (const auto& [i, x] : valori_) {
                set << s_.identificatore(colonne_.at(i)) + QStringLiteral(" = ?");
                v << x;
            }
            v << valoreChiave_;
            s_.scrivi(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                          .arg(s_.identificatore(tabella_), set.join(QStringLiteral(", ")), s_.identificatore(chiave_)),
                      v);
        }
        valori_.clear();
        return;
    }
    // A key left without a value (one that could not be computed) refuses the row here on
    // both engines alike: the embedded engine would give a whole-number key a number of
    // its own, and rows of other tables would then hang on a record that is not there.
    for (int k : obbligatorie_) {
        bool data = false;
        for (const auto& [i, x] : valori_)
            if (i == k)
                data = !x.isNull();
        if (!data) {
            s_.errore(QStringLiteral("Riga non scritta nella tabella %1: la colonna %2 è senza valore e non può "
                                     "restare vuota.")
                          .arg(tabella_, colonne_.at(k)));
            if (!tieni)
                valori_.clear();
            inCorso_ = false;
            return;
        }
    }
    QVariantList v;
    v.reserve(qsizetype(valori_.size()));
    for (auto& [i, x] : valori_)
        v << (tieni ? x : std::move(x));
    // The statement depends only on which columns are set, in which order; the rows of a
    // step set the same ones row after row, so the last row's statement is tried first.
    bool stessa = istruzioneUltima_ >= 0 && firmaUltima_.size() == valori_.size();
    for (std::size_t k = 0; stessa && k < valori_.size(); ++k)
        stessa = firmaUltima_[k] == valori_[k].first;
    if (!stessa) {
        QString firma;
        firma.reserve(qsizetype(valori_.size()));
        firmaUltima_.clear();
        for (const auto& [i, x] : valori_) {
            firma += QChar(char16_t(i + 1));
            firmaUltima_.push_back(i);
        }
        auto it = sql_.find(firma);
        if (it == sql_.end()) {
            QStringList colonne, nomi, segni;
            std::vector<db::TipoColonna> tipi;
            for (const auto& [i, x] : valori_) {
                colonne << colonne_.at(i);
                tipi.push_back(tipi_.at(std::size_t(i)));
                nomi << s_.identificatore(colonne_.at(i));
                segni << QStringLiteral("?");
            }
            const QString testo = nomi.isEmpty()
                                    ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(s_.identificatore(tabella_))
                                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(s_.identificatore(tabella_), nomi.join(QLatin1Char(',')),
                                               segni.join(QLatin1Char(',')));
            it = sql_.insert(firma, s_.registra(testo, tabella_, colonne, tipi));
        }
        istruzioneUltima_ = *it;
    }
    s_.scrivi(istruzioneUltima_, v);
    if (!tieni)
        valori_.clear();
    inCorso_ = false;
}

void Tabella::nuova(bool salvaPendente)
{
    if (!aperta_) {
        s_.errore(NonApertaTabella);
        return;
    }
    if (perRiga_) {
        s_.errore(QStringLiteral("Operazione non consentita su una riga cercata."));
        return;
    }
    if (inCorso_ && salvaPendente)
        salva();
    // A row begun and never saved is dropped: the next row starts clean.
    valori_.clear();
    inCorso_ = true;
    passo_ = 0;
}

void Tabella::imposta(const QString& colonna, const QVariant& valore, bool silenzioso)
{
    impostaValore(colonna, valore, silenzioso, QString());
}

void Tabella::imposta(const QString& colonna, const Letto& valore)
{
    impostaValore(colonna, valore.valore, false, valore.testo);
}

void Tabella::impostaValore(const QString& colonna, const QVariant& valore, bool silenzioso, const QString& letto)
{
    if (!aperta_) {
        if (!silenzioso)
            s_.errore(NonApertaTabella);
        return;
    }
    if (!inCorso_) {
        if (!silenzioso)
            s_.errore(NessunaRiga);
        return;
    }
    const int i = indice(colonna);
    if (i < 0) {
        if (!silenzioso)
            s_.errore(QStringLiteral("Colonna inesistente nella tabella %1: %2.").arg(tabella_, colonna));
        return;
    }
    QString perche;
    const std::optional<QVariant> pronto =
        db::valorePerColonna(valore, tipi_.at(std::size_t(i)), tabella_, colonna, &perche, letto);
    if (!pronto) {
        if (!silenzioso)
            s_.errore(perche);
        return;
    }
    for (auto& [j, x] : valori_) {
        if (j == i) {
            x = std::move(*pronto);
            return;
        }
    }
    valori_.emplace_back(i, std::move(*pronto));
}

bool Tabella::valore(const QString& colonna, QVariant* v)
{
    if (!aperta_) {
        s_.errore(NonApertaTabella);
        return false;
    }
    const int i = indice(colonna);
    if (i < 0) {
        s_.errore(QStringLiteral("Colonna inesistente nella tabella %1: %2.").arg(tabella_, colonna));
        return false;
    }
    for (const auto& [j, x] : valori_) {
        if (j == i) {
            *v = x;
            return true;
        }
    }
    *v = QVariant();
    return true;
}

void Tabella::aggiorna()
{
    if (!aperta_) {
        s_.errore(NonApertaTabella);
        return;
    }
    if (!inCorso_) {
        s_.errore(NessunaRiga);
        return;
    }
    if (perRiga_) {
        salva();
        return;
    }
    // The row stays current after its save, so its values can still be read back.
    salva(true);
    inCorso_ = false;
}

void Tabella::aggiornaTutto()
{
    if (!aperta_) {
        s_.errore(NonApertaTabella);
        return;
    }
    if (inCorso_ && !perRiga_)
        salva();
    else if (perRiga_)
        salva();
}

void Tabella::chiudi()
{
    if (!aperta_) {
        s_.errore(NonApertaTabella);
        return;
    }
    aperta_ = false;
    inCorso_ = false;
    trovata_ = false;
    valori_.clear();
}

}  // namespace trasferimento
