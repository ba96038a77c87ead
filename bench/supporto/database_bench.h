// A database of its own for a benchmark run: on the embedded engine in a folder of the
// run, or on the PostgreSQL test server that TEST_PG_SERVER names (as the tests read
// it). What an earlier run left under the same name is dropped first; the database is
// dropped when the object goes.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "piattaforma/db/db.h"

namespace bench {

struct DatabaseBench {
    QTemporaryDir cartella;
    bool postgres;                // on the test server, else the embedded engine
    db::ParametriConnessione p;   // p.database is set once the database exists
    QString errore;               // why the database could not be made; empty when it was

    DatabaseBench(db::Motore m, const QString& nome);

    // Opens c on the database, lays the model's schema in it, runs the statements that
    // fill it and, on the server, refreshes the planner's statistics; false with the
    // reason in errore.
    bool riempi(db::Connessione& c, const QStringList& istruzioni);
    ~DatabaseBench();
    DatabaseBench(const DatabaseBench&) = delete;
    DatabaseBench& operator=(const DatabaseBench&) = delete;
};

// The whole numbers 1 to n as a query of one column i, in the engine's SQL.
QString serie(bool postgres, int n);
// The article code of number i ('ART' and seven digits), as an SQL expression.
QString codiceArticolo(bool postgres);

}  // namespace bench
