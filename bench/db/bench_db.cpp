// Rows added through Connessione::aggiungiPerPosizione (the importer's rows) against the
// same rows added with one raw prepared statement, both in one transaction, on the
// embedded engine and on the server.
#include "piattaforma/db/db.h"

#include "bench/supporto/database_bench.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

// Rows inserted per iteration; SetItemsProcessed multiplies it by the iteration count, so the
// reported rate is rows per second.
constexpr int Righe = 100000;

const QString Tabella = QStringLiteral("righe_prova");

// One database per backend for the whole run, created on first use.
struct Banco : bench::DatabaseBench {
    bool pronto = false;

    // The process id in the database name keeps two bench processes running at once on separate
    // databases.
    explicit Banco(db::Motore m) : DatabaseBench(m, QStringLiteral("bench_db_%1").arg(::getpid()))
    {
        // When the base reports an error, the table is not created and pronto stays false, so
        // Layer and Grezzo skip with errore's text.
        if (!errore.isEmpty())
            return;
        db::Connessione c;
        // The six columns match the positions 0 to 5 that Layer fills and the six placeholders
        // that Grezzo binds.
        if (!c.apri(p)
            || !c.esegui(QStringLiteral("CREATE TABLE %1 (id integer PRIMARY KEY, codice varchar(20) NOT NULL, "
                                        "descrizione varchar(60) NOT NULL DEFAULT '', quantita double precision, "
                                        "prezzo numeric(19,4) NOT NULL DEFAULT 0, note varchar(40))")
                             .arg(Tabella))) {
            errore = c.ultimoErrore();
            return;
        }
        pronto = true;
    }
};

// Both statics are initialised the first time control passes here, whatever m is, so the first
// benchmark builds both databases; a backend whose setup fails only makes its own benchmarks skip.
Banco& banco(db::Motore m)
{
    static Banco sqlite(db::Motore::Sqlite);
    static Banco postgres(db::Motore::Postgres);
    return m == db::Motore::Sqlite ? sqlite : postgres;
}

// Zero-pads i to six digits: codice(42) gives "ART000042", and the longest code here, ART099999,
// fits varchar(20).
QString codice(int i)
{
    return QStringLiteral("ART%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Runs with timing paused so each iteration starts on an empty table, which is needed because
// every iteration inserts the same primary keys 0 to Righe-1.
void svuota(db::Connessione& c, benchmark::State& stato)
{
    if (!c.esegui(QStringLiteral("DELETE FROM ") + Tabella))
        stato.SkipWithError(c.ultimoErrore().toUtf8().constData());
}

void Layer(benchmark::State& stato, db::Motore m)
{
    Banco& b = banco(m);
    if (!b.pronto) {
        stato.SkipWithError(b.errore.toUtf8().constData());
        return;
    }
    db::Connessione c;
    if (!c.apri(b.p)) {
        stato.SkipWithError(c.ultimoErrore().toUtf8().constData());
        return;
    }
    // Built once, before the loop, so the price's construction is not part of the timed inserts.
    const comune::Fisso prezzo = comune::Fisso::daDecimillesimi(123456);
    for (auto _ : stato) {
        stato.PauseTiming();
        svuota(c, stato);
        stato.ResumeTiming();
        // One transaction covers all Righe rows, and conferma commits them together, matching the
        // single commit in Grezzo.
        db::Transazione t(c);
        for (int i = 0; i < Righe; ++i) {
            // Pairs of column position and value; position 5 gets a null QVariant, so note is
            // stored as NULL.
            if (!c.aggiungiPerPosizione(Tabella, {{0, i},
                                                  {1, codice(i)},
                                                  {2, QStringLiteral("Articolo di prova")},
                                                  {3, 1.5},
                                                  {4, db::valore(prezzo)},
                                                  {5, QVariant()}})) {
                stato.SkipWithError(c.ultimoErrore().toUtf8().constData());
                return;
            }
        }
        if (!t.conferma()) {
            stato.SkipWithError(c.ultimoErrore().toUtf8().constData());
            return;
        }
    }
    stato.SetItemsProcessed(stato.iterations() * Righe);
}

// The same rows with Qt's own prepared statement: the floor the layer is measured against.
void Grezzo(benchmark::State& stato, db::Motore m)
{
    Banco& b = banco(m);
    if (!b.pronto) {
        stato.SkipWithError(b.errore.toUtf8().constData());
        return;
    }
    db::Connessione c;  // opened as the layer opens it, then used only through Qt
    if (!c.apri(b.p)) {
        stato.SkipWithError(c.ultimoErrore().toUtf8().constData());
        return;
    }
    const comune::Fisso prezzo = comune::Fisso::daDecimillesimi(123456);
    // The numeric(19,4) price goes to SQLite as a double and to the server as prezzo's text,
    // converted once outside the timed loop.
    const QVariant prezzoGrezzo = m == db::Motore::Sqlite ? QVariant(prezzo.aDouble()) : QVariant(prezzo.testo());
    for (auto _ : stato) {
        stato.PauseTiming();
        svuota(c, stato);
        stato.ResumeTiming();
        QSqlQuery q(c.qtPerIstruzioniProprie());
        q.setForwardOnly(true);
        // The transaction is opened on the same Qt handle the query uses, before prepare, so the
        // commit after the loop covers every row.
        c.qtPerIstruzioniProprie().transaction();
        // Prepared once per iteration, outside the row loop, so only binding and exec repeat for
        // each row.
        if (!q.prepare(QStringLiteral("INSERT INTO %1 (id, codice, descrizione, quantita, prezzo, note) "
                                      "VALUES (?, ?, ?, ?, ?, ?)")
                           .arg(Tabella))) {
            stato.SkipWithError(q.lastError().text().toUtf8().constData());
            return;
        }
        for (int i = 0; i < Righe; ++i) {
            q.bindValue(0, i);
            q.bindValue(1, codice(i));
            q.bindValue(2, QStringLiteral("Articolo di prova"));
            q.bindValue(3, 1.5);
            q.bindValue(4, prezzoGrezzo);
            q.bindValue(5, QVariant());
            if (!q.exec()) {
                stato.SkipWithError(q.lastError().text().toUtf8().constData());
                return;
            }
        }
        c.qtPerIstruzioniProprie().commit();
    }
    stato.SetItemsProcessed(stato.iterations() * Righe);
}

}  // namespace

// Each engine's raw run is registered before its layer run; SQLite runs 5 iterations and the
// server 3.
BENCHMARK_CAPTURE(Grezzo, Sqlite, db::Motore::Sqlite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Layer, Sqlite, db::Motore::Sqlite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Grezzo, Postgres, db::Motore::Postgres)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Layer, Postgres, db::Motore::Postgres)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Unknown arguments end the run with exit code 1 before any database is built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
