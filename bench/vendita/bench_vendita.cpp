// What a counter sale costs: the posting of a receipt on a shop of 100,000 articles, as
// the counter posts it (recorded in the till's file, written to the disk before it takes
// the shop's lock) and without that record; the posting's statements per table against
// the former ones per row, alternated, at 1 and 50 rows; the whole press (posting, the
// receipt through the print entry with all its reads, the next number), the session's
// first press apart; what a till's server process keeps after presses of sales of many
// sizes; several tills posting at once
// on the server, with and without their records; against the same rows written with raw
// prepared statements in one transaction; the article lookup by code and by bar code
// among 1,000,000 articles; and the log-on, from its OK to the counter window ready.
//
// --ritardo=MS puts the server behind a relay of the bench's own that delays everything
// MS milliseconds each way, as a till at a branch sees its server, and counts the round
// trips: each posting then reports its round trips and those the shop's lock was held, and
// the log-on its own.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "bench/supporto/database_bench.h"
#include "bench/vendita/ritardo.h"
#include "piattaforma/db/db.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/vendita/articolo.h"
#include "sellora/vendita/documento.h"
#include "sellora/vendita/registrazione.h"
#include "sellora/vendita/riga.h"
#include "sellora/accesso/login.h"
#include "sellora/accesso/stato.h"
#include "sellora/stampa/stampamodulo.h"
#include "sellora/stampa/stato_stampa.h"
#include "sellora/vendita/docdoc.h"
#include "piattaforma/stampa/servizio_stampa.h"
#include "sellora/vendita/sospesa.h"
#include "tests/vendita/codici_iva_prova.h"
#include "tests/vendita/registrazione_per_riga.h"

namespace {

constexpr int RigheVendita = 50;

// --ritardo=MS: the delay each way of the relay in front of the server; none without it.
int ritardoMs = -1;

QString codice(int i)
{
    return QStringLiteral("ART%1").arg(i, 7, 10, QLatin1Char('0'));
}
QString codiceBarre(int i)
{
    return QStringLiteral("80%1").arg(i, 11, 10, QLatin1Char('0'));
}

// One shop per engine and size, made on first use and dropped at the end.
struct Negozio : bench::DatabaseBench {
    db::Connessione c;
    bool pronto = false;
    int articoli;

    Negozio(db::Motore m, int numeroArticoli)
        : DatabaseBench(m, QStringLiteral("bench_vendita_%1_%2").arg(::getpid()).arg(numeroArticoli)),
          articoli(numeroArticoli)
    {
        const bool pg = m == db::Motore::Postgres;
        if (!errore.isEmpty())
            return;
        // The articles, their price in list 1 and their stock rows, made by the database.
        const QString serie = bench::serie(pg, articoli);
        const QString cod = bench::codiceArticolo(pg);
        const QString barre = pg ? QStringLiteral("'80' || lpad(i::text, 11, '0')")
                                 : QStringLiteral("printf('80%011d', i)");
        const QString iva = QStringLiteral("case i % 3 when 0 then '22' when 1 then '10' else '4' end");
        const QStringList istruzioni{
            QStringLiteral("insert into prog (idprog, prnumero, prdata) values ('xx', 0, ''), ('mm', 0, ''), "
                           "('xx1', 0, ''), ('xx2', 0, ''), ('xx3', 0, ''), ('co1', 0, '')"),
            QStringLiteral("insert into codici_iva (ID, codice_iva, aliq_iva, des_iva) values "
                           "(1, '22', 22, ''), (2, '10', 10, ''), (3, '4', 4, '')"),
            QStringLiteral("insert into magazanag (codice, codice_barre, descrizione, iva) select %1, %2, "
                           "'ARTICOLO ' || i, %3 from (%4) t").arg(cod, barre, iva, serie),
            QStringLiteral("insert into magazlistini (codice, numero, listino) select %1, 1, 1 + (i % 100) * 0.37 "
                           "from (%2) t").arg(cod, serie),
            QStringLiteral("insert into magazvalori (codice, magazzino, es_finale, disponibilita) select %1, 1, "
                           "1000, 1000 from (%2) t").arg(cod, serie),
        };
        pronto = riempi(c, istruzioni);
        if (pronto && pg && ritardoMs >= 0) {
            ritardo = std::make_unique<bench::Ritardo>(p.server, ritardoMs);
            pronto = ritardo->pronto();
        }
    }
    ~Negozio()
    {
        c.chiudi();
    }
    // A till's own connection to the shop: through the relay when there is one.
    std::unique_ptr<db::Connessione> cassa()
    {
        db::ParametriConnessione q = p;
        if (ritardo)
            q.server = ritardo->server();
        auto c = std::make_unique<db::Connessione>();
        if (!c->apri(q)) {
            errore = c->ultimoErrore();
            return nullptr;
        }
        return c;
    }
    std::unique_ptr<bench::Ritardo> ritardo;
};

// The shops live until main ends, so they are dropped while the application still runs.
std::map<std::pair<int, int>, std::unique_ptr<Negozio>> negozi;

Negozio& negozio(db::Motore m, int articoli)
{
    auto& n = negozi[{static_cast<int>(m), articoli}];
    if (!n)
        n = std::make_unique<Negozio>(m, articoli);
    return *n;
}

db::Motore motore(const benchmark::State& s)
{
    return s.range(0) ? db::Motore::Postgres : db::Motore::Sqlite;
}

// The shop of the benchmark's engine (argument 0), or null with the benchmark skipped.
Negozio* negozioPronto(benchmark::State& stato, int articoli = 100000)
{
    Negozio& n = negozio(motore(stato), articoli);
    if (n.pronto)
        return &n;
    stato.SkipWithError(qPrintable(n.errore));
    return nullptr;
}

// A sale of `righe` articles picked at random among those of the shop.
QList<vendita::RigaElenco> venditaACaso(std::mt19937& g, int articoli, int righe = RigheVendita)
{
    std::uniform_int_distribution<int> a(1, articoli);
    QList<vendita::RigaElenco> r;
    for (int i = 0; i < righe; ++i) {
        const int k = a(g);
        r << vendita::componiRiga(codice(k), QStringLiteral("ARTICOLO %1").arg(k), 1 + i % 3, 1 + (k % 100) * 0.37, 0);
    }
    return r;
}

// Argument 1: with the till's record of each posting, as the counter posts (the record
// written and synced before the shop's lock, removed once told); without it, the posting alone.
// Either way the posting deletes its till's last mark in its transaction, as the counter's.
void BM_Registrazione(benchmark::State& stato)
{
    Negozio* negozio = negozioPronto(stato);
    if (!negozio)
        return;
    Negozio& n = *negozio;
    const bool conRegistro = stato.range(1) != 0;
    ui::prova::avvia();
    vendita::Documento doc;
    QString errore;
    if (!prova_vendita::caricaCodiciIva(doc, n.c, &errore)) {
        stato.SkipWithError(qPrintable(errore));
        return;
    }
    // The till's folder beside the shop's file, on the same disk.
    QTemporaryDir cartella(n.cartella.filePath(QStringLiteral("cassa-XXXXXX")));
    vendita::VenditaSospesa tenuta;
    tenuta.allAccesso(n.c, cartella.path(), true);
    QStringList ultima;
    std::mt19937 g(42);
    for (auto _ : stato) {
        stato.PauseTiming();
        const auto righe = venditaACaso(g, n.articoli);
        vendita::DatiRegistrazione d;
        // As the counter window proposes it: the number after the last receipt.
        d.numero = static_cast<int>(n.c.valore(QStringLiteral("select prnumero from prog where IDprog = ?"),
                                               {QStringLiteral("co1")}).intero()) + 1;
        d.data = QStringLiteral("15/03/2011");
        stato.ResumeTiming();
        const bool fatta = conRegistro ? tenuta.registra(n.c, doc, righe, d, nullptr)
                                       : vendita::registra(n.c, doc, righe, d, nullptr, {},
                                                           [&](const vendita::RegistrazioneSospesa& s) {
                                                               return std::exchange(ultima, QStringList{s.marca});
                                                           });
        if (!fatta) {
            stato.SkipWithError("registrazione non riuscita");
            break;
        }
        if (conRegistro)
            tenuta.registrazioneDetta();
    }
    stato.SetItemsProcessed(stato.iterations() * RigheVendita);
}

// The number after the last receipt, as the counter window proposes it.
int prossimoNumero(db::Connessione& c)
{
    return static_cast<int>(c.valore(QStringLiteral("select prnumero from prog where IDprog = ?"),
                                     {QStringLiteral("co1")}).intero()) + 1;
}

// What one posting took: its time, and through the relay its round trips and those under
// the shop's lock.
struct Misura {
    double ms = 0;
    int giri = 0;
    int blocco = 0;
};

template <typename Registra>
std::optional<Misura> misura(Negozio& n, Registra&& registra)
{
    if (n.ritardo)
        n.ritardo->azzera();
    const auto inizio = std::chrono::steady_clock::now();
    if (!registra())
        return std::nullopt;
    Misura m;
    m.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inizio).count();
    if (n.ritardo) {
        m.giri = n.ritardo->giri();
        m.blocco = n.ritardo->giriSottoBlocco();
    }
    return m;
}

// The posting with its statements per table and with the former ones per row, both in
// every iteration on one shop, the same sale of `righe` rows (argument 1).
// The time measured is the new posting's; the counters give both and their ratio, and
// through the relay the round trips of each and those under the lock.
void BM_PerTabellaEPerRiga(benchmark::State& stato)
{
    Negozio* negozio = negozioPronto(stato);
    if (!negozio)
        return;
    Negozio& n = *negozio;
    const int righe = static_cast<int>(stato.range(1));
    ui::prova::avvia();
    auto c = n.cassa();
    vendita::Documento doc;
    QString errore;
    if (!c || !prova_vendita::caricaCodiciIva(doc, *c, &errore)) {
        stato.SkipWithError(qPrintable(c ? errore : n.errore));
        return;
    }
    std::mt19937 g(11);
    QStringList ultima;
    bool nuovaPrima = true;
    // One sale posted each way, the same rows, which way first in turn (the second finds
    // the sale's pages in the engine's cache); nothing when either failed.
    auto coppia = [&]() -> std::optional<std::pair<Misura, Misura>> {
        const auto elenco = venditaACaso(g, n.articoli, righe);
        auto nuova = [&] {
            vendita::DatiRegistrazione d;
            d.numero = prossimoNumero(*c);
            d.data = QStringLiteral("15/03/2011");
            return misura(n, [&] {
                return vendita::registra(*c, doc, elenco, d, nullptr, {}, [&](const vendita::RegistrazioneSospesa& s) {
                    return std::exchange(ultima, QStringList{s.marca});
                });
            });
        };
        auto vecchia = [&] {
            vendita::DatiRegistrazione e;
            e.numero = prossimoNumero(*c);
            e.data = QStringLiteral("15/03/2011");
            return misura(n, [&] { return prova_vendita::registraPerRiga(*c, doc, elenco, e, &errore); });
        };
        std::optional<Misura> a, b;
        if (std::exchange(nuovaPrima, !nuovaPrima)) {
            a = nuova();
            b = vecchia();
        } else {
            b = vecchia();
            a = nuova();
        }
        if (!a || !b)
            return std::nullopt;
        return std::pair{*a, *b};
    };
    // A till posts sale after sale on one connection: the first posting of each way,
    // which prepares its statements, is not measured.
    if (!coppia()) {
        stato.SkipWithError(qPrintable(errore));
        return;
    }
    Misura nuova, vecchia;
    for (auto _ : stato) {
        const auto m = coppia();
        if (!m) {
            stato.SkipWithError(qPrintable(errore.isEmpty() ? QStringLiteral("registrazione non riuscita") : errore));
            break;
        }
        stato.SetIterationTime(m->first.ms / 1000);
        nuova.ms += m->first.ms;
        vecchia.ms += m->second.ms;
        nuova.giri = m->first.giri;
        vecchia.giri = m->second.giri;
        nuova.blocco = m->first.blocco;
        vecchia.blocco = m->second.blocco;
    }
    const double k = double(std::max<benchmark::IterationCount>(1, stato.iterations()));
    stato.counters["ms_tabella"] = nuova.ms / k;
    stato.counters["ms_riga"] = vecchia.ms / k;
    stato.counters["tabella/riga"] = vecchia.ms > 0 ? nuova.ms / vecchia.ms : 0;
    if (n.ritardo) {
        stato.counters["giri_tabella"] = nuova.giri;
        stato.counters["giri_riga"] = vecchia.giri;
        stato.counters["blocco_tabella"] = nuova.blocco;
        stato.counters["blocco_riga"] = vecchia.blocco;
    }
}

// A till at the counter: its connection (the shared state's, as the print entry reads
// it), its VAT codes and its record, and the presses of "Stampa e registra" on them.
struct Banco {
    Negozio& n;
    db::Connessione* c = nullptr;
    vendita::Documento doc;
    QTemporaryDir cartella;
    vendita::VenditaSospesa tenuta;
    int numero = 0;
    QString errore;

    explicit Banco(Negozio& negozio)
        : n(negozio), cartella(negozio.cartella.filePath(QStringLiteral("cassa-XXXXXX")))
    {
        ui::prova::avvia();
        qputenv("CUPS_SERVER", "127.0.0.1:9");
        sellora::Stato.Connessione = n.cassa();
        if (!sellora::Stato.Connessione) {
            errore = n.errore;
            return;
        }
        c = sellora::Stato.Connessione.get();
        if (!prova_vendita::caricaCodiciIva(doc, *c, &errore))
            return;
        tenuta.allAccesso(*c, cartella.path(), true);
        numero = prossimoNumero(*c);
    }
    ~Banco() { sellora::Stato.Connessione.reset(); }
    bool pronto() const { return c && errore.isEmpty(); }

    // One press: its time and round trips (posting, receipt).
    struct Premuta {
        double ms = 0;
        int giri = 0;
        int giriRegistrazione = 0;
        int giriRicevuta = 0;
    };
    // A press on elenco; the reason when it failed.
    QString premi(const QList<vendita::RigaElenco>& elenco, Premuta* m)
    {
        if (n.ritardo)
            n.ritardo->azzera();
        const auto inizio = std::chrono::steady_clock::now();
        vendita::DatiRegistrazione d;
        d.numero = numero;
        d.data = QStringLiteral("15/03/2011");
        QString iddoc;
        if (!tenuta.registra(*c, doc, elenco, d, &iddoc))
            return QStringLiteral("registrazione non riuscita");
        m->giriRegistrazione = n.ritardo ? n.ritardo->giri() : 0;
        // The receipt, as the counter window hands it to the print entry.
        sellora::Stato.id_doc = iddoc.toInt();
        sellora::Stato.tipo_doc = QStringLiteral("rr");
        sellora::Stato.prefisso_modulo = 0;
        sellora::Stato.modo_anteprima = 0;
        sellora::Stato.stampa_da_video = 0;
        QString motivo, inAttesa;
        if (sellora::stampamoduloCopie(1, &motivo, &inAttesa) != 1 && motivo != stampa::ServizioNonRaggiungibile)
            return QStringLiteral("ricevuta non preparata: ") + motivo;
        if (n.ritardo)
            m->giriRicevuta = n.ritardo->giri() - m->giriRegistrazione;
        tenuta.registrazioneDetta();
        numero = prossimoNumero(*c);
        m->ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inizio).count();
        if (n.ritardo)
            m->giri = n.ritardo->giri();
        return QString();
    }
};

// One press of "Stampa e registra", from the press to the counter ready for the next
// sale, as the counter does it: the posting recorded in the till's file, the receipt (one
// copy) through the print entry, with every read of its layout, its document and the
// rows' articles, drawn and handed to a print service that is not there (nothing listens
// at CUPS_SERVER: the hand-over fails at once, as on a till whose printer is off), the next
// number. The first press of each repetition is the session's first, which prepares what
// later presses reuse: reported apart (ms_prima, with its round trips through the relay).
// Argument 1: the rows of the sale. Through the relay: the round trips of a later press in
// all (giri), of its posting (giri_registrazione) and of its receipt (giri_ricevuta).
void BM_Pressione(benchmark::State& stato)
{
    Negozio* negozio = negozioPronto(stato);
    if (!negozio)
        return;
    const int righe = static_cast<int>(stato.range(1));
    Banco banco(*negozio);
    if (!banco.pronto()) {
        stato.SkipWithError(qPrintable(banco.errore));
        return;
    }
    std::mt19937 g(5);
    Banco::Premuta prima;
    if (const QString e = banco.premi(venditaACaso(g, negozio->articoli, righe), &prima); !e.isEmpty()) {
        stato.SkipWithError(qPrintable(e));
        return;
    }
    Banco::Premuta poi;
    for (auto _ : stato) {
        if (const QString e = banco.premi(venditaACaso(g, negozio->articoli, righe), &poi); !e.isEmpty()) {
            stato.SkipWithError(qPrintable(e));
            break;
        }
        stato.SetIterationTime(poi.ms / 1000);
    }
    stato.counters["ms_prima"] = prima.ms;
    if (negozio->ritardo) {
        stato.counters["giri_prima"] = prima.giri;
        stato.counters["giri"] = poi.giri;
        stato.counters["giri_registrazione"] = poi.giriRegistrazione;
        stato.counters["giri_ricevuta"] = poi.giriRicevuta;
    }
}

// The anonymous memory a process holds (RssAnon in its status), in kB; 0 where it cannot
// be read (the server on another machine, or another user's process).
qint64 memoriaAnonima(qint64 processo)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(processo));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& riga : f.readAll().split('\n'))
        if (riga.startsWith("RssAnon:"))
            return riga.mid(8).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// What a till's server process keeps as it serves a counter: its anonymous memory after
// the session's first press (a sale of one row) and after presses of sales of 1, 2, ...
// PresseMemoria rows (kb_prima, kb_dopo, and their ratio), with the statements it holds
// prepared for the till then (istruzioni). On the server only, on this machine.
constexpr int PresseMemoria = 24;

void BM_MemoriaDelServer(benchmark::State& stato)
{
    Negozio* negozio = negozioPronto(stato);
    if (!negozio)
        return;
    std::mt19937 g(11);
    for (auto _ : stato) {
        Banco banco(*negozio);
        if (!banco.pronto()) {
            stato.SkipWithError(qPrintable(banco.errore));
            return;
        }
        const qint64 processo = banco.c->valore(QStringLiteral("select pg_backend_pid()")).intero();
        qint64 prima = 0;
        for (int righe = 1; righe <= PresseMemoria; ++righe) {
            Banco::Premuta m;
            if (const QString e = banco.premi(venditaACaso(g, negozio->articoli, righe), &m); !e.isEmpty()) {
                stato.SkipWithError(qPrintable(e));
                return;
            }
            if (righe == 1)
                prima = memoriaAnonima(processo);
        }
        const qint64 dopo = memoriaAnonima(processo);
        if (prima <= 0 || dopo <= 0) {
            stato.SkipWithError("memoria del processo del server non leggibile");
            return;
        }
        stato.counters["kb_prima"] = double(prima);
        stato.counters["kb_dopo"] = double(dopo);
        stato.counters["rapporto"] = double(dopo) / double(prima);
        stato.counters["istruzioni"] =
            double(banco.c->valore(QStringLiteral("select count(*) from pg_prepared_statements")).intero());
    }
}

// Several tills posting at once on the server, each a thread with its own connection and
// its own program folder (its own record file), 50-row sales of articles picked at
// random, VenditePerCassa each: sales a second over all tills, and the 95th percentile
// of one posting's time. Argument registro 0: the till's record left out (only here, to
// measure what it costs the others); 1: as the till posts, the record written and synced
// before the shop's lock is taken. Run with --benchmark_enable_random_interleaving=true
// so that the two alternate.
constexpr int VenditePerCassa = 25;

void BM_CasseInsieme(benchmark::State& stato)
{
    Negozio& n = negozio(db::Motore::Postgres, 100000);
    if (!n.pronto) {
        stato.SkipWithError(qPrintable(n.errore));
        return;
    }
    const int casse = static_cast<int>(stato.range(0));
    const bool conRegistro = stato.range(1) != 0;
    ui::prova::avvia();
    std::vector<double> tempi;
    double secondi = 0;
    std::atomic<bool> fallita{false};
    for (auto _ : stato) {
        std::mutex m;
        std::vector<std::thread> fili;
        QElapsedTimer orologio;
        orologio.start();
        for (int k = 0; k < casse; ++k) {
            fili.emplace_back([&, k] {
                std::unique_ptr<db::Connessione> cassa = n.cassa();
                vendita::Documento doc;
                if (!cassa || !prova_vendita::caricaCodiciIva(doc, *cassa, nullptr)) {
                    fallita = true;
                    return;
                }
                db::Connessione& c = *cassa;
                QTemporaryDir cartella(n.cartella.filePath(QStringLiteral("cassa-XXXXXX")));
                vendita::VenditaSospesa tenuta;
                tenuta.allAccesso(c, cartella.path(), true);
                QStringList ultima;
                std::mt19937 g(static_cast<unsigned>(1000 + k));
                std::vector<double> miei;
                for (int v = 0; v < VenditePerCassa && !fallita; ++v) {
                    const auto righe = venditaACaso(g, n.articoli);
                    vendita::DatiRegistrazione d;
                    d.numero = prossimoNumero(c);
                    d.data = QStringLiteral("15/03/2011");
                    QElapsedTimer t;
                    t.start();
                    const bool fatta =
                        conRegistro ? tenuta.registra(c, doc, righe, d, nullptr)
                                    : vendita::registra(c, doc, righe, d, nullptr, {},
                                                        [&](const vendita::RegistrazioneSospesa& s) {
                                                            return std::exchange(ultima, QStringList{s.marca});
                                                        });
                    miei.push_back(t.nsecsElapsed() / 1e6);
                    if (!fatta)
                        fallita = true;
                    else if (conRegistro)
                        tenuta.registrazioneDetta();
                }
                tenuta.allaFine(&c);
                c.chiudi();
                const std::lock_guard<std::mutex> l(m);
                tempi.insert(tempi.end(), miei.begin(), miei.end());
            });
        }
        for (std::thread& f : fili)
            f.join();
        secondi += orologio.nsecsElapsed() / 1e9;
        if (fallita) {
            stato.SkipWithError("registrazione non riuscita");
            break;
        }
    }
    if (tempi.empty())
        return;
    std::sort(tempi.begin(), tempi.end());
    stato.counters["vendite_s"] = static_cast<double>(tempi.size()) / secondi;
    stato.counters["p95_ms"] = tempi[static_cast<size_t>(0.95 * static_cast<double>(tempi.size() - 1))];
}

// What the till's record costs at the least: a file of a 50-row record's size written whole
// (QSaveFile, which syncs the file before its rename) and its folder synced, then removed.
void BM_ScritturaSincronizzata(benchmark::State& stato)
{
    QTemporaryDir cartella;
    const QString file = cartella.filePath(QStringLiteral("registrazione.json"));
    const QByteArray contenuto(RigheVendita * 160, 'x');
    for (auto _ : stato) {
        QSaveFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(contenuto) != contenuto.size() || !f.commit()) {
            stato.SkipWithError("scrittura non riuscita");
            break;
        }
        const int d = ::open(QFile::encodeName(cartella.path()).constData(), O_RDONLY | O_DIRECTORY);
        ::fsync(d);
        ::close(d);
        QFile::remove(file);
    }
}

// The same rows, written with raw prepared statements in one transaction: the floor that
// the posting is measured against.
void BM_InserimentoGrezzo(benchmark::State& stato)
{
    Negozio* negozio = negozioPronto(stato);
    if (!negozio)
        return;
    Negozio& n = *negozio;
    QSqlDatabase& db = n.c.qtPerIstruzioniProprie();
    QSqlQuery mov(db), valori(db), testata(db), riga(db), iva(db), contatore(db);
    mov.prepare(QStringLiteral("insert into Mov_magazzino (idmov_magazzino, tipo, Data, num_documento, Codice, "
                               "Quantita, Valore, magazzino) values (?, 'sc', ?, ?, ?, ?, ?, 1)"));
    valori.prepare(QStringLiteral("update magazvalori set scarico = scarico + ?, val_scarico = val_scarico + ?, "
                                  "data_ult_vend = ?, es_finale = es_finale - ?, disponibilita = disponibilita - ? "
                                  "where codice = ? and magazzino = 1"));
    testata.prepare(QStringLiteral("insert into documenti (iddocumento, RR, data_rr, totale_merce, "
                                   "totale_merce_meno_sc, totale_fattura) values (?, ?, ?, ?, ?, ?)"));
    riga.prepare(QStringLiteral("insert into documenti_righe (iddocumenti_riga, iddocumento, cod_art, des_art, "
                                "Quantita, prezzo, importo, Iva, rif_mov_mag) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    iva.prepare(QStringLiteral("insert into documenti_iva (iddocumenti_iva, iddocumento, Codice, Aliquota, "
                               "imponibile, Iva) values (?, ?, ?, ?, ?, ?)"));
    contatore.prepare(QStringLiteral("update prog set prnumero = prnumero + ? where idprog = ?"));
    std::mt19937 g(42);
    static qint64 id = 1000000000;   // ids of their own, across repetitions
    for (auto _ : stato) {
        stato.PauseTiming();
        const auto righe = venditaACaso(g, n.articoli);
        stato.ResumeTiming();
        db.transaction();
        const qint64 doc = ++id;
        testata.addBindValue(doc);
        testata.addBindValue(doc);
        testata.addBindValue(QStringLiteral("15/03/2011"));
        for (int k = 0; k < 3; ++k)
            testata.addBindValue(QStringLiteral("100.0000"));
        testata.exec();
        for (const vendita::RigaElenco& r : righe) {
            const qint64 m = ++id;
            const vendita::RigaVendita& v = r.valori;
            for (const QVariant& x : {QVariant(m), QVariant(QStringLiteral("15/03/2011")), QVariant(1),
                                      QVariant(v.cod_art), QVariant(v.quantita), QVariant(v.importo)})
                mov.addBindValue(x);
            mov.exec();
            for (const QVariant& x : {QVariant(v.quantita), QVariant(v.importo), QVariant(QStringLiteral("15/03/2011")),
                                      QVariant(v.quantita), QVariant(v.quantita), QVariant(v.cod_art)})
                valori.addBindValue(x);
            valori.exec();
            for (const QVariant& x : {QVariant(++id), QVariant(doc), QVariant(v.cod_art), QVariant(v.des_art),
                                      QVariant(v.quantita), QVariant(v.prezzo), QVariant(v.importo),
                                      QVariant(QStringLiteral("22")), QVariant(QString::number(m))})
                riga.addBindValue(x);
            riga.exec();
        }
        for (int k = 0; k < 3; ++k) {
            for (const QVariant& x : {QVariant(++id), QVariant(doc), QVariant(QStringLiteral("22")), QVariant(22),
                                      QVariant(QStringLiteral("10.0000")), QVariant(QStringLiteral("2.2000"))})
                iva.addBindValue(x);
            iva.exec();
        }
        for (const char* chiave : {"xx", "mm", "xx1", "xx2", "xx3", "co1"}) {
            contatore.addBindValue(1);
            contatore.addBindValue(QString::fromLatin1(chiave));
            contatore.exec();
        }
        QString fallita;
        for (QSqlQuery* q : {&testata, &mov, &valori, &riga, &iva, &contatore})
            if (fallita.isEmpty() && q->lastError().isValid())
                fallita = q->lastQuery() + QStringLiteral(": ") + q->lastError().text();
        if (!fallita.isEmpty()) {
            db.rollback();
            stato.SkipWithError(qPrintable(fallita));
            break;
        }
        if (!db.commit()) {
            stato.SkipWithError(qPrintable(db.lastError().text()));
            break;
        }
    }
    stato.SetItemsProcessed(stato.iterations() * RigheVendita);
}

void cerca(benchmark::State& stato, bool perCodiceBarre)
{
    Negozio* negozio = negozioPronto(stato, 1000000);
    if (!negozio)
        return;
    Negozio& n = *negozio;
    std::mt19937 g(7);
    std::uniform_int_distribution<int> a(1, n.articoli);
    for (auto _ : stato) {
        const int k = a(g);
        vendita::ArticoloTrovato art;
        QString errore;
        const auto esito = vendita::cercaArticolo(n.c, perCodiceBarre ? codiceBarre(k) : codice(k), 1, &art, &errore);
        if (esito != vendita::EsitoRicerca::Trovato || art.codice != codice(k)) {
            stato.SkipWithError("articolo non trovato");
            break;
        }
        benchmark::DoNotOptimize(art.prezzo);
    }
}

void BM_CercaPerCodice(benchmark::State& stato)
{
    cerca(stato, false);
}
void BM_CercaPerCodiceBarre(benchmark::State& stato)
{
    cerca(stato, true);
}

// The log-on of a till, from the OK of its dialog to the counter window ready for the first
// sale, as the program runs it: what the OK runs (the connection, the company row, the
// counter row, the parameters) and the counter window's load after it (the sale a till kept,
// the VAT codes, the next receipt number). The window is made before the OK, as the program
// makes it before the dialog, and is not measured; nor is the end of the session. Through
// the relay, the log-on's round trips too.
void BM_Accesso(benchmark::State& stato)
{
    Negozio* negozio = negozioPronto(stato);
    if (!negozio)
        return;
    Negozio& n = *negozio;
    ui::prova::avvia();
    // The company's own row and the warehouse counter, as the importer leaves them.
    if (!n.c.esegui(QStringLiteral("insert into dati_azienda (archivio, anno) select ?, '2011' where not exists "
                                   "(select 1 from dati_azienda where archivio = ?)"),
                    {n.p.database, n.p.database})
        || !n.c.esegui(QStringLiteral("insert into prog (idprog, prnumero, prdata) select 'magaz', 0, '' where not "
                                      "exists (select 1 from prog where idprog = 'magaz')"))) {
        stato.SkipWithError(qPrintable(n.c.ultimoErrore()));
        return;
    }
    // The program folder: the shop's own, where its file is on the embedded engine.
    const QString cartella = n.cartella.path();
    const QString server = n.ritardo ? n.ritardo->server() : n.p.server;
    // The embedded engine has no log-ons: the dialog's own user stands.
    const QString utente = n.p.utente.isEmpty() ? QStringLiteral("sa") : n.p.utente;
    int giri = 0;
    for (auto _ : stato) {
        sellora::caricaAccesso(cartella);
        auto finestra = std::make_unique<vendita::DOCDOC>();
        bool riuscito = false;
        vendita::DOCDOC::impostaAccesso([&] {
            riuscito = sellora::eseguiAccesso(n.p.database, server, utente, n.p.password)
                       == sellora::EsitoAccesso::Riuscito;
            return riuscito;
        });
        if (n.ritardo)
            n.ritardo->azzera();
        const auto inizio = std::chrono::steady_clock::now();
        const bool caricata = finestra->Form_Load();
        stato.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count());
        if (n.ritardo)
            giri = n.ritardo->giri();
        vendita::DOCDOC::impostaAccesso({});
        finestra.reset();
        sellora::azzeraStato();
        if (!riuscito || !caricata) {
            QStringList detto;
            for (const ui::Messaggio& m : ui::prova::messaggi())
                detto << m.testo;
            stato.SkipWithError(qPrintable(QStringLiteral("accesso non riuscito: ") + detto.join(QLatin1Char('|'))));
            break;
        }
    }
    if (n.ritardo)
        stato.counters["giri"] = giri;
}

// Argument 0: the embedded engine; 1: the PostgreSQL server.
BENCHMARK(BM_Registrazione)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"server", "registro"})
    ->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_PerTabellaEPerRiga)->ArgsProduct({{0, 1}, {1, 50}})->ArgNames({"server", "righe"})
    ->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true)->UseManualTime();
BENCHMARK(BM_Pressione)->ArgsProduct({{0, 1}, {1, 50}})->ArgNames({"server", "righe"})
    ->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true)->UseManualTime();
BENCHMARK(BM_MemoriaDelServer)->Arg(1)->ArgName("server")->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Accesso)->Arg(0)->Arg(1)->ArgName("server")->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->DisplayAggregatesOnly(true)->UseManualTime();
BENCHMARK(BM_CasseInsieme)->ArgsProduct({{1, 4, 8}, {0, 1}})->ArgNames({"casse", "registro"})
    ->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScritturaSincronizzata)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_InserimentoGrezzo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->DisplayAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_CercaPerCodice)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->DisplayAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_CercaPerCodiceBarre)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->DisplayAggregatesOnly(true)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The log-on's benchmark makes the counter window, and the receipt is drawn as the
    // counter draws it, on no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // --ritardo=MS is the bench's own; the rest is Google Benchmark's.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (!a.startsWith("--ritardo="))
            continue;
        bool ok = false;
        ritardoMs = a.mid(10).toInt(&ok);
        if (!ok || ritardoMs < 0) {
            std::fprintf(stderr, "--ritardo vuole i millisecondi di ritardo per verso: %s\n", argv[i]);
            return 1;
        }
        for (int k = i; k + 1 < argc; ++k)
            argv[k] = argv[k + 1];
        --argc;
        --i;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    negozi.clear();
    return 0;
}
