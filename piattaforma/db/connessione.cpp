// The generic connection: opening and closing, its error list, the statement cache and
// the catalogue of its tables, statements and rows added, transactions and savepoints
// (Transazione with them), and the reopening of a lost connection. What differs per
// engine it asks of the engine's dialect (dialetto.h: the SQL, the mapping of errors) and
// of its own session with the engine (sessione.h: the opening, the bound on a wait
// (Attesa), whether the server closed the socket, the settling of a commit whose answer
// was lost). The reads are in lettura.cpp, the values in valori.cpp.
#include "piattaforma/db/db.h"

#include "piattaforma/db/connessione_interna.h"
#include "piattaforma/db/dialetto.h"
#include "piattaforma/db/sessione.h"
#include "piattaforma/db/sintassi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>

#include <algorithm>
#include <atomic>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace db {

// ---------------------------------------------------------------- Attesa

Connessione::Attesa::Attesa(Connessione& c, const QString& origine) : c_(c), origine_(origine)
{
    if (c_.attese_++ > 0 || !c_.sessione_)
        return;
    armata_ = c_.sessione_->armaAttesa(c_.db_, c_.parametri_);
    primoErrore_ = c_.errori_.size();
}

Connessione::Attesa::~Attesa()
{
    --c_.attese_;
    QString testo;
    if (!armata_ || !c_.sessione_->disarmaAttesa(c_.parametri_, &testo))
        return;
    // The program cut the connection: what the client library made of the cut (a server
    // that closed it, as if it had crashed) is not the cause, and goes.
    QList<ErroreDb>& errori = c_.errori_;
    const auto daQui = errori.begin() + std::min(primoErrore_, errori.size());
    errori.erase(std::remove_if(daQui, errori.end(),
                                [](const ErroreDb& e) { return e.erroreNativo == Nativo::ServerNonAttivo; }),
                 errori.end());
    c_.erroreLayer(Codice::Connessione, testo, origine_, Nativo::ServerNonAttivo);
}

// ---------------------------------------------------------------- free helpers

bool sincronizzaCartella(const QString& cartella)
{
    const int d = ::open(QFile::encodeName(cartella).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0)
        return false;
    const bool fatto = ::fsync(d) == 0;
    return ::close(d) == 0 && fatto;
}

Motore motoreDelServer(const QString& server)
{
    return server.trimmed().compare(QLatin1String(ServerLocale), Qt::CaseInsensitive) == 0
               ? Motore::Sqlite
               : Motore::Postgres;
}

QString serverDellaCartella(const QString& cartella)
{
    QFile f(QDir(cartella.isEmpty() ? QStringLiteral(".") : cartella).filePath(QStringLiteral("serv.dat")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString riga = QString::fromUtf8(f.readLine());
    while (riga.endsWith(u'\n') || riga.endsWith(u'\r'))
        riga.chop(1);
    qsizetype i = 0;
    while (i < riga.size() && riga[i] == u' ')
        ++i;
    riga = riga.mid(i);
    if (riga.startsWith(u'"')) {
        const qsizetype fine = riga.indexOf(u'"', 1);
        return fine < 0 ? riga.mid(1) : riga.mid(1, fine - 1);
    }
    const qsizetype virgola = riga.indexOf(u',');
    return virgola < 0 ? riga : riga.left(virgola);
}

QString fileDatabaseLocale(const QString& cartella, const QString& nome)
{
    const QDir dir(cartella.isEmpty() ? QStringLiteral(".") : cartella);
    const QString file = nome + QStringLiteral(".mdf");
    const QString esatto = dir.filePath(file);
    if (QFileInfo::exists(esatto))
        return esatto;
    // The program folder lists its databases in any letter case (NOME.MDF is NOME).
    const QStringList voci = dir.entryList({QStringLiteral("*.mdf")}, QDir::Files | QDir::Hidden);
    for (const QString& v : voci)
        if (v.compare(file, Qt::CaseInsensitive) == 0)
            return dir.filePath(v);
    return esatto;
}

// ---------------------------------------------------------------- Transazione

Transazione::Transazione(Connessione& c) : c_(c)
{
    iniziata_ = c_.iniziaTransazione();
}

Transazione::Transazione(Connessione& c, int attesaBloccoMs) : c_(c), attesaPropria_(true)
{
    iniziata_ = c_.iniziaTransazione(attesaBloccoMs);
}

Transazione::Transazione(Connessione& c, int attesaBloccoMs, Lotto& con) : c_(c), attesaPropria_(true)
{
    iniziata_ = c_.iniziaTransazione(attesaBloccoMs, con);
}

Transazione::~Transazione()
{
    if (iniziata_ && !chiusa_ && c_.inTransazione())
        c_.annullaTransazione();
    if (attesaPropria_)
        c_.ripristinaAttesaBlocco();
}

bool Transazione::conferma()
{
    if (!iniziata_ || chiusa_) {
        c_.erroreLayer(Codice::Uso, QStringLiteral("Nessuna transazione da confermare."),
                       QStringLiteral("conferma"));
        return false;
    }
    chiusa_ = true;
    return c_.confermaTransazione();
}

void Transazione::annulla()
{
    if (iniziata_ && !chiusa_) {
        chiusa_ = true;
        if (c_.inTransazione())
            c_.annullaTransazione();
    }
}

// ---------------------------------------------------------------- Connessione

Connessione::Connessione() = default;

Connessione::~Connessione()
{
    chiudi();
}

bool Connessione::apri(const ParametriConnessione& p)
{
    chiudi();
    parametri_ = p;
    motore_ = motoreDelServer(p.server);
    // The session holds the server's watchdog: kept while the engine stays.
    if (!sessione_ || sessione_->motore() != motore_)
        sessione_ = creaSessione(motore_);
    dialetto_ = &sessione_->dialetto();
    static std::atomic<int> contatore{0};
    nomeQt_ = QStringLiteral("db_connessione_%1").arg(++contatore);
    db_ = QSqlDatabase::addDatabase(dialetto_->driverQt(), nomeQt_);
    QList<ErroreDb> errori;
    bool ok = db_.isValid();
    if (!ok)
        errori.append({.numero = Codice::Connessione,
                       .descrizione = QStringLiteral("Il driver %1 non è disponibile.").arg(dialetto_->driverQt()),
                       .origine = dialetto_->driverQt(),
                       .codici = codiciDi(motore_)});
    else
        ok = sessione_->apri(db_, p, errori);
    if (!ok) {
        for (ErroreDb& e : errori)
            e.apertura = !riaprendo_;
        errori_.append(errori);
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(nomeQt_);
        nomeQt_.clear();
        return false;
    }
    cache_ = std::make_unique<Cache>();
    vita_ = std::make_shared<int>(0);
    riapribile_ = true;
    consegnataAlChiamante_ = false;
    return true;
}

void Connessione::chiudi()
{
    riapribile_ = false;
    {
        // Letting a prepared statement go tells the server to free it, a wait like any
        // statement's: the program's end, too, is bounded on a server that does not answer.
        // One bound for all: once it has run out the connection is lost and the rest fail at once.
        Attesa attesa(*this, QStringLiteral("chiudi"));
        // A connection the server has closed is found so before anything is sent: neither
        // the statements let go nor a ROLLBACK go into a stream that has ended.
        const bool persa = persaSulSocket();
        if (sessione_)
            sessione_->lasciaIstruzioni();
        if (cache_) {
            // Statements still held by reads are closed here: those reads then just end.
            for (const auto& ist : std::as_const(cache_->istruzioni))
                ist->q.reset();
            for (const auto& w : cache_->prestate)
                if (auto ist = w.lock())
                    ist->q.reset();
            cache_.reset();
        }
        vita_.reset();
        if (db_.isValid()) {
            if (db_.isOpen() && inTransazione_ && !persa) {
                QSqlQuery q(db_);
                q.exec(QStringLiteral("ROLLBACK"));
            }
            // Its farewell, too, is sent on the socket.
            db_.close();
        }
    }
    if (sessione_)
        sessione_->connessioneChiusa();
    db_ = QSqlDatabase();
    if (!nomeQt_.isEmpty())
        QSqlDatabase::removeDatabase(nomeQt_);
    nomeQt_.clear();
    inTransazione_ = false;
}

bool Connessione::aperta() const
{
    return cache_ && db_.isValid() && db_.isOpen();
}

QString Connessione::ultimoErrore() const
{
    return errori_.isEmpty() ? QString() : errori_.last().descrizione;
}

void Connessione::erroreLayer(long numero, const QString& descrizione, const QString& origine, long nativo)
{
    errori_.append({.numero = numero, .descrizione = descrizione, .origine = origine, .erroreNativo = nativo,
                    .codici = codiciDi(motore_)});
}

void Connessione::registraErrore(const QSqlError& e, const QString& origine)
{
    errori_.append(erroreDi(e, origine));
}

void Connessione::registraErrore(const QSqlQuery& q, const QString& origine)
{
    ErroreDb e = erroreDi(q.lastError(), origine);
    nominaTabelle(e, q.lastQuery());
    errori_.append(e);
}

ErroreDb Connessione::erroreDi(const QSqlError& e, const QString& origine) const
{
    if (sessione_)
        return sessione_->errore(e, origine, parametri_, db_);
    return {.numero = Codice::Database, .descrizione = e.text(), .origine = origine, .codici = codiciDi(motore_)};
}

bool Connessione::persaSulSocket()
{
    // Opened by us (cache_) and lost since: Qt's driver closes itself when it finds the
    // connection gone.
    return cache_ && sessione_->persaSulSocket(db_);
}

bool Connessione::apertaORiaperta(const QString& origine)
{
    // Open until now, and found closed on its socket: the server closed it since the last
    // statement (a session ended by the administrator, a server that stopped).
    bool chiusaDalServer = false;
    if (aperta()) {
        if (!persaSulSocket())
            return true;
        chiusaDalServer = true;
    }
    if (inTransazione_) {
        // The server rolled the transaction back with the connection; a new connection
        // would run the transaction's remaining statements outside of it.
        const QString causa = chiusaDalServer ? sessione_->chiusaDalServer(parametri_) : QString();
        erroreLayer(Codice::Connessione,
                    causa.isEmpty() ? QStringLiteral("La connessione al database si è interrotta durante una "
                                                     "transazione, che non è stata completata.")
                                    : causa + QStringLiteral(" La transazione in corso non è stata completata."),
                    origine, Nativo::ServerNonAttivo);
        return false;
    }
    // Only between operations: one under way holds statements of this connection, and so
    // does a read still being gone through, which the new connection would end as if its
    // rows were all there. Nor under a caller that holds statements of its own on the
    // Qt connection: they would run on one that is gone.
    if (riapribile_ && attese_ == 0 && !letturaInCorso() && !consegnataAlChiamante_) {
        // Lost (the server restarted, the network went down): opened again as it was.
        const ParametriConnessione p = parametri_;
        riaprendo_ = true;
        const bool riaperta = apri(p);
        riaprendo_ = false;
        riapribile_ = true;
        if (riaperta)
            return true;
        return false;
    }
    if (riapribile_) {
        erroreLayer(Codice::Connessione, QStringLiteral("La connessione al database si è interrotta."), origine,
                    Nativo::ServerNonAttivo);
        return false;
    }
    erroreLayer(Codice::Connessione, QStringLiteral("La connessione al database non è aperta."), origine);
    return false;
}

bool Connessione::letturaInCorso() const
{
    if (!cache_)
        return false;
    for (const auto& ist : std::as_const(cache_->istruzioni))
        if (ist->inUso)
            return true;
    for (const auto& w : cache_->prestate)
        if (const auto ist = w.lock(); ist && ist->inUso)
            return true;
    return false;
}

void Connessione::dimenticaSchema()
{
    if (!cache_)
        return;
    cache_->tabelle.clear();
    cache_->riscritture.clear();
    cache_->inserimenti.clear();
    cache_->ultimaTabella.clear();
    cache_->ultimePosizioni.clear();
    cache_->ultimaIstruzione.reset();
    if (sessione_)
        sessione_->lasciaIstruzioni();
    // A prepared read of "select *" must not outlive a change of its table's columns.
    for (auto it = cache_->istruzioni.begin(); it != cache_->istruzioni.end();) {
        if (!(*it)->inUso)
            it = cache_->istruzioni.erase(it);
        else
            ++it;
    }
}

std::shared_ptr<Connessione::Istruzione> Connessione::prendi(const QString& sql, const QString& origine,
                                                             bool schemaVisto)
{
    if (!schemaVisto && sessione_->schemaCambiato(db_))
        dimenticaSchema();
    const auto it = cache_->istruzioni.constFind(sql);
    const bool presente = it != cache_->istruzioni.cend();
    if (presente && !(*it)->inUso && (*it)->q) {
        (*it)->inUso = true;
        return *it;
    }
    auto ist = std::make_shared<Istruzione>();
    ist->q.emplace(db_);
    ist->q->setForwardOnly(dialetto_->soloAvanti());
    if (!ist->q->prepare(sql)) {
        registraErrore(*ist->q, origine);
        return nullptr;
    }
    ist->inUso = true;
    if (!presente) {
        if (cache_->istruzioni.size() >= 512) {
            for (auto i = cache_->istruzioni.begin(); i != cache_->istruzioni.end();) {
                if (!(*i)->inUso)
                    i = cache_->istruzioni.erase(i);
                else
                    ++i;
            }
        }
        ist->inCache = true;
        cache_->istruzioni.insert(sql, ist);
    } else {
        auto& v = cache_->prestate;
        if (v.size() > 64)
            v.erase(std::remove_if(v.begin(), v.end(), [](const auto& w) { return w.expired(); }), v.end());
        v.push_back(ist);
    }
    return ist;
}

bool Connessione::esegui(Istruzione& ist, const QVariantList& valori, const QString& origine)
{
    for (bool primaVolta = true;; primaVolta = false) {
        QSqlQuery& q = *ist.q;
        for (int i = 0; i < valori.size(); ++i)
            q.bindValue(i, dialetto_->perVincolo(valori[i]));
        if (q.exec())
            return true;
        // Kept prepared on the server, and refused for that alone (a table changed under
        // it, its name no longer known there): prepared anew and run again, where the
        // refusal took no transaction with it.
        if (primaVolta && !inTransazione_ && sessione_->daPreparareDiNuovo(q.lastError())) {
            const QString sql = q.lastQuery();
            ist.q.emplace(db_);
            ist.q->setForwardOnly(dialetto_->soloAvanti());
            if (ist.q->prepare(sql))
                continue;
        }
        registraErrore(*ist.q, origine);
        return false;
    }
}

bool Connessione::esegui(const QString& sql, const QVariantList& valori, int* righe)
{
    const QString origine = QStringLiteral("esegui");
    if (righe)
        *righe = 0;
    // Held for the collecting Lotto, unless its caller waits for the rows it changed.
    if (raccolta_ && !righe) {
        raccolta_->esegui(sql, valori);
        return true;
    }
    if (!inviaRaccolta() || !apertaORiaperta(origine))
        return false;
    Attesa attesa(*this, origine);
    if (valori.isEmpty()) {
        // Without values the text goes as it is: schema statements, and on the server
        // several statements in one text.
        QSqlQuery q(db_);
        const bool ok = q.exec(sql);
        if (!ok)
            registraErrore(q, origine);
        else if (righe)
            *righe = q.numRowsAffected();
        q = QSqlQuery();
        if (sintassi::cambiaSchema(sql))
            dimenticaSchema();
        return ok;
    }
    std::shared_ptr<Istruzione> ist = prendi(sql, origine);
    if (!ist)
        return false;
    const bool ok = esegui(*ist, valori, origine);
    if (ok && righe)
        *righe = ist->q->numRowsAffected();
    ist->q->finish();
    ist->inUso = false;
    return ok;
}

const Connessione::InfoTabella* Connessione::infoTabella(const QString& nome, bool erroreSeManca,
                                                         const QString& origine)
{
    if (!apertaORiaperta(origine))
        return nullptr;
    const QString chiave = minuscolo(nome);
    if (const auto it = cache_->tabelle.constFind(chiave); it != cache_->tabelle.cend())
        return it->get();
    // The table and its columns, asked together where the session sends statements so (one
    // round trip on a server): the columns by the name as given, asked again by the
    // catalogue's own spelling only where that differs. Elsewhere one by one, each read
    // whole as Qt's driver reads it, as the catalogue's own reads (a Lotto's would look
    // their tables up here again).
    auto chiedi = [&](const QList<Lotto::Istruzione>& istruzioni, QList<Righe>& letture) {
        if (const std::optional<bool> insieme = sessione_->lotto(*this, db_, istruzioni, letture))
            return *insieme;
        for (const Lotto::Istruzione& i : istruzioni) {
            Lettura l = leggiInterna(i.sql, i.valori, QStringLiteral("catalogo"));
            if (!l.valida())
                return false;
            aggiungiRighe(l, letture[i.lettura]);
        }
        return true;
    };
    // After what a collecting Lotto holds, as any read: it may make the table.
    if (!inviaRaccolta())
        return nullptr;
    QList<Righe> letture(2);
    if (!chiedi({{dialetto_->sqlTabella(), {nome, nome}, 0}, {dialetto_->sqlColonne(), {nome}, 1}}, letture))
        return nullptr;
    const Righe& tabella = letture[0];
    if (tabella.righe.isEmpty() || tabella.righe.front().size() < 2) {
        if (erroreSeManca)
            erroreLayer(Codice::Inesistente, QStringLiteral("La tabella \"%1\" non esiste.").arg(nome), origine);
        return nullptr;
    }
    auto info = std::make_shared<InfoTabella>();
    info->nome = tabella.righe.front()[0].testo();
    info->vista = tabella.righe.front()[1].testo() == QLatin1String("view");
    info->nomeSql = virgolette(info->nome);
    if (info->nome != nome) {
        letture[1] = Righe();
        if (!chiedi({{dialetto_->sqlColonne(), {info->nome}, 1}}, letture))
            return nullptr;
    }
    for (const QList<Campo>& colonna : std::as_const(letture[1].righe)) {
        if (colonna.size() < 3)
            continue;
        const QString c = colonna[0].testo();
        info->posizione.insert(minuscolo(c), static_cast<int>(info->colonne.size()));
        info->colonne.append(c);
        info->colonneSql.append(virgolette(c));
        info->tipi.append(dialetto_->tipoColonna(colonna[1].testo(), colonna[2].intero() != 0));
    }
    cache_->tabelle.insert(chiave, info);
    return info.get();
}

QStringList Connessione::colonne(const QString& tabella)
{
    const InfoTabella* t = infoTabella(tabella, true, QStringLiteral("colonne"));
    return t ? t->colonne : QStringList();
}

QList<TipoColonna> Connessione::tipiColonne(const QString& tabella)
{
    const InfoTabella* t = infoTabella(tabella, true, QStringLiteral("tipiColonne"));
    return t ? t->tipi : QList<TipoColonna>();
}

bool Connessione::esisteTabella(const QString& tabella)
{
    return infoTabella(tabella, false, QStringLiteral("esisteTabella")) != nullptr;
}

bool Connessione::inserisci(const InfoTabella& t, const QList<int>& posizioni, const QVariantList& valori,
                            const QString& origine)
{
    QString chiave = t.nome;
    for (int p : posizioni)
        chiave += QLatin1Char(',') + QString::number(p);
    auto it = cache_->inserimenti.constFind(chiave);
    if (it == cache_->inserimenti.cend()) {
        QString sql;
        if (posizioni.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(t.nomeSql);
        } else {
            QStringList nomi, segni;
            for (int p : posizioni) {
                nomi.append(t.colonneSql[p]);
                segni.append(QStringLiteral("?"));
            }
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(t.nomeSql, nomi.join(QStringLiteral(", ")), segni.join(QStringLiteral(", ")));
        }
        if (cache_->inserimenti.size() >= 4096)
            cache_->inserimenti.clear();
        it = cache_->inserimenti.insert(chiave, sql);
    }
    Attesa attesa(*this, origine);
    std::shared_ptr<Istruzione> ist = prendi(*it, origine);
    if (!ist)
        return false;
    const bool ok = esegui(*ist, valori, origine);
    ist->q->finish();
    ist->inUso = false;
    if (ok)
        cache_->ultimaIstruzione = ist;
    return ok;
}

// The same table and column positions as the row before: the prepared insert is at hand,
// bound to this row's values and run again. Empty when the row needs an insert of its own.
std::optional<bool> Connessione::ripetiInserimento(const QString& tabella, const QList<std::pair<int, QVariant>>& valori,
                                                   const QString& origine)
{
    const Cache& k = *cache_;
    bool stessa = k.ultimaIstruzione && !k.ultimaIstruzione->inUso && k.ultimaIstruzione->q
                  && k.ultimaTabella == tabella && k.ultimePosizioni.size() == valori.size();
    for (int i = 0; stessa && i < valori.size(); ++i)
        stessa = k.ultimePosizioni[i] == valori[i].first;
    if (!stessa)
        return std::nullopt;
    QSqlQuery& q = *k.ultimaIstruzione->q;
    for (int i = 0; i < valori.size(); ++i)
        q.bindValue(i, dialetto_->perVincolo(valori[i].second));
    Attesa attesa(*this, origine);
    const bool ok = q.exec();
    if (!ok)
        registraErrore(q, origine);
    q.finish();
    return ok;
}

bool Connessione::aggiungiPerNome(const QString& tabella, const QList<std::pair<QString, QVariant>>& valori)
{
    const QStringList nomi = colonne(tabella);
    if (nomi.isEmpty())
        return false;
    QList<std::pair<int, QVariant>> perPosizione;
    for (const auto& [nome, valore] : valori) {
        const auto p = std::find_if(nomi.cbegin(), nomi.cend(),
                                    [&](const QString& k) { return k.compare(nome, Qt::CaseInsensitive) == 0; });
        if (p == nomi.cend()) {
            erroreLayer(Codice::Inesistente, QStringLiteral("La colonna \"%1\" non esiste nella tabella %2.").arg(nome, tabella),
                        QStringLiteral("aggiungiPerNome"));
            return false;
        }
        perPosizione.append({int(p - nomi.cbegin()), valore});
    }
    return aggiungiPerPosizione(tabella, perPosizione);
}

bool Connessione::aggiungiPerPosizione(const QString& tabella, const QList<std::pair<int, QVariant>>& valori)
{
    const QString origine = QStringLiteral("aggiungiPerPosizione");
    if (!inviaRaccolta() || !apertaORiaperta(origine))
        return false;
    // One operation from here: a loss found by the table's lookup is reported, not mended
    // by a reopening that would replace the cache k refers to.
    Attesa attesa(*this, origine);
    Cache& k = *cache_;
    if (const std::optional<bool> ok = ripetiInserimento(tabella, valori, origine))
        return *ok;

    const InfoTabella* t = infoTabella(tabella, true, origine);
    if (!t)
        return false;
    QList<int> posizioni;
    QVariantList v;
    for (const auto& [p, valore] : valori) {
        if (p < 0 || p >= t->colonne.size()) {
            erroreLayer(Codice::Inesistente,
                        QStringLiteral("La tabella %1 non ha una colonna in posizione %2 (ne ha %3).")
                            .arg(t->nome)
                            .arg(p)
                            .arg(t->colonne.size()),
                        origine);
            return false;
        }
        if (posizioni.contains(p)) {
            erroreLayer(Codice::Uso,
                        QStringLiteral("La colonna in posizione %1 della tabella %2 è data due volte.")
                            .arg(p)
                            .arg(t->nome),
                        origine);
            return false;
        }
        posizioni.append(p);
        v.append(valore);
    }
    k.ultimaIstruzione.reset();
    if (!inserisci(*t, posizioni, v, origine))
        return false;
    k.ultimaTabella = tabella;
    k.ultimePosizioni = posizioni;
    return true;
}

// ---------------------------------------------------------------- transactions

bool Connessione::iniziaTransazione()
{
    return iniziaTransazione(QString());
}

// Whether a transaction may begin now: what a collecting Lotto holds sent, the connection
// open, none under way; the doubt of the last COMMIT let go.
bool Connessione::puoIniziare(const QString& origine)
{
    if (!inviaRaccolta() || !apertaORiaperta(origine))
        return false;
    if (inTransazione_) {
        erroreLayer(Codice::Uso, QStringLiteral("Una transazione è già in corso su questa connessione."),
                    origine);
        return false;
    }
    confermaIncerta_ = false;
    return true;
}

bool Connessione::iniziaTransazione(const QString& dopo)
{
    const QString origine = QStringLiteral("iniziaTransazione");
    if (!puoIniziare(origine))
        return false;
    Attesa attesa(*this, origine);
    QSqlQuery q(db_);
    // What the transaction sets for itself goes in the same text as its begin: one round
    // trip on the server.
    if (!q.exec(dopo.isEmpty() ? dialetto_->inizioTransazione()
                               : dialetto_->inizioTransazione() + QStringLiteral("; ") + dopo)) {
        registraErrore(q.lastError(), origine);
        // Begun, and spoiled by what followed: rolled back.
        if (sessione_->transazioneGuasta(db_).value_or(false))
            QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    inTransazione_ = true;
    return true;
}

bool Connessione::iniziaTransazione(int attesaBloccoMs)
{
    if (!dialetto_)
        return iniziaTransazione();
    // A failure to set the embedded engine's bound leaves the connection's own, and the
    // begin says whether the lock was had.
    if (const QString prima = dialetto_->attesaBloccoPrima(attesaBloccoMs); !prima.isEmpty())
        esegui(prima);
    return iniziaTransazione(dialetto_->attesaBloccoDopo(attesaBloccoMs));
}

bool Connessione::iniziaTransazione(int attesaBloccoMs, Lotto& con)
{
    // An engine whose begin waits for its lock (the embedded engine's write lock) begins
    // at once; the server waits at the locked row, so its begin needs no answer of its own.
    if (!dialetto_ || !dialetto_->attesaBloccoPrima(attesaBloccoMs).isEmpty())
        return iniziaTransazione(attesaBloccoMs);
    if (!puoIniziare(QStringLiteral("iniziaTransazione")))
        return false;
    con.istruzioni_.prepend({dialetto_->attesaBloccoDopo(attesaBloccoMs), {}, -1});
    con.istruzioni_.prepend({dialetto_->inizioTransazione(), {}, -1});
    inTransazione_ = true;
    return true;
}

void Connessione::ripristinaAttesaBlocco()
{
    if (!dialetto_)
        return;
    const int propria = parametri_.secondiComando() * 1000;
    if (const QString prima = dialetto_->attesaBloccoPrima(propria); !prima.isEmpty())
        esegui(prima);
}

bool Connessione::unRifiutoGuastaLaTransazione() const
{
    return dialetto_ && dialetto_->verificaPrimaDiConfermare();
}

bool Connessione::confermaTransazione()
{
    const QString origine = QStringLiteral("confermaTransazione");
    confermaIncerta_ = false;
    // What was collected is sent and answered before the COMMIT leaves: a COMMIT never
    // goes out before the transaction's every statement is known to have run. One that
    // failed is the error said, and the transaction is rolled back.
    if (!inviaRaccolta()) {
        if (inTransazione_)
            annullaTransazione();
        return false;
    }
    if (!apertaORiaperta(origine)) {
        inTransazione_ = false;
        return false;
    }
    if (!inTransazione_) {
        erroreLayer(Codice::Uso, QStringLiteral("Nessuna transazione in corso da confermare."), origine);
        return false;
    }
    Attesa attesa(*this, origine);
    QSqlQuery q(db_);
    // On the server a failed statement spoils the transaction and its COMMIT silently
    // rolls back: the commit would look like a success with nothing written. The client
    // library knows it from the server's last answer; where it cannot tell, the server
    // is asked.
    if (dialetto_->verificaPrimaDiConfermare()) {
        std::optional<bool> guasta = sessione_->transazioneGuasta(db_);
        if (!guasta) {
            guasta = !q.exec(QStringLiteral("SELECT 1"));
            if (*guasta)
                registraErrore(q.lastError(), origine);
        }
        if (*guasta) {
            q.exec(QStringLiteral("ROLLBACK"));
            inTransazione_ = false;
            erroreLayer(Codice::Database,
                        QStringLiteral("La transazione è stata annullata: una sua istruzione non è riuscita."),
                        origine);
            return false;
        }
    }
    if (!q.exec(QStringLiteral("COMMIT"))) {
        registraErrore(q.lastError(), origine);
        inTransazione_ = false;
        // The connection lost while the COMMIT was under way: the server may have
        // committed before it went, and only it can tell (esitoTransazione). The same for
        // a file whose COMMIT the disk failed: its journal may hold the transaction whole.
        if (persaSulSocket()) {
            confermaIncerta_ = true;
            return false;
        }
        if (sessione_->confermaForseAvvenuta(q.lastError(), db_)) {
            confermaIncerta_ = true;
            q.exec(QStringLiteral("ROLLBACK"));
            return false;
        }
        // What was not committed does not stay half-open: it is rolled back.
        q.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    inTransazione_ = false;
    return true;
}

bool Connessione::annullaTransazione()
{
    const QString origine = QStringLiteral("annullaTransazione");
    // What was collected for the transaction goes with it, unsent.
    if (raccolta_)
        raccolta_->istruzioni_.clear();
    // A transaction that ended with its connection has been rolled back by the server.
    if (inTransazione_ && persaSulSocket()) {
        inTransazione_ = false;
        return true;
    }
    if (!apertaORiaperta(origine))
        return false;
    if (!inTransazione_) {
        erroreLayer(Codice::Uso, QStringLiteral("Nessuna transazione in corso da annullare."), origine);
        return false;
    }
    inTransazione_ = false;
    Attesa attesa(*this, origine);
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("ROLLBACK"))) {
        registraErrore(q.lastError(), origine);
        return false;
    }
    return true;
}

namespace {
bool nomePuntoValido(const QString& nome)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return re.match(nome).hasMatch();
}
}  // namespace

static bool comandoPunto(Connessione& c, const QString& comando, const QString& nome, const QString& origine)
{
    if (!c.aperta()) {
        c.erroreLayer(Codice::Connessione, QStringLiteral("La connessione al database non è aperta."), origine);
        return false;
    }
    if (!c.inTransazione()) {
        c.erroreLayer(Codice::Uso, QStringLiteral("I punti di salvataggio richiedono una transazione in corso."),
                      origine);
        return false;
    }
    if (!nomePuntoValido(nome)) {
        c.erroreLayer(Codice::Uso, QStringLiteral("Nome di punto di salvataggio non valido: \"%1\".").arg(nome),
                      origine);
        return false;
    }
    return c.esegui(comando + nome);
}

bool Connessione::puntoSalvataggio(const QString& nome)
{
    return comandoPunto(*this, QStringLiteral("SAVEPOINT "), nome, QStringLiteral("puntoSalvataggio"));
}

bool Connessione::tornaAlPunto(const QString& nome)
{
    return comandoPunto(*this, QStringLiteral("ROLLBACK TO SAVEPOINT "), nome, QStringLiteral("tornaAlPunto"));
}

bool Connessione::rilasciaPunto(const QString& nome)
{
    return comandoPunto(*this, QStringLiteral("RELEASE SAVEPOINT "), nome, QStringLiteral("rilasciaPunto"));
}

bool Connessione::giornaleNonDurevoleDaDire()
{
    if (!sessione_ || sessione_->giornaleDurevole())
        return giornaleDetto_ = false;
    return !std::exchange(giornaleDetto_, true);
}

QString Connessione::identitaDatabase()
{
    const QString sql = sessione_ ? sessione_->sqlIdentitaDatabase() : QString();
    if (sql.isEmpty())
        return {};
    bool ok = false;
    const Campo v = valore(sql, {}, &ok);
    return ok ? v.testo() : QString();
}

int Connessione::leggiIdTransazione(Lotto& l)
{
    const QString sql = sessione_ ? sessione_->sqlIdTransazione() : QString();
    return sql.isEmpty() ? -1 : l.leggi(sql);
}

IdTransazione Connessione::idLetto(const Lotto& l, int i)
{
    IdTransazione id;
    const Righe& r = l.righe(i);
    if (i < 0 || r.righe.isEmpty() || r.righe.first().size() < 3)
        return id;
    const QList<Campo>& campi = r.righe.first();
    id.id = campi[0].testo();
    id.processo = campi[1].intero();
    id.avvio = campi[2].testo();
    return id;
}

bool Connessione::segnaTransazione(const QString& marca)
{
    const QString sql = sessione_ ? sessione_->sqlSegnaTransazione(!marca.isEmpty()) : QString();
    if (sql.isEmpty())
        return true;
    if (!inTransazione_) {
        erroreLayer(Codice::Uso, QStringLiteral("La transazione da segnare non è in corso."),
                    QStringLiteral("segnaTransazione"));
        return false;
    }
    return marca.isEmpty() ? esegui(sql) : esegui(sql, {marca});
}

EsitoTransazione decidiEsito(std::optional<StatoTransazione> stato, std::optional<Marca> marca)
{
    if (marca == Marca::Presente)
        return EsitoTransazione::Confermata;
    if (marca == Marca::TabellaMancante)
        return EsitoTransazione::Indeterminabile;
    if (stato == StatoTransazione::Conclusa && marca == Marca::Assente)
        return EsitoTransazione::Annullata;
    return EsitoTransazione::Ignoto;
}

EsitoTransazione esitoTransazione(Connessione& c, const QString& marca,
                                  const std::function<std::optional<Marca>(Connessione&)>& leggi)
{
    if (!c.sessione_ || !leggi)
        return EsitoTransazione::Ignoto;
    return c.sessione_->esitoTransazione(c, marca, leggi);
}

QString Connessione::limite(int n) const
{
    return QStringLiteral(" LIMIT %1").arg(n);
}

QString Connessione::perAggiornamento() const
{
    return dialetto_ ? dialetto_->perAggiornamento() : QString();
}

QString Connessione::sqlLeggiMarca() const
{
    return dialettoDi(motore_).sqlLeggiMarca();
}

QString Connessione::sqlTogliMarche(qsizetype n) const
{
    return dialettoDi(motore_).sqlTogliMarche(n);
}

QString Connessione::sqlMarche() const
{
    return dialettoDi(motore_).sqlMarche();
}

MarcheDatabase Connessione::marcheLette(Lettura& l)
{
    if (!l.valida() || l.fine() || l.campo(0).intero() == 0)
        return MarcheDatabase::Assenti;
    return l.campo(1).intero() != 0 ? MarcheDatabase::Complete : MarcheDatabase::SenzaFunzioni;
}

QString Connessione::sqlSegnaMarche(qsizetype n) const
{
    return dialettoDi(motore_).sqlSegnaMarche(n);
}

}  // namespace db
