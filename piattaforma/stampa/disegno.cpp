// Measures, colours, font faces and the one renderer of the page model.
#include "piattaforma/stampa/motore_stampa.h"
#include "piattaforma/stampa/interno.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>

#include <cmath>

namespace stampa {

// Accepts a signed decimal number, with an optional cm, mm or in unit in any case and spaces
// around it; a number with no unit is already in twips. "2.54cm" and "1in" both give
// TwipPerPollice and "720" gives 720, while "1,5cm" gives nullopt.
std::optional<int> misuraInTwip(const QString& misura) {
    static const QRegularExpression forma(
        QStringLiteral(R"(^\s*([+-]?(?:\d+(?:\.\d*)?|\.\d+))\s*(cm|mm|in)?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = forma.match(misura);
    if (!m.hasMatch()) return std::nullopt;
    const double valore = m.captured(1).toDouble();
    const QString unita = m.captured(2).toLower();
    double twip = valore;
    if (unita == QLatin1String("cm"))
        twip = valore * TwipPerPollice / 2.54;
    else if (unita == QLatin1String("mm"))
        twip = valore * TwipPerPollice / 25.4;
    else if (unita == QLatin1String("in"))
        twip = valore * TwipPerPollice;
    // Results beyond a billion twips either way are refused, which keeps the rounded value inside
    // int.
    if (!std::isfinite(twip) || std::fabs(twip) > 1e9) return std::nullopt;
    return static_cast<int>(std::lround(twip));
}

QColor coloreDaValore(qint64 valore) {
    // The low byte is red, the next is green and the next is blue; higher bits are dropped, so
    // 0xFF gives pure red and 0xFF0000 gives pure blue.
    const auto v = static_cast<quint32>(valore);
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// Compares the trimmed, lower-case name with a few common family names and maps each to a
// substitute family; any other name comes back exactly as given, untrimmed.
QString famigliaEffettiva(const QString& nome) {
    const QString n = nome.trimmed().toLower();
    if (n == QLatin1String("courier new") || n == QLatin1String("courier")) return QStringLiteral("Liberation Mono");
    if (n == QLatin1String("arial") || n == QLatin1String("ms sans serif") || n == QLatin1String("helvetica"))
        return QStringLiteral("Liberation Sans");
    if (n == QLatin1String("times new roman") || n == QLatin1String("times")) return QStringLiteral("Liberation Serif");
    return nome;
}

// The size is in hundredths of a millimetre: pixels over dots per metre give metres, times 100000.
// A 96-pixel-wide picture with no resolution falls back to 96 dpi, so 0.0254 m gives 2540. A null
// image gives an empty size.
QSize dimensioniHimetric(const QImage& immagine) {
    if (immagine.isNull()) return {};
    auto centesimi = [](int pixel, int puntiPerMetro) {
        const double dpm = puntiPerMetro > 0 ? puntiPerMetro : 96 / 0.0254;
        return static_cast<int>(std::lround(pixel / dpm * 100000.0));
    };
    return QSize(centesimi(immagine.width(), immagine.dotsPerMeterX()),
                 centesimi(immagine.height(), immagine.dotsPerMeterY()));
}

QFont fontDi(const Carattere& c) {
    QFont f(famigliaEffettiva(c.nome));
    // Sizes that round to 0 are raised to 1, because QFont ignores a pixel size below 1.
    f.setPixelSize(std::max(1, puntiInTwip(c.punti)));
    f.setBold(c.grassetto);
    f.setItalic(c.corsivo);
    f.setUnderline(c.sottolineato);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

QList<Elemento> Documento::elementi() const {
    QList<Elemento> tutti;
    for (const auto& p : pagine) tutti += p.elementi;
    return tutti;
}

// Page numbers are 1-based, and a number outside 1..count gives an empty list; only text and cell
// elements contribute.
QStringList Documento::testi(int pagina) const {
    QStringList t;
    if (pagina < 1 || pagina > pagine.size()) return t;
    for (const auto& e : pagine[pagina - 1].elementi)
        if (e.tipo == Tipo::Testo || e.tipo == Tipo::Cella) t << e.testo;
    return t;
}

QString Documento::descrizione() const {
    // These names are indexed by the value of Tipo, so their order must follow the enum's.
    static const char* const nomi[] = {"Testo", "Cella", "Linea", "Immagine"};
    QStringList righe;
    for (const auto& p : pagine)
        for (const auto& e : p.elementi) {
            // One line per element, for example p1 Cella r2 c3 720,1440 3000x300 Arial 10 g
            // "Totale".
            QString r = QStringLiteral("p%1 %2").arg(e.pagina).arg(QLatin1String(nomi[int(e.tipo)]));
            if (e.tipo == Tipo::Cella) r += QStringLiteral(" r%1 c%2").arg(e.riga).arg(e.colonna);
            r += QStringLiteral(" %1,%2 %3x%4").arg(e.x).arg(e.y).arg(e.larghezza).arg(e.altezza);
            if (e.tipo == Tipo::Testo || e.tipo == Tipo::Cella) {
                r += QStringLiteral(" %1 %2").arg(e.carattere.nome).arg(e.carattere.punti);
                if (e.carattere.grassetto) r += QStringLiteral(" g");
                if (e.carattere.corsivo) r += QStringLiteral(" c");
                if (e.carattere.sottolineato) r += QStringLiteral(" s");
                r += QStringLiteral(" \"%1\"").arg(e.testo);
            }
            if (e.tipo == Tipo::Linea) r += QStringLiteral(" %1 %2").arg(e.colorePenna.name()).arg(e.spessore);
            if (!e.immagine.isNull()) r += QStringLiteral(" immagine %1x%2").arg(e.immagine.width()).arg(e.immagine.height());
            righe << r;
        }
    return righe.join(QLatin1Char('\n'));
}

namespace {

Qt::Alignment allineamentoQt(Allineamento a) {
    switch (a) {
    case Allineamento::Centro: return Qt::AlignHCenter;
    case Allineamento::Destra: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

QPen pennaDi(const Elemento& e) {
    QPen pen(e.colorePenna);
    // Width 0 is the thinnest line the device draws; QPen's own cosmetic 0 does that.
    pen.setWidthF(e.spessore);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// The picture fitted into the box with its proportions, aligned across, centred down.
QRectF rettangoloImmagine(const QImage& im, const QRectF& box, Allineamento a) {
    // A null picture or an empty box gives an empty rectangle, which the caller skips. For
    // example, a 200x100 picture in a 1000x1000 box scales by min(5,10)=5 to 1000x500 and sits 250
    // below the box top.
    if (im.isNull() || box.width() <= 0 || box.height() <= 0) return {};
    const double scala = std::min(box.width() / im.width(), box.height() / im.height());
    const QSizeF d(im.width() * scala, im.height() * scala);
    double x = box.left();
    if (a == Allineamento::Centro) x += (box.width() - d.width()) / 2;
    if (a == Allineamento::Destra) x += box.width() - d.width();
    return QRectF(QPointF(x, box.top() + (box.height() - d.height()) / 2), d);
}

}  // namespace

void disegnaPagina(QPainter& p, const Pagina& pagina) {
    // The painter state is saved and restored so that the fonts, pens and hints set here do not
    // carry over into the caller's later drawing.
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const auto& e : pagina.elementi) {
        switch (e.tipo) {
        case Tipo::Testo:
            if (e.testo.isEmpty()) break;
            p.setFont(fontDi(e.carattere));
            p.setPen(e.coloreTesto);
            // The box is the measured width plus 2000 twips, and TextDontClip lets glyphs pass its
            // edge, so a text drawn slightly wider than it was measured is not cut.
            p.drawText(QRectF(e.x, e.y, std::max(e.larghezza, 1) + 2000, std::max(e.altezza, 1)),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, e.testo);
            break;
        case Tipo::Cella: {
            const QRectF box(e.x, e.y, e.larghezza, e.altezza);
            // The background is drawn first, then the picture, then the text, so the text lies
            // over both.
            if (e.sfondo) p.fillRect(box, *e.sfondo);
            if (!e.immagine.isNull()) {
                const QRectF r = rettangoloImmagine(e.immagine, box, e.allineamentoImmagine);
                if (!r.isEmpty()) p.drawImage(r, e.immagine);
            }
            if (!e.testo.isEmpty()) {
                p.setFont(fontDi(e.carattere));
                p.setPen(e.coloreTesto);
                // The text keeps MargineCella of blank on each side, wraps at word boundaries
                // within that space and is centred vertically.
                const QRectF testo = box.adjusted(MargineCella, 0, -MargineCella, 0);
                p.drawText(testo, allineamentoQt(e.allineamento) | Qt::AlignVCenter | Qt::TextWordWrap,
                           e.testo);
            }
            break;
        }
        case Tipo::Linea:
            p.setPen(pennaDi(e));
            // larghezza and altezza are signed offsets to the end point, so a line can run in any
            // direction.
            p.drawLine(QPointF(e.x, e.y), QPointF(e.x + e.larghezza, e.y + e.altezza));
            break;
        case Tipo::Immagine:
            if (!e.immagine.isNull())
                p.drawImage(QRectF(e.x, e.y, e.larghezza, e.altezza).normalized(), e.immagine);
            break;
        }
    }
    p.restore();
}

namespace {

QPageLayout impaginazione(const Pagina& pagina) {
    // The size is given short side by long side in inches, and the orientation picks which way
    // round, so a page wider than tall becomes the same sheet in landscape. There are no margins,
    // so twip 0,0 is the paper's corner.
    const double corto = std::min(pagina.larghezza, pagina.altezza) / double(TwipPerPollice);
    const double lungo = std::max(pagina.larghezza, pagina.altezza) / double(TwipPerPollice);
    const QPageSize formato(QSizeF(corto, lungo), QPageSize::Inch, QString(), QPageSize::ExactMatch);
    return QPageLayout(formato,
                       pagina.larghezza > pagina.altezza ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

void inTwip(QPainter& p, const QPaintDevice& d) {
    // The transform is reset first; otherwise each page would multiply the previous page's scale.
    // Device dots per inch over twips per inch lets all later drawing use twips.
    p.resetTransform();
    p.scale(d.logicalDpiX() / double(TwipPerPollice), d.logicalDpiY() / double(TwipPerPollice));
}

}  // namespace

bool disegnaDocumento(const Documento& d, QPagedPaintDevice& dispositivo, QString* errore) {
    auto fallito = [&](const QString& perche) {
        if (errore) *errore = perche;
        return false;
    };
    if (d.pagine.isEmpty()) return fallito(QStringLiteral("Il documento non ha pagine."));
    // The first page's layout is set before begin, which opens the device on its current layout;
    // each later page sets its own layout before newPage.
    dispositivo.setPageLayout(impaginazione(d.pagine.first()));
    QPainter p;
    if (!p.begin(&dispositivo)) return fallito(QStringLiteral("Impossibile aprire il dispositivo di stampa."));
    for (qsizetype i = 0; i < d.pagine.size(); ++i) {
        if (i > 0) {
            dispositivo.setPageLayout(impaginazione(d.pagine[i]));
            if (!dispositivo.newPage()) {
                // The painter is ended before returning, so the device is not left with an active
                // painter.
                p.end();
                return fallito(QStringLiteral("Impossibile aggiungere una pagina."));
            }
        }
        inTwip(p, dispositivo);
        disegnaPagina(p, d.pagine[i]);
    }
    if (!p.end()) return fallito(QStringLiteral("Impossibile completare la stampa."));
    // On success any earlier message is cleared, so a caller can pass the same string across
    // calls.
    if (errore) errore->clear();
    return true;
}

QImage immaginePagina(const Pagina& pagina, double dpi) {
    // The pixel size is the page size in inches times dpi, rounded and at least 1; storing dots
    // per metre lets the image carry its resolution.
    const QSize px(std::max(1, int(std::lround(pagina.larghezza * dpi / TwipPerPollice))),
                   std::max(1, int(std::lround(pagina.altezza * dpi / TwipPerPollice))));
    QImage im(px, QImage::Format_RGB32);
    im.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    im.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    // Pixels of a new QImage are undefined until filled, so the page starts white.
    im.fill(Qt::white);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(dpi / TwipPerPollice, dpi / TwipPerPollice);
    disegnaPagina(p, pagina);
    return im;
}

bool scriviPdf(const Documento& d, QIODevice& uscita, QString* errore) {
    QPdfWriter pdf(&uscita);
    // This resolution is the logical dpi that inTwip turns into the twip scale for every page.
    pdf.setResolution(1200);
    pdf.setCreator(QStringLiteral("Sellora"));
    return disegnaDocumento(d, pdf, errore);
}

bool scriviPdf(const Documento& d, const QString& file, QString* errore) {
    auto fallito = [&](const QString& perche) {
        if (errore) *errore = perche;
        return false;
    };
    // A blank name or an empty document is refused before any file is opened, so the target is not
    // touched.
    if (file.trimmed().isEmpty()) return fallito(QStringLiteral("Nome del file PDF vuoto."));
    if (d.pagine.isEmpty()) return fallito(QStringLiteral("Il documento non ha pagine."));
    // The PDF goes to a temporary file beside the target, which replaces the target only
    // once it is whole: a drawing or a write that fails half way (a full disk) leaves the
    // user's earlier file as it was.
    QSaveFile uscita(file);
    if (!uscita.open(QIODevice::WriteOnly))
        return fallito(QStringLiteral("Impossibile scrivere il file %1: %2").arg(file, uscita.errorString()));
    QString perche;
    bool riuscito = scriviPdf(d, uscita, &perche);
    // A write that failed (a full disk, a file size limit) leaves the file short or empty:
    // that is a file that could not be written, not an empty document.
    if (riuscito && (!uscita.flush() || uscita.error() != QFileDevice::NoError)) {
        riuscito = false;
        perche = QStringLiteral("Impossibile scrivere il file %1: %2").arg(file, uscita.errorString());
    } else if (riuscito && uscita.size() == 0) {
        riuscito = false;
        perche = QStringLiteral("Il file %1 è vuoto.").arg(file);
    }
    if (!riuscito) {
        // Every failure after open passes through here and drops the temporary file before
        // returning.
        uscita.cancelWriting();
        // A failure that has no message gets a generic one naming the file.
        return fallito(perche.isEmpty() ? QStringLiteral("Impossibile scrivere il file %1").arg(file) : perche);
    }
    // commit puts the finished file in place of the target; if that fails, the error gives the
    // file and the reason.
    if (!uscita.commit())
        return fallito(QStringLiteral("Impossibile scrivere il file %1: %2").arg(file, uscita.errorString()));
    if (errore) errore->clear();
    return true;
}

}  // namespace stampa
