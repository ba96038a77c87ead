// The VAT breakdown of a sale: the article's VAT code re-read from the master, the sums
// per code, and the totals, on both engines.
#include "vendita_prova.h"

#include "sellora/vendita/documento.h"
#include "tests/supporto/fisso_prova.h"

using comune::Fisso;
using namespace prova_vendita;

namespace {

using prova_supporto::f;

class Calcola3 : public SuMotore {
protected:
    void prepara(Negozio& n)
    {
        conn = n.apri();
        ASSERT_TRUE(prova_vendita::caricaCodiciIva(doc, *conn, nullptr));
    }
    std::unique_ptr<db::Connessione> conn;
    vendita::Documento doc;
};

// What only the embedded engine has, run on it alone.
class Calcola3SoloFile : public Calcola3 {};

struct CasoIva {
    std::vector<Articolo> righe;
    int slot;
    const char* imponibile;
    const char* imposta;
    const char* lordo;
    const char* generale;
};

TEST_P(Calcola3, SplitsEachVatCode)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    prepara(n);
    const CasoIva casi[] = {
        {{{"A100", "PENNA BLU", 1, 10.00}}, 1, "8.20", "1.80", "10.00", "10.00"},
        {{{"A100", "PENNA BLU", 1, 10.06}}, 1, "8.24", "1.82", "10.06", "10.06"},
        {{{"A100", "PENNA BLU", 1, 5.03}, {"A100", "PENNA BLU", 1, 5.03}}, 1, "8.24", "1.82", "10.06", "10.06"},
        {{{"C300", "LIBRO", 3, 10.00}}, 4, "30.00", "0", "30.00", "30.00"},
        {{{"B200", "PANE", 1, 2.35, 10}}, 3, "2.04", "0.08", "2.12", "2.12"},   // 2.115 shown as 2,12
    };
    for (const CasoIva& c : casi) {
        QList<vendita::RigaElenco> righe;
        for (const Articolo& a : c.righe)
            righe << vendita::componiRiga(QString::fromUtf8(a.codice), QString::fromUtf8(a.descrizione), a.quantita,
                                          a.prezzo, a.sconto);
        doc.caricaRighe(righe);
        ASSERT_TRUE(doc.calcola3(*conn)) << testiMessaggi().join(u'\n').toStdString();
        SCOPED_TRACE(c.lordo);
        EXPECT_EQ(doc.slot[c.slot].imponibile, f(c.imponibile)) << doc.slot[c.slot].imponibile.testo().toStdString();
        EXPECT_EQ(doc.slot[c.slot].imposta, f(c.imposta)) << doc.slot[c.slot].imposta.testo().toStdString();
        EXPECT_EQ(doc.totale_lordo, f(c.lordo));
        EXPECT_EQ(doc.totale_imponibile, f(c.imponibile));
        EXPECT_EQ(doc.totale_iva, f(c.imposta));
        EXPECT_EQ(doc.totale_generale, f(c.generale));
    }
}

TEST_P(Calcola3, RereadsClassificationAndSumsSeveralCodes)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    prepara(n);
    doc.caricaRighe(vendita_({{"A100", "PENNA BLU", 2, 1.20},
                              {"*", "RIGA DI TESTO", 0, 0},
                              {"B200", "PANE", 1, 2.35},
                              {"L'ABC", "ARTICOLO CON APOSTROFO", 1, 12.20}}));
    ASSERT_TRUE(doc.calcola3(*conn)) << testiMessaggi().join(u'\n').toStdString();
    EXPECT_EQ(doc.righe[1].iva, QStringLiteral("22"));
    EXPECT_EQ(doc.righe[1].categoria, QStringLiteral("CANC"));
    EXPECT_EQ(doc.righe[1].libero1, QStringLiteral("L1"));
    EXPECT_EQ(doc.righe[1].libero2, QStringLiteral("L2"));
    EXPECT_EQ(doc.righe[2].iva, QString());   // a text row is not re-read
    EXPECT_EQ(doc.righe[4].iva, QStringLiteral("10"));
    EXPECT_EQ(doc.slot[1].imponibile + doc.slot[1].imposta, f("2.40"));
    EXPECT_EQ(doc.slot[2].imponibile, f("11.09"));   // 12.20 at 10 %
    EXPECT_EQ(doc.slot[2].imposta, f("1.11"));
    EXPECT_EQ(doc.slot[3].imponibile + doc.slot[3].imposta, f("2.35"));
    EXPECT_EQ(doc.totale_lordo, f("16.95"));
    EXPECT_EQ(doc.totale_generale, f("16.95"));
    EXPECT_EQ(doc.rigaSenzaAliquota(), 0);
}

// On the embedded engine two codes that differ only in an accented letter's case are two
// articles (on a server, as its database's locale folds them): each row of a sale holding
// both takes its own article's VAT code and classification, not the other's.
TEST_P(Calcola3SoloFile, CodesDifferingInAnAccentedLettersCaseKeepTheirOwnArticle)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    n.sql(QString::fromUtf8("insert into magazanag (codice, descrizione, iva, categoria) "
                            "values ('CITTÀ', 'MAIUSCOLO', '22', 'GRANDE'), ('città', 'minuscolo', '4', 'PICCOLO')"));
    prepara(n);
    for (const bool minuscoloPrima : {false, true}) {
        SCOPED_TRACE(minuscoloPrima);
        const Articolo grande{"CITTÀ", "MAIUSCOLO", 1, 12.20};
        const Articolo piccolo{"città", "minuscolo", 1, 10.40};
        doc.caricaRighe(minuscoloPrima ? vendita_({piccolo, grande}) : vendita_({grande, piccolo}));
        ASSERT_TRUE(doc.calcola3(*conn)) << testiMessaggi().join(u'\n').toStdString();
        const int maiuscolo = minuscoloPrima ? 2 : 1;
        const int minuscolo = 3 - maiuscolo;
        EXPECT_EQ(doc.righe[maiuscolo].iva, QStringLiteral("22"));
        EXPECT_EQ(doc.righe[maiuscolo].categoria, QStringLiteral("GRANDE"));
        EXPECT_EQ(doc.righe[minuscolo].iva, QStringLiteral("4"));
        EXPECT_EQ(doc.righe[minuscolo].categoria, QStringLiteral("PICCOLO"));
        EXPECT_EQ(doc.slot[1].imponibile + doc.slot[1].imposta, f("12.20"));
        EXPECT_EQ(doc.slot[3].imponibile + doc.slot[3].imposta, f("10.40"));
    }
}

// A row whose code is in no slot counts in the gross only; the posting refuses it.
TEST_P(Calcola3, CodeInNoSlotCountsInTheGrossOnly)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    n.sql(QStringLiteral("insert into magazanag (codice, descrizione, iva) values ('X1', 'SENZA ALIQUOTA', 'ZZ')"));
    prepara(n);
    doc.caricaRighe(vendita_({{"A100", "PENNA BLU", 1, 10.00}, {"X1", "SENZA ALIQUOTA", 1, 5.00}}));
    ASSERT_TRUE(doc.calcola3(*conn));
    EXPECT_EQ(doc.totale_lordo, f("15.00"));
    EXPECT_EQ(doc.totale_generale, f("10.00"));
    EXPECT_EQ(doc.rigaSenzaAliquota(), 2);
}

// An article gone from the master: the "Errore" box, and the previous breakdown stays.
TEST_P(Calcola3, MissingArticleKeepsThePreviousBreakdown)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    prepara(n);
    doc.caricaRighe(vendita_({{"A100", "PENNA BLU", 1, 10.06}}));
    ASSERT_TRUE(doc.calcola3(*conn));
    n.sql(QStringLiteral("delete from magazanag where codice = 'B200'"));
    doc.caricaRighe(vendita_({{"A100", "PENNA BLU", 1, 10.00}, {"B200", "PANE", 1, 2.35}}));
    EXPECT_FALSE(doc.calcola3(*conn));
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    EXPECT_EQ(ui::prova::messaggi().first().titolo, QStringLiteral("Errore"));
    EXPECT_EQ(ui::prova::messaggi().first().stile, ui::Stile::Esclamazione);
    EXPECT_EQ(ui::prova::beep(), 1);
    EXPECT_EQ(doc.totale_generale, f("10.06"));
    EXPECT_EQ(doc.slot[1].imponibile, f("8.24"));
}

// Amounts beyond the money type: "Overflow", and the previous breakdown stays, rather
// than totals that wrapped round.
TEST_P(Calcola3, AmountsBeyondTheMoneyTypeAreAnOverflow)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    prepara(n);
    doc.caricaRighe(vendita_({{"A100", "PENNA BLU", 1, 10.06}}));
    ASSERT_TRUE(doc.calcola3(*conn));
    const std::vector<std::vector<Articolo>> casi = {
        {{"C300", "LIBRO", 999999, 900000000}, {"C300", "LIBRO", 999999, 900000000}},   // the sum
        {{"A100", "PENNA BLU", 100000, 500000000}},                                      // its VAT
    };
    for (const auto& righe : casi) {
        ui::prova::pulisci();
        QList<vendita::RigaElenco> elenco;
        for (const Articolo& a : righe)
            elenco << vendita::componiRiga(QString::fromUtf8(a.codice), QString::fromUtf8(a.descrizione),
                                           a.quantita, a.prezzo, a.sconto);
        doc.caricaRighe(elenco);
        EXPECT_FALSE(doc.calcola3(*conn));
        EXPECT_EQ(testiMessaggi(), QStringList{QStringLiteral("Overflow")});
        EXPECT_EQ(doc.totale_generale, f("10.06"));
    }
}

// Loading the slots: rows with a blank code are skipped; an ID outside 0..50 stops it.
TEST_P(Calcola3, SlotLoadingRefusesAnIdOutsideTheTable)
{
    for (int id : {51, -1}) {
        Negozio n(GetParam());
        RICHIEDE_NEGOZIO(n);
        n.sql(QStringLiteral("insert into codici_iva (ID, codice_iva, aliq_iva) values (0, '  ', 5)"));
        n.sql(QStringLiteral("insert into codici_iva (ID, codice_iva, aliq_iva) values (?, 'X', 5)"), {id});
        conn = n.apri();
        vendita::Documento d;
        QString errore;
        EXPECT_FALSE(prova_vendita::caricaCodiciIva(d, *conn, &errore));
        EXPECT_FALSE(errore.isEmpty());
        EXPECT_EQ(d.slot[0].codice, QString());
    }
}

INSTANTIATE_TEST_SUITE_P(Motori, Calcola3, ::testing::Bool(), nomeMotore);
INSTANTIATE_TEST_SUITE_P(Motori, Calcola3SoloFile, ::testing::Values(false), nomeMotore);

}  // namespace
