// The VAT codes of a shop read alone into a document's slots: what the counter window reads
// together with its receipt counter, for the tests and benches that post without it.
#pragma once

#include "piattaforma/db/db.h"
#include "sellora/vendita/documento.h"

namespace prova_vendita {

inline bool caricaCodiciIva(vendita::Documento& doc, db::Connessione& c, QString* errore)
{
    db::Lettura l = c.leggi(vendita::Documento::LetturaCodiciIva);
    return doc.caricaCodiciIva(l, c, errore);
}

}  // namespace prova_vendita
