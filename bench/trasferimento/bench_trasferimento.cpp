// The transfer of a large company-year (5,000 customers, 5,000 suppliers, 200,000 journal
// lines, 50,000 VAT register lines, 20,000 due dates) timed from the first step to the
// closed connection, against inserting the very rows it wrote with one raw prepared
// statement per table in one transaction, on the embedded engine and on PostgreSQL.
// The figure that matters: the import within 3 times the raw insert on the same engine.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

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

constexpr int Clienti = 5000;
constexpr int Fornitori = 5000;
constexpr int Movimenti = 200000;
constexpr int RigheIva = 50000;   // split over purchases, receipts and sales
constexpr int Scadenze = 20000;   // split over the three due-date archives

QString chiave(int n, int cifre = 6) { return QStringLiteral("%1").arg(n, cifre, 10, QLatin1Char('0')); }
QString data(int n) { return QStringLiteral("2003%1%2").arg(n % 12 + 1, 2, 10, QLatin1Char('0')).arg(n % 28 + 1, 2, 10, QLatin1Char('0')); }

// Source records written, for the records-per-second figure.
qint64 recordSorgente = 0;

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
        mc.clear();

        std::vector<std::pair<QString, RecordIvaAcquisti>> ia;
        std::vector<std::pair<QString, RecordIvaCorrispettivi>> ic;
        std::vector<std::pair<QString, RecordIvaVendite>> iv;
        for (int i = 1; i <= RigheIva; ++i) {
            switch (i % 3) {
            case 0: {
                RecordIvaAcquisti r;
                r.mese_registrazione = QString::number(i % 12 + 1);
                r.numero_prot = QString::number(i);
                r.numero_fattura = QStringLiteral("%1/A").arg(i);
                r.data_fattura = data(i);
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
        for (int i = 1; i <= Scadenze; ++i) {
            switch (i % 3) {
            case 0: {
                RecordScadenzaCliente r;
                r.num_fatt = QString::number(i);
                r.data_fatt = data(i);
                r.cliente = chiave(100 + i % Clienti, 5);
                r.importo = 100 + i % 700;
                r.scadenza = data(i + 30);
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

// The rows the import wrote, table by table, taken from the first import on the embedded
// engine: the raw insert writes exactly these.
struct Tabella {
    QString nome;
    QStringList colonne;
    std::vector<QVariantList> righe;
};
std::vector<Tabella>& righeScritte()
{
    static std::vector<Tabella> t;
    return t;
}

const QStringList TabelleScritte = {
    QStringLiteral("clienti"), QStringLiteral("fornitori"), QStringLiteral("sottoconti"),
    QStringLiteral("destclienti"), QStringLiteral("destforn"), QStringLiteral("iva_acquisti"),
    QStringLiteral("iva_corrispettivi"), QStringLiteral("iva_vendite"), QStringLiteral("mov_contabili"),
    QStringLiteral("sca_cli_rd"), QStringLiteral("sca_cli_tr"), QStringLiteral("sca_forn")};

void leggiRighe(QSqlDatabase d)
{
    auto& tutte = righeScritte();
    if (!tutte.empty())
        return;
    for (const QString& nome : TabelleScritte) {
        Tabella t;
        t.nome = nome;
        QSqlQuery q(d);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM %1").arg(nome));
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            t.colonne << r.fieldName(i);
        while (q.next()) {
            QVariantList v;
            for (int i = 0; i < r.count(); ++i)
                v << q.value(i);
            t.righe.push_back(std::move(v));
        }
        tutte.push_back(std::move(t));
    }
}

qint64 righeTotali()
{
    qint64 n = 0;
    for (const auto& t : righeScritte())
        n += qint64(t.righe.size());
    return n;
}

std::map<std::string, double> secondi;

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
        s.preparaStato();
        state.ResumeTiming();
        const auto inizio = std::chrono::steady_clock::now();
        TrasferisciArchivi(d->conn());
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
        state.PauseTiming();
        secondi[std::string("importazione_") + nome] = t;
        state.counters["record_sorgente"] = double(recordSorgente);
        state.counters["record_al_secondo"] = double(recordSorgente) / t;
        state.counters["righe_log"] = double(registro::NumeroRighe());
        if (m == db::Motore::Sqlite)
            leggiRighe(d->verifica());
        state.counters["righe_scritte"] = double(d->conta(QStringLiteral("mov_contabili")));
        d.reset();
        state.ResumeTiming();
    }
}

void BM_InserimentoGrezzo(benchmark::State& state, db::Motore m, const char* nome)
{
    if (righeScritte().empty()) {
        state.SkipWithError("righe dell'importazione non disponibili");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto d = nuovoDatabase(state, m);
        if (!d)
            return;
        QSqlDatabase& q = d->conn().qt();
        state.ResumeTiming();
        const auto inizio = std::chrono::steady_clock::now();
        q.transaction();
        for (const auto& t : righeScritte()) {
            QStringList segni;
            for (qsizetype i = 0; i < t.colonne.size(); ++i)
                segni << QStringLiteral("?");
            // The names as the model spells them, unquoted: both engines fold them alike.
            const QStringList& nomi = t.colonne;
            QSqlQuery ins(q);
            ins.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t.nome, nomi.join(u','), segni.join(u',')));
            for (const auto& r : t.righe) {
                for (qsizetype i = 0; i < r.size(); ++i)
                    ins.bindValue(int(i), r.at(i));
                if (!ins.exec()) {
                    state.SkipWithError(ins.lastError().text().toStdString().c_str());
                    return;
                }
            }
        }
        q.commit();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
        state.PauseTiming();
        secondi[std::string("grezzo_") + nome] = t;
        state.counters["righe"] = double(righeTotali());
        state.counters["righe_al_secondo"] = double(righeTotali()) / t;
        d.reset();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_Importazione, Sqlite, db::Motore::Sqlite, "sqlite")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_InserimentoGrezzo, Sqlite, db::Motore::Sqlite, "sqlite")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Importazione, Postgres, db::Motore::Postgres, "postgres")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_InserimentoGrezzo, Postgres, db::Motore::Postgres, "postgres")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* m : {"sqlite", "postgres"}) {
        const auto i = secondi.find(std::string("importazione_") + m);
        const auto g = secondi.find(std::string("grezzo_") + m);
        if (i != secondi.end() && g != secondi.end() && g->second > 0)
            std::printf("%s: importazione %.2f s, inserimento grezzo %.2f s, rapporto %.2f (limite 3)\n", m, i->second,
                        g->second, i->second / g->second);
    }
    return 0;
}
