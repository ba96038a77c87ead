/*
 * Gives each benchmark a database of its own and removes it afterwards. The constructor chooses
 * the connection parameters from the engine, drops any database of the same name and creates a new
 * one. It sets p.database only on success, and the destructor checks that field. riempi then opens
 * a connection, lays the schema and runs the fill statements. serie and codiceArticolo return SQL
 * text in the dialect of the chosen engine.
 */
#include "bench/supporto/database_bench.h"

#include "modello/modello.h"

namespace bench {

// Every early return leaves p.database empty, so the destructor drops nothing for a database that
// was never made.
DatabaseBench::DatabaseBench(db::Motore m, const QString& nome) : postgres(m == db::Motore::Postgres)
{
    p.cartella = cartella.path();
    if (postgres) {
        p.server = qEnvironmentVariable("TEST_PG_SERVER");
        p.utente = qEnvironmentVariable("TEST_PG_USER");
        p.password = qEnvironmentVariable("TEST_PG_PASSWORD");
        if (p.server.isEmpty()) {
            errore = QStringLiteral("TEST_PG_SERVER non impostata");
            return;
        }
    } else {
        p.server = QString::fromLatin1(db::ServerLocale);
    }
    QList<db::ErroreDb> e;
    // The drop reports no errors (nullptr), so a missing database of that name does not stop the
    // creation that follows.
    db::amministrazione::eliminaDatabase(p, nome, nullptr);
    if (!db::amministrazione::creaDatabase(p, nome, &e)) {
        errore = e.isEmpty() ? QStringLiteral("creazione non riuscita") : e.first().descrizione;
        return;
    }
    p.database = nome;
}

bool DatabaseBench::riempi(db::Connessione& c, const QStringList& istruzioni)
{
    // creaModello may already have written errore; the connection's last error is used only when
    // errore is still empty.
    if (!c.apri(p) || !modello::creaModello(c.qtPerIstruzioniProprie(), postgres, &errore)) {
        if (errore.isEmpty())
            errore = c.ultimoErrore();
        return false;
    }
    for (const QString& s : istruzioni) {
        if (!c.esegui(s)) {
            errore = c.ultimoErrore();
            return false;
        }
    }
    if (postgres)
        c.esegui(QStringLiteral("analyze"));
    return true;
}

DatabaseBench::~DatabaseBench()
{
    if (!p.database.isEmpty())
        db::amministrazione::eliminaDatabase(p, p.database, nullptr);
}

QString serie(bool postgres, int n)
{
    // On SQLite a recursive CTE counts up from 1 until i reaches n: for n = 3 it yields 1, 2, 3.
    return postgres ? QStringLiteral("select i from generate_series(1, %1) as s(i)").arg(n)
                    : QStringLiteral("with recursive s(i) as (select 1 union all select i + 1 from s "
                                     "where i < %1) select i from s").arg(n);
}

QString codiceArticolo(bool postgres)
{
    // Both forms zero-pad to seven digits: i = 42 gives ART0000042.
    return postgres ? QStringLiteral("'ART' || lpad(i::text, 7, '0')") : QStringLiteral("printf('ART%07d', i)");
}

}  // namespace bench
