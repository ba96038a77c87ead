// The posting as it was written before its statements went per table: one statement per
// row and per counter, each waiting for its answer. Kept only so that the tests can
// compare, row by row, what the posting writes, and the bench can time the two.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "piattaforma/db/db.h"
#include "sellora/vendita/documento.h"
#include "sellora/vendita/registrazione.h"
#include "sellora/vendita/riga.h"

namespace prova_vendita {

// The sale posted with the former statements, in one transaction, its mark included
// (written where the company has its marks whole, dati.marche), and the marks
// marcheDaTogliere removed in it. No box: false with the reason in the connection's error
// list or in *errore.
bool registraPerRiga(db::Connessione& c, vendita::Documento& doc, const QList<vendita::RigaElenco>& elenco,
                     vendita::DatiRegistrazione& dati, QString* errore = nullptr,
                     const QStringList& marcheDaTogliere = {});

}  // namespace prova_vendita
