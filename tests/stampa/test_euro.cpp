// The euro copy of a foreign-currency document: conversions and the rebuilt figures.
#include "stampa_prova.h"

#include "sellora/stampa/documento_stampa.h"

using namespace prova_stampa;
using comune::Fisso;
using sellora::Stato;
using sellora::StatoStampa;
namespace st = sellora::stampa;

namespace {
Fisso f(const char* t)
{
    Fisso x;
    EXPECT_TRUE(Fisso::daTesto(QString::fromLatin1(t), &x)) << t;
    return x;
}
}  // namespace

TEST(Euro, ConversioneDiImportiEPrezzi)
{
    struct Caso { const char* importo; double cambio; const char* euro; };
    const Caso casi[] = {
        {"9.999", 0.5, "5.00"},    {"100.00", 0.516457, "51.65"}, {"1.00", 0.125, "0.13"},
        {"-1.00", 0.125, "-0.12"}, {"1.00", 1.234951, "1.24"},    {"1.00", 1.23495, "1.23"},
        {"123.45", 0, "0"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(st::convertiInEuro(f(c.importo), c.cambio), f(c.euro)) << c.importo << " x " << c.cambio;
    EXPECT_DOUBLE_EQ(st::convertiPrezzoInEuro(3.333, 0.5), 1.67);
    EXPECT_DOUBLE_EQ(st::convertiPrezzoInEuro(3.333, 0), 0);
}

class Euro : public SuMotore {};

TEST_P(Euro, DocumentoConvertitoERiepilogoRicostruito)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    ASSERT_TRUE(n.apriStato());
    n.sql(QStringLiteral("insert into codici_iva (ID, codice_iva, aliq_iva, des_iva) values (5, '20', 20, 'Venti')"));

    auto& t = Stato.TestataStampa;
    t.cambio = 0.5;
    t.sconto_cassa = 2;
    t.test_iva = 0;
    t.trasporto = f("10.00");
    Stato.Parametri.test_iva_accessori = 0;
    Stato.Parametri.codice_iva_spese_trasporto = QStringLiteral("20");
    Stato.righe_stampa[1].importo = f("100.00");
    Stato.righe_stampa[1].Iva = QStringLiteral("20");
    Stato.righe_stampa[2].importo = f("50.00");
    Stato.righe_stampa[2].Iva = QStringLiteral("10");
    StatoStampa.righe_iva[1].codice = QStringLiteral("20");
    StatoStampa.righe_iva[1].aliquota = 20;
    StatoStampa.righe_iva[2].codice = QStringLiteral("10");
    StatoStampa.righe_iva[2].aliquota = 10;
    // A line past the 24th keeps its code but loses its amounts; the 51st slot stays.
    StatoStampa.righe_iva[30].imponibile = f("7");
    StatoStampa.righe_iva[50].imponibile = f("9");

    st::convertiDocumentoInEuro();

    EXPECT_EQ(Stato.righe_stampa[1].importo, f("50.00"));
    EXPECT_EQ(Stato.righe_stampa[2].importo, f("25.00"));
    EXPECT_EQ(t.totale_merce, f("75.00"));
    EXPECT_EQ(t.trasporto, f("5.00"));
    EXPECT_EQ(StatoStampa.righe_iva[1].imponibile, f("54.00"));
    EXPECT_EQ(StatoStampa.righe_iva[1].imposta, f("10.80"));
    EXPECT_EQ(StatoStampa.righe_iva[2].imponibile, f("24.50"));
    EXPECT_EQ(StatoStampa.righe_iva[2].imposta, f("2.45"));
    EXPECT_EQ(StatoStampa.righe_iva[30].imponibile, Fisso());
    EXPECT_EQ(StatoStampa.righe_iva[50].imponibile, f("9"));
    EXPECT_DOUBLE_EQ(StatoStampa.imponibile_doc, 78.5);
    EXPECT_DOUBLE_EQ(StatoStampa.iva_doc, 13.25);
    EXPECT_DOUBLE_EQ(StatoStampa.totale_doc, 91.75);
    EXPECT_DOUBLE_EQ(StatoStampa.sconto_doc, 1.5);
    EXPECT_DOUBLE_EQ(StatoStampa.netto_merce_doc, 73.5);
    const auto& c = StatoStampa.castelletto_iva;
    EXPECT_EQ(c[1].codice, QStringLiteral("20"));
    EXPECT_EQ(c[1].descrizione, QStringLiteral("Venti"));
    EXPECT_EQ(c[1].usato, 1);
    EXPECT_EQ(c[2].codice, QStringLiteral("10"));
    EXPECT_EQ(c[2].descrizione, QStringLiteral("Aliquota 10%"));
    EXPECT_EQ(c[3].codice, QString());
}

INSTANTIATE_TEST_SUITE_P(Motori, Euro, ::testing::Values(false), nomeMotore);
