// The page model as the operations build it: measures, lines of text and their page
// breaks, tables with their settings, borders and flow, pictures, preview state.
#include "piattaforma/stampa/motore_stampa.h"

#include <QFontMetricsF>
#include <QSignalSpy>

#include "piattaforma/stampa/interno.h"

#include <gtest/gtest.h>

using namespace stampa;

namespace {

// Collects copies of the document's elements of one type, in document order; pagina 0 means every
// page, so real page numbers start at 1, as the queries for pages 1 and 2 below show.
QList<Elemento> diTipo(const MotoreStampa& m, Tipo t, int pagina = 0) {
    QList<Elemento> r;
    for (const auto& e : m.documento().elementi())
        if (e.tipo == t && (pagina == 0 || e.pagina == pagina)) r << e;
    return r;
}

// A box as the graphic printers draw one: a table of one cell.
void riquadro(MotoreStampa& m, const QString& x, const QString& y, const QString& w, const QString& h,
              const QString& testo) {
    // The table is begun before its position and settings are given, and here the vertical
    // position follows iniziaTabella; StiliDeiBordi sets it before instead, and both orders place
    // the table at that position.
    m.iniziaTabella();
    m.setPosizioneVerticale(y);
    m.impostaTabella(MotoreStampa::TabSinistra, x);
    m.impostaTabella(MotoreStampa::TabColonne, 1);
    m.impostaTabella(MotoreStampa::TabRighe, 1);
    m.impostaTabella(MotoreStampa::TabLarghezzaColonna, w);
    m.impostaTabella(MotoreStampa::TabAltezzaRiga, h);
    m.impostaTabella(MotoreStampa::TabTesto, testo);
    // Only after fineTabella do the cells and borders appear among the document's elements, so
    // every check on a table reads them after this call.
    m.fineTabella();
}

}  // namespace

// misuraInTwip reads a number with an optional cm, mm or in unit; a bare number is already twips.
// One cm is 1440 / 2.54 ≈ 566.93 twips, so 12.5cm gives 7086.6, rounded to 7087; 0.45cm gives
// 255.1, so 255; 3.0mm gives 170.08, so 170.
TEST(MisureStampa, TestoInTwip) {
    struct Caso {
        const char* testo;
        std::optional<int> twip;
    };
    // Surrounding spaces and an upper-case unit are accepted; a comma as decimal mark, a unit
    // alone, trailing text or two points give no value.
    const Caso casi[] = {
        {"12.5cm", 7087}, {"02.3cm", 1304}, {"00.0cm", 0},   {"0.4cm", 227},   {"0.45cm", 255},
        {"0.55cm", 312},  {"3.0mm", 170},   {"00.5mm", 28},  {"720", 720},     {"-1", -1},
        {"1in", 1440},    {" 1.5 CM ", 850}, {".5cm", 283},  {"",  std::nullopt}, {"abc", std::nullopt},
        {"1,5cm", std::nullopt}, {"cm", std::nullopt}, {"12.5cmx", std::nullopt}, {"1.2.3", std::nullopt},
    };
    for (const auto& c : casi) EXPECT_EQ(misuraInTwip(QString::fromUtf8(c.testo)), c.twip) << c.testo;
}

TEST(MisureStampa, ColoriEFacce) {
    // The colour value keeps red in its lowest byte: 255 is red, 65280 (0xFF00) green, 16711680
    // (0xFF0000) blue.
    EXPECT_EQ(coloreDaValore(255), QColor(255, 0, 0));
    EXPECT_EQ(coloreDaValore(65280), QColor(0, 255, 0));
    EXPECT_EQ(coloreDaValore(16711680), QColor(0, 0, 255));
    EXPECT_EQ(coloreDaValore(16777215), QColor(Qt::white));
    // Face names are mapped whatever their case ("arial") to the metric-compatible Liberation
    // faces; a name that is already one of them stays as it is.
    EXPECT_EQ(famigliaEffettiva("Courier New"), "Liberation Mono");
    EXPECT_EQ(famigliaEffettiva("arial"), "Liberation Sans");
    EXPECT_EQ(famigliaEffettiva("Liberation Serif"), "Liberation Serif");

    // Picture sizes in hundredths of a millimetre: an inch square at 96 and at 300 dpi.
    QImage a96(96, 48, QImage::Format_RGB32);
    // 3780 dots per metre is about 96 dpi (96 / 0.0254 ≈ 3779.5), so 96 pixels make an inch, 2540
    // hundredths of a millimetre, and 48 pixels half of that, 1270.
    a96.setDotsPerMeterX(3780);
    a96.setDotsPerMeterY(3780);
    EXPECT_EQ(dimensioniHimetric(a96), QSize(2540, 1270));
    QImage a300(300, 300, QImage::Format_RGB32);
    // 11811 dots per metre is about 300 dpi, so 300 pixels are again one inch each way.
    a300.setDotsPerMeterX(11811);
    a300.setDotsPerMeterY(11811);
    EXPECT_EQ(dimensioniHimetric(a300), QSize(2540, 2540));
    // A null image gives an empty size rather than a zero-sized picture.
    EXPECT_TRUE(dimensioniHimetric(QImage()).isEmpty());
}

// Lines of text go down by the line height and break at the bottom margin; the widths
// are those of the metric-compatible faces (Courier New is 0.6 em a character).
TEST(RigheDiTesto, PosizioniEInterruzioniDiPagina) {
    MotoreStampa m;
    // Lines are only recorded inside a started document; see the engine named chiuso in the next
    // test.
    m.azione(MotoreStampa::AvviaDocumento);
    ASSERT_TRUE(m.setNomeCarattere("Courier New"));
    ASSERT_TRUE(m.setDimensioneCarattere(10));
    // A 10-point face is 200 twips tall; the line height adds the face's own spacing, hence the
    // range 200 to 260.
    const int h = m.altezzaRiga();
    EXPECT_GT(h, 200);
    EXPECT_LT(h, 260);

    m.stampaRiga("MMMMMMMMMM");
    m.stampaRiga("");
    const auto righe = diTipo(m, Tipo::Testo);
    ASSERT_EQ(righe.size(), 2);
    EXPECT_EQ(righe[0].x, m.margineSinistro());
    EXPECT_EQ(righe[0].y, m.margineSuperiore());
    EXPECT_EQ(righe[0].larghezza, 1200);  // 10 characters x 0.6 em x 200 twips
    EXPECT_EQ(righe[0].carattere.nome, "Courier New");
    EXPECT_EQ(righe[1].y, m.margineSuperiore() + h);
    EXPECT_EQ(righe[1].testo, "");
    // After two lines the vertical position is the next free y, one line height below the last
    // line's top.
    EXPECT_EQ(m.posizioneVerticale(), m.margineSuperiore() + 2 * h);

    // Lines that fit on a page: the usable height divided by the line height, rounded down.
    const int perPagina = (m.altezzaPagina() - m.margineInferiore() - m.margineSuperiore()) / h;
    // The loop starts at 2 because two lines are already printed: in all perPagina + 5 lines, so
    // page 1 holds perPagina and page 2 the last 5, the first of them named "riga perPagina+1".
    for (int i = 2; i < perPagina + 5; ++i) m.stampaRiga(QString("riga %1").arg(i + 1));
    EXPECT_EQ(m.numeroPagine(), 2);
    const auto seconda = diTipo(m, Tipo::Testo, 2);
    ASSERT_EQ(seconda.size(), 5);
    EXPECT_EQ(seconda[0].testo, QString("riga %1").arg(perPagina + 1));
    EXPECT_EQ(seconda[0].y, m.margineSuperiore());
    // A line goes to the next page when its bottom would cross the bottom margin, not only its
    // top, so the last line of page 1 ends at or above it.
    EXPECT_LE(diTipo(m, Tipo::Testo, 1).last().y + h, m.altezzaPagina() - m.margineInferiore());

    // A bold larger font: a taller line, recorded with the line.
    m.setGrassetto(true);
    // Font changes apply to the lines printed afterwards, and each line keeps its own bold flag
    // and size.
    ASSERT_TRUE(m.setDimensioneCarattere(14));
    EXPECT_GT(m.altezzaRiga(), h);
    m.stampaRiga("Totale");
    EXPECT_TRUE(diTipo(m, Tipo::Testo).last().carattere.grassetto);
    EXPECT_EQ(diTipo(m, Tipo::Testo).last().carattere.punti, 14);
}

TEST(RigheDiTesto, ValoriRifiutatiNonCambianoNulla) {
    MotoreStampa m;
    // Each rejected value returns false, leaves a message in ultimoErrore and keeps the setting it
    // would have replaced.
    m.azione(MotoreStampa::AvviaDocumento);
    ASSERT_TRUE(m.setNomeCarattere("Arial"));
    ASSERT_TRUE(m.setDimensioneCarattere(12));
    EXPECT_FALSE(m.setNomeCarattere(""));
    EXPECT_FALSE(m.ultimoErrore().isEmpty());
    EXPECT_FALSE(m.setDimensioneCarattere(0));
    EXPECT_FALSE(m.setMargineSinistro(""));
    EXPECT_FALSE(m.setPosizioneVerticale("1,5cm"));
    EXPECT_EQ(m.carattere().nome, "Arial");
    EXPECT_EQ(m.carattere().punti, 12);
    // 720 twips, half an inch, is the left margin in force; the empty margin text did not change
    // it.
    EXPECT_EQ(m.margineSinistro(), 720);
    // A line with any measure that cannot be read is not drawn at all.
    EXPECT_FALSE(m.linea("1cm", "x", "2cm", "1cm"));
    EXPECT_TRUE(diTipo(m, Tipo::Linea).isEmpty());

    MotoreStampa chiuso;  // nothing is drawn outside a document
    chiuso.stampaRiga("fuori");
    EXPECT_FALSE(chiuso.ultimoErrore().isEmpty());
    EXPECT_EQ(chiuso.numeroPagine(), 0);
    // Outside a document azione refuses NuovaPagina, and it also refuses the value 5.
    EXPECT_FALSE(chiuso.azione(MotoreStampa::NuovaPagina));
    EXPECT_FALSE(chiuso.azione(5));
}

TEST(PaginaEOrientamento, LarghezzaEMarginiLetti) {
    MotoreStampa m;
    // The default page is A4 portrait: 11906 twips is 210 mm.
    EXPECT_EQ(m.larghezzaPagina(), 11906);
    m.setOrientamento(2);
    ASSERT_TRUE(m.setMargineDestro("2.0cm"));
    // Orientation 2 swaps the sides, so the width becomes the A4 height, 16838 twips (297 mm);
    // 2.0cm is 1133.86, read as 1134.
    EXPECT_EQ(m.larghezzaPagina(), 16838);
    EXPECT_EQ(m.margineDestro(), 1134);
    m.azione(MotoreStampa::AvviaDocumento);
    // A page keeps the size in force when it was begun; changing the orientation later affects
    // only the following pages.
    EXPECT_EQ(m.documento().pagine[0].larghezza, 16838);
    EXPECT_EQ(m.documento().pagine[0].altezza, 11906);
    m.setOrientamento(0);  // the orientation of the pages begun afterwards
    m.azione(MotoreStampa::NuovaPagina);
    EXPECT_EQ(m.documento().pagine[1].larghezza, 11906);
}

TEST(Tabelle, RiquadroAiTwipGiustiConFormati) {
    MotoreStampa m;
    m.azione(MotoreStampa::AvviaDocumento);
    m.setColorePenna(255);
    // 0.5 mm is 28.35 twips, so the borders below are 28 twips thick.
    ASSERT_TRUE(m.setSpessorePenna("00.5mm"));
    m.setStileBordi(MotoreStampa::BordoTutti);
    m.iniziaTabella();
    m.setPosizioneVerticale("02.0cm");
    m.impostaTabella(MotoreStampa::TabSinistra, "01.0cm");
    m.impostaTabella(MotoreStampa::TabColonne, 1);
    m.impostaTabella(MotoreStampa::TabRighe, 1);
    EXPECT_EQ(m.valoreTabella(MotoreStampa::TabColonne).toInt(), 1);
    m.impostaTabella(MotoreStampa::TabLarghezzaColonna, "05.0cm");
    m.impostaTabella(MotoreStampa::TabAltezzaRiga, "01.0cm");
    m.impostaTabella(MotoreStampa::TabCarattere, "Arial");
    // Unlike misuraInTwip, the font size accepts a comma as decimal mark and is read as 11.5
    // points.
    m.impostaTabella(MotoreStampa::TabDimensione, "11,5");  // a size stored with a comma
    m.impostaTabella(MotoreStampa::TabGrassetto, true);
    m.impostaTabella(MotoreStampa::TabSottolineato, true);
    m.impostaTabella(MotoreStampa::TabColoreTesto, 65280);
    m.impostaTabella(MotoreStampa::TabSfondo, 16777215);
    m.impostaTabella(MotoreStampa::TabAllineamento, 2);
    m.impostaTabella(MotoreStampa::TabTesto, "Fattura");
    m.fineTabella();

    const auto celle = diTipo(m, Tipo::Cella);
    ASSERT_EQ(celle.size(), 1);
    const Elemento& c = celle[0];
    // With 567 twips a cm: left 1 cm = 567, top 2 cm = 1134, width 5 cm = 2835, height 1 cm = 567.
    EXPECT_EQ(QRect(c.x, c.y, c.larghezza, c.altezza), QRect(567, 1134, 2835, 567));
    EXPECT_EQ(c.testo, "Fattura");
    // Bold and underline are set, and the field between them stays false.
    EXPECT_EQ(c.carattere, (Carattere{"Arial", 11.5, true, false, true}));
    EXPECT_EQ(c.coloreTesto, QColor(0, 255, 0));
    EXPECT_EQ(c.sfondo, QColor(Qt::white));
    // Alignment 2 is read as Destra.
    EXPECT_EQ(c.allineamento, Allineamento::Destra);

    const auto bordi = diTipo(m, Tipo::Linea);
    ASSERT_EQ(bordi.size(), 4);
    QSet<QString> segmenti;
    for (const auto& l : bordi) {
        EXPECT_EQ(l.colorePenna, QColor(255, 0, 0));
        EXPECT_EQ(l.spessore, 28);
        segmenti << QString("%1,%2-%3,%4").arg(l.x).arg(l.y).arg(l.x + l.larghezza).arg(l.y + l.altezza);
    }
    // The four edges of the single cell: top at 1134, bottom at 1134 + 567 = 1701, left at 567,
    // right at 567 + 2835 = 3402.
    EXPECT_EQ(segmenti, (QSet<QString>{"567,1134-3402,1134", "567,1701-3402,1701", "567,1134-567,1701",
                                       "3402,1134-3402,1701"}));
    // After the table the vertical position is its bottom edge.
    EXPECT_EQ(m.posizioneVerticale(), 1701);
}

// Every border style on a 2 x 3 table of 1 cm cells at (1 cm, 1 cm).
TEST(Tabelle, StiliDeiBordi) {
    struct Caso {
        int stile;
        int linee;
        int orizzontali;  // of which across the table
    };
    // The table spans 3 cm by 2 cm, so a full grid is 3 horizontals and 4 verticals, 7 lines
    // (style 7); style 8 gives 3 horizontals and 2 verticals, style 9 gives 2 and 4, style 3 two
    // horizontals, styles 1 and 2 one, style 0 none.
    const Caso casi[] = {{0, 0, 0}, {1, 1, 1}, {2, 1, 1}, {3, 2, 2}, {7, 7, 3}, {8, 5, 3}, {9, 6, 2}};
    for (const auto& caso : casi) {
        MotoreStampa m;
        m.azione(MotoreStampa::AvviaDocumento);
        m.setStileBordi(caso.stile);
        m.setPosizioneVerticale("1cm");
        m.iniziaTabella();
        m.impostaTabella(MotoreStampa::TabSinistra, "1cm");
        m.impostaTabella(MotoreStampa::TabRighe, 2);
        m.impostaTabella(MotoreStampa::TabColonne, 3);
        m.impostaTabella(MotoreStampa::TabLarghezzaColonna, "1cm");
        m.impostaTabella(MotoreStampa::TabAltezzaRiga, "1cm");
        m.fineTabella();
        const auto linee = diTipo(m, Tipo::Linea);
        EXPECT_EQ(linee.size(), caso.linee) << "stile " << caso.stile;
        int orizzontali = 0;
        for (const auto& l : linee) {
            // In every style checked, a horizontal spans the whole width from x 567 and a vertical
            // the whole height from y 567; none is split per cell.
            if (l.altezza == 0) {
                ++orizzontali;
                EXPECT_EQ(l.x, 567);
                EXPECT_EQ(l.larghezza, 3 * 567);
            } else {
                EXPECT_EQ(l.y, 567);
                EXPECT_EQ(l.altezza, 2 * 567);
            }
        }
        EXPECT_EQ(orizzontali, caso.orizzontali) << "stile " << caso.stile;
        if (caso.stile == 1) {
            // Style 1 draws only the bottom edge: top 567 plus two rows of 567.
            EXPECT_EQ(linee[0].y, 567 * 3);
        }
        if (caso.stile == 2) {
            // Style 2 draws only the top edge.
            EXPECT_EQ(linee[0].y, 567);
        }
    }
}

// A grid as the graphic printers give it: formats per column for a block of rows, texts
// cell by cell; a later setting covering a cell wins over an earlier one.
TEST(Tabelle, ImpostazioniPerBloccoColonnaECella) {
    MotoreStampa m;
    m.azione(MotoreStampa::AvviaDocumento);
    m.setPosizioneVerticale("3cm");
    m.iniziaTabella();
    m.impostaTabella(MotoreStampa::TabSinistra, "1cm");
    m.impostaTabella(MotoreStampa::TabColonne, 2);
    m.impostaTabella(MotoreStampa::TabRighe, 3);
    // Row 0 with a column sets that column for every row: 2 cm is 1134 twips, 4 cm is 2268.
    m.impostaTabella(MotoreStampa::TabLarghezzaColonna, 0, 1, "2cm");
    m.impostaTabella(MotoreStampa::TabLarghezzaColonna, 0, 2, "4cm");
    // Row 0 here applies the height to all rows: 0.45cm is 255 twips for all six cells.
    m.impostaTabella(MotoreStampa::TabAltezzaRiga, 0, 2, "0.45cm");  // a column given: the rows only
    m.impostaTabella(MotoreStampa::TabCarattere, "Arial");
    m.impostaTabella(MotoreStampa::TabGrassetto, true);
    // The block form takes first row, first column, last row, last column, value: rows 1 to 3 of
    // column 2, overriding the table-wide bold given just before.
    m.impostaTabella(MotoreStampa::TabGrassetto, 1, 2, 3, 2, false);
    m.impostaTabella(MotoreStampa::TabAllineamento, 1, 2, 3, 2, 2);
    m.impostaTabella(MotoreStampa::TabDimensione, 1, 2, 3, 2, 8);
    // The cell form takes row, column, value.
    m.impostaTabella(MotoreStampa::TabTesto, 2, 1, "ART01");
    m.impostaTabella(MotoreStampa::TabTesto, 2, 2, "12,50");
    // Refused values return false: a height that is not a measure, the setting code 5, and
    // alignment 3 where 2 is accepted.
    EXPECT_FALSE(m.impostaTabella(MotoreStampa::TabAltezzaRiga, "alto"));
    EXPECT_FALSE(m.impostaTabella(5, 1));
    EXPECT_FALSE(m.impostaTabella(MotoreStampa::TabAllineamento, 3));
    m.fineTabella();

    const auto celle = diTipo(m, Tipo::Cella);
    ASSERT_EQ(celle.size(), 6);
    for (const auto& c : celle) {
        // The table starts at 3 cm, 1701 twips, and the rows follow each other every 255 twips.
        EXPECT_EQ(c.y, 1701 + (c.riga - 1) * 255);
        EXPECT_EQ(c.altezza, 255);
        EXPECT_EQ(c.x, c.colonna == 1 ? 567 : 567 + 1134);
        EXPECT_EQ(c.larghezza, c.colonna == 1 ? 1134 : 2268);
        EXPECT_EQ(c.carattere.nome, "Arial");
        EXPECT_EQ(c.carattere.grassetto, c.colonna == 1);
        // Column 1 keeps the size in force, 10 points, and the left alignment.
        EXPECT_EQ(c.carattere.punti, c.colonna == 1 ? 10 : 8);
        EXPECT_EQ(c.allineamento, c.colonna == 1 ? Allineamento::Sinistra : Allineamento::Destra);
    }
    // testi lists the cell texts of a page row by row, left to right; a cell given no text gives
    // an empty string.
    EXPECT_EQ(m.documento().testi(1), (QStringList{"", "", "ART01", "12,50", "", ""}));
}

TEST(Tabelle, AltezzaCheSegueIlTesto) {
    MotoreStampa m;
    m.azione(MotoreStampa::AvviaDocumento);
    m.setDimensioneCarattere(10);
    const int riga = m.altezzaRiga();
    // A bare 0 is zero twips, the top of the paper, so row 2 starts exactly at row 1's height.
    m.setPosizioneVerticale("0");
    m.iniziaTabella();
    m.impostaTabella(MotoreStampa::TabColonne, 1);
    m.impostaTabella(MotoreStampa::TabRighe, 2);
    m.impostaTabella(MotoreStampa::TabLarghezzaColonna, "3cm");
    // A height of true makes each row as tall as its wrapped text.
    m.impostaTabella(MotoreStampa::TabAltezzaRiga, true);
    m.impostaTabella(MotoreStampa::TabTesto, 1, 1, "breve");
    m.impostaTabella(MotoreStampa::TabTesto, 2, 1, "una descrizione lunga che va a capo piu volte nella colonna");
    m.fineTabella();
    const auto celle = diTipo(m, Tipo::Cella);
    ASSERT_EQ(celle.size(), 2);
    EXPECT_GE(celle[0].altezza, riga);
    // A single line takes the line height plus at most 80 twips for the cell's own spacing.
    EXPECT_LE(celle[0].altezza, riga + 80);
    EXPECT_GE(celle[1].altezza, 3 * riga);  // wrapped on three lines or more
    EXPECT_EQ(celle[1].y, celle[0].altezza);
}

// A number never shows cut digits: wider than its column it becomes marks across the
// column; a number that fits, and a text (which wraps), stay as they are.
TEST(Tabelle, NumeroPiuLargoDellaColonnaComeSegni) {
    MotoreStampa m;
    m.azione(MotoreStampa::AvviaDocumento);
    m.setPosizioneVerticale("0");
    m.iniziaTabella();
    m.impostaTabella(MotoreStampa::TabColonne, 1);
    m.impostaTabella(MotoreStampa::TabRighe, 4);
    m.impostaTabella(MotoreStampa::TabLarghezzaColonna, "2cm");
    m.impostaTabella(MotoreStampa::TabCarattere, "Arial");
    m.impostaTabella(MotoreStampa::TabDimensione, 10);
    m.impostaTabella(MotoreStampa::TabAllineamento, 2);
    // Rows 1 to 3 are numbers; row 4 holds the same digits as plain text, which wraps instead.
    m.impostaTabella(MotoreStampa::TabNumero, 1, 1, 3, 1, true);
    m.impostaTabella(MotoreStampa::TabTesto, 1, 1, "12.345.678.901,92");
    m.impostaTabella(MotoreStampa::TabTesto, 2, 1, "1.234,50");
    m.impostaTabella(MotoreStampa::TabTesto, 3, 1, "");
    m.impostaTabella(MotoreStampa::TabTesto, 4, 1, "12.345.678.901,92");
    EXPECT_FALSE(m.impostaTabella(MotoreStampa::TabNumero, "forse"));
    m.fineTabella();

    const QStringList t = m.documento().testi(1);
    ASSERT_EQ(t.size(), 4);
    EXPECT_FALSE(t[0].isEmpty());
    EXPECT_EQ(t[0], QString(t[0].size(), '*'));
    const auto celle = diTipo(m, Tipo::Cella);
    const QFontMetricsF fm(fontDi(celle[0].carattere));
    // The marks are as many as fit in the column width less the spacing on both sides: one more
    // would not fit.
    EXPECT_LE(fm.horizontalAdvance(t[0]), celle[0].larghezza - 2 * MargineCella);
    EXPECT_GT(fm.horizontalAdvance(t[0] + '*'), celle[0].larghezza - 2 * MargineCella);   // across the column
    EXPECT_EQ(t[1], "1.234,50");
    // An empty number stays empty, with no marks.
    EXPECT_EQ(t[2], "");
    EXPECT_EQ(t[3], "12.345.678.901,92");
}

// A number too wide for its cell first loses zeros after the decimal separator its format
// prints (as many as it must, the separator with the last), then becomes marks: only a
// digit that counts is never lost. A row that grows with its text shows whole a number
// that fits on the lines it wraps to; a row of fixed height, what its lines hold.
TEST(Tabelle, NumeroSenzaZeriDecimaliPrimaDeiSegni) {
    struct Caso {
        const char* testo;
        const char* separatore;  // "" when the format prints none
        int altezza;             // -1: the row grows with its text
        const char* atteso;      // "*" for marks across the column
    };
    const Caso casi[] = {
        {"1936,2700000", ",", 300, "1936,27000"},
        {"1936,2700000", ",", -1, "1936,27000"},
        {"1936.2700000", ".", 300, "1936.27000"},
        {"10.000.000,00", ",", 300, "10.000.000"},
        {"1936,2700000", "", 300, "*"},
        {"1.234.567,89", ",", -1, "1.234.567,89"},  // on two lines, every digit
        {"1.234.567,89", ",", 600, "1.234.567,89"},
        {"1.234.567,89", ",", 300, "*"},
        {"12.345.678,91", ",", -1, "*"},
        {"1234,50", ",", 300, "1234,50"},
    };
    const int n = static_cast<int>(std::size(casi));
    MotoreStampa m;
    m.azione(MotoreStampa::AvviaDocumento);
    m.setPosizioneVerticale("0");
    m.iniziaTabella();
    m.impostaTabella(MotoreStampa::TabColonne, 1);
    m.impostaTabella(MotoreStampa::TabRighe, n);
    // A bare integer width is twips: 1200, about 2.1 cm.
    m.impostaTabella(MotoreStampa::TabLarghezzaColonna, 1200);
    m.impostaTabella(MotoreStampa::TabCarattere, "Arial");
    m.impostaTabella(MotoreStampa::TabDimensione, 10);
    m.impostaTabella(MotoreStampa::TabNumero, true);
    // The decimal separator is a single character, so ",." is refused.
    EXPECT_FALSE(m.impostaTabella(MotoreStampa::TabSeparatoreDecimale, ",."));
    for (int r = 1; r <= n; ++r) {
        const Caso& c = casi[r - 1];
        // Column 0 applies the height to the whole row r; -1 lets it grow with its text, 300 holds
        // one line, 600 two.
        m.impostaTabella(MotoreStampa::TabAltezzaRiga, r, 0, c.altezza);
        m.impostaTabella(MotoreStampa::TabTesto, r, 1, c.testo);
        // Only rows whose format prints a separator get one; "1936,2700000" without it keeps its
        // zeros and becomes marks.
        if (*c.separatore) m.impostaTabella(MotoreStampa::TabSeparatoreDecimale, r, 1, c.separatore);
    }
    m.fineTabella();

    const QStringList t = m.documento().testi(1);
    ASSERT_EQ(t.size(), n);
    for (int r = 0; r < n; ++r) {
        // "1936,2700000" drops two zeros to fit; "10.000.000,00" drops both zeros and the comma
        // with them.
        if (casi[r].atteso == std::string("*"))
            EXPECT_TRUE(!t[r].isEmpty() && t[r] == QString(t[r].size(), '*')) << casi[r].testo << " -> " << t[r].toStdString();
        else
            EXPECT_EQ(t[r].toStdString(), casi[r].atteso) << casi[r].testo << " in " << casi[r].altezza;
    }
}

// A table taller than what is left of the page goes on with its next rows at the top
// margin of a new page; each page's share is closed by its own borders.
TEST(Tabelle, ScorreSullaPaginaSeguente) {
    MotoreStampa m;
    m.azione(MotoreStampa::AvviaDocumento);
    m.setStileBordi(MotoreStampa::BordoTutti);
    // A bare number is twips: the table starts 14000 twips down the page.
    m.setPosizioneVerticale("14000");
    m.iniziaTabella();
    m.impostaTabella(MotoreStampa::TabRighe, 40);
    m.impostaTabella(MotoreStampa::TabColonne, 2);
    // 0.5 cm is 283.46 twips, read as 283.
    m.impostaTabella(MotoreStampa::TabAltezzaRiga, "0.5cm");  // 283 twips
    for (int r = 1; r <= 40; ++r) m.impostaTabella(MotoreStampa::TabTesto, r, 1, QString::number(r));
    m.fineTabella();

    const int fondo = m.altezzaPagina() - m.margineInferiore();
    // Only rows whose bottom stays above the bottom margin fit; the rounding down leaves out the
    // row that would cross it.
    const int primaPagina = (fondo - 14000) / 283;  // 7 rows
    ASSERT_EQ(m.numeroPagine(), 2);
    const auto p1 = diTipo(m, Tipo::Cella, 1), p2 = diTipo(m, Tipo::Cella, 2);
    // Two cells for each row on each page.
    EXPECT_EQ(p1.size(), primaPagina * 2);
    EXPECT_EQ(p2.size(), (40 - primaPagina) * 2);
    EXPECT_EQ(p2.first().testo, QString::number(primaPagina + 1));
    EXPECT_EQ(p2.first().y, m.margineSuperiore());
    EXPECT_LE(p1.last().y + p1.last().altezza, fondo);
    // After the table the vertical position is below its last row on page 2.
    EXPECT_EQ(m.posizioneVerticale(), m.margineSuperiore() + (40 - primaPagina) * 283);

    auto orizzontaliA = [&](int pagina) {
        QList<int> ys;
        for (const auto& l : diTipo(m, Tipo::Linea, pagina))
            if (l.altezza == 0) ys << l.y;
        std::sort(ys.begin(), ys.end());
        return ys;
    };
    const auto o1 = orizzontaliA(1), o2 = orizzontaliA(2);
    // With BordoTutti each page's share gets its own top edge plus one edge under each row:
    // primaPagina + 1 on page 1, the remaining rows + 1 on page 2.
    EXPECT_EQ(o1.size(), primaPagina + 1);
    EXPECT_EQ(o1.first(), 14000);
    EXPECT_EQ(o1.last(), 14000 + primaPagina * 283);
    EXPECT_EQ(o2.first(), m.margineSuperiore());
    EXPECT_EQ(o2.size(), 40 - primaPagina + 1);
}

// A one-row box near the paper's foot stays where the layout puts it.
TEST(Tabelle, RiquadroBassoNonCambiaPagina) {
    MotoreStampa m;
    m.azione(MotoreStampa::AvviaDocumento);
    // 28.5 cm is 16157.5 twips, read as 16157; a box placed at an explicit position stays there on
    // page 1 instead of flowing to a new page.
    riquadro(m, "1cm", "28.5cm", "5cm", "0.8cm", "piede");
    EXPECT_EQ(m.numeroPagine(), 1);
    EXPECT_EQ(diTipo(m, Tipo::Cella)[0].y, 16157);
}

TEST(Immagini, PresenteOMancante) {
    QImage rossa(100, 50, QImage::Format_RGB32);
    rossa.fill(Qt::red);
    MotoreStampa m;
    m.azione(MotoreStampa::AvviaDocumento);
    // The frame is given by two corners in twips: (50, 50) to (1490, 770) is 1440 by 720, one inch
    // by half an inch.
    m.setCornice(50, 50, 1490, 770);
    m.disegnaImmagine(QImage());  // a missing file: nothing
    EXPECT_TRUE(diTipo(m, Tipo::Immagine).isEmpty());
    m.disegnaImmagine(rossa);
    const auto im = diTipo(m, Tipo::Immagine);
    ASSERT_EQ(im.size(), 1);
    EXPECT_EQ(QRect(im[0].x, im[0].y, im[0].larghezza, im[0].altezza), QRect(50, 50, 1440, 720));
    m.setCornice(1490, 770, 50, 50);  // corners given the other way round: the same frame
    m.disegnaImmagine(rossa);
    const auto im2 = diTipo(m, Tipo::Immagine);
    ASSERT_EQ(im2.size(), 2);
    EXPECT_EQ(QRect(im2[1].x, im2[1].y, im2[1].larghezza, im2[1].altezza), QRect(50, 50, 1440, 720));

    m.iniziaTabella();
    m.impostaTabella(MotoreStampa::TabRighe, 1);
    m.impostaTabella(MotoreStampa::TabColonne, 2);
    // Pictures are set per cell; a null QVariant leaves the cell without one.
    m.impostaTabella(MotoreStampa::TabImmagine, 1, 1, rossa);
    m.impostaTabella(MotoreStampa::TabImmagine, 1, 2, QVariant());
    // Picture alignment 1 is read as Centro, in the same sense as the text alignment where 2 is
    // Destra.
    m.impostaTabella(MotoreStampa::TabAllineamentoImmagine, 1, 1, 1);
    m.fineTabella();
    const auto celle = diTipo(m, Tipo::Cella);
    ASSERT_EQ(celle.size(), 2);
    EXPECT_FALSE(celle[0].immagine.isNull());
    EXPECT_EQ(celle[0].allineamentoImmagine, Allineamento::Centro);
    EXPECT_TRUE(celle[1].immagine.isNull());
}

TEST(Anteprima, ZoomPagineEdEventi) {
    MotoreStampa m;
    QSignalSpy zoom(&m, &MotoreStampa::zoomCambiato);
    QSignalSpy pronto(&m, &MotoreStampa::documentoPronto);
    struct Caso {
        int chiesto, letto;
        bool evento;
    };
    // The zoom is kept between 10 and 500; asking for the value already in force emits nothing, as
    // with 100 at the start and 5 after 0 has already become 10.
    const Caso casi[] = {{100, 100, false}, {95, 95, true}, {90, 90, true}, {0, 10, true}, {5, 10, false}, {900, 500, true}};
    for (const auto& c : casi) {
        const int prima = zoom.count();
        m.setZoom(c.chiesto);
        EXPECT_EQ(m.zoom(), c.letto) << c.chiesto;
        EXPECT_EQ(zoom.count() - prima, c.evento ? 1 : 0) << c.chiesto;
        if (c.evento) {
            // zoomCambiato carries the value stored, not the one asked for.
            EXPECT_EQ(zoom.last().at(0).toInt(), c.letto);
        }
    }

    m.azione(MotoreStampa::AvviaDocumento);
    m.azione(MotoreStampa::NuovaPagina);
    m.azione(MotoreStampa::NuovaPagina);
    // documentoPronto is emitted only when the document is closed.
    EXPECT_EQ(pronto.count(), 0);
    EXPECT_TRUE(m.azione(MotoreStampa::ChiudiDocumento));
    EXPECT_EQ(pronto.count(), 1);
    EXPECT_FALSE(m.documentoAperto());
    EXPECT_EQ(m.numeroPagine(), 3);
    EXPECT_EQ(m.paginaMassimaAnteprima(), 3);
    EXPECT_EQ(m.paginaMostrata(), 1);
    m.setPaginaMostrata(3);
    EXPECT_EQ(m.paginaMostrata(), 3);
    // A page out of range ends at the nearest bound: 7 gives 3, 0 gives 1.
    m.setPaginaMostrata(7);
    EXPECT_EQ(m.paginaMostrata(), 3);
    m.setPaginaMostrata(0);
    EXPECT_EQ(m.paginaMostrata(), 1);

    // A new document starts again from page 1 and discards the old pages.
    m.azione(MotoreStampa::AvviaDocumento);
    EXPECT_EQ(m.numeroPagine(), 1);
    // Starting anew leaves one empty page, with no elements from the closed document.
    EXPECT_TRUE(m.documento().elementi().isEmpty());
}
