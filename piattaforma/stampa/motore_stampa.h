// The print and preview engine of the print window: a retained page model that the
// layout printers build operation by operation, one renderer that paints it on a
// printer, a PDF file or an image, a preview view, the PDF converter and the save-file
// dialog. Tests read the pages back (texts, positions and sizes in twips, fonts, page
// numbers) without any printer.
//
// Units and conventions (every public operation follows them):
// - Positions and sizes in the page model are twips, 1440 to the inch (567 to the
//   centimetre, rounded from 566.93), measured from the top-left corner of the PAPER
//   (not of the margins). y grows downwards.
// - A measure passed as text (`Misura`) is a number with "." as decimal separator,
//   optionally followed by "cm", "mm" or "in" (case-insensitive, blanks around allowed):
//   "12.5cm", "3.0mm", "02.3cm"; a bare number is twips ("720", "-1"). A text that is
//   not such a measure ("", "abc", "1,5cm") is refused: the operation changes nothing and
//   `ultimoErrore()` says why; the build goes on.
// - Font sizes are points (a point is 20 twips). A size of 0 or less is refused.
// - Colours are the layouts' 32-bit colour values: red + 256 * green + 65536 * blue
//   (so 255 is red, 16777215 white); the high byte is ignored.
// - Font names are kept as given in the model; the renderer and the measures use a
//   metric-compatible face for the names the layouts use: "Courier New" -> "Liberation
//   Mono", "Arial" and "MS Sans Serif" -> "Liberation Sans", "Times New Roman" ->
//   "Liberation Serif" (`famigliaEffettiva`). The engine's font at start is "Courier New"
//   10 pt, so text-line layouts keep their columns when no font name is given.
// - Pages are A4 (11906 x 16838 twips portrait) unless `setDimensioniPagina` says
//   otherwise; orientation 2 is landscape, every other value portrait. The default
//   margins are 720 twips on each side.
// - Page numbers are 1-based everywhere.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class QPainter;
class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace stampa {

inline constexpr int TwipPerPollice = 1440;
inline constexpr int TwipPerPunto = 20;

// A measure text in twips; nullopt when the text is not a measure (see above).
std::optional<int> misuraInTwip(const QString& misura);
// Points to twips and back, for tests and callers that format measures.
inline int puntiInTwip(double punti) { return static_cast<int>(punti * TwipPerPunto + 0.5); }
// A layout colour value (red + 256 green + 65536 blue) as a QColor.
QColor coloreDaValore(qint64 valore);
// The font face used to draw and measure a font name of the layouts.
QString famigliaEffettiva(const QString& nome);
// The size of a picture in hundredths of a millimetre (2540 to the inch), from its
// pixels and its resolution (96 dpi when the file gives none); empty for a null picture.
QSize dimensioniHimetric(const QImage& immagine);

// ---------------------------------------------------------------------------------
// The page model (the recording back end).

struct Carattere {
    QString nome = QStringLiteral("Courier New");  // as given by the layout
    double punti = 10;
    bool grassetto = false;
    bool corsivo = false;
    bool sottolineato = false;
    bool operator==(const Carattere&) const = default;
};

enum class Tipo {
    Testo,     // a line of text printed by stampaRiga
    Cella,     // one table cell: background, text, picture (borders are Linea items)
    Linea,     // a line: drawn by linea(), or a table border
    Immagine,  // a picture drawn into the picture frame
};

enum class Allineamento { Sinistra = 0, Centro = 1, Destra = 2 };

struct Elemento {
    Tipo tipo = Tipo::Testo;
    int pagina = 1;
    // Testo, Cella, Immagine: the box in twips. Linea: x, y is the start point and
    // x + larghezza, y + altezza the end point (so larghezza/altezza may be negative).
    int x = 0;
    int y = 0;
    int larghezza = 0;
    int altezza = 0;
    QString testo;
    Carattere carattere;                 // Testo, Cella
    QColor coloreTesto = Qt::black;      // Testo, Cella
    std::optional<QColor> sfondo;        // Cella: absent = transparent
    Allineamento allineamento = Allineamento::Sinistra;  // Cella text
    QImage immagine;                     // Cella (may be null), Immagine
    Allineamento allineamentoImmagine = Allineamento::Sinistra;  // Cella picture
    QColor colorePenna = Qt::black;      // Linea
    int spessore = 0;                    // Linea: twips; 0 = the thinnest line
    int riga = 0;                        // Cella: table row (1-based)
    int colonna = 0;                     // Cella: table column (1-based)
};

struct Pagina {
    int numero = 1;
    int larghezza = 11906;  // twips, as oriented
    int altezza = 16838;
    QList<Elemento> elementi;
};

struct Documento {
    QList<Pagina> pagine;
    // Every item of every page in drawing order.
    QList<Elemento> elementi() const;
    // The texts of one page (lines and cells, in drawing order), for quick checks.
    QStringList testi(int pagina) const;
    // Every item as one line of text ("p1 Cella r2 c3 567,1134 2835x567 Arial 12 g
    // \"Fattura\"", ...), to show in a failing test what the pages hold.
    QString descrizione() const;
};

// ---------------------------------------------------------------------------------
// The renderer: the one painter of the page model. Every device goes through it.

// Paints one page on a painter whose coordinates are already twips (1 unit = 1 twip,
// origin at the paper's corner).
void disegnaPagina(QPainter& p, const Pagina& pagina);
// Paints the document on a paged device (QPrinter, QPdfWriter), one device page per
// page, each with its own size and orientation. False, with the reason, when the
// device cannot be opened or written.
bool disegnaDocumento(const Documento& d, QPagedPaintDevice& dispositivo, QString* errore = nullptr);
// One page as an image at the given resolution (dots per inch), white background.
QImage immaginePagina(const Pagina& pagina, double dpi = 96);
// The document in a PDF file; false (and the reason) when the file cannot be written.
bool scriviPdf(const Documento& d, const QString& file, QString* errore = nullptr);
// The document as PDF into an open device (a buffer for the print service).
bool scriviPdf(const Documento& d, QIODevice& uscita, QString* errore = nullptr);

// ---------------------------------------------------------------------------------
// Seams answered by tests.

// The printer dialog: given the engine's printer, returns true when the user confirms.
// Absent: a real QPrintDialog.
using RispostaDialogoStampante = std::function<bool(QPrinter&)>;
void impostaDialogoStampante(RispostaDialogoStampante risposta);  // {} = the real dialog

// Where a print goes (end of a build without preview, actions 11 and 12): given the
// document and the engine's printer, returns true when the print went out. Absent: the
// machine's print service (servizio_stampa.h), or the PDF file that the engine's printer
// names (QPrinter::setOutputFileName).
using InvioStampante = std::function<bool(const Documento&, QPrinter&)>;
void impostaInvioStampante(InvioStampante invio);  // {} = the real printer

// ---------------------------------------------------------------------------------
// The engine.

class MotoreStampa : public QObject {
    Q_OBJECT
public:
    // Document actions.
    static constexpr int AvviaDocumento = 3;
    static constexpr int NuovaPagina = 4;
    static constexpr int ChiudiDocumento = 6;
    static constexpr int StampaDocumento = 11;
    static constexpr int StampaAFineCostruzione = 12;  // the same as 11

    // Table border styles.
    static constexpr int BordoNessuno = 0;
    static constexpr int BordoSotto = 1;
    static constexpr int BordoSopra = 2;
    static constexpr int BordoSopraSotto = 3;
    static constexpr int BordoTutti = 7;     // box and every row and column line
    static constexpr int BordoRighe = 8;     // box and the lines between rows
    static constexpr int BordoColonne = 9;   // box and the lines between columns

    // Table settings (codes of impostaTabella / valoreTabella).
    static constexpr int TabSinistra = 0;         // left position (measure)
    static constexpr int TabRighe = 1;            // row count
    static constexpr int TabColonne = 2;          // column count (read back)
    static constexpr int TabAltezzaRiga = 7;      // measure, or -1/true: follows the text
    static constexpr int TabLarghezzaColonna = 13;// measure
    static constexpr int TabTesto = 18;
    static constexpr int TabAllineamento = 19;    // 0 left, 1 centre, 2 right
    static constexpr int TabSfondo = 20;          // colour value
    static constexpr int TabColoreTesto = 21;     // colour value
    static constexpr int TabCarattere = 23;       // font name
    static constexpr int TabDimensione = 24;      // points (number or text; "10,5" is 10.5)
    static constexpr int TabGrassetto = 25;
    static constexpr int TabCorsivo = 26;
    static constexpr int TabSottolineato = 27;
    static constexpr int TabImmagine = 29;        // QImage (or QPixmap); null = none
    static constexpr int TabAllineamentoImmagine = 30;  // codes of 19
    // True: the cell's text is a number, which is never cut to its column: one that the
    // cell cannot show whole (on one line, or on the lines its row holds or grows to)
    // shows as marks across it ('*'), as a money field of a window does.
    static constexpr int TabNumero = 100;
    // The decimal separator that the format of the cell's number prints (one character,
    // "," or "."): before the number becomes marks, zeros after it are dropped, as many
    // as the column asks, the separator with the last of them.
    static constexpr int TabSeparatoreDecimale = 101;

    explicit MotoreStampa(QObject* parent = nullptr);
    ~MotoreStampa() override;

    // Document actions 3, 4, 6, 11, 12. False (and ultimoErrore) when the action is
    // unknown or a print could not go out; the document is kept either way.
    // 3 starts an empty document on page 1 (the earlier document is discarded, and the
    // font, the pen, the table border style and the picture frame are those of a fresh
    // engine again: nothing one print set carries into the next);
    // 4 adds a page; 6 ends the document, emits documentoPronto and, without preview,
    // sends it to the printer; 11 and 12 send the kept document to the printer. A print
    // is out when the print service took its job (ultimoErrore says why not).
    bool azione(int codice);

    // Preview mode, set before start: true keeps the pages for the preview and the print
    // actions; false sends them to the printer at end document. Default true.
    void setAnteprima(bool anteprima);
    bool anteprima() const;

    // Page set-up: applies to the pages begun after it.
    void setOrientamento(int orientamento);  // 2 landscape, other values portrait
    int orientamento() const;
    void setDimensioniPagina(int larghezza, int altezza);  // twips, portrait sense
    bool setMargineSinistro(const QString& misura);
    bool setMargineSuperiore(const QString& misura);
    bool setMargineDestro(const QString& misura);
    bool setMargineInferiore(const QString& misura);
    int margineSinistro() const;
    int margineSuperiore() const;
    int margineDestro() const;
    int margineInferiore() const;
    int larghezzaPagina() const;  // of the current orientation, twips
    int altezzaPagina() const;

    // Font of the text that follows (lines, and tables that do not set their own).
    // An empty name or a size of 0 or less is refused (false) and changes nothing.
    bool setNomeCarattere(const QString& nome);
    bool setDimensioneCarattere(double punti);
    void setGrassetto(bool attivo);
    void setCorsivo(bool attivo);
    void setSottolineato(bool attivo);
    Carattere carattere() const;

    // A line of text at the left margin and the vertical position; the position then
    // moves down by the font's line height. An empty text gives an empty line. A line
    // that would cross the bottom margin begins a new page first (at the top margin).
    void stampaRiga(const QString& testo);
    // Height of one line in the current font, twips.
    int altezzaRiga() const;

    // Vertical position: where the next line or table begins (twips from the top).
    bool setPosizioneVerticale(const QString& misura);
    int posizioneVerticale() const;

    // Pen of lines and table borders.
    void setColorePenna(qint64 colore);
    bool setSpessorePenna(const QString& misura);
    // A line from (x1, y1) to (x2, y2), measures; false when a measure is refused.
    bool linea(const QString& x1, const QString& y1, const QString& x2, const QString& y2);

    // Tables. A table collects its settings between iniziaTabella and fineTabella; at the
    // end it is laid out from the vertical position: rows flow down, and a row that would
    // cross the bottom margin goes whole to the top margin of the next page (a new page is
    // added) unless it is the first row of the table placed on its page: so a one-row box
    // always stands where the layout puts it, even below the margin. Each page's share of
    // the table gets its own borders (style and pen as they are at fineTabella). The
    // vertical position then stands below the last row.
    // Defaults: left position the left margin, columns without a width share the width
    // between the margins (at least an inch each), row height following the text, the
    // engine's font, black text, no background, left alignment, no picture.
    // Cells: the text keeps 60 twips from the side borders, is centred down the row and
    // wraps at word boundaries; a row that follows its text is as tall as its tallest cell
    // (wrapped text, or a picture at its own resolution narrowed to the column) plus 30
    // twips above and below. Text taller than a fixed row is not cut. A picture is fitted
    // into its cell keeping its proportions, aligned across by code 30, centred down.
    void setStileBordi(int stile);
    int stileBordi() const;
    void iniziaTabella();
    void fineTabella();
    // Settings: the whole table; one cell (riga, colonna); a block of cells from
    // (riga1, colonna1) to (riga2, colonna2). Row or column 0 stands for every row or
    // every column. A row height given with a column applies to the rows only (the
    // column is ignored); a column width given with a row to the column only. False
    // when the code is unknown, no table is open, or the value is refused.
    bool impostaTabella(int codice, const QVariant& valore);
    bool impostaTabella(int codice, int riga, int colonna, const QVariant& valore);
    bool impostaTabella(int codice, int riga1, int colonna1, int riga2, int colonna2,
                        const QVariant& valore);
    // Read back: 0 left position (twips), 1 row count, 2 column count; invalid otherwise.
    QVariant valoreTabella(int codice) const;

    // Picture frame (twips) and the picture drawn into it, stretched to the frame. A
    // null picture (a missing file) draws nothing.
    void setCornice(int sinistra, int alto, int destra, int basso);
    void disegnaImmagine(const QImage& immagine);

    // A setting kept for the printers, which reset it to 0 before every page; nothing in
    // the drawing reads it.
    void setImpostazionePagina(int valore);
    int impostazionePagina() const;
    // The preview's margin guides (dotted lines at the margins); on by default, switched
    // off by the preview window. Never printed.
    void setGuideAnteprima(bool mostra);
    bool guideAnteprima() const;

    // Preview: zoom in percent, kept between 10 and 500 (a value outside is brought to
    // the nearest bound); zoomCambiato is emitted when the zoom read back changes.
    void setZoom(int percento);
    int zoom() const;
    // Page shown in the preview, kept between 1 and the page count.
    void setPaginaMostrata(int pagina);
    int paginaMostrata() const;
    int numeroPagine() const;
    // The highest page the preview can show: the page count in preview mode, else 0.
    int paginaMassimaAnteprima() const;

    // The printer dialog on the engine's printer (argomento is accepted and ignored);
    // true when the user confirms.
    bool dialogoStampante(int argomento = 0);
    // The printer of the next print, made when asked for: the dialog's choice of queue,
    // copies, sides and pages, or a PDF file (setOutputFileName). It serves one print;
    // without it a print goes to the service's default queue as it is at that moment.
    QPrinter& stampante();

    // The name of the print's job in the queue ("" = none). Set after action 3, which
    // clears it.
    void setNomeLavoro(const QString& nome);
    // The last print went out to a paused queue: it comes out when the queue resumes.
    bool stampaInAttesa() const;
    // The queue the last print of the service went to ("" before any).
    QString codaUltimaStampa() const;

    // The page model built so far (the recording back end).
    const Documento& documento() const;
    bool documentoAperto() const;  // between action 3 and action 6
    int stampeInviate() const;     // prints that went out (for tests and the status)
    QString ultimoErrore() const;  // "" when the last operation went well

signals:
    void zoomCambiato(int zoom);
    void documentoPronto();
    // The page shown or the pages changed: the preview repaints.
    void anteprimaCambiata();

private:
    struct Stato;
    std::unique_ptr<Stato> s;
};

// The PDF converter: the engine's document saved as a PDF file. False, with the
// reason in *errore, when the file cannot be written (never a silent success).
bool convertiInPdf(const MotoreStampa& motore, const QString& file, QString* errore = nullptr);

// ---------------------------------------------------------------------------------
// The save-file dialog.

struct DialogoSalva {
    QString titolo;
    QString filtro;               // "descrizione|modello|..." pairs, e.g. "*.pdf|*.pdf"
    QString estensionePredefinita;  // added when the chosen name has no extension
    QString nomeFile;             // in: the proposed name; out: the chosen file
    int flag = 0;                 // 2 ask before replacing, 4 no read-only box, 2048 folder must exist
    bool annullaErrore = true;
    // Shows the dialog. False when the user cancelled (nomeFile is then unchanged).
    bool mostra(QWidget* genitore = nullptr);
};

// Test answer of the save dialog: given the dialog, sets nomeFile and returns true to
// confirm, false to cancel. {} = the real QFileDialog.
using RispostaDialogoSalva = std::function<bool(DialogoSalva&)>;
void impostaDialogoSalva(RispostaDialogoSalva risposta);

}  // namespace stampa
