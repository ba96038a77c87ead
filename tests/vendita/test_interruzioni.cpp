// Counters killed (SIGKILL) at random moments while they post: whatever the moment, a
// sale is posted whole or not at all. Every posted receipt keeps its header, the rows
// its counter meant, one stock movement per row and its VAT lines; receipt numbers stay
// unique and without gaps, the counters and the stock agree with what was posted, a
// counter started afterwards posts as usual, and the database passes its integrity check.
#include "vendita_prova.h"
#include "vendite_cassa.h"

#include <QElapsedTimer>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

using namespace prova_vendita;

namespace {

class CasseInterrotte : public SuMotore {};

// The database engine's own check of its file or indexes, through a connection of the
// programs: empty when sound.
QStringList integrita(Negozio& n)
{
    std::unique_ptr<db::Connessione> c = n.apri();
    QStringList r;
    auto leggi = [&](const QString& sql) {
        db::Lettura l = c->leggi(sql);
        EXPECT_TRUE(l.valida()) << c->ultimoErrore().toStdString();
        for (; l.valida() && !l.fine(); l.prossima())
            r << l.campo(0).testo();
    };
    if (!n.postgres()) {
        leggi(QStringLiteral("pragma integrity_check"));
        return r == QStringList{QStringLiteral("ok")} ? QStringList() : r;
    }
    // Every B-tree index against its table (each row has its entry), which raises an
    // error for what is not sound, then every table's pages and rows, which lists it.
    EXPECT_TRUE(c->esegui(QStringLiteral("create extension if not exists amcheck"))) << c->ultimoErrore().toStdString();
    leggi(QStringLiteral(
        "with indici as materialized (select c.oid, c.relname from pg_index i "
        "join pg_class c on c.oid = i.indexrelid join pg_am a on a.oid = c.relam "
        "join pg_namespace s on s.oid = c.relnamespace where a.amname = 'btree' and s.nspname = 'public') "
        "select relname from indici where bt_index_check(oid, true)::text <> ''"));
    leggi(QStringLiteral(
        "select c.relname || ': ' || v.msg from pg_class c join pg_namespace s on s.oid = c.relnamespace, "
        "verify_heapam(c.oid) v where c.relkind = 'r' and s.nspname = 'public'"));
    return r;
}

TEST_P(CasseInterrotte, OgniRicevutaRegistrataEInteraENumerataUnaVolta)
{
    constexpr int Giri = 5;
    constexpr int Casse = 4;
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    const quint32 seme = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seme " << seme);
    QRandomGenerator caso(seme);

    // Each round: four counters, each killed at its own moment between its start and a
    // few tenths of a second later (while it opens, reads its counters or posts).
    int uccise = 0;
    for (int giro = 0; giro < Giri; ++giro) {
        std::vector<std::unique_ptr<QProcess>> casse;
        std::vector<std::pair<qint64, int>> momenti;
        QElapsedTimer orologio;
        orologio.start();
        for (int i = 0; i < Casse; ++i) {
            casse.push_back(avviaCassa(n, giro * Casse + i, 1000000));
            momenti.push_back({caso.bounded(50, 600), i});
        }
        std::sort(momenti.begin(), momenti.end());
        for (const auto& [momento, i] : momenti) {
            if (const qint64 attesa = momento - orologio.elapsed(); attesa > 0)
                QThread::msleep(static_cast<unsigned long>(attesa));
            QProcess& p = *casse[static_cast<std::size_t>(i)];
            // A counter that stopped on its own before its moment has failed.
            ASSERT_EQ(p.state(), QProcess::Running)
                << "cassa " << giro * Casse + i << ": " << p.readAllStandardError().toStdString();
            p.kill();
            ++uccise;
        }
        for (auto& p : casse) {
            ASSERT_TRUE(p->waitForFinished(30000));
            EXPECT_EQ(p->exitStatus(), QProcess::CrashExit);
        }
    }
    ASSERT_EQ(uccise, Giri * Casse);

    // No lock or half-written sale is left behind: a counter started now posts as usual.
    constexpr int Ultime = 10;
    const int ultimaCassa = Giri * Casse;
    std::unique_ptr<QProcess> ultima = avviaCassa(n, ultimaCassa, Ultime);
    ASSERT_TRUE(ultima->waitForFinished(60000));
    ASSERT_EQ(ultima->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ultima->exitCode(), 0) << ultima->readAllStandardError().toStdString();

    // Every posted receipt holds what its counter meant for that sale, each row with its
    // stock movement (same article and quantity, under the receipt's number); no sale is
    // posted twice. Read in one query, the receipts' rows in order.
    const qint64 ricevute = n.intero(QStringLiteral("select count(*) from documenti"));
    EXPECT_GT(ricevute, Ultime);
    const QStringList righe = n.righe(QStringLiteral(
        "select d.RR, d.pagamento, r.cod_art, r.Quantita, r.Sconto1, m.Codice, m.Quantita, m.num_documento "
        "from documenti d left join documenti_righe r on r.iddocumento = d.iddocumento "
        "left join Mov_magazzino m on m.idmov_magazzino = cast(cast(r.rif_mov_mag as text) as bigint) "
        "order by d.RR, r.iddocumenti_riga"));
    static const QRegularExpression Pagamento(QStringLiteral("^Cassa (\\d+) vendita (\\d+)$"));
    auto numero = [](const QString& t) { return QString::number(t.toDouble()); };
    QMap<QString, QPair<QString, QStringList>> trovate;   // receipt: payment text, its rows
    for (const QString& riga : righe) {
        const QStringList c = riga.split(QLatin1Char('|'));
        ASSERT_EQ(c.size(), 8) << riga.toStdString();
        auto& r = trovate[c[0]];
        r.first = c[1];
        r.second << QStringList{c[2], numero(c[3]), numero(c[4]), c[5], numero(c[6]),
                                QString::number(c[7].toLongLong() + 100000)}.join(QLatin1Char('/'));
    }
    EXPECT_EQ(trovate.size(), ricevute);   // a number given twice
    QStringList guaste;
    QSet<QString> vendite;
    int ultimeTrovate = 0;
    for (auto it = trovate.cbegin(); it != trovate.cend(); ++it) {
        const QRegularExpressionMatch m = Pagamento.match(it->first);
        if (!m.hasMatch() || vendite.contains(it->first)) {
            guaste << it.key() + QStringLiteral(": ") + it->first;
            continue;
        }
        vendite.insert(it->first);
        ultimeTrovate += m.captured(1).toInt() == ultimaCassa;
        QStringList attese;
        for (const RigaCassa& a : righeCassa(m.captured(1).toInt(), m.captured(2).toInt())) {
            const QString codice = QString::fromUtf8(a.articolo->codice);
            attese << QStringList{codice, QString::number(a.quantita), QString::number(-a.sconto),   // kept negated
                                  codice, QString::number(a.quantita), it.key()}.join(QLatin1Char('/'));
        }
        if (it->second != attese)
            guaste << it.key() + QStringLiteral(": ") + it->second.join(QLatin1Char(' ')) + QStringLiteral(" invece di ")
                          + attese.join(QLatin1Char(' '));
    }
    EXPECT_TRUE(guaste.isEmpty()) << guaste.size() << " ricevute guaste, fra cui:\n"
                                  << guaste.mid(0, 5).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ultimeTrovate, Ultime);

    // As many movements under each receipt's number as it has rows, and VAT lines that add
    // up to its total.
    EXPECT_EQ(n.righe(QStringLiteral(
                  "select d.RR from documenti d "
                  "left join (select iddocumento, count(*) as n from documenti_righe group by iddocumento) r "
                  "on r.iddocumento = d.iddocumento "
                  "left join (select num_documento, count(*) as n from Mov_magazzino group by num_documento) m "
                  "on m.num_documento = d.RR - 100000 "
                  "left join (select iddocumento, sum(imponibile) + sum(Iva) as t from documenti_iva "
                  "group by iddocumento) i on i.iddocumento = d.iddocumento "
                  "where coalesce(r.n, 0) <> coalesce(m.n, 0) or i.t is null or round(i.t - d.totale_fattura, 4) <> 0")),
              QStringList());

    // Nothing belongs to a receipt that is not there.
    for (const char* orfani : {
             "select count(*) from documenti_righe where iddocumento not in (select iddocumento from documenti)",
             "select count(*) from documenti_iva where iddocumento not in (select iddocumento from documenti)",
             "select count(*) from Mov_magazzino where num_documento not in (select RR - 100000 from documenti)",
         })
        EXPECT_EQ(n.intero(QString::fromLatin1(orfani)), 0) << orfani;

    // Numbers 1 to N, each once, and every counter at the last id it gave.
    controllaNumerazione(n, ricevute);
    controllaMagazzino(n, 100);

    EXPECT_EQ(integrita(n), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Motori, CasseInterrotte, ::testing::Bool(), nomeMotore);

// The server stopped at once (as a crash) and started again, several times, while three
// counters post: whatever a counter was told of a sale is true on the server. A sale told
// registered is there, whole and once, under the number told; a sale told not registered
// is not there; the counters go on posting after every restart. The server is a cluster
// of its own that never reports a commit it could lose in such a stop.
TEST(ServerFermato, CioCheLaCassaDiceDiOgniVenditaEVeroSulServer)
{
    RICHIEDE_SERVER();
    constexpr int Casse = 3;
    constexpr int Fermate = 5;
    // The shop is made on a cluster of its own (the fixture reads the server from the
    // environment).
    prova_supporto::ServerProprio server(true);
    ASSERT_TRUE(server.avviato()) << server.errore().toStdString();
    [&] {
        Negozio n(true);
        RICHIEDE_NEGOZIO(n);
        const quint32 seme = QRandomGenerator::global()->generate();
        SCOPED_TRACE(testing::Message() << "seme " << seme);
        QRandomGenerator caso(seme);

        std::vector<std::unique_ptr<QProcess>> casse;
        for (int i = 0; i < Casse; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral(CASSA_PROVA), {n.parametri().server, n.cartella(), n.nome(),
                                                   QStringLiteral("100000"), QString::number(i),
                                                   QStringLiteral("fermate")});
            ASSERT_TRUE(p->waitForStarted());
            casse.push_back(std::move(p));
        }
        for (int giro = 0; giro < Fermate; ++giro) {
            QThread::msleep(static_cast<unsigned long>(caso.bounded(300, 700)));
            EXPECT_TRUE(server.arresta()) << server.errore().toStdString();
            QThread::msleep(static_cast<unsigned long>(caso.bounded(100, 400)));
            EXPECT_TRUE(server.riavvia()) << server.errore().toStdString();
        }
        // Every counter posts again after the last restart: each one's next sale told
        // registered, however long its reconnection takes on a loaded machine.
        std::vector<QByteArray> uscite(Casse);
        for (int i = 0; i < Casse; ++i) {
            QProcess& p = *casse[static_cast<std::size_t>(i)];
            while (p.waitForReadyRead(0)) {
            }
            QByteArray& u = uscite[static_cast<std::size_t>(i)];
            u = p.readAllStandardOutput();
            const qsizetype dopo = u.size();
            // A whole line begun after the restart that tells a sale registered.
            auto registrataDopo = [&] {
                qsizetype inizio = dopo == 0 ? 0 : u.indexOf('\n', dopo - 1) + 1;
                if (dopo > 0 && inizio == 0)
                    return false;
                for (qsizetype fine; (fine = u.indexOf('\n', inizio)) >= 0; inizio = fine + 1)
                    if (u[inizio] == 'R')
                        return true;
                return false;
            };
            QElapsedTimer attesa;
            attesa.start();
            while (!registrataDopo() && attesa.elapsed() < 60000 && p.state() == QProcess::Running) {
                p.waitForReadyRead(1000);
                u += p.readAllStandardOutput();
            }
            EXPECT_TRUE(registrataDopo()) << "cassa " << i << " has posted nothing since the last restart";
        }
        n.scriviFile(QStringLiteral("fine"), {});
        QMap<QString, QString> registrate;   // payment -> receipt number told
        QStringList nonRegistrate, ignote;
        int alCommit = 0;   // sales whose COMMIT was cut under way, settled by asking the server
        QList<int> dopoUltima(Casse, 0);
        for (int i = 0; i < Casse; ++i) {
            QProcess& p = *casse[static_cast<std::size_t>(i)];
            ASSERT_TRUE(p.waitForFinished(60000)) << "cassa " << i;
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.exitCode(), 0) << "cassa " << i << ": " << p.readAllStandardError().toStdString();
            const QStringList righe =
                QString::fromUtf8(uscite[static_cast<std::size_t>(i)] + p.readAllStandardOutput())
                    .split(u'\n', Qt::SkipEmptyParts);
            for (const QString& r : righe) {
                const QString pagamento = r.mid(2).section(u'|', 0, 0);
                alCommit += r.endsWith(QStringLiteral("|*"));
                if (r.startsWith(u'R'))
                    registrate.insert(pagamento, r.section(u'|', 1, 1));
                else if (r.startsWith(u'F'))
                    nonRegistrate << pagamento;
                else
                    ignote << pagamento;
            }
            // The last line: this counter posted after the last restart.
            ASSERT_FALSE(righe.isEmpty());
            EXPECT_TRUE(righe.last().startsWith(u'R')) << "cassa " << i << ": " << righe.last().toStdString();
        }
        EXPECT_TRUE(ignote.isEmpty()) << ignote.join(u' ').toStdString();
        ASSERT_TRUE(n.riapri());

        QMap<QString, QString> sulServer;   // payment -> receipt number
        for (const QString& r : n.righe(QStringLiteral("select pagamento, RR - 100000 from documenti"))) {
            const QString pagamento = r.section(u'|', 0, 0);
            EXPECT_FALSE(sulServer.contains(pagamento)) << "posted twice: " << pagamento.toStdString();
            sulServer.insert(pagamento, QString::number(r.section(u'|', 1).toLongLong()));
        }
        QStringList perse, inattese;
        for (auto it = registrate.cbegin(); it != registrate.cend(); ++it)
            if (sulServer.value(it.key()) != it.value())
                perse << it.key() + QStringLiteral(" n. ") + it.value() + QStringLiteral(" -> ")
                             + sulServer.value(it.key(), QStringLiteral("assente"));
        for (const QString& p : std::as_const(nonRegistrate))
            if (sulServer.contains(p))
                inattese << p;
        EXPECT_TRUE(perse.isEmpty()) << "told registered, not on the server as told: " << perse.join(u'\n').toStdString();
        EXPECT_TRUE(inattese.isEmpty()) << "told not registered, on the server: " << inattese.join(u' ').toStdString();
        EXPECT_EQ(sulServer.size(), registrate.size()) << "on the server, never told registered";
        EXPECT_GT(nonRegistrate.size(), 0) << "the stops did not fall on any sale";
        controllaNumerazione(n, sulServer.size());
        std::cout << registrate.size() << " vendite registrate, " << nonRegistrate.size() << " non registrate, "
                  << alCommit << " interrotte al COMMIT\n";
    }();
}

}  // namespace
