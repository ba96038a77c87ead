// The field codes on a document held in memory: what a graphic layout prints for each
// family of codes, what a text line gets for a code (width, alignment, blanks, column
// advance), and the quantity letter code.
#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <ostream>

#include "comune/fisso.h"
#include "sellora/accesso/stato.h"
#include "sellora/dati_stampa/dati_stampa.h"
#include "sellora/stampa/stato_stampa.h"

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using comune::Fisso;
using sellora::Stato;
using sellora::StatoStampa;

Fisso f(double v)
{
    return Fisso::daDouble(v);
}

// A printed invoice: company, counterpart, three rows (an article, a text row, a row of
// zeros), a VAT summary of two slots, one due date, transport texts with empty masks.
class CodiciCampo : public ::testing::Test {
protected:
    void SetUp() override
    {
        sellora::azzeraStato();
        sellora::azzeraStatoStampa();
        auto& az = Stato.DatiAzienda;
        az.Descrizione = QStringLiteral("Ferramenta Rossi");
        az.iban2 = QStringLiteral("IT60X0542811101000000123456");
        Stato.anno_esercizio = QStringLiteral("2006");

        auto& t = Stato.TestataStampa;
        t.registro = 1;
        t.magazzino = 2;
        t.pagamento = QStringLiteral("RB 30 gg");
        t.trasporto = f(1500);
        t.sconto_cassa = 2.5;
        t.A2 = f(-100);
        t.test_fa = 0;

        auto& n = Stato.Nominativo;
        n.Descrizione = QStringLiteral("Bianchi Mario");
        n.saldo_finale = f(1234567.5);
        n.dest_base1 = QStringLiteral("Sede");
        n.riga_note = QStringLiteral("abc");

        auto& r1 = Stato.righe_stampa[1];
        r1.cod_art = QStringLiteral("A100BCDEFGHIJK");
        r1.des_art = QStringLiteral("PENNA BLU A SFERA PUNTA MEDIA CONFEZIONE DA DIECI");
        r1.Quantita = 12.5;
        r1.prezzo = 1234.5;
        r1.Sconto1 = 10;
        r1.sconto2 = 5;
        r1.importo = f(15431.25);
        r1.Iva = QStringLiteral("22");
        auto& r2 = Stato.righe_stampa[2];
        r2.cod_art = QStringLiteral("*");
        r2.des_art = QStringLiteral("Consegna al piano");
        r2.Iva = QStringLiteral("22");
        auto& r3 = Stato.righe_stampa[3];
        r3.cod_art = QStringLiteral("B200");
        r3.Sconto1 = 100;

        auto& s = StatoStampa;
        s.numero_testo = QStringLiteral("100023");
        s.data_testo = QStringLiteral("05/03/2006");
        s.numero_pagina = 3;
        s.totale_doc = 100;
        s.iva_doc = 22;
        s.art_descrizione2 = QStringLiteral("Seconda riga articolo");
        s.castelletto_iva[1] = {QStringLiteral("22"), 22, f(100), f(22), QStringLiteral("Aliquota 22%"), 0};
        s.castelletto_iva[2] = {QStringLiteral("10"), 10.5, f(1234.5), f(129.62), QStringLiteral("Ridotta"), 0};
        s.scadenza_data[1] = QStringLiteral("31/01/2008");
        s.scadenza_importo[1] = f(1234.5);

        auto& tr = Stato.DatiTrasporto;
        tr.porto = QStringLiteral("Porto franco");
        tr.data_trasporto = QStringLiteral("__/__/____");
        tr.ora_trasporto = QStringLiteral("__.__");
    }
    void TearDown() override
    {
        sellora::azzeraStato();
        sellora::azzeraStatoStampa();
    }
};

struct CasoGrafico {
    const char* token;
    int riga;
    const char* atteso;
    std::function<void()> prepara;
};

TEST_F(CodiciCampo, OgniFamigliaDiCodiciStampaIlSuoTesto)
{
    const CasoGrafico casi[] = {
        // Company, number, register, page, year.
        {"[001]", 0, "Ferramenta Rossi", {}},
        {"[216]", 0, "IT60X0542811101000000123456", {}},
        {"[006]", 0, "23", {}},
        {"[009]", 0, "1/23", {}},
        {"[226]", 0, "23/2006", {}},
        {"[227]", 0, "1-23/2006", {}},
        {"[010]", 0, "3", {}},
        {"[023]", 0, "2", {}},
        {"[006]", 0, "", [] { StatoStampa.numero_testo.clear(); }},
        {"[009]", 0, "1/0", [] { StatoStampa.numero_testo.clear(); }},
        {"[226]", 0, "/2006", [] { StatoStampa.numero_testo.clear(); }},
        // Counterpart: amounts without blank test.
        {"[011]", 0, "Bianchi Mario", {}},
        {"[037]", 0, "0,00", {}},
        {"[038]", 0, "1.234.567,50", {}},
        {"[189]", 0, "Sede", {}},
        // Header.
        {"[026]", 0, "RB 30 gg", {}},
        {"[042]", 0, "0,0000000", {}},
        {"[162]", 0, "", {}},
        {"[218]", 0, "", {}},
        {"[219]", 0, "-100,00", {}},
        // Rows: the code stands in characters 2 to 4 whatever surrounds it.
        {"[045]", 1, "A100BCDEFGHIJK", {}},
        {"x045yz", 1, "A100BCDEFGHIJK", {}},
        {"[046]", 1, "A100BCD", {}},
        {"[048]", 1, "PENNA BLU A SFERA PUNTA MEDIA ", {}},
        {"[185]", 1, "PENNA BLU A SFERA PU", {}},
        {"[049]", 1, "Seconda riga articolo", {}},
        {"[187]", 1, "Seconda riga ar", {}},
        {"[057]", 1, "13", {}},
        {"[059]", 1, "12,50", {}},
        {"[222]", 1, "12,500", {}},
        {"[062]", 1, "1.235", {}},
        {"[067]", 1, "1.234,50", {}},
        {"[198]", 1, "1234,50000", {}},
        {"[075]", 1, "15.431,25", {}},
        {"[076]", 1, "22", {}},
        // Discount strings.
        {"[068]", 1, "+10 +5", {}},
        {"[069]", 3, "+10", {}},
        {"[068]", 1, "+5", [] { Stato.righe_stampa[1].Sconto1 = 0; }},
        {"[068]", 1, "-5", [] { Stato.righe_stampa[1].Sconto1 = -5; Stato.righe_stampa[1].sconto2 = 0; }},
        {"[069]", 1, "+50+10 +5", [] { Stato.righe_stampa[1].Sconto1 = 50; Stato.righe_stampa[1].sconto2 = 10; Stato.righe_stampa[1].sconto3 = 5; }},
        {"[068]", 2, "", {}},
        // A text row: no article data, its description where a description prints.
        {"[045]", 2, "", {}},
        {"[047]", 2, "", {}},
        {"[052]", 2, "", [] { StatoStampa.art_codice_barre = QStringLiteral("8000000000017"); }},
        {"[186]", 2, "", {}},
        {"[048]", 2, "Consegna al piano", {}},
        {"[192]", 2, "Consegna al piano", {}},
        {"[049]", 2, "Consegna al piano", {}},
        {"[050]", 2, "Consegna al piano", {}},
        {"[076]", 2, "", {}},
        {"[076]", 2, "22", [] { Stato.TestataStampa.test_fa = 3; }},
        // Zero quantity, price and amount print nothing.
        {"[057]", 3, "", {}},
        {"[223]", 3, "", {}},
        {"[061]", 3, "", {}},
        {"[197]", 3, "", {}},
        {"[070]", 3, "", {}},
        {"[075]", 3, "", {}},
        // A row index outside the print rows prints nothing.
        {"[045]", 4001, "", {}},
        {"[057]", -1, "", {}},
        // Charges and totals.
        {"[077]", 0, "1500", {}},
        {"[080]", 0, "1.500,00", {}},
        {"[081]", 0, "", {}},
        {"[100]", 0, "100,00", {}},
        {"[098]", 0, "22,00", {}},
        {"[101]", 0, "2,5", {}},
        {"[103]", 0, "", {}},
        {"[166]", 0, "0,00", {}},
        {"[172]", 0, "", {}},
        {"[199]", 0, "0,00", {}},
        {"[221]", 0, "", {}},
        {"[221]", 0, "50,00", [] { StatoStampa.totale_doc = 150; }},
        // VAT summary: the rate as plain number text with a full stop.
        {"[106]", 0, "22", {}},
        {"[111]", 0, "22", {}},
        {"[112]", 0, "10.5", {}},
        {"[113]", 0, "", {}},
        {"[116]", 0, "Aliquota 22%", {}},
        {"[121]", 0, "100", {}},
        {"[126]", 0, "1.234,50", {}},
        {"[138]", 0, "22,00", {}},
        {"[141]", 0, "129,62", {}},
        {"[129]", 0, "", {}},
        // Transport and due dates.
        {"[151]", 0, "Porto franco", {}},
        {"[158]", 0, "05/03/2006", [] { Stato.DatiTrasporto.data_trasporto = QStringLiteral("05/03/2006"); }},
        {"[173]", 0, "31/01/2008", {}},
        {"[177]", 0, "1.235", {}},
        {"[181]", 0, "1.234,50", {}},
        {"[178]", 0, "", {}},
        {"[182]", 0, "", {}},
        // Quantity letter code.
        {"[164]", 1, "AE", {}},
        {"[165]", 1, "AE,MZ", {}},
        {"[164]", 3, "", {}},
        // Codes without value.
        {"[005]", 1, "", {}},
        {"[188]", 1, "", {}},
        {"[194]", 1, "", {}},
        {"[195]", 1, "", {}},
        {"[217]", 1, "", {}},
        {"[999]", 1, "", {}},
        {"[45]", 1, "", {}},
        {"[", 1, "", {}},
        {"", 1, "", {}},
    };
    for (const CasoGrafico& c : casi) {
        SetUp();
        if (c.prepara)
            c.prepara();
        StatoStampa.riga_corrente = static_cast<qint16>(c.riga);
        StatoStampa.codice_campo = QString::fromUtf8(c.token);
        StatoStampa.testo_campo = QStringLiteral("testo di prima");
        sellora::ValoreCampo();
        EXPECT_EQ(StatoStampa.testo_campo, QString::fromUtf8(c.atteso)) << c.token << " riga " << c.riga;
        EXPECT_EQ(StatoStampa.codice_campo, QString::fromUtf8(c.token).mid(1, 3)) << c.token;
    }
}

TEST_F(CodiciCampo, DataEOraDiTrasportoVuoteRestanoVuoteNelDocumento)
{
    for (const char* token : {"[158]", "[159]"}) {
        StatoStampa.codice_campo = QString::fromLatin1(token);
        sellora::ValoreCampo();
        EXPECT_EQ(StatoStampa.testo_campo, QString()) << token;
    }
    EXPECT_EQ(Stato.DatiTrasporto.data_trasporto, QString());
    EXPECT_EQ(Stato.DatiTrasporto.ora_trasporto, QString());
}

// ---------------------------------------------------------------- text lines

struct CasoTesto {
    const char* codice;
    int riga;                  // contatore4 and riga_corrente
    QString pezzo;             // what the line gains
    int avanzamento;           // columns the template scan moves on
    std::function<void()> prepara;
};

QString b(int n)
{
    return QString(n, QLatin1Char(' '));
}

TEST_F(CodiciCampo, OgniCodiceOccupaLaSuaLarghezzaSullaRiga)
{
    const CasoTesto casi[] = {
        // Left-aligned: padded, or cut to the width.
        {"001", 0, QStringLiteral("Ferramenta Rossi") + b(24), 40, {}},
        {"011", 0, QStringLiteral("123456789012345678901234567890"), 30,
         [] { Stato.Nominativo.Descrizione = QStringLiteral("123456789012345678901234567890"); }},
        {"011", 0, QStringLiteral("123456789012345678901234567890"), 30,
         [] { Stato.Nominativo.Descrizione = QStringLiteral("123456789012345678901234567890abc"); }},
        {"010", 0, QStringLiteral(" 3   "), 5, {}},
        {"010", 0, QStringLiteral("12345"), 5, [] { StatoStampa.numero_pagina = 12345; }},
        {"023", 0, QStringLiteral("*****"), 5, [] { Stato.TestataStampa.magazzino = -12345; }},
        {"162", 0, QStringLiteral("*****"), 5, [] { Stato.TestataStampa.bv = 123456; }},
        {"006", 0, QStringLiteral("23   "), 5, {}},
        // Right-aligned numbers: the mask's width; a wider number prints as marks across
        // the width, never as cut digits (the blank before a number is not a digit).
        {"037", 0, b(10) + QStringLiteral("0,00"), 14, {}},
        {"038", 0, QStringLiteral("  1.234.567,50"), 14, {}},
        {"057", 1, QStringLiteral("    13"), 6, {}},
        {"057", 3, b(6), 6, {}},
        {"062", 1, QStringLiteral("***********"), 11, [] { Stato.righe_stampa[1].prezzo = 123456789012.0; }},
        {"074", 1, QStringLiteral("**********"), 10, [] { Stato.righe_stampa[1].importo = f(12345678.92); }},
        {"074", 1, QStringLiteral("**********"), 10, [] { Stato.righe_stampa[1].importo = f(-1234567.89); }},
        {"074", 1, QStringLiteral("9999999,99"), 10, [] { Stato.righe_stampa[1].importo = f(9999999.99); }},
        {"075", 1, QStringLiteral("1.234.567,92"), 12, [] { Stato.righe_stampa[1].importo = f(1234567.92); }},
        {"100", 0, QStringLiteral("**************"), 14, [] { StatoStampa.totale_doc = 1234567890123.0; }},
        // Zeros after the decimal comma go first, as many as the width asks, the comma
        // with the last of them; a thousands point is no decimal separator.
        {"042", 0, QStringLiteral("1936,27000"), 10, [] { Stato.TestataStampa.cambio = 1936.27; }},
        {"042", 0, QStringLiteral("1234567890"), 10, [] { Stato.TestataStampa.cambio = 1234567890.0; }},
        {"042", 0, QStringLiteral("**********"), 10, [] { Stato.TestataStampa.cambio = 123456789.12; }},
        {"042", 0, QStringLiteral(" 0,0000000"), 10, {}},
        {"196", 1, QStringLiteral("1234567,89"), 10, [] { Stato.righe_stampa[1].prezzo = 1234567.89; }},
        {"197", 1, QStringLiteral("1234567,890"), 11, [] { Stato.righe_stampa[1].prezzo = 1234567.89; }},
        {"198", 1, QStringLiteral("1234567,890"), 11, [] { Stato.righe_stampa[1].prezzo = 1234567.89; }},
        {"198", 1, QStringLiteral("***********"), 11, [] { Stato.righe_stampa[1].prezzo = 123456789.01; }},
        {"074", 1, QStringLiteral("12345678,0"), 10, [] { Stato.righe_stampa[1].importo = f(12345678); }},
        {"062", 1, QStringLiteral("***********"), 11, [] { Stato.righe_stampa[1].prezzo = 123456789000.0; }},
        {"101", 0, QStringLiteral("12345"), 5, [] { Stato.TestataStampa.sconto_cassa = 12345; }},
        {"068", 1, QStringLiteral("+10 +5"), 6, {}},
        {"069", 1, QStringLiteral("+10 +5   "), 9, {}},
        {"080", 0, QStringLiteral("     1.500,00"), 13, {}},
        {"123", 0, QStringLiteral("        100,00"), 14, {}},
        {"125", 0, QStringLiteral("      1.235"), 11, {}},
        {"129", 0, b(14), 14, {}},
        {"111", 0, QStringLiteral("   22"), 5, {}},
        {"112", 0, QStringLiteral(" 10.5"), 5, {}},
        {"112", 0, QStringLiteral("10.55"), 5, [] { StatoStampa.castelletto_iva[2].aliquota = 10.55; }},
        {"112", 0, QStringLiteral("*****"), 5, [] { StatoStampa.castelletto_iva[2].aliquota = 10.555; }},
        {"113", 0, b(5), 5, {}},
        {"166", 0, QStringLiteral("      0,00"), 10, {}},
        {"172", 0, b(6), 6, {}},
        {"199", 0, b(9), 9, {}},
        {"199", 0, QStringLiteral("    12,50"), 9, [] { StatoStampa.quantita_totale = 12.5; }},
        {"178", 0, b(14), 14, {}},
        {"182", 0, b(14), 14, {}},
        // Rows read contatore4; a text row blanks its article fields.
        {"045", 1, QStringLiteral("A100BCDEFGHIJ"), 13, {}},
        {"045", 2, b(13), 13, {}},
        {"048", 2, QStringLiteral("Consegna al piano") + b(13), 30, {}},
        {"049", 2, QStringLiteral("Consegna al piano") + b(13), 30, {}},
        {"049", 2, b(30), 30, [] { StatoStampa.descrizione_in_riga = 1; }},
        {"050", 2, b(30), 30, [] { StatoStampa.descrizione_in_riga = 1; }},
        {"049", 1, QStringLiteral("Seconda riga articolo") + b(9), 30, {}},
        {"076", 2, b(5), 5, {}},
        // Unfitted codes: their own length, or their blanks.
        {"008", 0, QStringLiteral("1   "), 5, {}},
        {"008", 0, QStringLiteral("12   "), 5, [] { Stato.TestataStampa.registro = 12; }},
        {"009", 0, QStringLiteral("1/23"), 7, {}},
        {"227", 0, QStringLiteral("1-23/2006"), 12, {}},
        {"227", 0, QStringLiteral("1-0/2006"), 12, [] { StatoStampa.numero_testo.clear(); }},
        {"221", 0, QStringLiteral("1.234,56"), 14, [] { StatoStampa.totale_doc = 1334.56; }},
        {"221", 0, b(14), 14, {}},
        {"220", 0, b(5), 5, {}},
        {"220", 0, QStringLiteral("1,50"), 5, [] { Stato.TestataStampa.a3 = 1.5; }},
        {"036", 0, QString(), 10, {}},
        {"036", 0, b(10), 10, [] { Stato.Nominativo.data_ult_fatt = QStringLiteral("//"); }},
        {"043", 0, b(10), 10, {}},
        {"043", 0, QStringLiteral("01/02/2006"), 10, [] { Stato.TestataStampa.data_ordine = QStringLiteral("01/02/2006"); }},
        {"163", 0, b(10), 10, [] { Stato.TestataStampa.data_bv = QStringLiteral("//"); }},
        {"159", 0, b(5), 5, {}},
        // Special widths.
        {"225", 0, QStringLiteral("abc") + b(77), 10, {}},
        {"217", 0, b(15), 15, {}},
        {"164", 1, QStringLiteral("AE    "), 6, {}},
        {"165", 1, QStringLiteral("AE,MZ    "), 9, {}},
        {"045", 4001, b(13), 13, {}},
        // No entry: nothing appended, one column on.
        {"005", 1, QString(), 1, {}},
        {"188", 1, QString(), 1, {}},
        {"999", 1, QString(), 1, {}},
        {"05]", 1, QString(), 1, {}},
        {"", 1, QString(), 1, {}},
    };
    for (const CasoTesto& c : casi) {
        SetUp();
        if (c.prepara)
            c.prepara();
        Stato.contatore4 = static_cast<qint16>(c.riga);
        StatoStampa.riga_corrente = static_cast<qint16>(c.riga);
        Stato.contatore1 = 7;
        StatoStampa.codice_campo = QString::fromLatin1(c.codice);
        StatoStampa.testo_campo = QStringLiteral("|");
        sellora::AccodaCampo();
        EXPECT_EQ(StatoStampa.testo_campo, QStringLiteral("|") + c.pezzo) << c.codice << " riga " << c.riga;
        EXPECT_EQ(Stato.contatore1, 7 + c.avanzamento) << c.codice;
    }
}

// A field that crosses the end of its line (cut to the layout's width once built): a
// number loses the zeros after its decimal comma that would cross it, and prints as marks
// when a digit that counts would be cut; blanks after a number and a text's last
// characters go with the cut as before.
TEST_F(CodiciCampo, UnNumeroOltreLaFineDellaRigaStampaSegni)
{
    struct Caso {
        const char* codice;
        const char* prima;    // the line built so far
        const char* pezzo;    // what the field appends
    };
    const Caso casi[] = {
        {"074", "12345678", "**********"},     // "  15431,25": its digits cross column 12
        {"074", "12", "  15431,25"},           // ends on column 12: whole
        {"074", "123", "**********"},          // its last digit on column 13
        {"162", "1234567890", "12   "},        // left-aligned, only its blanks cross
        {"162", "12345678901", "*****"},       // its second digit crosses
        {"048", "1234567890", "Consegna al piano             "},   // a text: cut later
        // " 1234,50000": its zeros go as far as the line asks, a digit that counts never.
        {"198", "1234", " 1234,50   "},
        {"198", "123", " 1234,500  "},
        {"198", "12345", " 1234,5    "},
        {"198", "123456", "***********"},
        {"042", "123456789", " 0        "},                    // " 0,0000000": the comma too
    };
    for (const Caso& c : casi) {
        SetUp();
        StatoStampa.ModelloTipo2.num_colonne = 12;
        Stato.TestataStampa.bv = 12;
        Stato.contatore4 = std::string(c.codice) == "048" ? 2 : 1;
        StatoStampa.codice_campo = QString::fromLatin1(c.codice);
        StatoStampa.testo_campo = QString::fromLatin1(c.prima);
        sellora::AccodaCampo();
        EXPECT_EQ(StatoStampa.testo_campo, QString::fromLatin1(c.prima) + QString::fromLatin1(c.pezzo))
            << c.codice << " dopo " << c.prima;
    }
}

TEST_F(CodiciCampo, SullaRigaLeDateDiTrasportoVuoteDiventanoBianchiNelDocumento)
{
    StatoStampa.codice_campo = QStringLiteral("158");
    sellora::AccodaCampo();
    EXPECT_EQ(Stato.DatiTrasporto.data_trasporto, b(10));
    // A later [158] on the same print finds the blanks and prints them again.
    StatoStampa.testo_campo.clear();
    sellora::AccodaCampo();
    EXPECT_EQ(StatoStampa.testo_campo, b(10));
}

TEST_F(CodiciCampo, SullaRigaIRigheLeggonoContatore4EIlCodiceQuantitaLaRigaCorrente)
{
    Stato.contatore4 = 2;            // the text row
    StatoStampa.riga_corrente = 1;   // the article row
    for (const char* codice : {"045", "057", "164"}) {
        StatoStampa.codice_campo = QString::fromLatin1(codice);
        sellora::AccodaCampo();
    }
    EXPECT_EQ(StatoStampa.testo_campo, b(13) + b(6) + QStringLiteral("AE    "));
}

TEST_F(CodiciCampo, SullaRigaIlCodice164AccorciaIlCodiceQuantita)
{
    Stato.contatore4 = 1;
    StatoStampa.riga_corrente = 1;
    StatoStampa.codice_campo = QStringLiteral("164");
    sellora::AccodaCampo();
    EXPECT_EQ(StatoStampa.codice_quantita, QStringLiteral("AE"));
}

// ---------------------------------------------------------------- quantity letter code

TEST_F(CodiciCampo, CodiceQuantitaInLettere)
{
    const struct {
        double quantita;
        const char* atteso;
    } casi[] = {
        {12.5, "AE,MZ"},
        {0, ""},
        {0.004, "Z,ZZ"},
        {-3, "G,ZZ"},
        {1234567.89, "AEGHMPS,TK"},
        {9876.1, "KTSP,AZ"},
    };
    for (const auto& c : casi) {
        StatoStampa.codice_quantita = QStringLiteral("prima");
        Stato.righe_stampa[5].Quantita = c.quantita;
        StatoStampa.riga_corrente = 5;
        sellora::CodificaQuantita();
        EXPECT_EQ(StatoStampa.codice_quantita, QString::fromLatin1(c.atteso)) << c.quantita;
    }
}

TEST_F(CodiciCampo, CodiceQuantitaDiUnaRigaFuoriTabellaResta)
{
    StatoStampa.codice_quantita = QStringLiteral("AE,MZ");
    StatoStampa.riga_corrente = 4001;
    sellora::CodificaQuantita();
    EXPECT_EQ(StatoStampa.codice_quantita, QStringLiteral("AE,MZ"));
    // Code 164 then shortens what the previous call left.
    StatoStampa.codice_campo = QStringLiteral("[164]");
    sellora::ValoreCampo();
    EXPECT_EQ(StatoStampa.testo_campo, QStringLiteral("AE"));
}

}  // namespace
