// Several counters posting at the same time on one company database: every sale is
// posted once, with its own receipt number and ids, and the stock values add up.
#include "vendita_prova.h"

#include <QProcess>

#include <memory>
#include <vector>

using namespace prova_vendita;

namespace {

class Concorrenza : public SuMotore {};

TEST_P(Concorrenza, EightCountersFiftySalesEach)
{
    constexpr int Casse = 8;
    constexpr int Vendite = 50;
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);

    const QString server = n.parametri().server;
    std::vector<std::unique_ptr<QProcess>> casse;
    for (int i = 0; i < Casse; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(CASSA_PROVA),
                 {server, n.cartella(), n.nome(), QString::number(Vendite), QString::number(i)});
        casse.push_back(std::move(p));
    }
    for (int i = 0; i < Casse; ++i) {
        QProcess& p = *casse[i];
        ASSERT_TRUE(p.waitForFinished(300000)) << "cassa " << i;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << "cassa " << i << ": " << p.readAllStandardError().toStdString();
    }

    const int totale = Casse * Vendite;
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), totale);
    EXPECT_EQ(n.intero(QStringLiteral("select count(distinct RR) from documenti")), totale);
    EXPECT_EQ(n.intero(QStringLiteral("select count(distinct iddocumento) from documenti")), totale);
    for (const char* t : {"select count(*) - count(distinct iddocumenti_riga) from documenti_righe",
                          "select count(*) - count(distinct iddocumenti_iva) from documenti_iva",
                          "select count(*) - count(distinct idmov_magazzino) from Mov_magazzino"})
        EXPECT_EQ(n.intero(QString::fromLatin1(t)), 0) << t;

    // The receipts are numbered 1 to 400 and co1 holds the last.
    EXPECT_EQ(n.intero(QStringLiteral("select min(RR) from documenti")), 100001);
    EXPECT_EQ(n.intero(QStringLiteral("select max(RR) from documenti")), 100000 + totale);
    EXPECT_EQ(n.intero(QStringLiteral("select prnumero from prog where idprog = 'co1'")), totale);

    // Counters equal the highest ids.
    EXPECT_EQ(n.intero(QStringLiteral("select prnumero from prog where idprog = 'mm'")),
              n.intero(QStringLiteral("select max(idmov_magazzino) from Mov_magazzino")));
    EXPECT_EQ(n.intero(QStringLiteral("select prnumero from prog where idprog = 'xx1'")), totale);
    EXPECT_EQ(n.intero(QStringLiteral("select prnumero from prog where idprog = 'xx2'")),
              n.intero(QStringLiteral("select max(iddocumenti_riga) from documenti_righe")));
    EXPECT_EQ(n.intero(QStringLiteral("select prnumero from prog where idprog = 'xx3'")),
              n.intero(QStringLiteral("select max(iddocumenti_iva) from documenti_iva")));
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti_righe")),
              n.intero(QStringLiteral("select count(*) from Mov_magazzino")));

    // Every stock row equals the sum of its movements.
    for (const char* codice : {"A100", "B200", "C300", "L'ABC"}) {
        SCOPED_TRACE(codice);
        const QVariantList c{QString::fromUtf8(codice)};
        const double q = n.valore(QStringLiteral("select sum(Quantita) from Mov_magazzino where Codice = ?"), c).toDouble();
        EXPECT_GT(q, 0);
        EXPECT_DOUBLE_EQ(n.valore(QStringLiteral("select scarico from magazvalori where codice = ?"), c).toDouble(), q);
        EXPECT_DOUBLE_EQ(n.valore(QStringLiteral("select es_finale from magazvalori where codice = ?"), c).toDouble(),
                         100 - q);
        EXPECT_EQ(n.fisso(QStringLiteral("select val_scarico from magazvalori where codice = ?"), c),
                  n.fisso(QStringLiteral("select sum(Valore) from Mov_magazzino where Codice = ?"), c));
    }
}

INSTANTIATE_TEST_SUITE_P(Motori, Concorrenza, ::testing::Bool(), nomeMotore);

}  // namespace
