// What leaves the engine: the renderer on an image, the PDF file read back through
// poppler, the printer (pointed at a PDF file or answered by the seam), the dialogs'
// seams and the preview view.
#include "piattaforma/stampa/motore_stampa.h"
#include "piattaforma/stampa/vista_anteprima.h"
#include "tests/supporto/limite_file.h"

#include <QApplication>
#include <QDir>
#include <QWheelEvent>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>


using namespace stampa;

namespace {

QString esegui(const QString& programma, const QStringList& argomenti) {
    QProcess p;
    p.start(programma, argomenti);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QStringLiteral("<errore %1>").arg(programma);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString testoPdf(const QString& file) { return esegui("pdftotext", {"-layout", file, "-"}); }

QString voceInfo(const QString& file, const QString& voce) {
    for (const QString& riga : esegui("pdfinfo", {file}).split('\n'))
        if (riga.startsWith(voce + ':')) return riga.mid(voce.size() + 1).trimmed();
    return {};
}

// Three pages: a box with a background, a text line per page, a line.
void documentoDiProva(MotoreStampa& m) {
    m.azione(MotoreStampa::AvviaDocumento);
    for (int p = 1; p <= 3; ++p) {
        if (p > 1) m.azione(MotoreStampa::NuovaPagina);
        m.setNomeCarattere("Courier New");
        m.stampaRiga(QString("Pagina numero %1").arg(p));
        m.setNomeCarattere("Arial");
        m.iniziaTabella();
        m.setPosizioneVerticale("5cm");
        m.impostaTabella(MotoreStampa::TabSinistra, "1cm");
        m.impostaTabella(MotoreStampa::TabColonne, 1);
        m.impostaTabella(MotoreStampa::TabRighe, 1);
        m.impostaTabella(MotoreStampa::TabLarghezzaColonna, "8cm");
        m.impostaTabella(MotoreStampa::TabAltezzaRiga, "1cm");
        m.impostaTabella(MotoreStampa::TabTesto, QString::fromUtf8("Totale documento € %1").arg(p * 100));
        m.fineTabella();
        m.linea("1cm", "10cm", "19cm", "10cm");
    }
    m.azione(MotoreStampa::ChiudiDocumento);
}

}  // namespace

// The renderer maps twips to the device: a black cell at (1 cm, 1 cm), 2 cm x 1 cm,
// drawn at 144 dpi covers pixels 57..170 across and 57..113 down.
TEST(Disegno, DaTwipAPixelSuImmagine) {
    MotoreStampa m;
    m.azione(MotoreStampa::AvviaDocumento);
    m.iniziaTabella();
    m.setPosizioneVerticale("1cm");
    m.impostaTabella(MotoreStampa::TabSinistra, "1cm");
    m.impostaTabella(MotoreStampa::TabColonne, 1);
    m.impostaTabella(MotoreStampa::TabRighe, 1);
    m.impostaTabella(MotoreStampa::TabLarghezzaColonna, "2cm");
    m.impostaTabella(MotoreStampa::TabAltezzaRiga, "1cm");
    m.impostaTabella(MotoreStampa::TabSfondo, 0);
    m.fineTabella();
    QImage rossa(10, 10, QImage::Format_RGB32);
    rossa.fill(Qt::red);
    m.setCornice(2880, 2880, 4320, 4320);  // 2 to 3 inches
    m.disegnaImmagine(rossa);
    m.azione(MotoreStampa::ChiudiDocumento);

    const QImage im = immaginePagina(m.documento().pagine[0], 144);
    EXPECT_EQ(im.size(), QSize(1191, 1684));
    struct Punto {
        int x, y;
        QColor colore;
    };
    const Punto punti[] = {{60, 60, Qt::black},   {168, 110, Qt::black}, {50, 60, Qt::white},
                           {175, 85, Qt::white},  {110, 118, Qt::white}, {360, 360, Qt::red},
                           {425, 425, Qt::red},   {440, 360, Qt::white}};
    for (const auto& p : punti) EXPECT_EQ(QColor(im.pixel(p.x, p.y)), p.colore) << p.x << "," << p.y;
}

TEST(Pdf, TestoEPagineDaCapoAFondo) {
    QTemporaryDir dir;
    MotoreStampa m;
    documentoDiProva(m);
    const QString file = dir.filePath("documento.pdf");
    QString errore;
    ASSERT_TRUE(convertiInPdf(m, file, &errore)) << errore.toStdString();
    EXPECT_EQ(voceInfo(file, "Pages"), "3");
    EXPECT_TRUE(voceInfo(file, "Page size").startsWith("595 x 842")) << voceInfo(file, "Page size").toStdString();
    const QString testo = testoPdf(file);
    for (const char* atteso : {"Pagina numero 1", "Pagina numero 3", "Totale documento € 200"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
    // Page order kept: page 2's text comes after page 1's.
    EXPECT_LT(testo.indexOf("Pagina numero 1"), testo.indexOf("Pagina numero 2"));
}

// Each page keeps the orientation it was begun with.
TEST(Pdf, OrientamentoPerPagina) {
    QTemporaryDir dir;
    MotoreStampa m;
    m.setOrientamento(2);
    m.azione(MotoreStampa::AvviaDocumento);
    m.stampaRiga("orizzontale");
    m.setOrientamento(0);
    m.azione(MotoreStampa::NuovaPagina);
    m.stampaRiga("verticale");
    m.azione(MotoreStampa::ChiudiDocumento);
    const QString file = dir.filePath("o.pdf");
    ASSERT_TRUE(convertiInPdf(m, file));
    const QString info = esegui("pdfinfo", {"-f", "1", "-l", "2", file});
    EXPECT_TRUE(info.contains(QRegularExpression("Page +1 size: +842 x 595"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page +2 size: +595 x 842"))) << info.toStdString();
    const QString testo = testoPdf(file);
    EXPECT_LT(testo.indexOf("orizzontale"), testo.indexOf("verticale"));
    EXPECT_GE(testo.indexOf("orizzontale"), 0);
}

// A file that cannot be written is reported, never taken for a success.
TEST(Pdf, FileNonScrivibileSegnalato) {
    QTemporaryDir dir;
    MotoreStampa m;
    documentoDiProva(m);
    const QString casi[] = {dir.filePath("manca/dentro/x.pdf"), dir.path(), QString()};
    for (const auto& file : casi) {
        QString errore;
        EXPECT_FALSE(convertiInPdf(m, file, &errore)) << file.toStdString();
        EXPECT_FALSE(errore.isEmpty()) << file.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("manca")));

    MotoreStampa vuoto;  // no document: nothing to save
    QString errore;
    EXPECT_FALSE(convertiInPdf(vuoto, dir.filePath("vuoto.pdf"), &errore));
    EXPECT_FALSE(QFile::exists(dir.filePath("vuoto.pdf")));
}

// A PDF over an existing file: the earlier file is replaced only by a whole new one. A
// write that fails (here the process may not write files larger than the limit: 0 as on
// a full disk, where not a byte goes out, or 4 KB, half way) is reported as a file that
// could not be written and leaves the earlier file as it was, with no half file beside it.
TEST(Pdf, IlFilePrecedenteSiSostituisceSoloConUnPdfIntero) {
    QTemporaryDir dir;
    MotoreStampa m;
    documentoDiProva(m);
    const QString file = dir.filePath("ricevuta.pdf");
    const QByteArray precedente("il PDF di ieri");
    auto scriviPrecedente = [&] {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(precedente);
    };
    auto contenuto = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<manca>");
    };

    scriviPrecedente();
    for (const rlim_t limite : {rlim_t{0}, rlim_t{4096}}) {
        SCOPED_TRACE(limite);
        QString errore;
        bool riuscito = false;
        {
            prova_supporto::LimiteFile limitato;
            ASSERT_TRUE(limitato.imposta(limite));
            riuscito = convertiInPdf(m, file, &errore);
        }
        EXPECT_FALSE(riuscito);
        EXPECT_TRUE(errore.startsWith("Impossibile scrivere il file " + file)) << errore.toStdString();
        EXPECT_EQ(contenuto(), precedente);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ricevuta.pdf"});
    }

    QString errore;
    ASSERT_TRUE(convertiInPdf(m, file, &errore)) << errore.toStdString();
    EXPECT_EQ(voceInfo(file, "Pages"), "3");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ricevuta.pdf"});
}

// Without preview the pages go to the printer at end document; with preview the kept
// document goes by actions 11 and 12. The printer here writes a PDF file.
TEST(Stampante, FineDocumentoSenzaAnteprimaEAzioni11e12) {
    QTemporaryDir dir;
    MotoreStampa m;
    m.stampante().setOutputFormat(QPrinter::PdfFormat);
    m.stampante().setOutputFileName(dir.filePath("stampa.pdf"));
    m.setAnteprima(false);
    documentoDiProva(m);
    EXPECT_TRUE(m.ultimoErrore().isEmpty()) << m.ultimoErrore().toStdString();
    EXPECT_EQ(m.stampeInviate(), 1);
    EXPECT_EQ(m.paginaMassimaAnteprima(), 0);
    EXPECT_EQ(voceInfo(dir.filePath("stampa.pdf"), "Pages"), "3");
    EXPECT_TRUE(testoPdf(dir.filePath("stampa.pdf")).contains("Pagina numero 2"));

    MotoreStampa conAnteprima;
    int inviati = 0;
    impostaInvioStampante([&](const Documento& d, QPrinter&) {
        inviati += static_cast<int>(d.pagine.size());
        return true;
    });
    documentoDiProva(conAnteprima);
    EXPECT_EQ(inviati, 0);
    EXPECT_TRUE(conAnteprima.azione(MotoreStampa::StampaDocumento));
    EXPECT_TRUE(conAnteprima.azione(MotoreStampa::StampaAFineCostruzione));
    EXPECT_EQ(inviati, 6);
    EXPECT_EQ(conAnteprima.stampeInviate(), 2);
    impostaInvioStampante({});
}

TEST(Stampante, StampaNonRiuscitaSegnalata) {
    QTemporaryDir dir;
    {
        MotoreStampa m;  // a printer writing into a folder that does not exist
        m.stampante().setOutputFormat(QPrinter::PdfFormat);
        m.stampante().setOutputFileName(dir.filePath("manca/x.pdf"));
        m.setAnteprima(false);
        QSignalSpy pronto(&m, &MotoreStampa::documentoPronto);
        m.azione(MotoreStampa::AvviaDocumento);
        m.stampaRiga("riga");
        EXPECT_FALSE(m.azione(MotoreStampa::ChiudiDocumento));
        EXPECT_FALSE(m.ultimoErrore().isEmpty());
        EXPECT_EQ(pronto.count(), 1);  // the document is complete all the same
        EXPECT_EQ(m.stampeInviate(), 0);
        EXPECT_EQ(m.numeroPagine(), 1);
    }
    {
        impostaInvioStampante([](const Documento&, QPrinter&) { return false; });
        MotoreStampa m;
        documentoDiProva(m);
        EXPECT_FALSE(m.azione(MotoreStampa::StampaDocumento));
        EXPECT_FALSE(m.ultimoErrore().isEmpty());
        impostaInvioStampante({});
    }
}

TEST(Dialoghi, StampanteESalva) {
    MotoreStampa m;
    QPrinter* visto = nullptr;
    for (bool conferma : {true, false}) {
        impostaDialogoStampante([&](QPrinter& p) {
            visto = &p;
            return conferma;
        });
        EXPECT_EQ(m.dialogoStampante(0), conferma);
        EXPECT_EQ(visto, &m.stampante());
    }
    impostaDialogoStampante({});

    DialogoSalva chiesto;
    struct Caso {
        QString risposta;  // "" = cancel
        bool esito;
        QString nome;
    };
    const Caso casi[] = {{"/tmp/fattura", true, "/tmp/fattura.pdf"},
                         {"/tmp/fattura.PDF", true, "/tmp/fattura.PDF"},
                         {"", false, "prima"}};
    for (const auto& c : casi) {
        impostaDialogoSalva([&](DialogoSalva& d) {
            chiesto = d;
            d.nomeFile = c.risposta;
            return !c.risposta.isEmpty();
        });
        DialogoSalva d;
        d.titolo = "Salva";
        d.filtro = "*.pdf|*.pdf";
        d.estensionePredefinita = "pdf";
        d.flag = 2054;
        d.nomeFile = "prima";
        EXPECT_EQ(d.mostra(), c.esito);
        EXPECT_EQ(d.nomeFile, c.nome);
        EXPECT_EQ(chiesto.titolo, "Salva");
        EXPECT_EQ(chiesto.filtro, "*.pdf|*.pdf");
        EXPECT_EQ(chiesto.flag, 2054);
    }
    impostaDialogoSalva({});
}

// The view draws the shown page at the zoom: twice the zoom, twice the size, and the
// page shown is the one painted.
TEST(VistaAnteprima, SegueZoomEPagina) {
    MotoreStampa m;
    m.azione(MotoreStampa::AvviaDocumento);
    m.azione(MotoreStampa::NuovaPagina);
    m.iniziaTabella();  // page 2 only: a black box over the whole page
    m.setPosizioneVerticale("0");
    m.impostaTabella(MotoreStampa::TabSinistra, 0);
    m.impostaTabella(MotoreStampa::TabColonne, 1);
    m.impostaTabella(MotoreStampa::TabRighe, 1);
    m.impostaTabella(MotoreStampa::TabLarghezzaColonna, m.larghezzaPagina());
    m.impostaTabella(MotoreStampa::TabAltezzaRiga, m.altezzaPagina());
    m.impostaTabella(MotoreStampa::TabSfondo, 0);
    m.fineTabella();
    m.azione(MotoreStampa::ChiudiDocumento);

    VistaAnteprima v(&m);
    v.resize(600, 400);
    m.setZoom(50);
    const QSize mezzo = v.dimensioniPagina();
    m.setZoom(100);
    const QSize pieno = v.dimensioniPagina();
    EXPECT_NEAR(pieno.width(), 2 * mezzo.width(), 1);
    EXPECT_NEAR(pieno.height(), 2 * mezzo.height(), 1);
    ASSERT_NE(v.widget(), nullptr);
    EXPECT_EQ(v.widget()->size(), pieno);

    // Ctrl + wheel on the view zooms the engine, which tells the window.
    QSignalSpy zoom(&m, &MotoreStampa::zoomCambiato);
    QWheelEvent rotella(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v.viewport(), &rotella);
    EXPECT_EQ(m.zoom(), 110);
    EXPECT_EQ(zoom.count(), 1);
    m.setZoom(100);

    m.setGuideAnteprima(false);
    auto centro = [&] {
        const QImage im = v.widget()->grab().toImage();
        return QColor(im.pixel(im.width() / 2, im.height() / 2));
    };
    EXPECT_EQ(centro(), QColor(Qt::white));
    m.setPaginaMostrata(2);
    EXPECT_EQ(centro(), QColor(Qt::black));
}
