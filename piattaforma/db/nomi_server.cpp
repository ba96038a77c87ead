// The names of a server connection's statements: see nomi_server.h.
#include "piattaforma/db/nomi_server.h"

#include "piattaforma/db/sintassi.h"

namespace db {

bool NomiServer::rifiutoDelNome(const QByteArray& stato)
{
    return stato == "0A000" || stato == "26000";
}

void NomiServer::nomina(std::span<Invio> invii, const QList<QString>& testi, std::vector<QByteArray>& lasciare)
{
    ++orologio_;
    lasciare.insert(lasciare.end(), daLasciare_.begin(), daLasciare_.end());
    daLasciare_.clear();
    QHash<QByteArray, QByteArray> nuovi;
    QSet<QString> famiglieNuove;
    for (size_t i = 0; i < invii.size(); ++i) {
        Invio& invio = invii[i];
        invio.nome.clear();
        invio.prepara = false;
        if (const auto n = nomi_.find(invio.testo); n != nomi_.end()) {
            n->uso = orologio_;
            invio.nome = n->nome;
            continue;
        }
        if (const auto n = nuovi.constFind(invio.testo); n != nuovi.cend()) {
            invio.nome = *n;
            continue;
        }
        const QString& testo = testi[qsizetype(i)];
        if (senzaNome_.contains(testo))
            continue;
        if (invio.testo.size() > TestoMassimo || sintassi::tutteLeColonne(testo)) {
            if (senzaNome_.size() >= Massimo)
                senzaNome_.clear();
            senzaNome_.insert(testo);
            continue;
        }
        // One name a family: the text it had before (another sale's size) is let go, unless
        // this send runs it too.
        const QString famiglia = sintassi::famiglia(testo);
        if (famiglieNuove.contains(famiglia))
            continue;
        if (const auto f = famiglie_.find(famiglia); f != famiglie_.end()) {
            const auto vecchio = nomi_.find(*f);
            if (vecchio != nomi_.end() && vecchio->uso == orologio_)
                continue;
            if (vecchio != nomi_.end()) {
                lasciare.push_back(vecchio->nome);
                nomi_.erase(vecchio);
            }
            famiglie_.erase(f);
        }
        // Room for the names this send prepares, too.
        if (nomi_.size() + nuovi.size() >= Massimo && !faiPosto(lasciare))
            continue;
        invio.nome = "lotto_" + QByteArray::number(++dati_);
        invio.prepara = true;
        nuovi.insert(invio.testo, invio.nome);
        famiglieNuove.insert(famiglia);
    }
}

bool NomiServer::faiPosto(std::vector<QByteArray>& lasciare)
{
    auto meno = nomi_.end();
    for (auto n = nomi_.begin(); n != nomi_.end(); ++n)
        if (n->uso < orologio_ && (meno == nomi_.end() || n->uso < meno->uso))
            meno = n;
    if (meno == nomi_.end())
        return false;
    lasciare.push_back(meno->nome);
    famiglie_.remove(meno->famiglia);
    nomi_.erase(meno);
    return true;
}

void NomiServer::preparato(const Invio& invio, const QString& testo)
{
    const QString famiglia = sintassi::famiglia(testo);
    nomi_.insert(invio.testo, Nome{invio.nome, famiglia, orologio_});
    famiglie_.insert(famiglia, invio.testo);
}

bool NomiServer::rifiutato(const QByteArray& nome, const QByteArray& stato)
{
    if (nome.isEmpty() || !rifiutoDelNome(stato))
        return false;
    // Unknown: whatever let it go (a DEALLOCATE ALL, something between the till and its
    // server) may have let every other go too. Nothing is sent for them: new names never
    // meet old ones.
    if (stato == "26000") {
        dimenticaTutti();
        return true;
    }
    for (auto n = nomi_.begin(); n != nomi_.end(); ++n) {
        if (n->nome == nome) {
            famiglie_.remove(n->famiglia);
            nomi_.erase(n);
            break;
        }
    }
    daLasciare_.push_back(nome);
    return true;
}

void NomiServer::dimenticaTutti()
{
    nomi_.clear();
    famiglie_.clear();
    daLasciare_.clear();
}

}  // namespace db
