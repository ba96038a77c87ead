/*
 * The article search dialog, built in code. The constructor makes every control, then Form_Load
 * centres it, sets the columns, fills the three price-list combos and applies the settings
 * remembered in the program folder. Enter in Text1 cleans the text and turns it into a query
 * through the ricerca functions; riempiLista runs it with leggiRighe and hands the rows to
 * ModelloRisultati in one replacement. Taking a row writes its code to Stato.codice_scelto and
 * accepts, and Esc clears it and rejects. The first done() writes the settings back, and chiusa_
 * makes each later close or row gesture a no-op.
 */
#include "sellora/ricerca/ricercam7.h"

#include "comune/numeri.h"
#include "piattaforma/db/db.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/aspetto.h"
#include "sellora/accesso/date.h"
#include "sellora/accesso/stato.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTreeView>

using sellora::Stato;
namespace aspetto = sellora::aspetto;

namespace ricerca {

namespace {

// Shown when preparaRicerca answers TroppeParole, that is for more than two blanks in the cleaned
// text.
const QString TroppeParole = QStringLiteral("Si possono ricercare massimo 3 parole");
const QString TitoloErrore = QStringLiteral("Errore");
// didascaliaListino appends the combo's number to this prefix, giving captions such as "Listino
// 12".
const QString Listino = QStringLiteral("Listino ");

// Geometry of the boxes, in twips: left, top, width, height.
struct Posto {
    // Values are in twips, as aspetto::colloca and aspetto::dimensioni take them.
    int x, y, l, a;
};

// Index i matches campi[i] of Impostazioni and of the search queries.
const std::array<const char*, NumeroCampi> DidascalieCampi{
    "Codice", "Descrizione", "Descrizi. agg.", "Categoria", "Campo libero 1", "Campo libero 2"};
const std::array<Posto, NumeroCampi> PostiCampi{{
    {240, 360, 1530, 255}, {240, 600, 1530, 255}, {240, 840, 1530, 255},
    {1800, 360, 1530, 255}, {1800, 600, 1650, 255}, {1800, 840, 1650, 255},
}};
// Box k shows or hides result column k+1, because column 0, the code, has no box. For example, box
// 9 "Esistenza" governs column 10 "Esistenza". The three "List." boxes govern the price columns 7
// to 9.
const std::array<const char*, NumeroScelteColonne> DidascalieScelte{
    "Descrizione", "Descriz. agg.1", "Descriz. agg.2", "Categoria", "Libero 1", "Libero 2", "List.",
    "List.", "List.", "Esistenza", "Impegnato", "Ordinato", "Disponibilità"};
const std::array<Posto, NumeroScelteColonne> PostiScelte{{
    {3840, 360, 1530, 255}, {3840, 600, 1560, 255}, {3840, 840, 1560, 255},
    {5520, 360, 1170, 255}, {5520, 600, 1170, 255}, {5520, 840, 1170, 255},
    {6840, 360, 690, 255},  {6840, 840, 690, 255},  {8280, 360, 690, 255},
    {8280, 840, 1170, 255}, {9720, 360, 1290, 255}, {9720, 600, 1290, 255}, {9720, 840, 1410, 255},
}};
// Each combo sits just right of one of the three "List." boxes placed at indexes 6 to 8 of
// PostiScelte.
const std::array<Posto, NumeroListini> PostiListini{{
    {7560, 340, 615, 330}, {7560, 760, 615, 330}, {9000, 340, 615, 330},
}};

struct Colonna {
    const char* didascalia;
    int larghezza;
    bool destra;
};
// One entry per result column, in the same order as RigaRisultato. The three "Listino " captions
// get their number at run time. The last, narrow column is empty.
const std::array<Colonna, NumeroColonne> Colonne{{
    {"Codice", LarghezzaCodice, false},
    {"Descrizione", LarghezzaColonna, false},
    {"Descriz.agg. 1", LarghezzaColonna, false},
    {"Descriz.agg. 2", LarghezzaColonna, false},
    {"Categoria", LarghezzaColonna, false},
    {"Libero 1", LarghezzaColonna, false},
    {"Libero 2", LarghezzaColonna, false},
    {"Listino ", LarghezzaColonna, true},
    {"Listino ", LarghezzaColonna, true},
    {"Listino ", LarghezzaColonna, true},
    {"Esistenza", LarghezzaColonna, true},
    {"Impegnato", LarghezzaColonna, true},
    {"Ordinato", LarghezzaColonna, true},
    {"Disponibilità", LarghezzaColonna, true},
    {"", LarghezzaUltima, true},
}};

// Only a fully checked box counts as on; any other state gives 0.
int valore(const QCheckBox* c)
{
    return c->checkState() == Qt::Checked ? 1 : 0;
}

}  // namespace

// The rows of the result list. A search replaces them all at once (one removal, one
// insertion), so a large result costs no per-row repaint, and the columns keep their
// widths.
class ModelloRisultati : public QAbstractTableModel {
public:
    // Headers start from the Colonne captions, and didascalia() can later replace them one by one.
    explicit ModelloRisultati(QObject* parent) : QAbstractTableModel(parent)
    {
        for (int i = 0; i < NumeroColonne; ++i)
            didascalie_[i] = QString::fromUtf8(Colonne[i].didascalia);
    }

    int rowCount(const QModelIndex& p = QModelIndex()) const override
    {
        // A flat table: only the invisible root has children.
        return p.isValid() ? 0 : static_cast<int>(righe_.size());
    }
    int columnCount(const QModelIndex& p = QModelIndex()) const override
    {
        return p.isValid() ? 0 : NumeroColonne;
    }
    QVariant data(const QModelIndex& i, int ruolo) const override
    {
        // Rejects an index past the rows, such as one left over from before a replacement.
        if (!i.isValid() || i.row() >= righe_.size())
            return QVariant();
        if (ruolo == Qt::DisplayRole)
            return righe_[i.row()][i.column()];
        if (ruolo == Qt::TextAlignmentRole)
            return allineamento(i.column());
        return QVariant();
    }
    QVariant headerData(int sezione, Qt::Orientation o, int ruolo) const override
    {
        if (o != Qt::Horizontal || sezione < 0 || sezione >= NumeroColonne)
            return QVariant();
        if (ruolo == Qt::DisplayRole)
            return didascalie_[sezione];
        if (ruolo == Qt::TextAlignmentRole)
            return allineamento(sezione);
        return QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        // Rows can be selected but never edited.
        return i.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // The section is not checked against the array. The shown callers pass 0 to 14 from
    // CreaColonne and 7 to 9 from didascaliaListino.
    void didascalia(int sezione, const QString& testo)
    {
        didascalie_[sezione] = testo;
        emit headerDataChanged(Qt::Horizontal, sezione, sezione);
    }
    // Taken by value and moved in. An empty argument only clears, which is what riempiLista does
    // before each read.
    void sostituisci(QList<RigaRisultato> righe)
    {
        if (!righe_.isEmpty()) {
            // The begin/end pairs tell the view which rows go. The range is inclusive, so 5 old
            // rows give 0 to 4.
            beginRemoveRows(QModelIndex(), 0, static_cast<int>(righe_.size()) - 1);
            righe_.clear();
            endRemoveRows();
        }
        if (!righe.isEmpty()) {
            beginInsertRows(QModelIndex(), 0, static_cast<int>(righe.size()) - 1);
            righe_ = std::move(righe);
            endInsertRows();
        }
    }

private:
    static QVariant allineamento(int colonna)
    {
        // Returned as int, the form item views read for TextAlignmentRole.
        return static_cast<int>(Colonne[colonna].destra ? Qt::AlignRight | Qt::AlignVCenter
                                                        : Qt::AlignLeft | Qt::AlignVCenter);
    }

    std::array<QString, NumeroColonne> didascalie_;
    QList<RigaRisultato> righe_;
};

// The controls must exist before Form_Load fills the combos and reads the boxes.
ricercam7::ricercam7(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ricercam7"));
    setWindowTitle(QString());
    setModal(true);
    creaControlli();
    Form_Load();
}

ricercam7::~ricercam7() = default;

void ricercam7::creaControlli()
{
    aspetto::sfondo(this, aspetto::SfondoFinestra);
    aspetto::dimensioni(this, 11370, 5310);
    const QFont didascalie = aspetto::carattereDidascalie();

    // The two panels behind the boxes; made first, so they stay below them.
    Image2 = new QFrame(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    aspetto::colloca(Image2, 80, 120, 3525, 1065);
    Image1 = new QFrame(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    aspetto::colloca(Image1, 3720, 120, 7545, 1080);
    for (QFrame* f : {Image1, Image2})
        f->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    for (int i = 0; i < NumeroCampi; ++i) {
        auto* c = new QCheckBox(QString::fromUtf8(DidascalieCampi[i]), this);
        c->setObjectName(QStringLiteral("Check%1").arg(i + 1));
        c->setFont(didascalie);
        // Field boxes start on. The remembered settings applied in Form_Load may turn them off.
        c->setChecked(true);
        aspetto::colloca(c, PostiCampi[i].x, PostiCampi[i].y, PostiCampi[i].l, PostiCampi[i].a);
        Check[i] = c;
    }
    // Only the column defaults of a fresh Impostazioni are used here.
    const Impostazioni iniziali;
    for (int k = 0; k < NumeroScelteColonne; ++k) {
        auto* c = new QCheckBox(QString::fromUtf8(DidascalieScelte[k]), this);
        c->setObjectName(QStringLiteral("Checkx(%1)").arg(k + 1));
        c->setFont(didascalie);
        // This is set before the connect below, so no column is resized while the dialog is built.
        // Widths come later from CreaColonne and ImpostaColonne.
        c->setChecked(iniziali.colonne[k] == 1);
        aspetto::colloca(c, PostiScelte[k].x, PostiScelte[k].y, PostiScelte[k].l, PostiScelte[k].a);
        // A value set by the program shows or hides the column as a click does.
        connect(c, &QCheckBox::stateChanged, this, [this, k] { sceltaColonna(k); });
        Checkx[k] = c;
    }
    for (int k = 0; k < NumeroListini; ++k) {
        auto* c = new QComboBox(this);
        c->setObjectName(QStringLiteral("Combo%1").arg(k + 1));
        c->setFont(didascalie);
        aspetto::colloca(c, PostiListini[k].x, PostiListini[k].y, PostiListini[k].l, PostiListini[k].a);
        Combo[k] = c;
    }

    Label2 = new QLabel(QStringLiteral("Testo da ricercare (+ Invio   max 3 parole)"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(didascalie);
    aspetto::colloca(Label2, 120, 1200, 3855, 255);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setFont(aspetto::carattereCampi());
    aspetto::colloca(Text1, 120, 1440, 3735, 255);
    connect(Text1, &QLineEdit::returnPressed, this, [this] {
        // An empty box starts no search. Spaces alone still go through RicercaParole and are
        // cleaned there.
        if (!Text1->text().isEmpty())
            RicercaParole();
    });

    // Used as a flat list: no root decoration, no expansion and no sorting, so rows keep the
    // query's order.
    XPLV1 = new QTreeView(this);
    XPLV1->setObjectName(QStringLiteral("XPLV1"));
    XPLV1->setFont(aspetto::carattereCampi());
    XPLV1->setRootIsDecorated(false);
    XPLV1->setItemsExpandable(false);
    XPLV1->setUniformRowHeights(true);
    XPLV1->setSortingEnabled(false);
    XPLV1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    XPLV1->setSelectionBehavior(QAbstractItemView::SelectRows);
    XPLV1->setSelectionMode(QAbstractItemView::SingleSelection);
    XPLV1->setAllColumnsShowFocus(true);
    modello_ = new ModelloRisultati(this);
    XPLV1->setModel(modello_);
    // A zero minimum lets a hidden column shrink to width 0 instead of being removed.
    XPLV1->header()->setMinimumSectionSize(0);
    XPLV1->header()->setStretchLastSection(false);
    XPLV1->header()->setSectionsMovable(false);
    XPLV1->header()->setSectionsClickable(false);
    aspetto::colloca(XPLV1, 120, 1800, 11160, 3435);
    // Both gestures of the list take the row (Enter or a double click; activation comes
    // with a double click on most styles, so a row is taken once).
    connect(XPLV1, &QTreeView::activated, this, &ricercam7::prendiRiga);
    connect(XPLV1, &QTreeView::doubleClicked, this, &ricercam7::prendiRiga);

    // Tab order: search box, field boxes, column boxes, list, price lists.
    QWidget* prima = Text1;
    // Each call chains the next control after the previous one, starting from Text1.
    auto segue = [&prima](QWidget* w) {
        setTabOrder(prima, w);
        prima = w;
    };
    for (QCheckBox* c : Check)
        segue(c);
    for (QCheckBox* c : Checkx)
        segue(c);
    segue(XPLV1);
    for (QComboBox* c : Combo)
        segue(c);

    // The dialog sees every key first, so Esc leaves from any control.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // The search box takes the first keystrokes.
    Text1->setFocus();
}

void ricercam7::Form_Load()
{
    aspetto::centra(this);
    CreaColonne();
    ImpostaColonne();
    // Cleared so that leaving without taking a row leaves no code from an earlier use.
    Stato.codice_scelto.clear();
    for (int k = 0; k < NumeroListini; ++k) {
        for (int n = 1; n <= UltimoListino; ++n)
            Combo[k]->addItem(QString::number(n));
        // The defaults are lists 1, 2 and 3, because index k holds the number k+1.
        Combo[k]->setCurrentIndex(k);
        // The caption follows a later change of the combo. The first captions are set at the end
        // of Form_Load, since applica may leave an index unchanged and so emit nothing.
        connect(Combo[k], &QComboBox::currentIndexChanged, this, [this, k] { didascaliaListino(k); });
    }
    // Starts from what the controls show, so whatever the files cannot give keeps these values.
    Impostazioni imp = impostazioni();
    leggiImpostazioni(Stato.cartella_app, imp);
    // The combos must already hold their items, since list number n is selected as index n-1.
    applica(imp);
    for (int k = 0; k < NumeroListini; ++k)
        didascaliaListino(k);
}

// Gives every column its full width again, hidden ones included, so ImpostaColonne must follow.
void ricercam7::CreaColonne()
{
    // The captions and alignments belong to the model; here the widths.
    for (int i = 0; i < NumeroColonne; ++i) {
        modello_->didascalia(i, QString::fromUtf8(Colonne[i].didascalia));
        XPLV1->header()->resizeSection(i, Colonne[i].larghezza);
    }
}

void ricercam7::ImpostaColonne()
{
    for (int k = 0; k < NumeroScelteColonne; ++k) {
        // Column k+1, because column 0 is the code.
        if (valore(Checkx[k]) == 0)
            XPLV1->header()->resizeSection(k + 1, 0);
    }
}

void ricercam7::applica(const Impostazioni& imp)
{
    for (int i = 0; i < NumeroCampi; ++i)
        Check[i]->setChecked(imp.campi[i] == 1);
    for (int k = 0; k < NumeroScelteColonne; ++k)
        Checkx[k]->setChecked(imp.colonne[k] == 1);
    for (int k = 0; k < NumeroListini; ++k)
        Combo[k]->setCurrentIndex(imp.listini[k] - 1);
}

Impostazioni ricercam7::impostazioni() const
{
    Impostazioni imp;
    for (int i = 0; i < NumeroCampi; ++i)
        imp.campi[i] = valore(Check[i]);
    for (int k = 0; k < NumeroScelteColonne; ++k)
        imp.colonne[k] = valore(Checkx[k]);
    for (int k = 0; k < NumeroListini; ++k)
        imp.listini[k] = static_cast<int>(comune::Val(Combo[k]->currentText()));
    return imp;
}

void ricercam7::sceltaColonna(int k)
{
    // A column shown again gets LarghezzaColonna, not the width it had before hiding.
    XPLV1->header()->resizeSection(k + 1, valore(Checkx[k]) == 1 ? LarghezzaColonna : 0);
}

void ricercam7::didascaliaListino(int k)
{
    // Combo k names result column 7+k. For example, Combo2 set to "12" makes column 8 "Listino
    // 12".
    modello_->didascalia(7 + k, Listino + Combo[k]->currentText());
}

void ricercam7::RicercaParole()
{
    // The cleaned text is written back first, so the box shows exactly what is split and searched.
    Text1->setText(pulisciTesto(Text1->text()));
    std::array<int, NumeroCampi> campi{};
    for (int i = 0; i < NumeroCampi; ++i)
        campi[i] = valore(Check[i]);
    const Preparata p = preparaRicerca(Text1->text(), campi);
    switch (p.richiesta) {
    case Richiesta::TroppeParole:
        ui::mostra(TroppeParole, ui::Stile::Ok | ui::Stile::Esclamazione, QString());
        return;
    case Richiesta::NienteDaCercare:
        return;
    case Richiesta::Cerca:
        // Text with no blank is searched by RicercaSemplice, and p.query is then unused.
        if (!Text1->text().contains(QLatin1Char(' ')))
            return RicercaSemplice();
        riempiLista(p.query);
        return;
    }
}

void ricercam7::RicercaSemplice()
{
    std::array<int, NumeroCampi> campi{};
    for (int i = 0; i < NumeroCampi; ++i)
        campi[i] = valore(Check[i]);
    // With every field box off there is no query, and the list keeps whatever it held.
    if (const std::optional<Interrogazione> q = ricercaSemplice(Text1->text(), campi))
        riempiLista(*q);
}

void ricercam7::riempiLista(const Interrogazione& q)
{
    ui::CursoreAttesa cursore;
    // Old rows go before the read, so with no connection the list is left empty and nothing is
    // said.
    modello_->sostituisci({});
    db::Connessione* c = Stato.Connessione.get();
    if (!c)
        return;
    OpzioniRighe o;
    for (int k = 0; k < NumeroListini; ++k)
        o.listini[k] = static_cast<int>(comune::Val(Combo[k]->currentText()));
    o.magazzino = Stato.magazzino_corrente;
    o.numero_dec = Stato.Parametri.numero_dec;
    o.decimali_quantita = Stato.Parametri.decimali_quantita;
    QString errore;
    // errore stays empty when the list came back whole.
    modello_->sostituisci(leggiRighe(*c, q, o, &errore));
    // A list that is not whole says so: empty, it would read as "nothing found"; short,
    // as all there is.
    if (!errore.isEmpty()) {
        // The normal cursor comes back before the message, which would otherwise wait under the
        // busy cursor.
        cursore.ripristina();
        ui::beep();
        ui::mostra(errore, ui::Stile::Esclamazione, TitoloErrore);
    }
}

void ricercam7::prendiRiga(const QModelIndex& indice)
{
    // After done() has run, a second gesture on the same row, such as activation and a double
    // click together, takes nothing more.
    if (chiusa_ || !indice.isValid())
        return;
    // The code always comes from column 0, whatever cell was used. codiceDellaCella undoubles "&"
    // and trims the blanks.
    Stato.codice_scelto = codiceDellaCella(modello_->index(indice.row(), 0).data().toString());
    accept();
}

void ricercam7::Form_QueryUnload()
{
    // A folder that cannot be written shows nothing: the dialog closes all the same.
    scriviImpostazioni(Stato.cartella_app, impostazioni());
}

void ricercam7::done(int esito)
{
    // done() can be reached more than once, so the settings are written only on the first close.
    if (!chiusa_) {
        chiusa_ = true;
        Form_QueryUnload();
    }
    QDialog::done(esito);
}

bool ricercam7::eventFilter(QObject* o, QEvent* e)
{
    // Only the right press is seen here. The event is not consumed and goes on to the base filter.
    if (o == Text1 && e->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton)
        sellora::NessunaAzione();
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Esc works from any child, thanks to the filter. Returning true keeps the child from
        // handling the key too.
        if (k->key() == Qt::Key_Escape) {
            Stato.codice_scelto.clear();
            reject();
            return true;
        }
        // Consumed, so the view's own Enter handling does not take the row a second time.
        if (o == XPLV1 && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            prendiRiga(XPLV1->currentIndex());
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void apriRicercam7(QWidget* padre)
{
    // Modal and on the stack. The caller reads the chosen code from Stato.codice_scelto.
    ricercam7 dialogo(padre);
    dialogo.exec();
}

}  // namespace ricerca
