// What a search costs on each engine, and the server's time over the embedded engine's:
// the article search over a shop of 100,000 articles (or 1,000,000 with --articoli=1000000),
// each with prices in lists 1 to 3 and a stock row, so every listed row carries three
// prices and its stock. A word that every article holds lists them all (at 100,000 articles
// only: a million rows is no list a clerk reads); a category word lists a hundredth; two
// words go through the word search; a code prefix lists 100 articles. The dialog's own
// search adds the list it fills. Each iteration runs the search on the embedded engine and
// then on the server, the same shop on both, so that a machine whose speed drifts moves both
// alike; the counters give each engine's mean time and their ratio. Without TEST_PG_SERVER
// only the embedded engine is measured.
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "bench/supporto/database_bench.h"
#include "piattaforma/db/db.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/stato.h"
#include "sellora/ricerca/ricerca.h"
#include "sellora/ricerca/ricercam7.h"

namespace {

int Articoli = 100000;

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
        // Filling a million articles takes one statement longer than a till's bound.
        p.timeoutComando = 600;
        pronto = riempi(c, istruzioni);
    }
    ~Negozio()
    {
        c.chiudi();
    }
};

// The two shops, made at the first benchmark; the server's stays null without a server.
std::unique_ptr<Negozio> incorporato;
std::unique_ptr<Negozio> server;

// The embedded shop, ready, or the reason it is not (the benchmark is then skipped).
QString prepara()
{
    if (!incorporato) {
        incorporato = std::make_unique<Negozio>(db::Motore::Sqlite);
        if (!qEnvironmentVariableIsEmpty("TEST_PG_SERVER"))
            server = std::make_unique<Negozio>(db::Motore::Postgres);
    }
    if (!incorporato->pronto)
        return incorporato->errore;
    if (server && !server->pronto)
        return server->errore;
    return {};
}

using Orologio = std::chrono::steady_clock;

// The means of the iterations on each engine, and the ratio of the server's to the
// embedded engine's.
struct Tempi {
    double incorporato = 0;
    double server = 0;
    qint64 righe = 0;

    void riporta(benchmark::State& stato) const
    {
        const double n = static_cast<double>(stato.iterations());
        stato.counters["righe"] = static_cast<double>(righe) / n;
        stato.counters["incorporato_ms"] = incorporato * 1000 / n;
        if (server > 0) {
            stato.counters["server_ms"] = server * 1000 / n;
            stato.counters["server/incorporato"] = server / incorporato;
        }
    }
};

// Runs fai on the embedded shop and then on the server's, adding each one's time.
template <typename Fai>
void unaCoppia(benchmark::State& stato, Tempi& t, Fai&& fai)
{
    const auto a = Orologio::now();
    t.righe += fai(*incorporato);
    const auto b = Orologio::now();
    if (server)
        fai(*server);
    const auto c = Orologio::now();
    t.incorporato += std::chrono::duration<double>(b - a).count();
    t.server += std::chrono::duration<double>(c - b).count();
    stato.SetIterationTime(std::chrono::duration<double>(c - a).count());
}

// The search alone: query, look-ups, formatted rows.
void righe(benchmark::State& stato, const char* testo)
{
    if (const QString e = prepara(); !e.isEmpty()) {
        stato.SkipWithError(qPrintable(e));
        return;
    }
    const ricerca::Preparata p = ricerca::preparaRicerca(QString::fromLatin1(testo), {1, 1, 1, 1, 1, 1});
    Tempi t;
    for (auto _ : stato) {
        unaCoppia(stato, t, [&](Negozio& n) {
            const QList<ricerca::RigaRisultato> r = ricerca::leggiRighe(n.c, p.query, {});
            benchmark::DoNotOptimize(r.data());
            return r.size();
        });
    }
    t.riporta(stato);
}

// The dialog's search from Enter to the filled list, one dialog per engine.
void dialogo(benchmark::State& stato, const char* testo)
{
    if (const QString e = prepara(); !e.isEmpty()) {
        stato.SkipWithError(qPrintable(e));
        return;
    }
    struct Finestra {
        std::unique_ptr<db::Connessione> c = std::make_unique<db::Connessione>();
        std::unique_ptr<ricerca::ricercam7> d;
    };
    auto apri = [](Negozio& n, Finestra& f) {
        f.c->apri(n.p);
        sellora::Stato.cartella_app = n.cartella.path() + QLatin1Char('/');
        sellora::Stato.Connessione = std::move(f.c);
        f.d = std::make_unique<ricerca::ricercam7>();
        f.d->show();
        f.c = std::move(sellora::Stato.Connessione);
    };
    sellora::Stato.magazzino_corrente = 1;
    sellora::Stato.Parametri.numero_dec = 2;
    sellora::Stato.Parametri.decimali_quantita = 2;
    Finestra fi, fs;
    apri(*incorporato, fi);
    if (server)
        apri(*server, fs);
    Tempi t;
    for (auto _ : stato) {
        unaCoppia(stato, t, [&](Negozio& n) {
            Finestra& f = &n == incorporato.get() ? fi : fs;
            sellora::Stato.Connessione = std::move(f.c);
            auto* campo = f.d->findChild<QLineEdit*>(QStringLiteral("Text1"));
            auto* lista = f.d->findChild<QTreeView*>(QStringLiteral("XPLV1"));
            campo->setText(QString::fromLatin1(testo));
            QTest::keyClick(campo, Qt::Key_Return);
            QCoreApplication::processEvents();   // the list paints its first rows
            f.c = std::move(sellora::Stato.Connessione);
            return lista->model()->rowCount();
        });
    }
    for (Finestra* f : {&fi, &fs})
        if (f->d)
            f->d->reject();
    t.riporta(stato);
}

void registra(const std::string& nome, void (*fn)(benchmark::State&, const char*), const char* testo, bool lunga)
{
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(nome.c_str(), fn, testo);
    b->Unit(benchmark::kMillisecond)->UseManualTime();
    // A search that lists every article, or any at a million articles, takes seconds: three
    // pairs of it are enough.
    if (lunga || Articoli > 100000)
        b->Iterations(3);
    else
        b->MinTime(2.0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::prova::avvia();
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--articoli=", 11) == 0) {
            Articoli = std::atoi(argv[i] + 11);
        } else {
            std::fprintf(stderr, "%s: opzione sconosciuta %s (--articoli=N: gli articoli del negozio)\n", argv[0],
                         argv[i]);
            return 1;
        }
    }
    if (Articoli < 1000) {
        std::fprintf(stderr, "%s: almeno 1000 articoli\n", argv[0]);
        return 1;
    }
    const bool milione = Articoli > 100000;
    const std::string n = "/" + std::to_string(Articoli);
    if (!milione)
        registra("Righe/ogni_articolo" + n, righe, "articolo", true);
    registra("Righe/categoria" + n, righe, "cat07", false);
    registra("Righe/due_parole" + n, righe, "articolo cat07", false);
    registra("Righe/prefisso_codice" + n, righe, "art00012", false);
    if (milione)
        registra("Dialogo/categoria" + n, dialogo, "cat07", false);
    else
        registra("Dialogo/ogni_articolo" + n, dialogo, "articolo", true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    incorporato.reset();
    server.reset();
    return 0;
}
