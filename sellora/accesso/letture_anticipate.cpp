#include "sellora/accesso/letture_anticipate.h"

namespace sellora {

LettureAnticipate::LettureAnticipate(db::Connessione& c, const QList<std::pair<QString, QVariantList>>& letture)
    : c_(c), lotto_(c)
{
    for (const auto& [sql, valori] : letture)
        letture_.append({sql, valori, lotto_.leggi(sql, valori), false});
    const QList<db::ErroreDb> prima = c_.errori();
    inviate_ = lotto_.invia();
    // What the batch's failure added to the list is no step's: the step reads again and
    // says its own.
    if (!inviate_) {
        c_.pulisciErrori();
        for (const db::ErroreDb& e : prima)
            c_.aggiungiErrore(e);
    }
}

db::Lettura LettureAnticipate::leggi(const QString& sql, const QVariantList& valori)
{
    if (inviate_) {
        for (Voce& a : letture_) {
            if (!a.presa && a.sql == sql && a.valori == valori) {
                a.presa = true;
                return lotto_.lettura(a.indice);
            }
        }
    }
    return c_.leggi(sql, valori);
}

}  // namespace sellora
