/*
 * Shows a modal list of articles, sorted by description or by code, starting from the typed text,
 * and hands back the code of the chosen one. The constructor builds a header label and a
 * fixed-width list, then Form_Load reads at most Stato.Parametri.max_ricerca rows of MagazAnag
 * into lines made by lineaArticolo. Enter or a double-click runs scegli, which cuts the code back
 * out of the current line with codiceDellaLinea into Stato.codice_scelto; Escape clears it and
 * rejects. Form_Load clears codice_scelto first, so a load that fails leaves no choice behind.
 */
#include "sellora/vendita/ricercam.h"

#include "piattaforma/db/db.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/stato.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace vendita {

namespace {

// Widths of the sort column: 31 for a description, 14 for a code; the code is cut out of
// the line at 32-44 or 1-13.
constexpr int ColonnaDescrizione = 31;
constexpr int ColonnaCodice = 14;

// A fixed-pitch font is needed because the columns are lined up only by padding with blanks; the
// TypeWriter hint asks for another monospace face when Courier New is absent.
QFont carattereFisso()
{
    QFont f(QStringLiteral("Courier New"), 9);
    f.setStyleHint(QFont::TypeWriter);
    return f;
}

}  // namespace

Ricercam::Ricercam(Tipo tipo, QWidget* parent) : QDialog(parent), tipo_(tipo)
{
    setObjectName(tipo == Tipo::PerDescrizione ? QStringLiteral("ricercam") : QStringLiteral("ricercam2"));
    setWindowTitle(QString());
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose, false);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(carattereFisso());
    Label1->setText(tipo == Tipo::PerDescrizione
                        ? QStringLiteral("Descrizione").leftJustified(ColonnaDescrizione) + QStringLiteral("Codice")
                        : QStringLiteral("Codice").leftJustified(ColonnaCodice) + QStringLiteral("Descrizione"));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setFont(carattereFisso());
    // The filter lets eventFilter take Enter and Escape before the list itself handles them.
    List1->installEventFilter(this);
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { scegli(); });

    auto* l = new QVBoxLayout(this);
    l->addWidget(Label1);
    l->addWidget(List1);
    resize(640, 360);

    Form_Load();
}

// For example, PerCodice with "AB12" and "Vite" gives "AB12" padded to 14 characters, then "Vite".
QString Ricercam::lineaArticolo(Tipo tipo, const QString& codice, const QString& descrizione)
{
    // A value longer than its column is cut to it, so the next column still lines up.
    if (tipo == Tipo::PerDescrizione)
        return descrizione.left(ColonnaDescrizione).leftJustified(ColonnaDescrizione) + codice;
    return codice.left(ColonnaCodice).leftJustified(ColonnaCodice) + descrizione;
}

// For PerDescrizione the code is the 13 characters from index 31, just past the padded
// description, with the blanks trimmed.
QString Ricercam::codiceDellaLinea(Tipo tipo, const QString& linea)
{
    if (tipo == Tipo::PerDescrizione)
        return linea.mid(ColonnaDescrizione, 13).trimmed();
    return linea.left(13).trimmed();
}

void Ricercam::Form_Load()
{
    using sellora::Stato;
    Stato.codice_scelto.clear();
    ui::CursoreAttesa cursore;

    // The wait cursor is restored before the box, so the clerk does not see a busy cursor over the
    // message.
    auto fallisce = [&](const QString& descrizione) {
        cursore.ripristina();
        ui::beep();
        ui::mostra(descrizione, ui::Stile::Esclamazione, QStringLiteral("Errore"));
    };

    db::Connessione* c = Stato.Connessione.get();
    const int massimo = Stato.Parametri.max_ricerca;
    if (!c || !c->aperta())
        return fallisce(QStringLiteral("Connessione al database non disponibile"));
    if (massimo < 0)
        return fallisce(QStringLiteral("Numero di righe non valido: %1").arg(massimo));

    const QString sql = tipo_ == Tipo::PerDescrizione
        ? QStringLiteral("select codice, descrizione from MagazAnag where descrizione >= ? order by descrizione")
        : QStringLiteral("select codice, descrizione from MagazAnag where codice >= ? order by codice");
    // No code or description holds a NUL, which a server text cannot hold and the server
    // refuses in a statement: the list starts where the text before it puts it.
    const QString da = Stato.testo_ricerca.section(QChar(u'\0'), 0, 0);
    // A null search text is bound as an empty text, so the comparison starts the list from the
    // first row.
    db::Lettura l = c->leggi(sql + c->limite(massimo), {da.isNull() ? QStringLiteral("") : da});
    if (!l.valida()) {
        const QString d = db::testoErroriAlCassiere(c->errori());
        c->pulisciErrori();
        return fallisce(d);
    }
    for (; !l.fine(); l.prossima()) {
        const db::Campo codice = l.campo(QStringLiteral("codice"));
        const db::Campo descrizione = l.campo(QStringLiteral("descrizione"));
        // A null field stops the load, but the lines already added stay in the list.
        if (codice.nullo() || descrizione.nullo())
            return fallisce(QStringLiteral("Uso non valido di Null"));
        List1->addItem(lineaArticolo(tipo_, codice.testo(), descrizione.testo()));
    }
    cursore.ripristina();
    // The first line is selected so that Enter at once picks it; with an empty list there is no
    // current item, and scegli stores "".
    if (List1->count() > 0)
        List1->setCurrentRow(0);
}

void Ricercam::scegli()
{
    const QListWidgetItem* voce = List1->currentItem();
    const QString linea = voce ? voce->text() : QString();
    sellora::Stato.codice_scelto = codiceDellaLinea(tipo_, linea);
    accept();
}

bool Ricercam::eventFilter(QObject* o, QEvent* e)
{
    if (o == List1 && e->type() == QEvent::KeyPress) {
        const int tasto = static_cast<QKeyEvent*>(e)->key();
        if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter) {
            scegli();
            return true;
        }
        if (tasto == Qt::Key_Escape) {
            sellora::Stato.codice_scelto.clear();
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

}  // namespace vendita
