#include "tests/supporto/righe_prova.h"

#include <algorithm>

namespace prova_supporto {

bool aggiungi(db::Connessione& c, const QString& tabella, const QList<std::pair<QString, QVariant>>& valori)
{
    const QStringList colonne = c.colonne(tabella);
    if (colonne.isEmpty())
        return false;
    QList<std::pair<int, QVariant>> perPosizione;
    for (const auto& [nome, valore] : valori) {
        const auto p = std::find_if(colonne.cbegin(), colonne.cend(),
                                    [&](const QString& k) { return k.compare(nome, Qt::CaseInsensitive) == 0; });
        if (p == colonne.cend()) {
            c.erroreLayer(db::Codice::Inesistente,
                          QStringLiteral("La colonna \"%1\" non esiste nella tabella %2.").arg(nome, tabella),
                          QStringLiteral("aggiungi"));
            return false;
        }
        perPosizione.append({int(p - colonne.cbegin()), valore});
    }
    return c.aggiungiPerPosizione(tabella, perPosizione);
}

db::Lettura leggiBloccando(db::Connessione& c, const QString& sql, const QVariantList& valori)
{
    if (!c.inTransazione()) {
        c.erroreLayer(db::Codice::Uso, QStringLiteral("La lettura con blocco della riga richiede una transazione."),
                      QStringLiteral("leggiBloccando"));
        return db::Lettura();
    }
    return c.leggi(sql + c.perAggiornamento(), valori);
}

}  // namespace prova_supporto
