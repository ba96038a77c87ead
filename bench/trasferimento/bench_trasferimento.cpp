// The transfer of a large company-year (5,000 customers, 5,000 suppliers, 200,000 journal
// lines, 50,000 VAT register lines, 20,000 due dates) timed from the first step to the
// closed connection, against the physical limit of the same engine in the same run:
// the very rows the import wrote loaded into a fresh database, per table with COPY on
// PostgreSQL and with one prepared statement per table through SQLite's own interface on
// the embedded engine. One line per engine gives both times and their ratio; the aim is
// an import within 3 times its limit.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "piattaforma/db/carico_server.h"
#include "tests/trasferimento/ambiente.h"
#include "travix/archivi/archivi.h"
#include "travix/archivi/installazione.h"
#include "travix/console/registro.h"
#include "travix/trasferimento/record_trasferimento.h"
#include "travix/trasferimento/trasferimento.h"

using archivi::Archivio;
using prova::DatabaseProva;
using prova::SorgenteProva;
using namespace trasferimento;

namespace {

// Customers take account keys 00100 to 05099 and suppliers 05100 to 10099, from chiave(100 + i,
// 5).
constexpr int Clienti = 5000;
constexpr int Fornitori = 5000;
constexpr int Movimenti = 200000;
constexpr int RigheIva = 50000;   // split over purchases, receipts and sales
constexpr int Scadenze = 20000;   // split over the three due-date archives

// Zero-pads to at least `cifre` digits and never truncates: chiave(42) gives "000042" and
// chiave(100, 5) gives "00100".
QString chiave(int n, int cifre = 6) { return QStringLiteral("%1").arg(n, cifre, 10, QLatin1Char('0')); }
// Gives a date of 2003 in yyyymmdd form. The day is n % 28 + 1, so every month/day pair is valid:
// n = 13 gives "20030214".
QString data(int n) { return QStringLiteral("2003%1%2").arg(n % 12 + 1, 2, 10, QLatin1Char('0')).arg(n % 28 + 1, 2, 10, QLatin1Char('0')); }

// Source records written, for the records-per-second figure.
qint64 recordSorgente = 0;

// The whole source is written only on the first call, by the static initialiser. recordSorgente is
// added to only here, so it counts 10,000 + 200,000 + 50,000 + 20,000 = 280,000 records once.
SorgenteProva& sorgente()
{
    static SorgenteProva* s = [] {
        auto* s = new SorgenteProva;
        auto& inst = s->inst();
        const QString c = SorgenteProva::codice(), a = SorgenteProva::anno();

        std::vector<std::pair<QString, archivi::RecordPianoConti>> pc;
        for (int i = 0; i < Clienti + Fornitori; ++i) {
            const bool cliente = i < Clienti;
            auto r = archivi::Nominativo(cliente ? QStringLiteral("c") : QStringLiteral("f"),
                                         QStringLiteral("Nominativo %1").arg(i), QStringLiteral("Via Roma %1").arg(i),
                                         QStringLiteral("Torino"), QStringLiteral("0123456789%1").arg(i % 10));
            r.note = QStringLiteral("Note del nominativo %1").arg(i);
            r.dest1[1] = QStringLiteral("Sede");
            r.dest2[1] = r.indirizzo;
            r.saldo_iniz = i;
            pc.emplace_back(chiave(100 + i, 5), r);
        }
        inst.scrivi(Archivio::Pc, c, a, pc);
        recordSorgente += qint64(pc.size());

        std::vector<std::pair<QString, RecordMovimento>> mc;
        mc.reserve(Movimenti);
        // num_doc is i / 3, so i = 3, 4 and 5 share document 1. The account cycles over all 10,000
        // names. Odd i go to dare and even i to avere, each 10.5 × (i % 97), so multiples of 97
        // carry zero on both.
        for (int i = 1; i <= Movimenti; ++i) {
            RecordMovimento m;
            m.data_reg = data(i);
            m.num_doc = QString::number(i / 3);
            m.data_doc = m.data_reg;
            m.num_prot = QString::number(i / 3);
            m.conto = chiave(100 + i % (Clienti + Fornitori), 5);
            m.dare = (i % 2) ? 10.5 * (i % 97) : 0;
            m.avere = (i % 2) ? 0 : 10.5 * (i % 97);
            m.rif = QStringLiteral("1");
            m.des = QStringLiteral("Registrazione numero %1").arg(i);
            m.partita = QString::number(i % 500);
            m.conto_data_reg = m.conto + m.data_reg;
            m.data_reg_num_doc = m.data_reg + m.num_doc;
            m.tipo = QStringLiteral("F");
            m.registro = QStringLiteral("1");
            mc.emplace_back(chiave(i, 7), std::move(m));
        }
        inst.scrivi(Archivio::Mc, c, a, mc);
        recordSorgente += qint64(mc.size());
        // The 200,000 movements have been written, so the vector is emptied before the VAT records
        // are built.
        mc.clear();

        std::vector<std::pair<QString, RecordIvaAcquisti>> ia;
        std::vector<std::pair<QString, RecordIvaCorrispettivi>> ic;
        std::vector<std::pair<QString, RecordIvaVendite>> iv;
        // i % 3 splits the 50,000 lines: 16,666 purchases (0), 16,667 receipts (1) and 16,667
        // sales (2).
        for (int i = 1; i <= RigheIva; ++i) {
            switch (i % 3) {
            case 0: {
                RecordIvaAcquisti r;
                r.mese_registrazione = QString::number(i % 12 + 1);
                r.numero_prot = QString::number(i);
                r.numero_fattura = QStringLiteral("%1/A").arg(i);
                r.data_fattura = data(i);
                // 100 + Clienti + i % Fornitori keeps each purchase on a supplier account, 05100
                // to 10099.
                r.fornitore = chiave(100 + Clienti + i % Fornitori, 5);
                r.imponibile = 100 + i % 1000;
                r.codice_iva = QStringLiteral("22");
                r.aliquota = QStringLiteral("22");
                r.importo_iva = r.imponibile * 0.22;
                r.registro = QStringLiteral("1");
                r.data_registrazione = data(i);
                ia.emplace_back(chiave(i), r);
                break;
            }
            case 1: {
                RecordIvaCorrispettivi r;
                r.mese_registrazione = QString::number(i % 12 + 1);
                r.numero_doc = QString::number(i);
                r.data_registrazione = data(i);
                r.imponibile = 50 + i % 300;
                r.codice_iva = QStringLiteral("10");
                r.aliquota = QStringLiteral("10");
                r.importo_iva = r.imponibile * 0.1;
                r.registro = QStringLiteral("12");
                ic.emplace_back(chiave(i), r);
                break;
            }
            default: {
                RecordIvaVendite r;
                r.mese_registrazione = QString::number(i % 12 + 1);
                r.numero_fattura = QString::number(i);
                r.data_fattura = data(i);
                r.cliente = chiave(100 + i % Clienti, 5);
                r.imponibile = 200 + i % 900;
                r.codice_iva = QStringLiteral("22");
                r.aliquota = QStringLiteral("22");
                r.importo_iva = r.imponibile * 0.22;
                r.registro = QStringLiteral("1x");
                r.data_registrazione = data(i);
                iv.emplace_back(chiave(i), r);
            }
            }
        }
        inst.scrivi(Archivio::Ia, c, a, ia);
        inst.scrivi(Archivio::Ic, c, a, ic);
        inst.scrivi(Archivio::Iv, c, a, iv);
        recordSorgente += qint64(ia.size() + ic.size() + iv.size());

        std::vector<std::pair<QString, RecordScadenzaCliente>> sd;
        std::vector<std::pair<QString, RecordScadenzaRb>> st;
        std::vector<std::pair<QString, RecordScadenzaFornitore>> sf;
        // The same i % 3 split gives 6,666 customer due dates, 6,667 of the Rb kind and 6,667
        // supplier ones.
        for (int i = 1; i <= Scadenze; ++i) {
            switch (i % 3) {
            case 0: {
                RecordScadenzaCliente r;
                r.num_fatt = QString::number(i);
                r.data_fatt = data(i);
                r.cliente = chiave(100 + i % Clienti, 5);
                r.importo = 100 + i % 700;
                // data(i + 30) shifts month and day by the offset rather than adding days: i = 3
                // gives a due date of "20031006" after a date of "20030404".
                r.scadenza = data(i + 30);
                // A payment date is set only for odd i, that is for the odd multiples of 3 (3, 9,
                // 15, ...).
                if (i % 2)
                    r.data_pag = data(i + 31);
                sd.emplace_back(chiave(i), r);
                break;
            }
            case 1: {
                RecordScadenzaRb r;
                r.num_fatt = QString::number(i);
                r.data_fatt = data(i);
                r.cliente = chiave(100 + i % Clienti, 5);
                r.importo = 100 + i % 700;
                r.scadenza = data(i + 60);
                r.controllo = QStringLiteral("S");
                st.emplace_back(chiave(i), r);
                break;
            }
            default: {
                RecordScadenzaFornitore r;
                r.num_fatt = QString::number(i);
                r.data_fatt = data(i);
                r.fornitore = chiave(100 + Clienti + i % Fornitori, 5);
                r.importo = 100 + i % 700;
                r.scadenza = data(i + 30);
                r.tipo = QStringLiteral("RB");
                sf.emplace_back(chiave(i), r);
            }
            }
        }
        inst.scrivi(Archivio::Sd, c, a, sd);
        inst.scrivi(Archivio::St, c, a, st);
        inst.scrivi(Archivio::Sf, c, a, sf);
        recordSorgente += qint64(sd.size() + st.size() + sf.size());
        return s;
    }();
    return *s;
}

// The rows the import wrote, table by table (the tables that were empty before it), as
// each engine holds them: the physical limit loads exactly these into a fresh database.
struct LiberaValore {
    // The deleter frees each duplicated value with sqlite3_value_free when its row vector goes.
    void operator()(sqlite3_value* v) const { sqlite3_value_free(v); }
};
using ValoreSqlite = std::unique_ptr<sqlite3_value, LiberaValore>;
// Only one of copia and righe is filled, depending on the engine. colonne fixes the column order
// for both the read and the load.
struct TabellaScritta {
    QString nome;
    QStringList colonne;
    QByteArray copia;                                // the server: the rows in COPY text format
    std::vector<std::vector<ValoreSqlite>> righe;    // the embedded engine: the values as stored
};
struct Scritte {
    std::vector<TabellaScritta> tabelle;
    qint64 righe = 0;
};
// BM_Importazione fills this map for each engine, and BM_Limite of the same engine reads it. The
// limit therefore has rows only when that engine's import has run earlier in the same process.
std::map<db::Motore, Scritte> scritte;

std::map<QString, qint64> conteggi(DatabaseProva& d)
{
    std::map<QString, qint64> n;
    // Counts the rows of every table the verification connection lists.
    for (const QString& t : d.verifica().tables(QSql::Tables))
        n[t] = d.conta(t);
    return n;
}

// The file path is meaningful only on the embedded engine.
QString fileSqlite(DatabaseProva& d) { return d.verifica().databaseName(); }

bool leggiScritte(DatabaseProva& d, const std::map<QString, qint64>& prima, Scritte& s, QString* errore)
{
    // Keeps only tables that have rows now and had none before, or were not listed before. A table
    // that held 3 rows before the import is skipped, whatever the import added to it.
    for (const auto& [tabella, n] : conteggi(d)) {
        const auto p = prima.find(tabella);
        if (n == 0 || (p != prima.end() && p->second > 0))
            continue;
        TabellaScritta t;
        t.nome = tabella;
        const QSqlRecord r = d.verifica().record(tabella);
        for (int i = 0; i < r.count(); ++i)
            t.colonne << r.fieldName(i);
        s.righe += n;
        if (d.motore() == db::Motore::Postgres) {
            QSqlDatabase v = d.verifica();
            // On the server the rows are read with COPY out, in the column order of the record.
            if (!db::copiaFuori(v, QStringLiteral("SELECT %1 FROM %2").arg(t.colonne.join(u','), tabella), &t.copia, errore))
                return false;
        } else {
            sqlite3* f = nullptr;
            // A separate read-only SQLite handle is opened on the file. On failure the handle is
            // still closed after its message is read.
            if (sqlite3_open_v2(fileSqlite(d).toUtf8().constData(), &f, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
                *errore = QString::fromUtf8(sqlite3_errmsg(f));
                sqlite3_close(f);
                return false;
            }
            sqlite3_stmt* q = nullptr;
            const QByteArray sql = QStringLiteral("SELECT %1 FROM %2").arg(t.colonne.join(u','), tabella).toUtf8();
            if (sqlite3_prepare_v2(f, sql.constData(), -1, &q, nullptr) != SQLITE_OK) {
                *errore = QString::fromUtf8(sqlite3_errmsg(f));
                sqlite3_close(f);
                return false;
            }
            while (sqlite3_step(q) == SQLITE_ROW) {
                std::vector<ValoreSqlite> riga;
                for (int i = 0; i < sqlite3_column_count(q); ++i)
                    riga.emplace_back(sqlite3_value_dup(sqlite3_column_value(q, i)));
                t.righe.push_back(std::move(riga));
            }
            sqlite3_finalize(q);
            sqlite3_close(f);
        }
        s.tabelle.push_back(std::move(t));
    }
    return true;
}

// The physical limit on the embedded engine: one prepared statement per table through
// SQLite's own interface, every row bound and stepped, in one transaction.
bool caricaSqlite(DatabaseProva& d, const Scritte& s, QString* errore)
{
    sqlite3* f = nullptr;
    // Every failure goes through this lambda. It reads the message while the handle is open,
    // issues ROLLBACK, closes the handle and returns false.
    auto fallito = [&] {
        *errore = QString::fromUtf8(sqlite3_errmsg(f));
        sqlite3_exec(f, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(f);
        return false;
    };
    if (sqlite3_open_v2(fileSqlite(d).toUtf8().constData(), &f, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return fallito();
    // One transaction covers all tables, so the rows are committed together rather than insert by
    // insert.
    if (sqlite3_exec(f, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fallito();
    for (const auto& t : s.tabelle) {
        QStringList segni;
        // Makes one placeholder per column: three columns give "?,?,?".
        for (qsizetype i = 0; i < t.colonne.size(); ++i)
            segni << QStringLiteral("?");
        const QByteArray sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t.nome, t.colonne.join(u','), segni.join(u',')).toUtf8();
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(f, sql.constData(), -1, &q, nullptr) != SQLITE_OK)
            return fallito();
        for (const auto& r : t.righe) {
            // Bind positions start at 1. Each row rebinds every column, so no value carries over
            // from the row before.
            for (std::size_t i = 0; i < r.size(); ++i)
                sqlite3_bind_value(q, int(i) + 1, r[i].get());
            if (sqlite3_step(q) != SQLITE_DONE) {
                sqlite3_finalize(q);
                return fallito();
            }
            // The reset lets the same prepared statement be stepped again for the next row.
            sqlite3_reset(q);
        }
        sqlite3_finalize(q);
    }
    if (sqlite3_exec(f, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fallito();
    sqlite3_close(f);
    return true;
}

// The physical limit on the server: one COPY per table, in one transaction.
bool caricaPostgres(DatabaseProva& d, const Scritte& s, QString* errore)
{
    QSqlDatabase v = d.verifica();
    QSqlQuery q(v);
    // BEGIN, each copiaDentro and COMMIT all run on the same connection v, so every COPY falls
    // inside the one transaction.
    if (!q.exec(QStringLiteral("BEGIN"))) {
        *errore = q.lastError().text();
        return false;
    }
    for (const auto& t : s.tabelle) {
        if (!db::copiaDentro(v, t.nome, t.colonne, t.copia, errore)) {
            // copiaDentro has already written errore, so only the rollback is issued here.
            q.exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    if (!q.exec(QStringLiteral("COMMIT"))) {
        *errore = q.lastError().text();
        return false;
    }
    return true;
}

// The benchmarks store their times under keys such as "importazione_sqlite" and "limite_postgres".
// main reads them after all runs to print the ratio.
std::map<std::string, double> secondi;

// Returns null with the benchmark already skipped. The callers only return.
std::unique_ptr<DatabaseProva> nuovoDatabase(benchmark::State& state, db::Motore m)
{
    QString perche;
    auto d = DatabaseProva::crea(m, &perche);
    if (!d)
        state.SkipWithError(perche.toStdString().c_str());
    return d;
}

void BM_Importazione(benchmark::State& state, db::Motore m, const char* nome)
{
    SorgenteProva& s = sorgente();
    for (auto _ : state) {
        state.PauseTiming();
        auto d = nuovoDatabase(state, m);
        if (!d)
            return;
        // The counts are taken before the import so that leggiScritte can tell which tables the
        // import filled.
        const auto prima = conteggi(*d);
        s.preparaStato();
        state.ResumeTiming();
        // Only TrasferisciArchivi lies between the resume and the pause. The steady_clock time t
        // gives the counters and the ratio.
        const auto inizio = std::chrono::steady_clock::now();
        TrasferisciArchivi(d->conn());
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
        state.PauseTiming();
        secondi[std::string("importazione_") + nome] = t;
        state.counters["record_sorgente"] = double(recordSorgente);
        // Records per second over the whole source: 280,000 records in 14 s would give 20,000.
        state.counters["record_al_secondo"] = double(recordSorgente) / t;
        state.counters["righe_log"] = double(registro::NumeroRighe());
        state.counters["righe_scritte"] = double(d->conta(QStringLiteral("mov_contabili")));
        Scritte& sc = scritte[m];
        // The engine's rows from an earlier run are cleared, so the tables do not build up.
        sc = Scritte();
        QString errore;
        if (!leggiScritte(*d, prima, sc, &errore))
            state.SkipWithError(errore.toStdString().c_str());
        d.reset();
        // Timing resumes after the database is dropped, so pause and resume stay paired when the
        // iteration ends.
        state.ResumeTiming();
    }
}

void BM_Limite(benchmark::State& state, db::Motore m, const char* nome)
{
    const auto s = scritte.find(m);
    // Skips when this engine's import did not run first or left no new tables.
    if (s == scritte.end() || s->second.tabelle.empty()) {
        state.SkipWithError("righe dell'importazione non disponibili");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto d = nuovoDatabase(state, m);
        if (!d)
            return;
        state.ResumeTiming();
        const auto inizio = std::chrono::steady_clock::now();
        QString errore;
        // The load goes into a database newly made by nuovoDatabase, and only the tables the
        // import filled are loaded.
        const bool ok = m == db::Motore::Postgres ? caricaPostgres(*d, s->second, &errore)
                                                  : caricaSqlite(*d, s->second, &errore);
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
        state.PauseTiming();
        if (!ok) {
            state.SkipWithError(errore.toStdString().c_str());
            return;
        }
        secondi[std::string("limite_") + nome] = t;
        state.counters["righe"] = double(s->second.righe);
        state.counters["righe_al_secondo"] = double(s->second.righe) / t;
        d.reset();
        state.ResumeTiming();
    }
}

}  // namespace

// Each engine's import is registered before its limit, because BM_Limite needs the rows the import
// left in scritte. Each runs for a single iteration.
BENCHMARK_CAPTURE(BM_Importazione, Sqlite, db::Motore::Sqlite, "sqlite")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Limite, Sqlite, db::Motore::Sqlite, "sqlite")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Importazione, Postgres, db::Motore::Postgres, "postgres")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Limite, Postgres, db::Motore::Postgres, "postgres")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* m : {"sqlite", "postgres"}) {
        const auto i = secondi.find(std::string("importazione_") + m);
        const auto l = secondi.find(std::string("limite_") + m);
        // A line is printed only when both times exist and the limit is above zero: an import of
        // 6.0 s against a limit of 2.0 s prints rapporto 3.00.
        if (i != secondi.end() && l != secondi.end() && l->second > 0)
            std::printf("%s: importazione %.2f s, limite %.2f s, rapporto %.2f\n", m, i->second, l->second,
                        i->second / l->second);
    }
    return 0;
}
