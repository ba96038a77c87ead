// The engine: the operations by role build the page model; the prints and the PDF go
// through the renderer.
#include "piattaforma/stampa/motore_stampa.h"
#include "piattaforma/stampa/interno.h"
#include "piattaforma/stampa/servizio_stampa.h"

#include "comune/numeri.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace stampa {

namespace {

// These are test hooks set by impostaDialogoStampante and impostaInvioStampante; while one holds a
// callable, it replaces the print dialog or the sending of a print.
RispostaDialogoStampante& dialogoStampanteDiProva() {
    static RispostaDialogoStampante r;
    return r;
}
InvioStampante& invioDiProva() {
    static InvioStampante r;
    return r;
}

// One table setting as given, kept in order: the last setting that covers a cell wins.
struct Impostazione {
    // One of the Tab codes accepted by impostaTabella.
    int codice;
    int riga1, colonna1, riga2, colonna2;  // 0 = every row / column
    QVariant valore;                       // already checked and converted
};

struct Tabella {
    // The left edge of the table in twips; while it is unset, the table starts at the left margin.
    std::optional<int> sinistra;
    // While either count is 0, disponiTabella lays out nothing.
    int righe = 0;
    int colonne = 0;
    std::vector<Impostazione> impostazioni;
};

// A range of 1-based indexes from a setting's pair of bounds.
std::pair<int, int> intervallo(int da, int a, int quanti) {
    // intervallo(0, x, 4) gives 1..4 and intervallo(3, 0, 4) gives 3..3, while intervallo(5, 2, 3)
    // swaps to 2..5 and clips to 2..3. A start beyond quanti, as in intervallo(7, 0, 3), gives
    // 7..3, an empty range.
    if (da <= 0) return {1, quanti};
    if (a <= 0) a = da;
    if (a < da) std::swap(da, a);
    return {da, std::min(a, quanti)};
}

// Reads a boolean setting: a bool as it is, any number as true when non-zero, or the words true,
// vero, false and falso in any case. So "2" is true and "sì" is refused.
std::optional<bool> vero(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok) return d != 0;
    const QString t = v.toString().trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("vero")) return true;
    if (t == QLatin1String("false") || t == QLatin1String("falso")) return false;
    return std::nullopt;
}

// The print service's name of the dialog's two-sided choice; "" leaves the queue's own.
QString facciate(QPrinter::DuplexMode modo) {
    switch (modo) {
    case QPrinter::DuplexNone: return QStringLiteral("one-sided");
    case QPrinter::DuplexLongSide: return QStringLiteral("two-sided-long-edge");
    case QPrinter::DuplexShortSide: return QStringLiteral("two-sided-short-edge");
    default: return {};
    }
}

std::optional<double> numero(const QVariant& v) {
    bool ok = false;
    double d = 0;
    if (v.typeId() == QMetaType::QString) {
        // A size stored by a layout as text may carry the decimal comma of its author.
        QString t = v.toString().trimmed();
        // "1,5" becomes 1.5, but "1.234,5" and "1,2,3" keep their commas and then fail to convert.
        if (!t.contains(QLatin1Char('.')) && t.count(QLatin1Char(',')) == 1) t.replace(QLatin1Char(','), QLatin1Char('.'));
        d = t.toDouble(&ok);
    } else {
        d = v.toDouble(&ok);
    }
    // Infinite and NaN values count as invalid.
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

// A measure given as text ("1.5cm", "720") or as a number of twips.
std::optional<int> misura(const QVariant& v) {
    // Text goes through misuraInTwip, so "720" is twips and "1.5cm" is converted; a number is
    // taken as twips and rounded, 12.6 becoming 13.
    if (v.typeId() == QMetaType::QString) return misuraInTwip(v.toString());
    if (auto n = numero(v)) return static_cast<int>(std::lround(*n));
    return std::nullopt;
}

}  // namespace

void impostaDialogoStampante(RispostaDialogoStampante risposta) { dialogoStampanteDiProva() = std::move(risposta); }
void impostaInvioStampante(InvioStampante invio) { invioDiProva() = std::move(invio); }

struct MotoreStampa::Stato {
    Documento doc;
    // True from AvviaDocumento until ChiudiDocumento; while it is true the document has at least
    // one page, which pagina() relies on.
    bool aperto = false;
    // When true, ChiudiDocumento only closes the document; when false, it also prints it.
    bool anteprima = true;
    // Only 2 means landscape; any other value is portrait.
    int orientamento = 0;
    int larghezzaCarta = 11906;  // portrait sense
    int altezzaCarta = 16838;
    int mSinistro = 720, mSuperiore = 720, mDestro = 720, mInferiore = 720;
    Carattere carattere;
    // The vertical position in twips where the next printed line or table row goes.
    int y = 720;
    QColor penna = Qt::black;
    // The pen width in twips for lines and table borders; 0 draws the thinnest line.
    int spessore = 0;
    int bordi = BordoNessuno;
    std::optional<Tabella> tabella;
    // Set by setCornice and read by disegnaImmagine.
    std::array<int, 4> cornice{};  // left, top, right, bottom
    int impostazionePagina = 0;
    bool guide = true;
    int zoom = 100;
    int paginaMostrata = 1;
    // Counts the prints that invia completed.
    int stampe = 0;
    // The message of the last refused call; calls that succeed clear it.
    QString errore;
    std::unique_ptr<QPrinter> stampante;  // chosen for the next print only
    QString nomeLavoro;
    QString codaPrecedente;  // the queue the last print went to
    bool inPausa = false;

    bool landscape() const { return orientamento == 2; }
    // Page sizes in the current orientation: in landscape the paper's width and height swap.
    int larghezza() const { return landscape() ? altezzaCarta : larghezzaCarta; }
    int altezza() const { return landscape() ? larghezzaCarta : altezzaCarta; }
    int fondo() const { return altezza() - mInferiore; }

    Pagina& pagina() { return doc.pagine.last(); }
    // Each new page takes the size of the current orientation, so pages added after
    // setOrientamento get the new size while earlier ones keep theirs; y goes back to the top
    // margin.
    void nuovaPagina() {
        Pagina p;
        p.numero = static_cast<int>(doc.pagine.size()) + 1;
        p.larghezza = larghezza();
        p.altezza = altezza();
        doc.pagine.append(p);
        y = mSuperiore;
    }
    void aggiungi(Elemento e) {
        e.pagina = pagina().numero;
        pagina().elementi.append(std::move(e));
    }
    // Stores the reason and returns false, so callers can write return rifiuta(...).
    bool rifiuta(const QString& perche) {
        errore = perche;
        return false;
    }
    bool serveDocumento() {
        if (aperto) return true;
        return rifiuta(QStringLiteral("Nessun documento aperto."));
    }
    // Stores the end point as a signed offset from the start, with the current pen colour and
    // width.
    void linea(int x1, int y1, int x2, int y2) {
        Elemento e;
        e.tipo = Tipo::Linea;
        e.x = x1;
        e.y = y1;
        e.larghezza = x2 - x1;
        e.altezza = y2 - y1;
        e.colorePenna = penna;
        e.spessore = spessore;
        aggiungi(std::move(e));
    }
    bool invia();
    bool margine(int& dove, const QString& testo);
    void disponiTabella(const Tabella& t);
};

MotoreStampa::MotoreStampa(QObject* parent) : QObject(parent), s(std::make_unique<Stato>()) {}
MotoreStampa::~MotoreStampa() = default;

bool MotoreStampa::Stato::invia() {
    if (doc.pagine.isEmpty()) return rifiuta(QStringLiteral("Nessun documento da stampare."));
    // inPausa describes only the last print, so it is cleared before a new attempt.
    inPausa = false;
    // A printer chosen for a print (the dialog's, or a file) serves that print only: the
    // next one asks the print service again, so a printer set up or removed while the
    // program runs is seen at the next print.
    const std::unique_ptr<QPrinter> scelta = std::move(stampante);
    bool riuscito = false;
    QString perche;
    if (invioDiProva()) {
        // The test hook always gets a printer: the chosen one, or a fresh high-resolution one when
        // none was chosen.
        const auto predefinita = scelta ? nullptr : std::make_unique<QPrinter>(QPrinter::HighResolution);
        riuscito = invioDiProva()(doc, scelta ? *scelta : *predefinita);
    } else if (scelta && scelta->outputFormat() == QPrinter::PdfFormat && !scelta->outputFileName().isEmpty()) {
        scelta->setFullPage(true);
        scelta->setDocName(nomeLavoro);
        riuscito = disegnaDocumento(doc, *scelta, &perche);
    } else {
        LavoroServizio lavoro;
        QBuffer pdf(&lavoro.pdf);
        pdf.open(QIODevice::WriteOnly);
        // Otherwise the pages become a PDF in memory, sent with the job settings to the print
        // service; a drawing failure stops here with its message.
        if (!scriviPdf(doc, pdf, &perche)) return rifiuta(perche);
        lavoro.nome = nomeLavoro;
        // The paper and orientation of the layout, as the pages were drawn on them, and one
        // side unless the dialog chose otherwise.
        const Pagina& prima = doc.pagine.first();
        // Paper size in millimetres, converted from twips: a side of TwipPerPollice twips gives
        // 25.4 mm.
        lavoro.cartaMm = QSizeF(prima.larghezza, prima.altezza) * (25.4 / TwipPerPollice);
        lavoro.orizzontale = prima.larghezza > prima.altezza;
        lavoro.facciate = facciate(QPrinter::DuplexNone);
        // Queue, copies, sides and page range come from the chosen printer; without one they keep
        // LavoroServizio's defaults, apart from the one side set above.
        if (scelta) {
            lavoro.coda = scelta->printerName();
            lavoro.copie = scelta->copyCount();
            lavoro.facciate = facciate(scelta->duplex());
            // Only a page-range choice in the dialog fills the pages field; any other print range
            // leaves it unset.
            if (scelta->printRange() == QPrinter::PageRange) lavoro.pagine = scelta->pageRanges().toString();
        }
        // The previous queue goes with the job, and the queue the service reports is kept for the
        // next print.
        const EsitoServizio esito = inviaAlServizio(lavoro, codaPrecedente);
        if (!esito.preso) return rifiuta(esito.motivo);
        codaPrecedente = esito.coda;
        inPausa = esito.inPausa;
        riuscito = true;
    }
    if (!riuscito)
        return rifiuta(perche.isEmpty() ? QStringLiteral("La stampa non è stata eseguita.") : perche);
    // Only successful prints are counted.
    ++stampe;
    return true;
}

bool MotoreStampa::azione(int codice) {
    // Each action starts with no error, so ultimoErrore reports only this call.
    s->errore.clear();
    switch (codice) {
    case AvviaDocumento:
        // A new document resets the drawing state but keeps margins, paper size, orientation,
        // preview mode, zoom and any chosen printer; the first page is created at once.
        s->doc = Documento();
        s->tabella.reset();
        s->carattere = Carattere();
        s->penna = Qt::black;
        s->spessore = 0;
        s->bordi = BordoNessuno;
        s->cornice = {};
        s->nomeLavoro.clear();
        s->inPausa = false;
        s->aperto = true;
        s->nuovaPagina();
        s->paginaMostrata = 1;
        emit anteprimaCambiata();
        return true;
    case NuovaPagina:
        if (!s->serveDocumento()) return false;
        s->nuovaPagina();
        emit anteprimaCambiata();
        return true;
    case ChiudiDocumento: {
        if (!s->serveDocumento()) return false;
        // The open table is laid out before aperto goes false, because fineTabella refuses to
        // place a table in a closed document.
        if (s->tabella) fineTabella();
        s->aperto = false;
        bool riuscito = true;
        if (!s->anteprima) riuscito = s->invia();
        // errore is saved around the signals, because connected slots may call methods that clear
        // it, and the print's message must outlive them.
        const QString errore = s->errore;
        emit anteprimaCambiata();
        emit documentoPronto();
        s->errore = errore;
        return riuscito;
    }
    case StampaDocumento:
    case StampaAFineCostruzione:
        // Printing needs only pages, not an open document, so a closed document can be printed
        // again.
        return s->invia();
    default:
        return s->rifiuta(QStringLiteral("Azione sul documento sconosciuta: %1").arg(codice));
    }
}

void MotoreStampa::setAnteprima(bool anteprima) { s->anteprima = anteprima; }
bool MotoreStampa::anteprima() const { return s->anteprima; }

// Takes effect on pages created afterwards; the current page keeps its size.
void MotoreStampa::setOrientamento(int orientamento) { s->orientamento = orientamento; }
int MotoreStampa::orientamento() const { return s->orientamento; }
void MotoreStampa::setDimensioniPagina(int larghezza, int altezza) {
    // Sizes that are not positive are ignored with no error; the values are in the portrait sense,
    // and landscape() swaps them.
    if (larghezza > 0 && altezza > 0) {
        s->larghezzaCarta = larghezza;
        s->altezzaCarta = altezza;
    }
}

bool MotoreStampa::Stato::margine(int& dove, const QString& testo) {
    const auto t = misuraInTwip(testo);
    // A negative or unreadable margin is refused and the margin keeps its old value; "1.27cm" and
    // "720" are accepted.
    if (!t || *t < 0) return rifiuta(QStringLiteral("Margine non valido: \"%1\"").arg(testo));
    errore.clear();
    dove = *t;
    return true;
}

bool MotoreStampa::setMargineSinistro(const QString& m) { return s->margine(s->mSinistro, m); }
bool MotoreStampa::setMargineSuperiore(const QString& m) { return s->margine(s->mSuperiore, m); }
bool MotoreStampa::setMargineDestro(const QString& m) { return s->margine(s->mDestro, m); }
bool MotoreStampa::setMargineInferiore(const QString& m) { return s->margine(s->mInferiore, m); }
int MotoreStampa::margineSinistro() const { return s->mSinistro; }
int MotoreStampa::margineSuperiore() const { return s->mSuperiore; }
int MotoreStampa::margineDestro() const { return s->mDestro; }
int MotoreStampa::margineInferiore() const { return s->mInferiore; }
int MotoreStampa::larghezzaPagina() const { return s->larghezza(); }
int MotoreStampa::altezzaPagina() const { return s->altezza(); }

bool MotoreStampa::setNomeCarattere(const QString& nome) {
    if (nome.trimmed().isEmpty()) return s->rifiuta(QStringLiteral("Nome del carattere vuoto."));
    s->errore.clear();
    s->carattere.nome = nome;
    return true;
}
bool MotoreStampa::setDimensioneCarattere(double punti) {
    // The negated test also refuses NaN; the size must be above 0 and at most 1000 points.
    if (!(punti > 0) || punti > 1000) return s->rifiuta(QStringLiteral("Dimensione del carattere non valida: %1").arg(punti));
    s->errore.clear();
    s->carattere.punti = punti;
    return true;
}
void MotoreStampa::setGrassetto(bool attivo) { s->carattere.grassetto = attivo; }
void MotoreStampa::setCorsivo(bool attivo) { s->carattere.corsivo = attivo; }
void MotoreStampa::setSottolineato(bool attivo) { s->carattere.sottolineato = attivo; }
Carattere MotoreStampa::carattere() const { return s->carattere; }

int MotoreStampa::altezzaRiga() const {
    // This is the same rounded-up line spacing that stampaRiga advances by, so callers can predict
    // where the next line lands.
    return static_cast<int>(std::ceil(QFontMetricsF(fontDi(s->carattere)).lineSpacing()));
}

void MotoreStampa::stampaRiga(const QString& testo) {
    if (!s->serveDocumento()) return;
    s->errore.clear();
    const QFontMetricsF fm(fontDi(s->carattere));
    const int h = static_cast<int>(std::ceil(fm.lineSpacing()));
    // A line that would cross the bottom margin goes to a new page; a line that is the
    // first of its page stays, so a page never stays empty for a line too tall.
    if (s->y + h > s->fondo() && s->y > s->mSuperiore) s->nuovaPagina();
    Elemento e;
    e.tipo = Tipo::Testo;
    e.x = s->mSinistro;
    e.y = s->y;
    // Lines are not wrapped: the width is the measured advance of the whole text, which may run
    // past the right margin.
    e.larghezza = static_cast<int>(std::lround(fm.horizontalAdvance(testo)));
    e.altezza = h;
    e.testo = testo;
    e.carattere = s->carattere;
    s->aggiungi(std::move(e));
    // y advances by the line height even after a page break, since nuovaPagina has just set it to
    // the top margin.
    s->y += h;
}

bool MotoreStampa::setPosizioneVerticale(const QString& m) {
    const auto t = misuraInTwip(m);
    // Any measure that parses is accepted, negative ones included; later lines and tables start
    // from it.
    if (!t) return s->rifiuta(QStringLiteral("Posizione non valida: \"%1\"").arg(m));
    s->errore.clear();
    s->y = *t;
    return true;
}
int MotoreStampa::posizioneVerticale() const { return s->y; }

void MotoreStampa::setColorePenna(qint64 colore) { s->penna = coloreDaValore(colore); }
bool MotoreStampa::setSpessorePenna(const QString& m) {
    const auto t = misuraInTwip(m);
    // A width of 0 is accepted as the thinnest line; negative widths are refused.
    if (!t || *t < 0) return s->rifiuta(QStringLiteral("Spessore non valido: \"%1\"").arg(m));
    s->errore.clear();
    s->spessore = *t;
    return true;
}

bool MotoreStampa::linea(const QString& x1, const QString& y1, const QString& x2, const QString& y2) {
    if (!s->serveDocumento()) return false;
    // All four ends must parse before anything is drawn; they are twips measured from the paper's
    // corner, not from the margins.
    const auto a = misuraInTwip(x1), b = misuraInTwip(y1), c = misuraInTwip(x2), d = misuraInTwip(y2);
    if (!a || !b || !c || !d)
        return s->rifiuta(QStringLiteral("Misura della linea non valida: %1 %2 %3 %4").arg(x1, y1, x2, y2));
    s->errore.clear();
    s->linea(*a, *b, *c, *d);
    return true;
}

void MotoreStampa::setStileBordi(int stile) { s->bordi = stile; }
int MotoreStampa::stileBordi() const { return s->bordi; }

void MotoreStampa::iniziaTabella() {
    // Starting a table while one is open lays out the open one first.
    if (s->tabella) fineTabella();
    s->tabella = Tabella();
}

bool MotoreStampa::impostaTabella(int codice, const QVariant& valore) {
    // With no row or column the setting covers the whole table; the next overload covers a single
    // cell.
    return impostaTabella(codice, 0, 0, 0, 0, valore);
}
bool MotoreStampa::impostaTabella(int codice, int riga, int colonna, const QVariant& valore) {
    return impostaTabella(codice, riga, colonna, riga, colonna, valore);
}

bool MotoreStampa::impostaTabella(int codice, int riga1, int colonna1, int riga2, int colonna2,
                                  const QVariant& valore) {
    if (!s->tabella) return s->rifiuta(QStringLiteral("Nessuna tabella aperta."));
    Tabella& t = *s->tabella;
    auto rifiuta = [&] {
        return s->rifiuta(QStringLiteral("Valore non valido per l'impostazione %1 della tabella: \"%2\"")
                              .arg(codice)
                              .arg(valore.toString()));
    };
    QVariant v;
    switch (codice) {
    // Left edge, rows and columns take effect at once and are not kept in the list, so their place
    // among the other settings does not matter.
    case TabSinistra: {
        const auto m = misura(valore);
        if (!m) return rifiuta();
        t.sinistra = *m;
        s->errore.clear();
        return true;
    }
    case TabRighe:
    case TabColonne: {
        const auto n = numero(valore);
        // Fractions are truncated, so 3.7 rows gives 3; values above 100000 are refused.
        if (!n || *n < 0 || *n > 100000) return rifiuta();
        (codice == TabRighe ? t.righe : t.colonne) = static_cast<int>(*n);
        s->errore.clear();
        return true;
    }
    case TabAltezzaRiga: {
        // True (-1 as a number) or any negative height: the row follows its text.
        if (valore.typeId() == QMetaType::Bool) {
            // false gives a fixed height of 0; clamping at -1 stores every automatic height as the
            // same value.
            v = valore.toBool() ? -1 : 0;
        } else {
            const auto m = misura(valore);
            if (!m) return rifiuta();
            v = std::max(*m, -1);
        }
        break;
    }
    case TabLarghezzaColonna: {
        const auto m = misura(valore);
        if (!m || *m < 0) return rifiuta();
        v = *m;
        break;
    }
    case TabTesto: v = valore.toString(); break;
    case TabAllineamento:
    case TabAllineamentoImmagine: {
        const auto n = numero(valore);
        // Only values from 0 to 2 are accepted and cast to Allineamento; 1.5 is in range and
        // becomes 1.
        if (!n || *n < 0 || *n > 2) return rifiuta();
        v = static_cast<int>(*n);
        break;
    }
    case TabSfondo:
    case TabColoreTesto: {
        bool ok = false;
        // Colours are kept as the raw number and turned into a QColor by coloreDaValore during
        // layout.
        const qint64 c = valore.toLongLong(&ok);
        if (!ok) return rifiuta();
        v = c;
        break;
    }
    case TabCarattere:
        if (valore.toString().trimmed().isEmpty()) return rifiuta();
        v = valore.toString();
        break;
    case TabDimensione: {
        const auto n = numero(valore);
        if (!n || *n <= 0 || *n > 1000) return rifiuta();
        v = *n;
        break;
    }
    case TabGrassetto:
    case TabCorsivo:
    case TabSottolineato:
    case TabNumero: {
        const auto b = vero(valore);
        if (!b) return rifiuta();
        v = *b;
        break;
    }
    case TabSeparatoreDecimale:
        // Exactly one character, such as ","; empty or longer text is refused.
        if (valore.toString().size() != 1) return rifiuta();
        v = valore.toString().at(0);
        break;
    case TabImmagine:
        if (valore.typeId() == QMetaType::QImage)
            v = valore.value<QImage>();
        else if (valore.typeId() == QMetaType::QPixmap)
            v = valore.value<QPixmap>().toImage();
        else if (!valore.isValid())
            v = QImage();
        else
            return rifiuta();
        break;
    default:
        return s->rifiuta(QStringLiteral("Impostazione della tabella sconosciuta: %1").arg(codice));
    }
    // Settings are appended in call order and disponiTabella applies them in that order, so a
    // later setting overrides an earlier one on the cells both cover.
    t.impostazioni.push_back({codice, riga1, colonna1, riga2, colonna2, v});
    s->errore.clear();
    return true;
}

QVariant MotoreStampa::valoreTabella(int codice) const {
    if (!s->tabella) return {};
    switch (codice) {
    // Only the left edge and the two counts can be read back; while unset, the left edge falls
    // back to the left margin.
    case TabSinistra: return s->tabella->sinistra.value_or(s->mSinistro);
    case TabRighe: return s->tabella->righe;
    case TabColonne: return s->tabella->colonne;
    default: return {};
    }
}

void MotoreStampa::fineTabella() {
    if (!s->tabella) return;
    // The table is taken out and reset first, so it is gone even when the document is closed and
    // nothing gets placed.
    const Tabella t = std::move(*s->tabella);
    s->tabella.reset();
    if (!s->aperto) {
        s->rifiuta(QStringLiteral("Nessun documento aperto."));
        return;
    }
    s->errore.clear();
    s->disponiTabella(t);
}

// Lays a finished table out on the pages: resolves the settings cell by cell, measures
// the rows, then places them from the vertical position, going on a new page when a row
// (other than the first one placed on a page) would cross the bottom margin.
void MotoreStampa::Stato::disponiTabella(const Tabella& t) {
    const int R = t.righe, C = t.colonne;
    if (R <= 0 || C <= 0) return;

    struct Formato {
        Carattere carattere;
        QColor testo = Qt::black;
        std::optional<QColor> sfondo;
        Allineamento allineamento = Allineamento::Sinistra;
        QString contenuto;
        QImage immagine;
        Allineamento allineamentoImmagine = Allineamento::Sinistra;
        bool numero = false;
        QChar decimale;
    };
    Formato base;
    base.carattere = carattere;
    // Cells are stored row by row, so the 1-based cell (r, c) sits at (r-1)*C + (c-1); each starts
    // from the engine's current font, with black text and no background.
    std::vector<Formato> celle(static_cast<size_t>(R) * C, base);
    std::vector<std::optional<int>> larghezze(C);
    // -1 means the row height follows its content; a column whose width stays empty shares the
    // free space.
    std::vector<int> altezze(R, -1);

    for (const auto& imp : t.impostazioni) {
        const auto [r1, r2] = intervallo(imp.riga1, imp.riga2, R);
        const auto [c1, c2] = intervallo(imp.colonna1, imp.colonna2, C);
        // Heights are set per row and widths per column, so the other half of their range is not
        // used.
        if (imp.codice == TabAltezzaRiga) {
            for (int r = r1; r <= r2; ++r) altezze[r - 1] = imp.valore.toInt();
            continue;
        }
        if (imp.codice == TabLarghezzaColonna) {
            for (int c = c1; c <= c2; ++c) larghezze[c - 1] = imp.valore.toInt();
            continue;
        }
        for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2; ++c) {
                Formato& f = celle[static_cast<size_t>(r - 1) * C + (c - 1)];
                switch (imp.codice) {
                case TabTesto: f.contenuto = imp.valore.toString(); break;
                case TabAllineamento: f.allineamento = Allineamento(imp.valore.toInt()); break;
                case TabAllineamentoImmagine: f.allineamentoImmagine = Allineamento(imp.valore.toInt()); break;
                case TabSfondo: f.sfondo = coloreDaValore(imp.valore.toLongLong()); break;
                case TabColoreTesto: f.testo = coloreDaValore(imp.valore.toLongLong()); break;
                case TabCarattere: f.carattere.nome = imp.valore.toString(); break;
                case TabDimensione: f.carattere.punti = imp.valore.toDouble(); break;
                case TabGrassetto: f.carattere.grassetto = imp.valore.toBool(); break;
                case TabCorsivo: f.carattere.corsivo = imp.valore.toBool(); break;
                case TabSottolineato: f.carattere.sottolineato = imp.valore.toBool(); break;
                case TabImmagine: f.immagine = imp.valore.value<QImage>(); break;
                case TabNumero: f.numero = imp.valore.toBool(); break;
                case TabSeparatoreDecimale: f.decimale = imp.valore.value<QChar>(); break;
                default: break;
                }
            }
    }

    // Columns without a width share what is left between the margins.
    int fisse = 0, libere = 0;
    for (const auto& l : larghezze) l ? fisse += *l : ++libere;
    // Example: 9000 twips between the margins, one column fixed at 3000 and two free columns give
    // 3000 each; a free column is never narrower than TwipPerPollice, even if the table then
    // passes the right margin.
    const int resto = libere ? std::max(TwipPerPollice, (larghezza() - mSinistro - mDestro - fisse) / libere) : 0;
    std::vector<int> xs(C + 1);
    xs[0] = t.sinistra.value_or(mSinistro);
    // xs holds C+1 edges, and column c spans from xs[c] to xs[c+1].
    for (int c = 0; c < C; ++c) xs[c + 1] = xs[c] + larghezze[c].value_or(resto);

    // A number that its cell does not show whole (a text would wrap, a number would be
    // cut) loses zeros after its decimal separator, as many as it must; when a digit that
    // counts would still be lost, it becomes as many marks as the column holds. It is
    // shown whole on one line, or wrapped on lines that each fit the column, all of them
    // inside a row of fixed height; a row that grows with its text grows to them.
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) {
            Formato& f = celle[static_cast<size_t>(r) * C + c];
            if (!f.numero || f.contenuto.isEmpty()) continue;
            const QFontMetricsF fm(fontDi(f.carattere));
            // The room for text is the column less MargineCella on each side, at least 1 twip;
            // alto is the fixed row height, or -1 when the row follows its text.
            const double largo = std::max(1, xs[c + 1] - xs[c] - 2 * MargineCella);
            const int alto = altezze[r];
            auto intero = [&](const QString& t) {
                if (fm.horizontalAdvance(t) <= largo) return true;
                const QRectF righe = fm.boundingRect(QRectF(0, 0, largo, 1e7), Qt::TextWordWrap, t);
                return righe.width() <= largo && (alto < 0 || righe.height() <= alto);
            };
            QString t = f.contenuto;
            bool cabe = intero(t);
            while (!cabe && comune::TogliZeroDecimale(t, f.decimale)) cabe = intero(t);
            if (cabe) {
                f.contenuto = t;
                continue;
            }
            const double segno = std::max(1.0, fm.horizontalAdvance(QLatin1Char('*')));
            // Example: 1000 twips of room and an asterisk 100 twips wide give ten asterisks; at
            // least one mark is always shown.
            f.contenuto = QString(std::max(1, static_cast<int>(largo / segno)), QLatin1Char('*'));
        }

    // Rows whose height follows the text: the tallest cell, wrapped in its column.
    for (int r = 0; r < R; ++r) {
        if (altezze[r] >= 0) continue;
        int h = 0;
        for (int c = 0; c < C; ++c) {
            const Formato& f = celle[static_cast<size_t>(r) * C + c];
            const QFontMetricsF fm(fontDi(f.carattere));
            // An empty cell still needs one line of its font.
            double alto = fm.lineSpacing();
            if (!f.contenuto.isEmpty()) {
                const double largo = std::max(1, xs[c + 1] - xs[c] - 2 * MargineCella);
                alto = fm.boundingRect(QRectF(0, 0, largo, 1e7), Qt::TextWordWrap, f.contenuto).height();
            }
            if (!f.immagine.isNull()) {
                // The picture at its own size (its dots per metre), narrowed to the column.
                const double dpm = f.immagine.dotsPerMeterX() > 0 ? f.immagine.dotsPerMeterX() : 3780;
                // Pixels over dots per metre give metres, then inches, then twips through
                // TwipPerPollice; a picture with no resolution uses 3780 dots per metre.
                double w = f.immagine.width() / dpm / 0.0254 * TwipPerPollice;
                double hi = f.immagine.height() / dpm / 0.0254 * TwipPerPollice;
                const double largo = xs[c + 1] - xs[c];
                // A picture wider than the whole column keeps its proportions as it narrows, so
                // one twice as wide has its height halved.
                if (w > largo && w > 0) hi *= largo / w;
                alto = std::max(alto, hi);
            }
            // The row takes its tallest cell plus MargineRiga above and below, so a cell 240 twips
            // tall gives a 300-twip row.
            h = std::max(h, static_cast<int>(std::ceil(alto)) + 2 * MargineRiga);
        }
        altezze[r] = h;
    }

    // Placing the rows and drawing each page's share with its borders.
    const int sinistra = xs.front(), destra = xs.back();
    std::vector<int> confini;  // tops of the rows of the page's share, then its bottom
    auto chiudiParte = [&]() {
        if (confini.empty()) return;
        // The share's top is the top of its first row, and its bottom is y, just below its last
        // row.
        const int alto = confini.front(), basso = y;
        // The all, rows-only and columns-only styles draw the outer box; the top, bottom and
        // top-and-bottom styles draw only those edges.
        const bool scatola = bordi == BordoTutti || bordi == BordoRighe || bordi == BordoColonne;
        if (bordi == BordoSopra || bordi == BordoSopraSotto || scatola) linea(sinistra, alto, destra, alto);
        if (bordi == BordoSotto || bordi == BordoSopraSotto || scatola) linea(sinistra, basso, destra, basso);
        if (scatola) {
            linea(sinistra, alto, sinistra, basso);
            linea(destra, alto, destra, basso);
        }
        if (bordi == BordoTutti || bordi == BordoRighe)
            for (size_t i = 1; i < confini.size(); ++i) linea(sinistra, confini[i], destra, confini[i]);
        if (bordi == BordoTutti || bordi == BordoColonne)
            for (int c = 1; c < C; ++c) linea(xs[c], alto, xs[c], basso);
        confini.clear();
    };
    for (int r = 0; r < R; ++r) {
        const int h = altezze[r];
        // A row moves to a new page only when this table already has a row on the current page, so
        // the table's first row is placed at y even if it crosses the bottom margin.
        if (!confini.empty() && y + h > fondo()) {
            // The share on the old page is closed first, so each page's part of the table gets its
            // own borders.
            chiudiParte();
            nuovaPagina();
        }
        confini.push_back(y);
        for (int c = 0; c < C; ++c) {
            Formato& f = celle[static_cast<size_t>(r) * C + c];
            Elemento e;
            e.tipo = Tipo::Cella;
            e.x = xs[c];
            e.y = y;
            e.larghezza = xs[c + 1] - xs[c];
            e.altezza = h;
            // Text and picture are moved into the element, since celle is not read after this
            // loop.
            e.testo = std::move(f.contenuto);
            e.carattere = f.carattere;
            e.coloreTesto = f.testo;
            e.sfondo = f.sfondo;
            e.allineamento = f.allineamento;
            e.immagine = std::move(f.immagine);
            e.allineamentoImmagine = f.allineamentoImmagine;
            e.riga = r + 1;
            e.colonna = c + 1;
            aggiungi(std::move(e));
        }
        y += h;
    }
    chiudiParte();
}

void MotoreStampa::setCornice(int sinistra, int alto, int destra, int basso) {
    // The corners are stored as given, in any order; disegnaImmagine sorts them.
    s->cornice = {sinistra, alto, destra, basso};
}

void MotoreStampa::disegnaImmagine(const QImage& immagine) {
    if (!s->serveDocumento()) return;
    s->errore.clear();
    if (immagine.isNull()) return;  // a missing picture draws nothing
    const auto [sinistra, alto, destra, basso] = s->cornice;
    Elemento e;
    e.tipo = Tipo::Immagine;
    // Example: a frame of 3000, 2000, 1000, 500 places the picture at 1000, 500 with size 2000 by
    // 1500, scaled to fill it.
    e.x = std::min(sinistra, destra);
    e.y = std::min(alto, basso);
    e.larghezza = std::abs(destra - sinistra);
    e.altezza = std::abs(basso - alto);
    e.immagine = immagine;
    s->aggiungi(std::move(e));
}

void MotoreStampa::setImpostazionePagina(int valore) { s->impostazionePagina = valore; }
int MotoreStampa::impostazionePagina() const { return s->impostazionePagina; }
void MotoreStampa::setGuideAnteprima(bool mostra) {
    // The signal is sent only on a real change, as in setZoom and setPaginaMostrata.
    if (s->guide == mostra) return;
    s->guide = mostra;
    emit anteprimaCambiata();
}
bool MotoreStampa::guideAnteprima() const { return s->guide; }

void MotoreStampa::setZoom(int percento) {
    // Zoom is clamped to 10..500 percent, so 800 becomes 500.
    const int z = std::clamp(percento, 10, 500);
    if (z == s->zoom) return;
    s->zoom = z;
    emit zoomCambiato(z);
}
int MotoreStampa::zoom() const { return s->zoom; }

void MotoreStampa::setPaginaMostrata(int pagina) {
    // The page is clamped to the existing pages, and to 1 when there are none.
    const int p = std::clamp(pagina, 1, std::max(1, numeroPagine()));
    if (p == s->paginaMostrata) return;
    s->paginaMostrata = p;
    emit anteprimaCambiata();
}
int MotoreStampa::paginaMostrata() const { return s->paginaMostrata; }
int MotoreStampa::numeroPagine() const { return static_cast<int>(s->doc.pagine.size()); }
// Outside preview mode no page is offered for preview, so the maximum is 0.
int MotoreStampa::paginaMassimaAnteprima() const { return s->anteprima ? numeroPagine() : 0; }

void MotoreStampa::setNomeLavoro(const QString& nome) { s->nomeLavoro = nome; }
bool MotoreStampa::stampaInAttesa() const { return s->inPausa; }
QString MotoreStampa::codaUltimaStampa() const { return s->codaPrecedente; }

QPrinter& MotoreStampa::stampante() {
    // The printer is created on first use at high resolution; invia takes it over, so a printer
    // set up here serves only the next print.
    if (!s->stampante) s->stampante = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *s->stampante;
}

bool MotoreStampa::dialogoStampante(int) {
    QPrinter& p = stampante();
    // The dialog edits the same printer object that the next print takes.
    if (dialogoStampanteDiProva()) return dialogoStampanteDiProva()(p);
    QPrintDialog dialogo(&p);
    return dialogo.exec() == QDialog::Accepted;
}

const Documento& MotoreStampa::documento() const { return s->doc; }
bool MotoreStampa::documentoAperto() const { return s->aperto; }
int MotoreStampa::stampeInviate() const { return s->stampe; }
QString MotoreStampa::ultimoErrore() const { return s->errore; }

bool convertiInPdf(const MotoreStampa& motore, const QString& file, QString* errore) {
    // Writes the engine's current document, open or closed, through the temporary-file path of
    // scriviPdf, so a failure keeps the earlier file.
    return scriviPdf(motore.documento(), file, errore);
}

}  // namespace stampa
