// What the every-letter LIKE costs on the embedded engine. One company file of 100,000
// articles whose descriptions hold accented small letters is read through two
// connections: one with the engine's own LIKE, which folds A to Z only (arg layer:0), and
// one of the database layer, whose LIKE folds every letter (layer:1); keys compare with
// the engine's own NOCASE on both. A search is a LIKE of one word inside the description
// over every article; a lookup finds 1,000 codes typed in small letters through the
// code's index; the index build reorders the description's index, as the first open of a
// file in the earlier builds' every-letter order does.
#include "bench/supporto/database_bench.h"
#include "piattaforma/db/db.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <memory>

#include <unistd.h>

namespace {

constexpr int Articoli = 100000;
constexpr int Ricerche = 1000;

struct Archivio : bench::DatabaseBench {
    db::Connessione layer;
    QString nomeGrezza = QStringLiteral("bench_testi_grezza");
    bool pronto = false;

    Archivio() : DatabaseBench(db::Motore::Sqlite, QStringLiteral("bench_testi_%1").arg(::getpid()))
    {
        if (!errore.isEmpty())
            return;
        const QString serie = bench::serie(false, Articoli);
        if (!riempi(layer, {QStringLiteral("insert into magazanag (codice, descrizione) select %1, "
                                           "'articolo ' || i || ' qualità più città perché ' || (i % 100) from (%2)")
                                .arg(bench::codiceArticolo(false), serie),
                            QStringLiteral("create index ix_bench_descrizione on magazanag (descrizione)")}))
            return;
        QSqlDatabase g = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nomeGrezza);
        g.setDatabaseName(db::fileDatabaseLocale(p.cartella, p.database));
        if (!g.open()) {
            errore = g.lastError().text();
            return;
        }
        pronto = true;
    }
    ~Archivio()
    {
        layer.chiudi();
        QSqlDatabase::database(nomeGrezza, false).close();
        QSqlDatabase::removeDatabase(nomeGrezza);
    }
    QSqlDatabase connessione(bool delLayer)
    {
        return delLayer ? layer.qtPerIstruzioniProprie() : QSqlDatabase::database(nomeGrezza);
    }
};

Archivio& archivio()
{
    static Archivio a;
    return a;
}

// One statement run `volte` times with the values of the round; the rows are counted.
void esegui(benchmark::State& stato, const QString& sql, int volte, const std::function<QVariant(int)>& valore)
{
    Archivio& a = archivio();
    if (!a.pronto) {
        stato.SkipWithError(a.errore.toUtf8().constData());
        return;
    }
    QSqlQuery q(a.connessione(stato.range(0) == 1));
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        stato.SkipWithError(q.lastError().text().toUtf8().constData());
        return;
    }
    qint64 righe = 0;
    for (auto _ : stato) {
        for (int k = 0; k < volte; ++k) {
            if (valore)
                q.bindValue(0, valore(k));
            if (!q.exec()) {
                stato.SkipWithError(q.lastError().text().toUtf8().constData());
                return;
            }
            while (q.next())
                righe += q.value(0).toLongLong();
        }
    }
    stato.counters["righe"] = static_cast<double>(righe) / static_cast<double>(stato.iterations());
    stato.SetItemsProcessed(stato.iterations() * (volte == 1 ? Articoli : volte));
}

void BM_Ricerca(benchmark::State& stato)
{
    esegui(stato, QStringLiteral("select count(*) from magazanag where descrizione like ? escape '\\'"), 1,
           [](int) { return QString::fromUtf8("%città perché 7%"); });
}

void BM_Codice(benchmark::State& stato)
{
    esegui(stato, QStringLiteral("select count(*) from magazanag where codice = ?"), Ricerche,
           [](int k) { return QStringLiteral("art%1").arg(1 + k * 97, 7, 10, QLatin1Char('0')); });
}

void BM_Indice(benchmark::State& stato)
{
    esegui(stato, QStringLiteral("reindex ix_bench_descrizione"), 1, {});
}

BENCHMARK(BM_Ricerca)->ArgName("layer")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_Codice)->ArgName("layer")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_Indice)->ArgName("layer")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
