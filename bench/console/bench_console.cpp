// The import of a large company-year (10,000 names, 200,000 journal lines) as the
// technician runs it: the request filled in Travix's window, "OK", the confirmation
// answered, timed until the run's final box. Beside it the same run with its log and its
// record count kept in memory (nothing drawn), so that the window's own cost shows: from
// the transfer's first step to the end of the run, the window should add less than a
// fifth to the transfer. On the offscreen platform by default; QT_QPA_PLATFORM=xcb with
// DISPLAY set measures a real (or virtual) display. The server half needs
// TEST_PG_SERVER, as the tests do.
#include "tests/console/impianto.h"

#include "piattaforma/ui/messaggi.h"
#include "travix/archivi/archivi.h"
#include "travix/archivi/installazione.h"
#include "travix/console/form1.h"
#include "travix/console/messaggio.h"
#include "travix/console/registro.h"
#include "travix/trasferimento/record_trasferimento.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int Nominativi = 10000;  // half customers, half suppliers
constexpr int Movimenti = 200000;

using Orologio = std::chrono::steady_clock;

// The run log as the window shows it (forwarded to Form1) or kept in memory only, with
// the moment of the transfer's first step line.
class Registro final : public registro::Destinazione {
public:
    Registro(travix::Form1& f, bool finestra) : f_(f), finestra_(finestra) { registro::installa(this); }
    ~Registro() override { registro::installa(&f_); }
    Orologio::time_point inizioTrasferimento{};

    void aggiungi(const QString& riga) override {
        if (inizioTrasferimento == Orologio::time_point{} && riga.startsWith(QStringLiteral("Trasferimento")))
            inizioTrasferimento = Orologio::now();
        if (finestra_)
            f_.aggiungi(riga);
        else
            righe_.append(riga);
    }
    void pulisci() override { finestra_ ? f_.pulisci() : righe_.clear(); }
    int conteggio() const override { return finestra_ ? f_.conteggio() : int(righe_.size()); }
    QString riga(int i) const override { return finestra_ ? f_.riga(i) : righe_.value(i); }
    void seleziona(int indice) override {
        if (finestra_)
            f_.seleziona(indice);
    }
    void mostraContatore(bool visibile) override {
        if (finestra_)
            f_.mostraContatore(visibile);
    }
    void scriviContatore(const QString& testo) override {
        if (finestra_)
            f_.scriviContatore(testo);
    }
    void elaboraEventi() override { f_.elaboraEventi(); }

private:
    travix::Form1& f_;
    bool finestra_;
    QStringList righe_;
};

void scriviSorgente(const QString& cartella) {
    archivi::Installazione inst(cartella);
    const QString c = QStringLiteral("001"), a = QStringLiteral("2024");
    std::vector<std::pair<QString, archivi::RecordPianoConti>> pc;
    for (int i = 0; i < Nominativi; ++i) {
        auto r = archivi::Nominativo(i < Nominativi / 2 ? QStringLiteral("c") : QStringLiteral("f"),
                                     QStringLiteral("Nominativo %1").arg(i), QStringLiteral("Via Roma %1").arg(i),
                                     QStringLiteral("Torino"), QStringLiteral("0123456789%1").arg(i % 10));
        r.note = QStringLiteral("Note del nominativo %1").arg(i);
        r.saldo_iniz = i;
        pc.emplace_back(QStringLiteral("%1").arg(100 + i, 5, 10, QLatin1Char('0')), r);
    }
    inst.scrivi(archivi::Archivio::Pc, c, a, pc);
    std::vector<std::pair<QString, trasferimento::RecordMovimento>> mc;
    mc.reserve(Movimenti);
    for (int i = 1; i <= Movimenti; ++i) {
        trasferimento::RecordMovimento m;
        m.data_reg = QStringLiteral("2024%1%2").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
        m.num_doc = QString::number(i / 3);
        m.conto = QStringLiteral("%1").arg(100 + i % Nominativi, 5, 10, QLatin1Char('0'));
        m.dare = (i % 2) ? 10.5 * (i % 97) : 0;
        m.avere = (i % 2) ? 0 : 10.5 * (i % 97);
        m.des = QStringLiteral("Registrazione numero %1").arg(i);
        mc.emplace_back(QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0')), std::move(m));
    }
    inst.scrivi(archivi::Archivio::Mc, c, a, mc);
}

// Seconds of each run: the whole click, and from the transfer's first step to its end.
std::map<std::string, std::pair<double, double>> secondi;

void BM_Importazione(benchmark::State& state, bool postgres, bool finestra) {
    const std::string motore = postgres ? "postgres" : "sqlite";
    if (postgres && prova_console::serverPg().isEmpty()) {
        state.SkipWithError("nessun server PostgreSQL di prova (TEST_PG_SERVER)");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        prova_console::Impianto imp;
        QString errore;
        if (!imp.preparaModello(postgres, &errore)) {
            state.SkipWithError(errore.toStdString().c_str());
            return;
        }
        imp.preparaSorgente();
        scriviSorgente(imp.sorgente);
        const QString nome = imp.nomeUnico(finestra ? QStringLiteral("_finestra") : QStringLiteral("_memoria"));
        imp.daEliminare(nome);
        auto f = imp.finestra();
        f->show();
        imp.scegli(*f);
        f->findChild<QLineEdit*>(QStringLiteral("text50"))->setText(nome);
        ui::prova::avvia();
        ui::prova::prossimaRisposta(6);
        Registro log(*f, finestra);
        state.ResumeTiming();
        const auto inizio = Orologio::now();
        QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("command1")), Qt::LeftButton);
        const auto fine = Orologio::now();
        state.PauseTiming();
        const bool completata = !ui::prova::messaggi().isEmpty()
                                && ui::prova::messaggi().last().testo.startsWith(QStringLiteral("Operazione effettuata"));
        ui::prova::ferma();
        if (!completata || log.inizioTrasferimento == Orologio::time_point{}) {
            state.SkipWithError("l'importazione non è stata completata");
            return;
        }
        const double tutto = std::chrono::duration<double>(fine - inizio).count();
        const double trasferimento = std::chrono::duration<double>(fine - log.inizioTrasferimento).count();
        secondi[motore + (finestra ? "_finestra" : "_memoria")] = {tutto, trasferimento};
        state.counters["trasferimento_s"] = trasferimento;
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_Importazione, SqliteMemoria, false, false)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Importazione, SqliteFinestra, false, true)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Importazione, PostgresMemoria, true, false)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Importazione, PostgresFinestra, true, true)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(travix::TitoloApplicazione);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("piattaforma %s\n", qPrintable(QGuiApplication::platformName()));
    for (const char* m : {"sqlite", "postgres"}) {
        const auto w = secondi.find(std::string(m) + "_finestra");
        const auto s = secondi.find(std::string(m) + "_memoria");
        if (w == secondi.end() || s == secondi.end() || s->second.second <= 0)
            continue;
        std::printf("%s: finestra %.2f s (trasferimento %.2f s), senza finestra %.2f s (trasferimento %.2f s), "
                    "costo della finestra %+.0f%% del trasferimento\n",
                    m, w->second.first, w->second.second, s->second.first, s->second.second,
                    100.0 * (w->second.second - s->second.second) / s->second.second);
    }
    return 0;
}
