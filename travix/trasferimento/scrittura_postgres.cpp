// The transfer's writer on PostgreSQL: groups under one transaction, loaded in bulk
// (COPY), the last load of a group left to the server while the next group is read, and a
// refused group sent again in halves behind savepoints down to its refused rows.
#include "travix/trasferimento/scrittura_postgres.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>

#include "piattaforma/db/carico_server.h"
#include "travix/console/registro.h"

namespace trasferimento {

ScrittorePostgres::ScrittorePostgres(db::Connessione& c, int righePerGruppo) : Scrittore(c, righePerGruppo) {}

ScrittorePostgres::~ScrittorePostgres() { svuota(); }

void ScrittorePostgres::scrivi(int istruzione, const QVariantList& valori)
{
    if (fermo())
        return;
    Voce v;
    v.istruzione = istruzione;
    v.valori = valori;
    v.premessa = premessa_;
    attesa_.push_back(std::move(v));
    attesaConIstruzioni_ = true;
}

void ScrittorePostgres::rigaInOrdine(const QString& testo)
{
    if (!attesa_.empty() || !inVolo_.empty()) {
        Voce v;
        v.testo = testo;
        attesa_.push_back(std::move(v));
        return;
    }
    registro::AggiungiRiga(testo);
}

// The lines of the groups not stored keep their place before the stop line: the group
// sent first, here; a group being sent, by its sender; the one still waiting, at svuota.
void ScrittorePostgres::fermato()
{
    std::vector<Voce> gruppo;
    gruppo.swap(inVolo_);
    righeDi(gruppo);
}

bool ScrittorePostgres::connessionePersa(const QString& descrizione)
{
    QString motivo;
    if (!db::connessioneInterrotta(c_.qtPerIstruzioniProprie(), &motivo))
        return false;
    if (motivo.isEmpty())
        motivo = descrizione;
    return guasto(db::ErroreDb{.numero = db::Codice::Connessione,
                               .descrizione = db::unaRiga(motivo),
                               .origine = std::as_const(c_).qt().driverName(),
                               .codici = db::FamigliaCodici::Postgres});
}

void ScrittorePostgres::righeDi(const std::vector<Voce>& gruppo)
{
    for (const Voce& v : gruppo)
        if (v.istruzione < 0)
            registro::AggiungiRiga(v.testo);
}

void ScrittorePostgres::registrata(const QString& tabella, const QStringList& colonne,
                                   const std::vector<db::TipoColonna>& tipi)
{
    Inserimento i;
    if (!colonne.isEmpty() && tipi.size() == std::size_t(colonne.size())) {
        i.tabella = tabella;
        i.colonne = colonne;
        i.tipi = tipi;
    }
    inserimenti_.push_back(std::move(i));
}

bool ScrittorePostgres::esegui(const Voce& v, QString* descrizione)
{
    db::Connessione::Attesa attesa(c_, QStringLiteral("trasferimento"));
    return pronta(descrizione) && eseguiConDriver(v.istruzione, v.valori, descrizione);
}

void ScrittorePostgres::annulla()
{
    db::Connessione::Attesa attesa(c_, QStringLiteral("trasferimento"));
    if (!inTransazione_)
        return;
    inTransazione_ = false;
    c_.qtPerIstruzioniProprie().rollback();
}

bool ScrittorePostgres::comando(const QString& sql)
{
    db::Connessione::Attesa attesa(c_, QStringLiteral("trasferimento"));
    QSqlQuery q(c_.qtPerIstruzioniProprie());
    return q.exec(sql);
}

void ScrittorePostgres::inviaGruppo()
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
void ScrittorePostgres::ripeti(const std::vector<Voce>& gruppo, int finoAlRecord)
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
bool ScrittorePostgres::daSola(const Voce& v, QString* descrizione)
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
bool ScrittorePostgres::componi(const std::vector<Voce>& gruppo, std::vector<Lotto>& lotti)
{
    std::vector<Lotto> tutti;
    std::vector<std::vector<std::size_t>> perTabella;
    QHash<QString, std::size_t> tabelle;
    std::vector<std::size_t> tabellaDi(inserimenti_.size(), std::size_t(-1));  // by statement
    const QSqlDriver* driver = c_.qtPerIstruzioniProprie().driver();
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
ScrittorePostgres::Carico ScrittorePostgres::carica(std::vector<Voce>& gruppo, int finoAlRecord)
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
        const bool inviato =
            db::inviaCopia(c_.qtPerIstruzioniProprie(), ins.tabella, ins.colonne, lotti[k].righe, &perche);
        if (inviato && k + 1 == lotti.size()) {
            inVolo_.swap(gruppo);
            finoInVolo_ = finoAlRecord;
            return Carico::InVolo;
        }
        if (!inviato || !db::fineCopia(c_.qtPerIstruzioniProprie(), &perche)) {
            if (!connessionePersa(perche))
                annulla();
            return Carico::Rifiutato;
        }
    }
    return Carico::Rifiutato;  // not reached: the last lot returns above
}

// A refused group again, in one transaction: each lot loaded whole behind a savepoint,
// a refused one in halves, down to the rows that go alone, by statement. The lines come
// out in the group's order, a refused row's where its statement stands.
void ScrittorePostgres::ripetiCaricando(const std::vector<Voce>& gruppo, int finoAlRecord)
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

void ScrittorePostgres::isola(const Lotto& l, std::size_t da, std::size_t a, const std::vector<Voce>& gruppo,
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
            copiate = db::copiaDentro(c_.qtPerIstruzioniProprie(), ins.tabella, ins.colonne, righe, &perche);
        }
        if (copiate) {
            comando(QStringLiteral("RELEASE SAVEPOINT lotto_trasferito"));
            return;
        }
        if (connessionePersa(perche))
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
void ScrittorePostgres::completa()
{
    if (inVolo_.empty())
        return;
    QString perche;
    bool finita = false;
    {
        db::Connessione::Attesa attesa(c_, QStringLiteral("trasferimento"));
        finita = db::fineCopia(c_.qtPerIstruzioniProprie(), &perche);
    }
    if (!finita) {
        if (connessionePersa(perche))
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

void ScrittorePostgres::inviaTutto()
{
    if (fermo()) {
        std::vector<Voce> gruppo;
        gruppo.swap(attesa_);
        righeDi(gruppo);
        return;
    }
    inviaGruppo();
    completa();
}

}  // namespace trasferimento
