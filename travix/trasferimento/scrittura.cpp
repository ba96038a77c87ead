#include "travix/trasferimento/scrittura.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include "piattaforma/db/copia.h"
#include "piattaforma/db/db.h"
#include "travix/console/registro.h"

namespace trasferimento {

namespace {

const QString NonAperta = QStringLiteral("Connessione al database non aperta.");

QString descrizioneErrore(const QSqlError& e)
{
    QString t = db::unaRiga(e.databaseText());
    if (t.isEmpty())
        t = db::unaRiga(e.text());
    if (t.isEmpty())
        t = QStringLiteral("Errore del database.");
    return t;
}

// The engine's own message, worded as the driver's error with that message.
QString descrizioneMotore(const QString& messaggio)
{
    return descrizioneErrore(QSqlError(QString(), messaggio));
}

}  // namespace

Scrittore::Scrittore(db::Connessione& c, int righePerGruppo)
    : c_(c), server_(c.motore() == db::Motore::Postgres), righePerGruppo_(righePerGruppo < 1 ? 1 : righePerGruppo)
{
}

Scrittore::~Scrittore() { svuota(); }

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
        c_.qt().rollback();
    inTransazione_ = false;
    // The lines of the groups not stored keep their place before the stop line: the
    // group sent first, here; a group being sent, by its sender; the one still waiting,
    // at svuota.
    std::vector<Voce> gruppo;
    gruppo.swap(inVolo_);
    righeDi(gruppo);
    return true;
}

bool Scrittore::caricoInterrotto(const QString& descrizione)
{
    QString motivo;
    if (!server_ || !db::connessioneInterrotta(c_.qt(), &motivo))
        return false;
    if (motivo.isEmpty())
        motivo = descrizione;
    return guasto(db::ErroreDb{db::Codice::Connessione, db::unaRiga(motivo), QStringLiteral("QPSQL"), QString(), 0});
}

void Scrittore::erroreDb(const QSqlError& e)
{
    if (!guasto(e))
        errore(descrizioneErrore(e));
}

void Scrittore::righeDi(const std::vector<Voce>& gruppo)
{
    for (const Voce& v : gruppo)
        if (v.istruzione < 0)
            registro::AggiungiRiga(v.testo);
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
    return QStringLiteral("Importazione interrotta al passo \"%1\": %2. %3").arg(passo_, dove, motivoFermata());
}

void Scrittore::riga(const QString& testo)
{
    if (fermo())
        return;
    if (server_ && (!attesa_.empty() || !inVolo_.empty())) {
        Voce v;
        v.testo = testo;
        attesa_.push_back(std::move(v));
        return;
    }
    registro::AggiungiRiga(testo);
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
    QSqlDatabase& d = const_cast<db::Connessione&>(c_).qt();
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
        if (!caricoInterrotto(NonAperta))
            guasto(db::ErroreDb{db::Codice::Connessione, NonAperta, QString(), QString(), 0});
        return {};
    }
    completa();
    db::Connessione::Attesa attesa(c_, QStringLiteral("trasferimento"));
    // The catalogue read does not disturb a transaction in progress on either engine.
    QSqlDatabase& d = c_.qt();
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
    inTransazione_ = c_.qt().transaction();
    if (!inTransazione_ && !guasto(c_.qt().lastError()))
        caricoInterrotto(c_.qt().lastError().databaseText());
}

bool Scrittore::conferma(int finoAlRecord)
{
    db::Connessione::Attesa attesa(c_, QStringLiteral("trasferimento"));
    if (!inTransazione_)
        return !fermo();
    inTransazione_ = false;
    if (!c_.qt().commit()) {
        QSqlError e = c_.qt().lastError();
        // The driver keeps no result code of a failed commit on the embedded engine.
        if (!server_ && e.nativeErrorCode().isEmpty())
            e = QSqlError(e.driverText(), e.databaseText(), e.type(), QString::number(db::codiceErroreSqlite(c_.qt())));
        if (guasto(e) || caricoInterrotto(e.databaseText())) {
            // The server may have committed before the connection went: no answer came.
            if (server_)
                incertiFino_ = finoAlRecord;
            return false;
        }
        // What the commit lost is gone: say so once, the run goes on.
        registro::AggiungiRiga(descrizioneErrore(e));
        c_.qt().rollback();
        return false;
    }
    if (finoAlRecord > ultimoConfermato_)
        ultimoConfermato_ = finoAlRecord;
    while (!chiavi_.empty() && chiavi_.front().first <= ultimoConfermato_)
        chiavi_.pop_front();
    return true;
}

void Scrittore::annulla()
{
    db::Connessione::Attesa attesa(c_, QStringLiteral("trasferimento"));
    if (!inTransazione_)
        return;
    inTransazione_ = false;
    c_.qt().rollback();
}

bool Scrittore::comando(const QString& sql)
{
    db::Connessione::Attesa attesa(c_, QStringLiteral("trasferimento"));
    QSqlQuery q(c_.qt());
    return q.exec(sql);
}

bool Scrittore::esegui(const Voce& v, QString* descrizione)
{
    db::Connessione::Attesa attesa(c_, QStringLiteral("trasferimento"));
    if (fermo()) {
        *descrizione = testoGuasto_;
        return false;
    }
    if (!c_.aperta()) {
        *descrizione = NonAperta;
        if (!caricoInterrotto(NonAperta))
            guasto(db::ErroreDb{db::Codice::Connessione, NonAperta, QString(), QString(), 0});
        return false;
    }
    Preparata& preparata = preparate_[std::size_t(v.istruzione)];
    if (!server_) {
        if (!preparata.diretta) {
            QString m;
            preparata.diretta = db::IstruzioneSqlite::prepara(c_.qt(), istruzioni_.at(v.istruzione), &m);
            if (!preparata.diretta) {
                *descrizione = descrizioneMotore(m);
                return false;
            }
        }
        QString m;
        switch (preparata.diretta->esegui(v.valori, &m)) {
        case db::IstruzioneSqlite::Esito::Fatta:
            return true;
        case db::IstruzioneSqlite::Esito::Rifiutata:
            *descrizione = descrizioneMotore(m);
            guasto(c_.erroreDi(QSqlError(QString(), m, QSqlError::StatementError,
                                         QString::number(preparata.diretta->codiceErrore()))));
            return false;
        case db::IstruzioneSqlite::Esito::DaDriver:
            break;
        }
    }
    if (!preparata.qt) {
        auto q = std::make_unique<QSqlQuery>(c_.qt());
        if (!q->prepare(istruzioni_.at(v.istruzione))) {
            *descrizione = descrizioneErrore(q->lastError());
            guasto(q->lastError());
            return false;
        }
        preparata.qt = std::move(q);
    }
    QSqlQuery& q = *preparata.qt;
    for (int i = 0; i < v.valori.size(); ++i)
        q.bindValue(i, v.valori.at(i));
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
    Inserimento i;
    if (server_ && !colonne.isEmpty() && tipi.size() == std::size_t(colonne.size())) {
        i.tabella = tabella;
        i.colonne = colonne;
        i.tipi = tipi;
    }
    inserimenti_.push_back(std::move(i));
    numeri_.insert(sql, n);
    return n;
}

void Scrittore::scrivi(const QString& sql, const QVariantList& valori) { scrivi(registra(sql), valori); }

void Scrittore::scrivi(int istruzione, const QVariantList& valori)
{
    Voce v;
    v.istruzione = istruzione;
    v.valori = valori;
    v.premessa = premessa_;
    if (fermo())
        return;
    if (!server_) {
        inizia();
        QString d;
        if (!esegui(v, &d) && !fermo())
            righeErrore(v.premessa, d);
        return;
    }
    attesa_.push_back(std::move(v));
    attesaConIstruzioni_ = true;
}

void Scrittore::fineRecord(bool restaAperto)
{
    recordAperto_ = restaAperto && numeroRecord_ > 0;
    if (fermo() || ++recordNelGruppo_ < righePerGruppo_)
        return;
    recordNelGruppo_ = 0;
    if (server_)
        inviaGruppo();
    else
        conferma(recordCompleti());
}

void Scrittore::inviaGruppo()
{
    completa();
    if (attesa_.empty() || fermo())
        return;
    std::vector<Voce> gruppo;
    gruppo.swap(attesa_);
    const bool conIstruzioni = attesaConIstruzioni_;
    attesaConIstruzioni_ = false;
    const int fino = recordCompleti();

    if (conIstruzioni && c_.aperta()) {
        switch (carica(gruppo, fino)) {
        case Carico::InVolo:
            return;
        case Carico::Rifiutato:
            if (fermo()) {
                righeDi(gruppo);
                return;
            }
            ripetiCaricando(gruppo, fino);
            return;
        case Carico::NonPossibile:
            if (fermo()) {
                righeDi(gruppo);
                return;
            }
            break;
        }
    }

    bool riuscito = true;
    if (conIstruzioni && c_.aperta()) {
        inizia();
        for (const Voce& v : gruppo) {
            if (v.istruzione < 0 || fermo())
                continue;
            QString d;
            if (!esegui(v, &d)) {
                riuscito = false;
                break;
            }
        }
        if (fermo()) {
            righeDi(gruppo);
            return;
        }
        if (riuscito)
            conferma(fino);
        else
            annulla();
    } else if (conIstruzioni) {
        riuscito = false;
    }

    if (riuscito || fermo()) {
        righeDi(gruppo);
        return;
    }
    ripeti(gruppo, fino);
}

// Sent again one statement at a time, each behind its own savepoint, so that only the
// refused ones are missing and their lines come out where they belong.
void Scrittore::ripeti(const std::vector<Voce>& gruppo, int finoAlRecord)
{
    if (c_.aperta())
        inizia();
    for (const Voce& v : gruppo) {
        if (v.istruzione < 0) {
            registro::AggiungiRiga(v.testo);
            continue;
        }
        QString d;
        if (!daSola(v, &d) && !fermo())
            righeErrore(v.premessa, d);
    }
    conferma(finoAlRecord);
}

// One statement behind its own savepoint, so that its refusal undoes only itself.
bool Scrittore::daSola(const Voce& v, QString* descrizione)
{
    db::Connessione::Attesa attesa(c_, QStringLiteral("trasferimento"));
    const bool protetta = inTransazione_ && comando(QStringLiteral("SAVEPOINT riga_trasferita"));
    if (esegui(v, descrizione)) {
        if (protetta)
            comando(QStringLiteral("RELEASE SAVEPOINT riga_trasferita"));
        return true;
    }
    if (protetta)
        comando(QStringLiteral("ROLLBACK TO SAVEPOINT riga_trasferita"));
    return false;
}

// The group's added rows as COPY lines, one lot per run of rows of one statement; the
// lots in the order they are loaded: the tables as they first come, the rows of a table
// in their order (its identity numbers come out as the statements would give them).
// False when a row cannot be loaded exactly as its statement would store it.
bool Scrittore::componi(const std::vector<Voce>& gruppo, std::vector<Lotto>& lotti)
{
    std::vector<Lotto> tutti;
    std::vector<std::vector<std::size_t>> perTabella;
    QHash<QString, std::size_t> tabelle;
    std::vector<std::size_t> tabellaDi(inserimenti_.size(), std::size_t(-1));  // by statement
    const QSqlDriver* driver = c_.qt().driver();
    for (std::size_t k = 0; k < gruppo.size(); ++k) {
        const Voce& v = gruppo[k];
        if (v.istruzione < 0)
            continue;
        const Inserimento& ins = inserimenti_[std::size_t(v.istruzione)];
        if (ins.tabella.isEmpty() || v.valori.size() != ins.colonne.size())
            return false;
        std::size_t& t = tabellaDi[std::size_t(v.istruzione)];
        if (t == std::size_t(-1)) {
            auto it = tabelle.constFind(ins.tabella);
            if (it == tabelle.constEnd()) {
                it = tabelle.insert(ins.tabella, perTabella.size());
                perTabella.emplace_back();
            }
            t = *it;
        }
        auto& suoi = perTabella[t];
        if (suoi.empty() || tutti[suoi.back()].istruzione != v.istruzione) {
            suoi.push_back(tutti.size());
            tutti.emplace_back();
            tutti.back().istruzione = v.istruzione;
        }
        Lotto& l = tutti[suoi.back()];
        l.voci.push_back(k);
        l.inizi.push_back(l.righe.size());
        for (qsizetype i = 0; i < v.valori.size(); ++i) {
            if (i > 0)
                l.righe += '\t';
            if (!db::campoCopia(l.righe, v.valori.at(i), ins.tipi[std::size_t(i)], driver))
                return false;
        }
        l.righe += '\n';
    }
    lotti.clear();
    for (const auto& suoi : perTabella)
        for (std::size_t i : suoi) {
            tutti[i].inizi.push_back(tutti[i].righe.size());
            lotti.push_back(std::move(tutti[i]));
        }
    return !lotti.empty();
}

// The group in one transaction, the last lot left to the server while the transfer
// reads on (completa reads its answer). A refused lot rolls the transaction back.
Scrittore::Carico Scrittore::carica(std::vector<Voce>& gruppo, int finoAlRecord)
{
    std::vector<Lotto> lotti;
    if (!componi(gruppo, lotti))
        return Carico::NonPossibile;
    inizia();
    if (!inTransazione_)
        return Carico::NonPossibile;
    for (std::size_t k = 0; k < lotti.size(); ++k) {
        const Inserimento& ins = inserimenti_[std::size_t(lotti[k].istruzione)];
        QString perche;
        db::Connessione::Attesa attesa(c_, QStringLiteral("trasferimento"));
        const bool inviato = db::inviaCopia(c_.qt(), ins.tabella, ins.colonne, lotti[k].righe, &perche);
        if (inviato && k + 1 == lotti.size()) {
            inVolo_.swap(gruppo);
            finoInVolo_ = finoAlRecord;
            return Carico::InVolo;
        }
        if (!inviato || !db::fineCopia(c_.qt(), &perche)) {
            if (!caricoInterrotto(perche))
                annulla();
            return Carico::Rifiutato;
        }
    }
    return Carico::Rifiutato;  // not reached: the last lot returns above
}

// A refused group again, in one transaction: each lot loaded whole behind a savepoint,
// a refused one in halves, down to the rows that go alone, by statement. The lines come
// out in the group's order, a refused row's where its statement stands.
void Scrittore::ripetiCaricando(const std::vector<Voce>& gruppo, int finoAlRecord)
{
    std::vector<Lotto> lotti;
    if (c_.aperta() && componi(gruppo, lotti))
        inizia();
    if (fermo()) {
        righeDi(gruppo);
        return;
    }
    if (!inTransazione_) {
        ripeti(gruppo, finoAlRecord);
        return;
    }
    std::vector<std::optional<QString>> rifiuti(gruppo.size());
    for (const Lotto& l : lotti)
        isola(l, 0, l.voci.size(), gruppo, rifiuti);
    conferma(finoAlRecord);
    for (std::size_t k = 0; k < gruppo.size(); ++k) {
        const Voce& v = gruppo[k];
        if (v.istruzione < 0)
            registro::AggiungiRiga(v.testo);
        else if (rifiuti[k] && !fermo())
            righeErrore(v.premessa, *rifiuti[k]);
    }
}

void Scrittore::isola(const Lotto& l, std::size_t da, std::size_t a, const std::vector<Voce>& gruppo,
                      std::vector<std::optional<QString>>& rifiuti)
{
    if (fermo())
        return;
    if (a - da == 1) {
        QString d;
        if (!daSola(gruppo[l.voci[da]], &d))
            rifiuti[l.voci[da]] = d;
        return;
    }
    const Inserimento& ins = inserimenti_[std::size_t(l.istruzione)];
    const QByteArray righe = l.righe.mid(l.inizi[da], l.inizi[a] - l.inizi[da]);
    if (comando(QStringLiteral("SAVEPOINT lotto_trasferito"))) {
        QString perche;
        bool copiate = false;
        {
            db::Connessione::Attesa attesa(c_, QStringLiteral("trasferimento"));
            copiate = db::copiaDentro(c_.qt(), ins.tabella, ins.colonne, righe, &perche);
        }
        if (copiate) {
            comando(QStringLiteral("RELEASE SAVEPOINT lotto_trasferito"));
            return;
        }
        if (caricoInterrotto(perche))
            return;
        comando(QStringLiteral("ROLLBACK TO SAVEPOINT lotto_trasferito"));
        comando(QStringLiteral("RELEASE SAVEPOINT lotto_trasferito"));
    }
    const std::size_t meta = da + (a - da) / 2;
    isola(l, da, meta, gruppo, rifiuti);
    isola(l, meta, a, gruppo, rifiuti);
}

// The answer to the group left to the server: committed with its lines, or, refused,
// sent again down to its refused rows.
void Scrittore::completa()
{
    if (inVolo_.empty())
        return;
    QString perche;
    bool finita = false;
    {
        db::Connessione::Attesa attesa(c_, QStringLiteral("trasferimento"));
        finita = db::fineCopia(c_.qt(), &perche);
    }
    if (!finita) {
        if (caricoInterrotto(perche))
            return;
        std::vector<Voce> gruppo;
        gruppo.swap(inVolo_);
        annulla();
        ripetiCaricando(gruppo, finoInVolo_);
        return;
    }
    // A commit lost with the connection leaves the group to the stop (guasto).
    if (!conferma(finoInVolo_) && fermo())
        return;
    std::vector<Voce> gruppo;
    gruppo.swap(inVolo_);
    righeDi(gruppo);
}

void Scrittore::svuota()
{
    recordNelGruppo_ = 0;
    if (fermo()) {
        std::vector<Voce> gruppo;
        gruppo.swap(attesa_);
        righeDi(gruppo);
        return;
    }
    if (server_) {
        inviaGruppo();
        completa();
    }
    conferma(recordCompleti());
}

void Scrittore::rilascia()
{
    svuota();
    // Letting a prepared statement go is a statement on the server.
    db::Connessione::Attesa attesa(c_, QStringLiteral("trasferimento"));
    for (auto& p : preparate_) {
        p.qt.reset();
        p.diretta.reset();
    }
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
    QSqlQuery q(conn.qt());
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
