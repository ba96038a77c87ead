// Statements sent together (Lotto): on the server through its session, which sends them
// all before it waits for the first answer; on the embedded engine, and wherever the
// session has no way of its own, one by one here. A Lotto that collects also takes the
// connection's esegui until something needs an answer of its own.
#include "piattaforma/db/db.h"

#include "piattaforma/db/connessione_interna.h"
#include "piattaforma/db/dialetto.h"
#include "piattaforma/db/sessione.h"

namespace db {

Lotto::Lotto(Connessione& c, bool raccoglie) : c_(c)
{
    if (raccoglie && !c_.raccolta_)
        c_.raccolta_ = this;
}

Lotto::~Lotto()
{
    if (c_.raccolta_ == this)
        c_.raccolta_ = nullptr;
}

void Lotto::esegui(const QString& sql, const QVariantList& valori)
{
    istruzioni_.append({sql, valori, -1});
}

int Lotto::leggi(const QString& sql, const QVariantList& valori)
{
    const int i = static_cast<int>(letture_.size());
    letture_.append(Righe());
    istruzioni_.append({sql, valori, i});
    return i;
}

const Righe& Lotto::righe(int i) const
{
    static const Righe nessuna;
    return i >= 0 && i < letture_.size() ? letture_[i] : nessuna;
}

bool Lotto::invia()
{
    if (c_.raccolta_ == this)
        c_.raccolta_ = nullptr;
    QList<Istruzione> istruzioni;
    istruzioni.swap(istruzioni_);
    return istruzioni.isEmpty() || c_.inviaLotto(istruzioni, letture_);
}

bool Connessione::inviaLotto(QList<Lotto::Istruzione>& istruzioni, QList<Righe>& letture)
{
    const QString origine = QStringLiteral("lotto");
    // What another Lotto collected goes first, in the order it was given.
    if (!inviaRaccolta() || !apertaORiaperta(origine))
        return false;
    if (const std::optional<bool> fatto = sessione_->lotto(*this, db_, istruzioni, letture))
        return *fatto;
    for (const Lotto::Istruzione& i : std::as_const(istruzioni)) {
        if (i.lettura < 0) {
            if (!esegui(i.sql, i.valori))
                return false;
            continue;
        }
        Lettura l = leggiInterna(i.sql, i.valori, origine);
        if (!l.valida())
            return false;
        Righe& r = letture[i.lettura];
        for (int k = 0; k < l.numeroCampi(); ++k)
            r.nomi << l.nomeCampo(k);
        aggiungiRighe(l, r);
    }
    return true;
}

void aggiungiRighe(Lettura& l, Righe& r)
{
    for (; !l.fine(); l.prossima()) {
        QList<Campo> campi;
        campi.reserve(l.numeroCampi());
        for (int k = 0; k < l.numeroCampi(); ++k)
            campi << l.campo(k);
        r.righe << campi;
    }
}

bool Connessione::inviaRaccolta()
{
    return !raccolta_ || raccolta_->invia();
}

int Connessione::massimoValori() const
{
    return sessione_ ? sessione_->massimoValori(const_cast<QSqlDatabase&>(db_)) : 999;
}

QString Connessione::segnaposto(const QString& tipoServer) const
{
    return motore_ == Motore::Postgres ? QStringLiteral("cast(? as %1)").arg(tipoServer) : QStringLiteral("?");
}

}  // namespace db
