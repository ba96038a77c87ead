/*
 * Refuses a locking read outside a transaction; otherwise it appends the connection's locking
 * clause to the query.
 */
#include "tests/supporto/righe_prova.h"


namespace prova_supporto {

db::Lettura leggiBloccando(db::Connessione& c, const QString& sql, const QVariantList& valori)
{
    // Checked before any read, so no rows are returned and the error goes to c's list.
    if (!c.inTransazione()) {
        c.erroreLayer(db::Codice::Uso, QStringLiteral("La lettura con blocco della riga richiede una transazione."),
                      QStringLiteral("leggiBloccando"));
        return db::Lettura();
    }
    return c.leggi(sql + c.perAggiornamento(), valori);
}

}  // namespace prova_supporto
