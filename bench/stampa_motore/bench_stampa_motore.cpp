// Cost of a long document: building 100 pages as a graphic layout does, writing them to
// a PDF file, and painting one page as an image (what the preview does per repaint).
#include "piattaforma/stampa/motore_stampa.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace stampa;

namespace {

// Draws one bordered text box at (x, y) as a table of one column and one row. The position is set
// after iniziaTabella, and every property is set before fineTabella closes the table.
void riquadro(MotoreStampa& m, const QString& x, const QString& y, const QString& testo) {
    m.iniziaTabella();
    m.setPosizioneVerticale(y);
    m.impostaTabella(MotoreStampa::TabSinistra, x);
    m.impostaTabella(MotoreStampa::TabColonne, 1);
    m.impostaTabella(MotoreStampa::TabRighe, 1);
    m.impostaTabella(MotoreStampa::TabLarghezzaColonna, "06.0cm");
    m.impostaTabella(MotoreStampa::TabAltezzaRiga, true);
    m.impostaTabella(MotoreStampa::TabCarattere, "Arial");
    m.impostaTabella(MotoreStampa::TabDimensione, "10");
    m.impostaTabella(MotoreStampa::TabSfondo, 16777215);
    m.impostaTabella(MotoreStampa::TabTesto, testo);
    m.fineTabella();
}

// Builds `pagine` pages between AvviaDocumento and ChiudiDocumento. Each page has two boxes with
// all borders, then a grid of 8 columns by 30 rows with column borders at 5 cm, then a rule at 27
// cm.
void costruisci(MotoreStampa& m, int pagine) {
    constexpr int righe = 30, colonne = 8;
    m.azione(MotoreStampa::AvviaDocumento);
    for (int p = 1; p <= pagine; ++p) {
        // NuovaPagina comes only before pages 2 to n, so it is called pagine − 1 times: 99 times
        // for 100 pages.
        if (p > 1) m.azione(MotoreStampa::NuovaPagina);
        m.setStileBordi(MotoreStampa::BordoTutti);
        riquadro(m, "01.0cm", "01.0cm", "Ditta di prova srl - Via Roma 1 - Milano");
        riquadro(m, "12.0cm", "01.0cm", QString("Fattura n. %1 del 12/12/2026 - pagina %2").arg(1234).arg(p));
        m.setStileBordi(MotoreStampa::BordoColonne);
        m.setPosizioneVerticale("05.0cm");
        m.iniziaTabella();
        m.impostaTabella(MotoreStampa::TabSinistra, "01.0cm");
        m.impostaTabella(MotoreStampa::TabColonne, colonne);
        m.impostaTabella(MotoreStampa::TabRighe, righe);
        // The per-column settings use the range form (1, c, righe, c), which covers rows 1 to 30
        // of column c. Columns 5 to 8 get alignment 2 and columns 1 to 4 get 0.
        for (int c = 1; c <= colonne; ++c) {
            m.impostaTabella(MotoreStampa::TabLarghezzaColonna, 0, c, "02.3cm");
            m.impostaTabella(MotoreStampa::TabCarattere, 1, c, righe, c, "Courier New");
            m.impostaTabella(MotoreStampa::TabDimensione, 1, c, righe, c, "9");
            m.impostaTabella(MotoreStampa::TabAllineamento, 1, c, righe, c, c > 4 ? 2 : 0);
            m.impostaTabella(MotoreStampa::TabAltezzaRiga, 0, c, "0.4cm");
        }
        // Every page sets 240 cell texts, 24,000 in all over 100 pages. For example, row 3, column
        // 5 gets "R3C5 15,00".
        for (int r = 1; r <= righe; ++r)
            for (int c = 1; c <= colonne; ++c)
                m.impostaTabella(MotoreStampa::TabTesto, r, c, QString("R%1C%2 %3,00").arg(r).arg(c).arg(r * c));
        m.fineTabella();
        // The pen thickness is set before the rule, so the line from 1 cm to 19 cm at 27 cm is
        // drawn with it.
        m.setSpessorePenna("00.5mm");
        m.linea("01.0cm", "27.0cm", "19.0cm", "27.0cm");
    }
    m.azione(MotoreStampa::ChiudiDocumento);
}

void BM_Costruzione100Pagine(benchmark::State& stato) {
    // The engine is made inside the loop, so each iteration times building from an empty engine,
    // plus destroying it. DoNotOptimize on the page count keeps the result in use.
    for (auto _ : stato) {
        MotoreStampa m;
        costruisci(m, 100);
        benchmark::DoNotOptimize(m.numeroPagine());
    }
}
BENCHMARK(BM_Costruzione100Pagine)->Unit(benchmark::kMillisecond);

// A text-line document: 100 pages of 60 lines in the fixed-width face.
void BM_Righe100Pagine(benchmark::State& stato) {
    for (auto _ : stato) {
        MotoreStampa m;
        m.azione(MotoreStampa::AvviaDocumento);
        for (int p = 1; p <= 100; ++p) {
            if (p > 1) m.azione(MotoreStampa::NuovaPagina);
            for (int r = 1; r <= 60; ++r) {
                // Bold is on only for the first of the 60 lines on each page.
                m.setGrassetto(r == 1);
                m.stampaRiga(QString("ART%1      Descrizione dell'articolo %2        1     12,00").arg(r).arg(p));
            }
        }
        m.azione(MotoreStampa::ChiudiDocumento);
        benchmark::DoNotOptimize(m.numeroPagine());
    }
}
BENCHMARK(BM_Righe100Pagine)->Unit(benchmark::kMillisecond);

void BM_Pdf100Pagine(benchmark::State& stato) {
    // The document is built once, outside the loop, so only the PDF conversion is timed. Every
    // iteration writes to the same path.
    MotoreStampa m;
    costruisci(m, 100);
    // The temporary folder and the PDF inside it are removed when the function returns.
    QTemporaryDir dir;
    const QString file = dir.filePath("cento.pdf");
    for (auto _ : stato) {
        if (!convertiInPdf(m, file)) stato.SkipWithError("PDF non scritto");
    }
    stato.counters["pagine"] = m.numeroPagine();
}
BENCHMARK(BM_Pdf100Pagine)->Unit(benchmark::kMillisecond);

void BM_ImmaginePagina96dpi(benchmark::State& stato) {
    MotoreStampa m;
    costruisci(m, 1);
    // Only the first page is painted, at 96 dpi, on every iteration.
    for (auto _ : stato) benchmark::DoNotOptimize(immaginePagina(m.documento().pagine[0], 96));
}
BENCHMARK(BM_ImmaginePagina96dpi)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform must be set before QApplication is constructed, since the platform
    // plugin is chosen at construction. The QApplication is needed for painting and fonts on no
    // screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
