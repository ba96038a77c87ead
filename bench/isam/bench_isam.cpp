// Reading a 100,000-record chart of accounts in key order through the library, against a
// raw scan of the same SQLite file. The library's read must stay within twice the scan.
//
//   bench_isam [--benchmark_filter=...]
// Counters: records per second; "rapporto" is library time over raw-scan time, measured
// back to back within each iteration.
#include "piattaforma/isam/isam.h"
#include "travix/archivi/installazione.h"
#include "travix/archivi/record.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>

using namespace archivi;

namespace {

// Records written and expected back; controlla skips any read that returns a different count.
constexpr int NumeroRecord = 100000;

// A customer as the source keeps one: the texts a real record carries, a few
// destinations, the numbers.
RecordPianoConti cliente(int i) {
    // The fifth text is i zero-padded to 11 digits, e.g. 42 becomes 00000000042.
    RecordPianoConti r = Nominativo(QStringLiteral("c"), QStringLiteral("Cliente numero %1 srl").arg(i),
                                    QStringLiteral("Via Giuseppe Garibaldi, %1").arg(i % 300),
                                    QStringLiteral("Forlì"), QStringLiteral("%1").arg(i, 11, 10, QLatin1Char('0')));
    r.cap = QStringLiteral("47121");
    r.provincia = QStringLiteral("FC");
    r.cf = QStringLiteral("RSSMRA80A01D704X");
    r.pagamento = QStringLiteral("RB 30/60");
    r.tel = QStringLiteral("0543 123456");
    r.email = QStringLiteral("ufficio@cliente%1.it").arg(i);
    r.idmastro = QStringLiteral("00004");
    r.idconto = QStringLiteral("00012");
    // Ten fixed digits followed by i modulo 100000 padded to five, so record 100000 ends in 00000.
    r.codice_struttura = QStringLiteral("0000400012%1").arg(i % 100000, 5, 10, QLatin1Char('0'));
    r.saldo_iniz = i * 1.5;
    r.prog_dare = i * 2.25;
    r.listino = 1;
    // Destinations 1 to 3 are filled; index 0 keeps its default.
    for (int d = 1; d <= 3; ++d) {
        r.dest1[std::size_t(d)] = QStringLiteral("Magazzino %1").arg(d);
        r.dest2[std::size_t(d)] = QStringLiteral("Via del Lavoro %1").arg(d);
        r.dest3[std::size_t(d)] = QStringLiteral("Cesena");
    }
    return r;
}

// Built once through archivio() and kept for the whole program; file is the encoded path of the
// .isd file that the raw scan opens with sqlite3.
struct Archivio100k {
    QTemporaryDir dir;
    QString nome;
    QByteArray file;

    Archivio100k() {
        Installazione inst(dir.path());
        std::vector<std::pair<QString, QByteArray>> righe;
        righe.reserve(NumeroRecord);
        // Keys are i zero-padded to six digits (000001 … 100000), so their text order is their
        // numeric order.
        for (int i = 1; i <= NumeroRecord; ++i)
            righe.emplace_back(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), isam::codifica(cliente(i)));
        nome = inst.nome(archivi::Archivio::Pc, QStringLiteral("001"), QStringLiteral("2024"));
        // Aborts if the archive cannot be written, since no benchmark can run without it.
        if (inst.scriviDati(nome, isam::tracciatoDi<RecordPianoConti>(), righe) != isam::Fatto) std::abort();
        file = QFile::encodeName(nome + QStringLiteral(".isd"));
    }
};

Archivio100k& archivio() {
    static Archivio100k a;
    return a;
}

// Instantiated with a RecordPianoConti by one benchmark and with a QByteArray by another.
template <class Buffer>
std::int64_t leggiVmx(Buffer& buffer) {
    std::int32_t h = 0;
    if (isam::VmxOpen(archivio().nome, 0, 3, h, isam::PasswordPredefinita) != isam::Fatto) std::abort();
    QString ki, kp;
    std::int64_t n = 0;
    while (isam::VmxGet(h, 0, isam::Successivo, {}, ki, kp, buffer) == isam::Fatto) ++n;
    isam::VmxClose(h);
    // Keeps the last key read in use so the loop's reads are not optimised away.
    benchmark::DoNotOptimize(kp);
    return n;
}

std::int64_t scansioneGrezza() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(archivio().file.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    // Reads in key order, as the library does, and sums both columns' sizes so every blob is
    // touched.
    sqlite3_prepare_v2(db, "SELECT chiave, dati FROM record ORDER BY chiave", -1, &s, nullptr);
    std::int64_t n = 0, byte = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        byte += sqlite3_column_bytes(s, 0) + sqlite3_column_bytes(s, 1);
        benchmark::DoNotOptimize(sqlite3_column_blob(s, 0));
        benchmark::DoNotOptimize(sqlite3_column_blob(s, 1));
        ++n;
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    benchmark::DoNotOptimize(byte);
    return n;
}

void controlla(benchmark::State& st, std::int64_t n) {
    if (n != NumeroRecord) st.SkipWithError("the archive did not read whole");
}

void BM_LetturaVmxRecord(benchmark::State& st) {
    // Called before the loop so building the archive is never inside the timing.
    archivio();
    RecordPianoConti r;
    std::int64_t n = 0;
    // n keeps the count from the last iteration, which SetItemsProcessed multiplies by the
    // iteration count.
    for (auto _ : st) controlla(st, n = leggiVmx(r));
    st.SetItemsProcessed(st.iterations() * n);
}

void BM_LetturaVmxByte(benchmark::State& st) {
    archivio();
    QByteArray b;
    std::int64_t n = 0;
    for (auto _ : st) controlla(st, n = leggiVmx(b));
    st.SetItemsProcessed(st.iterations() * n);
}

void BM_ScansioneSqlite(benchmark::State& st) {
    archivio();
    std::int64_t n = 0;
    for (auto _ : st) controlla(st, n = scansioneGrezza());
    st.SetItemsProcessed(st.iterations() * n);
}

// Both reads back to back in each iteration, so the page cache and the machine's load
// are the same for the two.
void BM_Rapporto(benchmark::State& st) {
    archivio();
    RecordPianoConti r;
    double vmx = 0, grezza = 0;
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        controlla(st, leggiVmx(r));
        auto t1 = std::chrono::steady_clock::now();
        controlla(st, scansioneGrezza());
        auto t2 = std::chrono::steady_clock::now();
        vmx += std::chrono::duration<double>(t1 - t0).count();
        grezza += std::chrono::duration<double>(t2 - t1).count();
    }
    // Library time over scan time summed over all iterations: 3 s against 1.5 s gives 2.0, the
    // stated limit.
    st.counters["rapporto"] = vmx / grezza;
    // Records per second for the library's reads alone, from the summed library time.
    st.counters["record_al_secondo_vmx"] = double(NumeroRecord) * double(st.iterations()) / vmx;
}

BENCHMARK(BM_LetturaVmxRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LetturaVmxByte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScansioneSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rapporto)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
