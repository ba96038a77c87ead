// What a search costs: rows listed per second by the article search over a shop of
// 100,000 articles, each with prices in lists 1 to 3 and a stock row, so every listed row
// carries three prices and its stock. A word that every article holds lists them all; a category
// word lists a hundredth; two words go through the word search. The dialog's own search
// adds the list it fills.
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include <unistd.h>

#include "bench/supporto/database_bench.h"
#include "piattaforma/db/db.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/stato.h"
#include "sellora/ricerca/ricerca.h"
#include "sellora/ricerca/ricercam7.h"

namespace {

constexpr int Articoli = 100000;

struct Negozio : bench::DatabaseBench {
    db::Connessione c;
    bool pronto = false;

    explicit Negozio(db::Motore m) : DatabaseBench(m, QStringLiteral("bench_ricerca_%1").arg(::getpid()))
    {
        const bool pg = m == db::Motore::Postgres;
        if (!errore.isEmpty())
            return;
        const QString serie = bench::serie(pg, Articoli);
        const QString cod = bench::codiceArticolo(pg);
        const QString cat = pg ? QStringLiteral("'CAT' || lpad((i % 100)::text, 2, '0')")
                               : QStringLiteral("printf('CAT%02d', i % 100)");
        const QStringList istruzioni{
            QStringLiteral("insert into magazanag (codice, codice_barre, descrizione, descrizione2, descrizione3, "
                           "iva, categoria, libero1, libero2) select %1, '', 'ARTICOLO ' || i, 'DESCRIZIONE AGGIUNTIVA', "
                           "'', '22', %2, 'LIBERO', '' from (%3) t").arg(cod, cat, serie),
            QStringLiteral("insert into magazlistini (codice, numero, listino) select %1, n, 1 + (i % 100) * 0.37 * n "
                           "from (%2) t, (select 1 as n union all select 2 union all select 3) l").arg(cod, serie),
            QStringLiteral("insert into magazvalori (codice, magazzino, es_finale, impegnato, ordinato, disponibilita) "
                           "select %1, 1, 1000, 10, 20, 1010 from (%2) t").arg(cod, serie),
        };
        pronto = riempi(c, istruzioni);
    }
    ~Negozio()
    {
        c.chiudi();
    }
};

std::map<int, std::unique_ptr<Negozio>> negozi;

Negozio& negozio(const benchmark::State& s)
{
    auto& n = negozi[static_cast<int>(s.range(0))];
    if (!n)
        n = std::make_unique<Negozio>(s.range(0) ? db::Motore::Postgres : db::Motore::Sqlite);
    return *n;
}

const char* const Testi[] = {"articolo", "cat07", "articolo cat07"};

// The search alone: query, look-ups, formatted rows.
void BM_Righe(benchmark::State& stato)
{
    Negozio& n = negozio(stato);
    if (!n.pronto) {
        stato.SkipWithError(qPrintable(n.errore));
        return;
    }
    const ricerca::Preparata p = ricerca::preparaRicerca(QString::fromLatin1(Testi[stato.range(1)]), {1, 1, 1, 1, 1, 1});
    qint64 righe = 0;
    for (auto _ : stato) {
        const QList<ricerca::RigaRisultato> r = ricerca::leggiRighe(n.c, p.query, {});
        righe += r.size();
        benchmark::DoNotOptimize(r.data());
    }
    stato.SetItemsProcessed(righe);
    stato.counters["righe"] = static_cast<double>(righe) / static_cast<double>(stato.iterations());
}

// The dialog's search from Enter to the filled list.
void BM_Dialogo(benchmark::State& stato)
{
    Negozio& n = negozio(stato);
    if (!n.pronto) {
        stato.SkipWithError(qPrintable(n.errore));
        return;
    }
    sellora::Stato.cartella_app = n.cartella.path() + QLatin1Char('/');
    sellora::Stato.Connessione = std::make_unique<db::Connessione>();
    sellora::Stato.Connessione->apri(n.p);
    sellora::Stato.magazzino_corrente = 1;
    sellora::Stato.Parametri.numero_dec = 2;
    sellora::Stato.Parametri.decimali_quantita = 2;
    ricerca::ricercam7 d;
    d.show();
    auto* testo = d.findChild<QLineEdit*>(QStringLiteral("Text1"));
    auto* lista = d.findChild<QTreeView*>(QStringLiteral("XPLV1"));
    qint64 righe = 0;
    for (auto _ : stato) {
        testo->setText(QString::fromLatin1(Testi[stato.range(1)]));
        QTest::keyClick(testo, Qt::Key_Return);
        QCoreApplication::processEvents();   // the list paints its first rows
        righe += lista->model()->rowCount();
    }
    d.reject();
    sellora::Stato.Connessione.reset();
    stato.SetItemsProcessed(righe);
    stato.counters["righe"] = static_cast<double>(righe) / static_cast<double>(stato.iterations());
}

void motoriETesti(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"pg", "testo"});
    for (int pg : {0, 1})
        for (int t : {0, 1, 2})
            b->Args({pg, t});
}

BENCHMARK(BM_Righe)->Apply(motoriETesti)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Dialogo)->Args({0, 0})->Args({1, 0})->ArgNames({"pg", "testo"})->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::prova::avvia();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    negozi.clear();
    return 0;
}
