// What only the tests and benchmarks do with a connection: a read under its row lock,
// through the layer's own calls.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

#include "piattaforma/db/db.h"

namespace prova_supporto {

// Reads rows under their row lock, inside the current transaction: FOR UPDATE on the
// server, the transaction's own write lock on the embedded engine. Outside a transaction
// (where the lock would end with the read) an error in c's list and no rows.
db::Lettura leggiBloccando(db::Connessione& c, const QString& sql, const QVariantList& valori = {});

}  // namespace prova_supporto
