// The row line of the counter receipt: its exact columns, what reading it back gives,
// and the values kept beside it for rows the line cannot carry.
#include <gtest/gtest.h>

#include "sellora/vendita/riga.h"

using vendita::componiRiga;
using vendita::leggiLinea;

namespace {

QString blanks(int n) { return QString(n, u' '); }

TEST(RigaLinea, ExampleRowHasExactColumns)
{
    const auto r = componiRiga(QStringLiteral("A100"), QStringLiteral("PENNA BLU"), 3, 1.20, 10);
    const QString atteso = QStringLiteral("A100") + blanks(10) + QStringLiteral("PENNA BLU") + blanks(21)
                           + blanks(8) + QStringLiteral("3") + blanks(5) + QStringLiteral("1,20")
                           + blanks(2) + QStringLiteral("10") + blanks(6) + QStringLiteral("3,24");
    EXPECT_EQ(r.linea, atteso);
    EXPECT_EQ(r.linea.size(), 76);

    const auto v = leggiLinea(r.linea);
    EXPECT_EQ(v.cod_art, QStringLiteral("A100"));
    EXPECT_EQ(v.des_art, QStringLiteral("PENNA BLU") + blanks(21));
    EXPECT_DOUBLE_EQ(v.quantita, 3);
    EXPECT_DOUBLE_EQ(v.prezzo, 1.20);
    EXPECT_EQ(v.sconto, -10);
    EXPECT_DOUBLE_EQ(v.importo, 3.24);
}

struct CasoLinea {
    const char* codice;
    const char* descrizione;
    double q, p, s;
    const char* colonneSconto;   // positions 65-66
    qint16 sconto;
    double importo;
};

class RigaLetta : public ::testing::TestWithParam<CasoLinea> {};

// Every ordinary row reads back from its line to the values kept beside it.
TEST_P(RigaLetta, LineAndValuesAgree)
{
    const CasoLinea& c = GetParam();
    const auto r = componiRiga(QString::fromUtf8(c.codice), QString::fromUtf8(c.descrizione), c.q, c.p, c.s);
    ASSERT_EQ(r.linea.size(), 76) << r.linea.toStdString();
    EXPECT_EQ(r.linea.mid(64, 2), QString::fromUtf8(c.colonneSconto));
    const auto letta = leggiLinea(r.linea);
    EXPECT_EQ(letta.cod_art, r.valori.cod_art);
    EXPECT_EQ(letta.des_art, r.valori.des_art);
    EXPECT_DOUBLE_EQ(letta.quantita, r.valori.quantita);
    EXPECT_DOUBLE_EQ(letta.prezzo, r.valori.prezzo);
    EXPECT_EQ(letta.sconto, c.sconto);
    EXPECT_EQ(r.valori.sconto, c.sconto);
    EXPECT_DOUBLE_EQ(letta.importo, c.importo);
    EXPECT_DOUBLE_EQ(r.valori.importo, c.importo);
}

INSTANTIATE_TEST_SUITE_P(
    Casi, RigaLetta,
    ::testing::Values(CasoLinea{"A100", "PENNA BLU", 3, 1.20, 10, "10", -10, 3.24},
                      CasoLinea{"B2", "GOMMA", 1, 0.50, 5, "5 ", -5, 0.48},     // 0.475 rounds up
                      CasoLinea{"C3", "QUADERNO", 2, 2.35, 0, "  ", 0, 4.70},
                      CasoLinea{"*", "RIGA DI TESTO", 0, 0, 0, "  ", 0, 0},
                      CasoLinea{"L'ABC", "CON APOSTROFO", 999999, 0.01, 0, "  ", 0, 9999.99},
                      CasoLinea{"1234567890123", "DESCRIZIONE DI TRENTA CARATTER", 12, 99999.99, 99, "99",
                                -99, 12000.00}));

// A text row's code comes back without its padding, so it is recognised as a text row.
TEST(RigaLinea, TextRowCodeComesBackBare)
{
    const auto r = componiRiga(QStringLiteral("*"), QStringLiteral("GRAZIE"), 0, 0, 0);
    EXPECT_EQ(leggiLinea(r.linea).cod_art, QStringLiteral("*"));
    EXPECT_TRUE(vendita::rigaDiTesto(r.valori.cod_art));
    EXPECT_FALSE(vendita::rigaArticolo(r.valori.cod_art));
}

// What the line cannot carry, the values beside it still do: the line keeps its shape
// and a reader of the line alone would get it wrong.
TEST(RigaLinea, ValuesKeepWhatTheLineCannotCarry)
{
    const auto prezzoAlto = componiRiga(QStringLiteral("TV"), QStringLiteral("TELEVISORE"), 1, 123456.78, 0);
    EXPECT_EQ(prezzoAlto.linea.size(), 76);
    EXPECT_EQ(prezzoAlto.linea.mid(53, 9), QStringLiteral("123456,78"));
    EXPECT_DOUBLE_EQ(prezzoAlto.valori.prezzo, 123456.78);
    EXPECT_DOUBLE_EQ(prezzoAlto.valori.importo, 123456.78);
    EXPECT_NE(leggiLinea(prezzoAlto.linea).prezzo, 123456.78);   // the sixth digit is lost

    const QString codice14 = QStringLiteral("ABCDEFGHIJKLMN");
    const auto lungo = componiRiga(codice14, QStringLiteral("ARTICOLO"), 2, 5, 0);
    EXPECT_EQ(lungo.linea.left(14), codice14);
    EXPECT_EQ(lungo.valori.cod_art, codice14);
    EXPECT_EQ(leggiLinea(lungo.linea).cod_art, codice14.left(13));

    // An amount wider than its column is not shown cut: the column says it does not fit.
    const auto enorme = componiRiga(QStringLiteral("X"), QStringLiteral("LOTTO"), 999999, 99999.99, 0);
    EXPECT_EQ(enorme.linea.size(), 76);
    EXPECT_EQ(enorme.linea.right(10), QString(10, u'*'));
    EXPECT_DOUBLE_EQ(enorme.valori.importo, 99999890000.01);

    // A description longer than its column is cut on the line and kept whole beside it.
    const QString lunga = QStringLiteral("DESCRIZIONE MOLTO LUNGA OLTRE TRENTA CARATTERI");
    const auto d = componiRiga(QStringLiteral("D"), lunga, 1, 1, 0);
    EXPECT_EQ(d.linea.mid(14, 30), lunga.left(30));
    EXPECT_EQ(d.valori.des_art, lunga);
}

}  // namespace
