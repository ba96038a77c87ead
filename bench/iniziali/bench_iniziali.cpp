// How long the seeding of a new company database takes: the 17 steps on a database that
// has just received the model's schema, with a source chart of accounts holding every
// standard account, so the balances are written too. The database's creation and schema
// copy are outside the timing.
#include "modello/modello.h"
#include "piattaforma/db/db.h"
#include "piattaforma/ui/messaggi.h"
#include "travix/archivi/installazione.h"
#include "travix/archivi/stato.h"
#include "travix/iniziali/iniziali.h"
#include "travix/iniziali/righe_standard.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Parameters with an empty database name are the ones passed to creaDatabase and eliminaDatabase;
// the server comes from TEST_PG_SERVER for the server run and from db::ServerLocale otherwise.
db::ParametriConnessione parametri(bool postgres, const QString& cartella, const QString& database) {
    db::ParametriConnessione p;
    p.server = postgres ? qEnvironmentVariable("TEST_PG_SERVER") : QString::fromLatin1(db::ServerLocale);
    p.cartella = cartella;
    p.database = database;
    p.utente = qEnvironmentVariable("TEST_PG_USER");
    p.password = qEnvironmentVariable("TEST_PG_PASSWORD");
    return p;
}

void Semina(benchmark::State& state, bool postgres) {
    if (postgres && qEnvironmentVariable("TEST_PG_SERVER").isEmpty()) {
        state.SkipWithError("TEST_PG_SERVER non impostato");
        return;
    }
    QTemporaryDir dir;
    // The process id in the names keeps concurrent runs from sharing a model or a seeded database.
    const QString base = QStringLiteral("bini_%1").arg(QCoreApplication::applicationPid());
    const QString nomeModello = base + QStringLiteral("_m");
    QList<db::ErroreDb> errori;
    db::Connessione modello;
    QString errore;
    // The model database is created and given its schema once, outside the loop; any failure in
    // the three steps skips the benchmark.
    if (!db::amministrazione::creaDatabase(parametri(postgres, dir.path(), {}), nomeModello, &errori) ||
        !modello.apri(parametri(postgres, dir.path(), nomeModello)) ||
        !modello::creaModello(modello.qtPerIstruzioniProprie(), postgres, &errore)) {
        state.SkipWithError("modello non creato");
        return;
    }
    modello.chiudi();
    modello.apri(parametri(postgres, dir.path(), nomeModello));

    archivi::AzzeraStato();
    archivi::Installazione inst(dir.filePath(QStringLiteral("brisca")));
    std::vector<std::pair<QString, archivi::RecordPianoConti>> pc;
    // One account per LettureSaldi entry, keyed by its chiave, with a nonzero opening balance
    // (numero 3 gives 300.75) and prog_dare, so the seeding writes balances too.
    for (const iniziali::LetturaSaldo& l : iniziali::LettureSaldi) {
        archivi::RecordPianoConti r = archivi::Mastro(QStringLiteral("Conto %1").arg(l.numero));
        r.saldo_iniz = 100.25 * l.numero;
        r.prog_dare = 3.5;
        pc.emplace_back(QString::fromLatin1(l.chiave), r);
    }
    inst.scrivi(archivi::Archivio::Pc, QStringLiteral("001"), QStringLiteral("2024"), pc);
    archivi::stato.CartellaArchivi = inst.cartella();
    archivi::stato.CodiceAzienda = QStringLiteral("001");
    archivi::stato.AnnoArchivi = QStringLiteral("2024");
    archivi::stato.RecAzienda.dato1 = QStringLiteral("Rossi Forniture srl");
    int box = 0;
    // Counts every box shown and answers 1; a nonzero count at the end marks the run as failed.
    archivi::ImpostaMessaggio([&box](const QString&, int, const QString&) { ++box; return 1; });
    ui::prova::avvia();

    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration gets a new name (_n1, _n2, …), so no two iterations use the same
        // database.
        const QString nome = base + QStringLiteral("_n%1").arg(++n);
        db::Connessione nuovo;
        // Creating the database, opening it and copying the model's schema all run with timing
        // paused; only CaricaDatiIniziali is timed.
        if (!db::amministrazione::creaDatabase(parametri(postgres, dir.path(), {}), nome, &errori) ||
            !nuovo.apri(parametri(postgres, dir.path(), nome)) || !db::amministrazione::copiaSchema(modello, nuovo)) {
            state.SkipWithError("nuovo database non creato");
            // break rather than return, so the cleanup after the loop still stops ui::prova,
            // clears the message hook and drops the model.
            break;
        }
        state.ResumeTiming();
        iniziali::CaricaDatiIniziali(nuovo, modello);
        state.PauseTiming();
        nuovo.chiudi();
        db::amministrazione::eliminaDatabase(parametri(postgres, dir.path(), {}), nome, &errori);
        state.ResumeTiming();
    }
    if (box != 0)
        state.SkipWithError("la semina ha mostrato dei box");
    ui::prova::ferma();
    archivi::ImpostaMessaggio({});
    modello.chiudi();
    db::amministrazione::eliminaDatabase(parametri(postgres, dir.path(), {}), nomeModello, &errori);
}

void BM_SeminaLocale(benchmark::State& state) { Semina(state, false); }
void BM_SeminaServer(benchmark::State& state) { Semina(state, true); }

BENCHMARK(BM_SeminaLocale)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SeminaServer)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
