// The euro copy of a foreign-currency document: conversions and the rebuilt figures.
#include "stampa_prova.h"

#include "sellora/stampa/documento_stampa.h"
#include "tests/supporto/fisso_prova.h"

using namespace prova_stampa;
using comune::Fisso;
using sellora::Stato;
using sellora::StatoStampa;
namespace st = sellora::stampa;
using prova_supporto::f;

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

// How the charges reach the VAT lines of the euro copy: by their VAT codes, or spread over
// the lines in proportion; the stamp duty always by its code.
TEST_P(Euro, SpeseSulleRigheIva)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    ASSERT_TRUE(n.apriStato());
    struct Caso { int accessori; const char* riga1; const char* riga2; const char* imponibile1; const char* imponibile2; };
    const Caso casi[] = {
        // Charges 10 + 4 (trasporto, imballo) at cambio 1; stamp duty 2 on code "4".
        {0, "100", "50", "110.00", "56.00"},      // trasporto to "22", imballo and stamp duty to "4"
        {1, "100", "50", "109.33", "56.67"},      // 14 spread 2:1, stamp duty by its code
        {1, "-100", "50", "-100.00", "52.00"},    // goods net of discount not positive: nothing spread
        {2, "100", "50", "100.00", "52.00"},      // any other switch: only the stamp duty
    };
    for (const Caso& c : casi) {
        sellora::azzeraStato();
        sellora::azzeraStatoStampa();
        ASSERT_TRUE(n.apriStato());
        auto& t = Stato.TestataStampa;
        t.cambio = 1;
        t.trasporto = f("10");
        t.imballo = f("4");
        t.spese_bollo = f("2");
        Stato.Parametri.test_iva_accessori = static_cast<qint16>(c.accessori);
        Stato.Parametri.codice_iva_spese_trasporto = QStringLiteral("22");
        Stato.Parametri.codice_iva_spese_imballo = QStringLiteral("4");
        Stato.Parametri.codice_iva_spese_bollo = QStringLiteral("4");
        Stato.righe_stampa[1].importo = f(c.riga1);
        Stato.righe_stampa[1].Iva = QStringLiteral("22");
        Stato.righe_stampa[2].importo = f(c.riga2);
        Stato.righe_stampa[2].Iva = QStringLiteral("4");
        StatoStampa.righe_iva[1].codice = QStringLiteral("22");
        StatoStampa.righe_iva[1].aliquota = 22;
        StatoStampa.righe_iva[2].codice = QStringLiteral("4");
        StatoStampa.righe_iva[2].aliquota = 4;
        st::convertiDocumentoInEuro();
        EXPECT_EQ(StatoStampa.righe_iva[1].imponibile, f(c.imponibile1)) << c.accessori << " " << c.riga1;
        EXPECT_EQ(StatoStampa.righe_iva[2].imponibile, f(c.imponibile2)) << c.accessori << " " << c.riga1;
    }
}

// A document whose VAT is included: no VAT total, and the summary rebuilt on the
// document's code with the stamp duty and other charges on lines of their own.
TEST_P(Euro, RiepilogoDiUnDocumentoSenzaIva)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    ASSERT_TRUE(n.apriStato());
    auto& t = Stato.TestataStampa;
    t.cambio = 1;
    t.test_iva = 1;
    t.codice_iva = QStringLiteral("22");
    t.spese_bollo = f("2");
    t.varie = f("3");
    Stato.Parametri.test_iva_accessori = 0;
    Stato.Parametri.test_iva_spese_varie = 1;
    Stato.Parametri.codice_iva_spese_varie = QStringLiteral("10");
    Stato.Parametri.codice_iva_spese_bollo = QStringLiteral("E");
    Stato.righe_stampa[1].importo = f("100");
    Stato.righe_stampa[1].Iva = QStringLiteral("22");
    StatoStampa.righe_iva[1].codice = QStringLiteral("22");
    StatoStampa.righe_iva[1].aliquota = 22;
    st::convertiDocumentoInEuro();
    EXPECT_EQ(StatoStampa.iva_doc, 0);
    EXPECT_DOUBLE_EQ(StatoStampa.totale_doc, StatoStampa.imponibile_doc);
    EXPECT_EQ(StatoStampa.righe_iva[1].imposta, f("22.00"));   // the line's own tax stays
    const auto& c = StatoStampa.castelletto_iva;
    EXPECT_EQ(c[1].codice, QStringLiteral("22"));
    EXPECT_EQ(c[1].imponibile, f("95"));
    EXPECT_EQ(c[2].codice, QStringLiteral("10"));
    EXPECT_EQ(c[2].imponibile, f("3"));
    EXPECT_EQ(c[3].codice, QStringLiteral("E"));
    EXPECT_EQ(c[3].imponibile, f("2"));
    EXPECT_EQ(c[3].descrizione, QStringLiteral("Esente"));
    EXPECT_EQ(c[1].imposta, Fisso());
}
