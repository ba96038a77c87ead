#include "sellora/vendita/docdoc.h"

#include "comune/numeri.h"
#include "piattaforma/db/db.h"
#include "piattaforma/ui/campi.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/aspetto.h"
#include "sellora/accesso/date.h"
#include "sellora/accesso/esci.h"
#include "sellora/accesso/letture_anticipate.h"
#include "sellora/accesso/login.h"
#include "sellora/accesso/stato.h"
#include "sellora/ricerca/ricercam7.h"
#include "sellora/stampa/stampamodulo.h"
#include "sellora/vendita/articolo.h"
#include "sellora/vendita/registrazione.h"
#include "sellora/vendita/ricercam.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSoundEffect>
#include <QStringDecoder>
#include <QUrl>

using sellora::Stato;
namespace aspetto = sellora::aspetto;

namespace vendita {

namespace {

const QString TitoloErrore = QStringLiteral("Errore");
const QString MancaCo1 = QStringLiteral("Non è stato trovato il riferimento nei prog ");
const QString LeggiCo1 = QStringLiteral("select * from prog where IDprog = ?");

std::function<bool()>& accesso()
{
    static std::function<bool()> f;
    return f;
}

std::function<void(QWidget*)>& ricercaArticoli()
{
    static std::function<void(QWidget*)> f = ricerca::apriRicercam7;
    return f;
}

void erroreConMessaggio(const QString& descrizione)
{
    ui::beep();
    ui::mostra(descrizione, ui::Stile::Esclamazione, TitoloErrore);
}

// The connection of the log-on, when there is one: open, or lost and opened again by its
// next statement (a server restart does not end the counter).
db::Connessione* connessione()
{
    db::Connessione* c = Stato.Connessione.get();
    return c && c->utilizzabile() ? c : nullptr;
}
const QString SenzaConnessione = QStringLiteral("Connessione al database non disponibile");

// Error description of the connection, and the list cleared for the next report.
QString erroreDi(db::Connessione& c)
{
    QString d = db::testoErroriAlCassiere(c.errori());
    c.pulisciErrori();
    return d.isEmpty() ? QStringLiteral("Errore del database") : d;
}

// A posted sale whose receipt (mancate of its copie copies) did not print, and why.
QString messaggioNonStampata(int numero, int mancate, int copie, const QString& motivo)
{
    QString t = QStringLiteral("La vendita è stata registrata con il numero %1, ma ").arg(numero);
    if (mancate == copie && copie == 1)
        t += QStringLiteral("la ricevuta non è stata stampata.");
    else if (mancate == copie)
        t += QStringLiteral("la ricevuta non è stata stampata (nessuna delle %1 copie).").arg(copie);
    else if (mancate == 1)
        t += QStringLiteral("una delle %1 copie della ricevuta non è stata stampata.").arg(copie);
    else
        t += QStringLiteral("%1 delle %2 copie della ricevuta non sono state stampate.").arg(mancate).arg(copie);
    if (!motivo.isEmpty())
        t += QStringLiteral("\n\n") + motivo;
    t += QStringLiteral("\n\nLa vendita è già salvata: non registrarla di nuovo.");
    return t;
}

// A numeric field shown empty, with the value 0.
void svuota(ui::CampoNumero* c)
{
    c->clear();
    c->conferma();
}

QLabel* didascalia(QWidget* padre, const QString& testo, int sinistra, int alto)
{
    auto* l = new QLabel(testo, padre);
    l->setFont(aspetto::carattereDidascalie());
    l->move(aspetto::pixel(sinistra, padre), aspetto::pixel(alto, padre));
    l->adjustSize();
    return l;
}

// A text file line by line: UTF-8 when it reads as such, otherwise the Windows code page
// the payment texts were written in.
QStringList righeDelFile(const QString& percorso)
{
    QStringList righe;
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return righe;
    while (!f.atEnd()) {
        QByteArray b = f.readLine();
        while (b.endsWith('\n') || b.endsWith('\r'))
            b.chop(1);
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString riga = utf8.decode(b);
        if (utf8.hasError())
            riga = QString::fromLatin1(b);
        righe.append(riga);
    }
    return righe;
}

}  // namespace

void DOCDOC::impostaAccesso(std::function<bool()> f)
{
    accesso() = std::move(f);
}

void DOCDOC::impostaRicercaArticoli(std::function<void(QWidget*)> f)
{
    ricercaArticoli() = std::move(f);
}

DOCDOC::DOCDOC(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DOCDOC"));
    creaControlli();
}

DOCDOC::~DOCDOC()
{
    sellora::impostaCongedo({});
}

void DOCDOC::creaControlli()
{
    setWindowTitle(QStringLiteral("Sellora  -   scarico interno/corrispettivo ric.fiscale"));
    aspetto::sfondo(this, aspetto::SfondoFinestra);
    aspetto::dimensioni(this, 10080, 8115);
    const QFont campi = aspetto::carattereCampi();
    const QFont didascalie = aspetto::carattereDidascalie();

    auto numerico = [&](const char* nome, int cifre, int decimali) {
        auto* c = new ui::CampoNumero(this);
        c->setObjectName(QString::fromLatin1(nome));
        c->setFont(campi);
        c->impostaDecimali(decimali);
        c->impostaNegativi(decimali > 0);
        c->setMaxLength(decimali > 0 ? cifre + cifre / 3 + decimali + 2 : cifre);
        c->impostaValore(0);
        return c;
    };

    didascalia(this, QStringLiteral("Numero:"), 360, 480);
    Text1 = numerico("Text1", 6, 0);
    aspetto::colloca(Text1, 1320, 480, 735, 255);

    didascalia(this, QStringLiteral("Data:"), 360, 840);
    text2 = new ui::CampoData(this);
    text2->setObjectName(QStringLiteral("text2"));
    text2->setFont(campi);
    aspetto::colloca(text2, 1320, 840, 1335, 255);

    didascalia(this, QStringLiteral("Listino:"), 3480, 480);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setFont(didascalie);
    Combo1->setFocusPolicy(Qt::ClickFocus);
    aspetto::colloca(Combo1, 4200, 360, 615, 345);

    didascalia(this, QStringLiteral("Sconto:"), 5160, 480);
    Sconto1 = numerico("Sconto1", 2, 0);
    aspetto::colloca(Sconto1, 5880, 480, 375, 255);

    Check1 = new QCheckBox(QStringLiteral("Quantità automatica \"1\""), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setFont(didascalie);
    aspetto::colloca(Check1, 3600, 840, 2490, 255);

    didascalia(this, QStringLiteral("Codice"), 240, 1440);
    Codice = new QLineEdit(this);
    Codice->setObjectName(QStringLiteral("Codice"));
    Codice->setFont(campi);
    // The clerk types at most 13 characters; a longer article code that a lookup puts
    // back into the field (found by its bar code) must stay whole, or the lookup that runs
    // when the field is left would look for a cut code. So the limit is on typing only.
    Codice->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".{0,13}")), Codice));
    aspetto::colloca(Codice, 240, 1680, 1620, 255);

    didascalia(this, QStringLiteral("Descrizione"), 2040, 1440);
    Label5 = new QLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setFont(campi);
    aspetto::colloca(Label5, 2040, 1680, 3735, 255);

    didascalia(this, QStringLiteral("Quantità"), 5760, 1440);
    Quantita = numerico("Quantita", 6, 0);
    aspetto::colloca(Quantita, 5880, 1680, 855, 255);

    didascalia(this, QStringLiteral("Prezzo   "), 6840, 1440);
    text10 = numerico("text10", 9, 2);
    text10->setFocusPolicy(Qt::ClickFocus);
    aspetto::colloca(text10, 6840, 1680, 1455, 255);
    sbloccaPrezzo(false);

    for (auto [testo, sinistra] : {std::pair{"Codice", 240}, {"Descrizione", 2040}, {"Quantità", 5760},
                                   {"Prezzo    Sc.          Importo", 7080}})
        didascalia(this, QString::fromUtf8(testo), sinistra, 2040);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setFont(campi);
    aspetto::colloca(List1, 240, 2280, 9615, 3390);
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { List1_DblClick(); });

    didascalia(this, QStringLiteral("Totale:"), 6600, 5760);
    text50 = numerico("text50", 9, 2);
    text50->setFocusPolicy(Qt::ClickFocus);
    aspetto::colloca(text50, 7800, 5760, 1575, 255);

    didascalia(this, QStringLiteral("Importo ricevuto"), 3480, 6075);
    text3 = numerico("text3", 9, 2);
    aspetto::colloca(text3, 3480, 6315, 1455, 255);

    didascalia(this, QStringLiteral("Resto"), 5040, 6075);
    text4 = numerico("text4", 9, 2);
    text4->setFocusPolicy(Qt::ClickFocus);
    aspetto::colloca(text4, 5160, 6315, 1455, 255);

    didascalia(this, QStringLiteral("Pagamento"), 240, 6000);
    Combo2 = new QComboBox(this);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setFont(campi);
    aspetto::colloca(Combo2, 240, 6240, 2895, 345);

    Label11 = new QLabel(this);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setFont(campi);
    aspetto::colloca(Label11, 7440, 6240, 2175, 285);

    didascalia(this, QStringLiteral("Riga di note"), 240, 6720);
    Riganote = new QLineEdit(this);
    Riganote->setObjectName(QStringLiteral("Riganote"));
    Riganote->setFont(campi);
    Riganote->setMaxLength(50);
    aspetto::colloca(Riganote, 240, 6960, 5415, 255);

    didascalia(this, QStringLiteral("N. copie stampa:"), 7680, 6960);
    Combo3 = new QComboBox(this);
    Combo3->setObjectName(QStringLiteral("Combo3"));
    Combo3->setFont(didascalie);
    Combo3->setFocusPolicy(Qt::ClickFocus);
    aspetto::colloca(Combo3, 9240, 6840, 615, 345);

    auto pulsante = [&](const char* nome, const QString& testo, int sinistra, int alto) {
        auto* b = new QPushButton(testo, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setFont(didascalie);
        b->setAutoDefault(false);
        aspetto::colloca(b, sinistra, alto, 1815, 375);
        return b;
    };
    command1 = pulsante("command1", QStringLiteral("&Stampa e registra"), 1230, 7560);
    Command5 = pulsante("Command5", QStringLiteral("A&nteprima"), 3195, 7560);
    Command3 = pulsante("Command3", QStringLiteral("&Cancella riga"), 5115, 7560);
    Command4 = pulsante("Command4", QStringLiteral("A&zzera tutto"), 7035, 7560);
    Command2 = pulsante("Command2", QStringLiteral("Solo &registrazione"), 8400, 720);
    Command2->setVisible(false);
    connect(command1, &QPushButton::clicked, this, [this] { StampaERegistra(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Anteprima(); });
    connect(Command3, &QPushButton::clicked, this, [this] { CancellaRiga(); });
    connect(Command4, &QPushButton::clicked, this, [this] { AzzeraTutto(); });
    connect(Command2, &QPushButton::clicked, this, [this] { SoloRegistrazione(); });

    MMControl1 = new QSoundEffect(this);
    MMControl1->setObjectName(QStringLiteral("MMControl1"));

    // Two decorations; their pictures are not part of the program's data.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image1->hide();
    Image2->hide();

    QWidget* ordine[] = {Codice, Quantita, command1, Command5, Command3, Command4, Text1,
                         text2, Sconto1, Check1, Combo2, text3, Riganote, List1, Codice};
    for (std::size_t i = 0; i + 1 < std::size(ordine); ++i)
        QWidget::setTabOrder(ordine[i], ordine[i + 1]);

    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

bool DOCDOC::Form_Load()
{
    // 1. The log-on, modal; it fills the connection, the company data and the parameters.
    bool collegato = false;
    if (accesso()) {
        collegato = accesso()();
    } else {
        sellora::LOGIN dialogo(QCoreApplication::applicationDirPath(), this);
        collegato = dialogo.exec() == QDialog::Accepted;
    }
    if (!collegato)
        return false;
    // Before the counter opens: a sale this till kept unsettled when it last stopped.
    if (db::Connessione* c = connessione()) {
        // A clean end removes the marks whose sales' fates the clerk was told.
        sellora::impostaCongedo([this](db::Connessione* aperta) { tenuta_.allaFine(aperta); });
        marche_ = Stato.marche ? *Stato.marche : marcheDelDatabase(*c);
        tenuta_.allAccesso(*c, Stato.cartella_app, marche_ == db::MarcheDatabase::Complete);
    }
    caricaFinestra();
    // The window opens with the code field ready, also when its set-up stopped early.
    Codice->setFocus();
    return true;
}

void DOCDOC::caricaFinestra()
{
    // 2-12: an error ends the set-up with its message; the window opens with what is set.
    aspetto::centra(this);
    Stato.data_odierna = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (Stato.Parametri.inserimento_codice_barre == 1) {
        // Bar-code entry: the scanner types digits and ends with Enter.
        Codice->setProperty("codiceBarre", true);
        Codice->setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhNoPredictiveText);
    }
    Combo1->clear();
    for (int i = 1; i <= 50; ++i)
        Combo1->addItem(comune::TestoNumero(i));
    Combo1->setCurrentIndex(0);
    Combo3->clear();
    for (int i = 1; i <= 9; ++i)
        Combo3->addItem(QString::number(i));
    // A number of copies outside the list proposes one copy.
    const int copie = Stato.Parametri.numero_copie;
    Combo3->setCurrentIndex(copie >= 0 && copie <= 8 ? copie : 0);
    text2->impostaTesto(Stato.data_odierna);

    db::Connessione* c = connessione();
    if (!c)
        return erroreConMessaggio(SenzaConnessione);
    QString errore;
    // The VAT codes and the receipt counter need nothing of each other: read together.
    sellora::LettureAnticipate letture(
        *c, {{vendita::Documento::LetturaCodiciIva, {}}, {LeggiCo1, {QStringLiteral("co1")}}});
    {
        db::Lettura l = letture.leggi(vendita::Documento::LetturaCodiciIva);
        if (!documento_.caricaCodiciIva(l, *c, &errore)) {
            if (errore.isEmpty())
                errore = erroreDi(*c);
            return erroreConMessaggio(errore);
        }
    }
    {
        db::Lettura l = letture.leggi(LeggiCo1, {QStringLiteral("co1")});
        if (!l.valida())
            return erroreConMessaggio(erroreDi(*c));
        if (l.fine())
            ui::mostra(MancaCo1, ui::Stile::Esclamazione, TitoloErrore);
        else
            Text1->impostaValore(static_cast<double>(l.campo(QStringLiteral("prnumero")).intero() + 1));
    }
    documento_.svuotaRighe();
    MMControl1->setSource(QUrl::fromLocalFile(Stato.cartella_app + QStringLiteral("suono.wav")));

    // 13-14: the payment texts; a missing or unreadable file leaves what was read.
    const QString tippag = Stato.cartella_app + QStringLiteral("tippag.dat");
    if (QFileInfo::exists(tippag))
        Combo2->addItems(righeDelFile(tippag));
    if (Combo2->count() > 0)
        Combo2->setCurrentIndex(0);
}

// ---------------------------------------------------------------- focus and keys

bool DOCDOC::eventFilter(QObject* o, QEvent* e)
{
    auto* w = qobject_cast<QWidget*>(o);
    if (!w)
        return QWidget::eventFilter(o, e);
    switch (e->type()) {
    case QEvent::FocusIn: {
        const auto r = static_cast<QFocusEvent*>(e)->reason();
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
            entrata(w);
        break;
    }
    case QEvent::FocusOut: {
        const auto r = static_cast<QFocusEvent*>(e)->reason();
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && conFuoco_ == w) {
            conFuoco_ = nullptr;
            uscita(w);
        }
        break;
    }
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        // The decimal key of the numeric pad types the decimal comma, in every field.
        if ((k->modifiers() & Qt::KeypadModifier)
            && (k->key() == Qt::Key_Period || k->key() == Qt::Key_Comma)) {
            QKeyEvent virgola(QEvent::KeyPress, Qt::Key_Comma, k->modifiers() & ~Qt::KeypadModifier,
                              QStringLiteral(","));
            QCoreApplication::sendEvent(o, &virgola);
            return true;
        }
        const bool invio = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (w == Codice) {
            if (k->key() == Qt::Key_F5 || k->key() == Qt::Key_F6 || k->key() == Qt::Key_F7) {
                TastiRicerca(k->key());
                return true;
            }
            if (invio) {
                if (!Codice->text().isEmpty())
                    CercaArticolo();
                return true;
            }
        } else if (w == Quantita && invio) {
            ConfermaQuantita();
            return true;
        } else if (w == text3 && invio) {
            CalcolaResto();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton)
            sellora::NessunaAzione();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(o, e);
}

void DOCDOC::entrata(QWidget* w)
{
    conFuoco_ = w;
    if (w == Codice)
        AzzeraArticolo();
    else if (w == Text1)
        ProssimoNumero();
}

void DOCDOC::uscita(QWidget* w)
{
    if (w == Text1)
        ControllaNumero();
    else if (w == text2)
        DataPredefinita();
    else if (w == text3)
        CalcolaResto();
    else if (w == text4)
        ConfermaResto();
    else if (w == text50)
        ConfermaTotale();
    else if (w == Riganote)
        UscitaNote();
    else if (w == Codice) {
        if (!Codice->text().isEmpty())
            CercaArticolo();
    } else if (w == Quantita)
        ConfermaQuantita();
    else if (w == text10)
        ConfermaPrezzo();
    else if (w == Sconto1)
        Sconto1->conferma();
}

Schermo DOCDOC::schermo() const
{
    return Schermo{elenco_, static_cast<int>(Text1->valore()), text2->testo(), Combo2->currentText(),
                   Riganote->text()};
}

// The clerk never leaves the counter without knowing what became of a sale whose fate
// the server could not tell: it is asked once more, and while it cannot answer the clerk
// is told which number to look for before entering the sale again. Answering "NO" at the
// exit question keeps the sale to settle at the next attempt, as before.
void DOCDOC::closeEvent(QCloseEvent* e)
{
    tenuta_.allUscita(connessione());
    if (sellora::uscitaAnnullata(this))
        e->ignore();
    else
        e->accept();
}

// ---------------------------------------------------------------- number, date, amounts

void DOCDOC::ProssimoNumero()
{
    db::Connessione* c = connessione();
    if (!c)
        return;
    // On the plain road: one round trip on a server, the session's first too (no table
    // looked up, no statement prepared apart). A failure only leaves the number shown.
    db::Lotto lotto(*c);
    const int letta = lotto.leggi(LeggiCo1, {QStringLiteral("co1")});
    if (!lotto.invia()) {
        c->pulisciErrori();
        return;
    }
    const db::Lettura l = lotto.lettura(letta);
    if (l.fine())
        ui::mostra(MancaCo1, ui::Stile::Esclamazione, TitoloErrore);
    else
        Text1->impostaValore(static_cast<double>(l.campo(QStringLiteral("prnumero")).intero() + 1));
}

void DOCDOC::ControllaNumero()
{
    Text1->conferma();
    const double n = Text1->valore();
    if (n > 99999)
        Text1->setFocus();
    if (n == 0) {
        Text1->setFocus();
        return;
    }
    db::Connessione* c = connessione();
    if (!c)
        return erroreConMessaggio(SenzaConnessione);
    db::Lettura l = c->leggi(QStringLiteral("select IDdocumento from documenti where rr = ?"),
                             {chiaveRicevuta(static_cast<int>(n)).toLongLong()});
    if (!l.valida())
        return erroreConMessaggio(erroreDi(*c));
    if (!l.fine()) {
        ui::beep();
        Text1->setFocus();
    }
}

void DOCDOC::DataPredefinita()
{
    const QString t = text2->testo();
    if (t == QStringLiteral("__/__/____") || t == Stato.maschera_data)
        text2->impostaTesto(Stato.data_odierna);
}

void DOCDOC::CalcolaResto()
{
    text3->conferma();
    text4->impostaValore(text3->valore() - text50->valore());
    command1->setFocus();
}

void DOCDOC::ConfermaResto()
{
    text4->conferma();
}

void DOCDOC::ConfermaTotale()
{
    text50->conferma();
}

void DOCDOC::UscitaNote()
{
    command1->setFocus();
}

void DOCDOC::togliRiga(int indice)
{
    delete List1->takeItem(indice);
    elenco_.removeAt(indice);
}

void DOCDOC::CancellaRiga()
{
    const int i = List1->currentRow();
    if (i < 0 || !List1->currentItem() || !List1->currentItem()->isSelected()) {
        ui::beep();
        return;
    }
    togliRiga(i);
    TotaleLista();
    Codice->setFocus();
}

void DOCDOC::List1_DblClick()
{
    const int i = List1->currentRow();
    if (i < 0 || !List1->currentItem() || !List1->currentItem()->isSelected()) {
        ui::beep();
        return;
    }
    // The code column shows 13 characters; a longer code comes back whole from the row's
    // values, or the clerk would re-enter a cut code, that is another article or none.
    const QString& codiceRiga = elenco_.at(i).valori.cod_art;
    Codice->setText(codiceRiga.size() > 13 ? codiceRiga : List1->item(i)->text().left(13));
    togliRiga(i);
    TotaleLista();
    Codice->setFocus();
}

void DOCDOC::AzzeraTutto()
{
    if (ui::mostra(QStringLiteral("Azzerare tutto  ?"),
                   ui::Stile::SiNo | ui::Stile::Domanda | ui::Stile::SecondoPredefinito)
        != ui::Risposta::Si)
        return;
    List1->clear();
    elenco_.clear();
    Codice->clear();
    svuota(text50);
    svuota(text3);
    svuota(text4);
    Riganote->clear();
    svuota(text10);
    Label5->clear();
    Label11->clear();
    documento_.svuotaRighe();
    Codice->setFocus();
}

// ---------------------------------------------------------------- article entry

void DOCDOC::sbloccaPrezzo(bool sblocca)
{
    text10->setReadOnly(!sblocca);
    aspetto::sfondoCampo(text10, sblocca ? aspetto::SfondoBianco : aspetto::SfondoBloccato);
}

void DOCDOC::AzzeraArticolo()
{
    Label5->clear();
    Quantita->impostaValore(0);
    text10->impostaValore(0);
    sbloccaPrezzo(false);
}

void DOCDOC::TastiRicerca(int tasto)
{
    if (tasto == Qt::Key_F7 && !ricercaArticoli())
        return;   // the article search is not part of this program yet
    Stato.testo_ricerca = Codice->text();
    Codice->clear();
    if (tasto == Qt::Key_F7) {
        ricercaArticoli()(this);
    } else {
        Ricercam dialogo(tasto == Qt::Key_F5 ? Ricercam::Tipo::PerDescrizione : Ricercam::Tipo::PerCodice, this);
        dialogo.exec();
    }
    Codice->setText(Stato.codice_scelto);
}

void DOCDOC::CercaArticolo()
{
    db::Connessione* c = connessione();
    if (!c)
        return erroreConMessaggio(SenzaConnessione);
    ArticoloTrovato articolo;
    QString errore;
    // The article is shown before its price is read, so a failing price read leaves the
    // fields as far as they got.
    switch (cercaArticolo(*c, Codice->text(), static_cast<int>(comune::Val(Combo1->currentText())), &articolo,
                          &errore)) {
    case EsitoRicerca::Errore:
        if (!articolo.codice.isEmpty()) {
            codice_trovato = articolo.codice;
            descrizione_trovata = articolo.descrizione;
            Codice->setText(codice_trovato);
            Label5->setText(descrizione_trovata);
            text10->impostaValore(0);
        }
        return erroreConMessaggio(errore);
    case EsitoRicerca::NonTrovato:
        ui::beep();
        Codice->clear();
        Codice->setFocus();
        return;
    case EsitoRicerca::Trovato:
        break;
    }
    codice_trovato = articolo.codice;
    descrizione_trovata = articolo.descrizione;
    Codice->setText(codice_trovato);
    Label5->setText(descrizione_trovata);
    text10->impostaValore(articolo.prezzo);

    const bool conPrezzo = text10->valore() != 0;
    sbloccaPrezzo(!conPrezzo);
    const bool automatica = Check1->isChecked();
    if (automatica)
        Quantita->impostaValore(1);
    if (automatica && conPrezzo) {
        AggiungiRiga();
        Codice->clear();
        Label5->clear();
        Quantita->impostaValore(0);
        Codice->setFocus();
    }
    if (!automatica)
        Quantita->setFocus();
    if (automatica && !conPrezzo)
        text10->setFocus();
}

void DOCDOC::ConfermaQuantita()
{
    Quantita->conferma();
    if (Quantita->valore() == 0) {
        Codice->setFocus();
        return;
    }
    if (text10->valore() == 0) {
        text10->setFocus();
        return;
    }
    AggiungiRiga();
    Codice->clear();
    Label5->clear();
    Quantita->impostaValore(0);
    text10->impostaValore(0);
    Codice->setFocus();
}

void DOCDOC::ConfermaPrezzo()
{
    text10->conferma();
    if (Codice->text().trimmed().isEmpty())
        return;
    if (text10->valore() == 0) {
        ui::beep();
        ui::mostra(QStringLiteral("Inserire il prezzo"), ui::Stile::Esclamazione);
        text10->setFocus();
        return;
    }
    AggiungiRiga();
    Codice->clear();
    Label5->clear();
    Quantita->impostaValore(0);
    text10->impostaValore(0);
    Codice->setFocus();
}

void DOCDOC::AggiungiRiga()
{
    if (List1->count() >= MassimoRighe) {
        ui::beep();
        ui::mostra(QStringLiteral("Non si possono inserire più di 400 articoli"), ui::Stile::Esclamazione,
                   QStringLiteral("Corvale"));
        return;
    }
    Sconto1->conferma();
    RigaElenco r = componiRiga(codice_trovato, descrizione_trovata, Quantita->valore(), text10->valore(),
                               Sconto1->valore());
    List1->addItem(r.linea);
    elenco_.append(std::move(r));
    List1->setCurrentRow(List1->count() - 1);
    if (Stato.Parametri.test_suono == 1) {
        MMControl1->play();
        ++suoni_;
    }
    TotaleLista();
}

void DOCDOC::TotaleLista()
{
    double totale = 0;
    for (const RigaElenco& r : elenco_)
        totale += r.valori.importo;
    text50->impostaValore(totale);
    text3->impostaValore(totale);
    text4->impostaValore(0);
}

void DOCDOC::CaricaRighe()
{
    documento_.caricaRighe(elenco_);
    calcola3();
}

void DOCDOC::calcola3()
{
    db::Connessione* c = connessione();
    if (!c)
        return erroreConMessaggio(SenzaConnessione);
    documento_.calcola3(*c);
}

// ---------------------------------------------------------------- posting and commands

void DOCDOC::Registrazione()
{
    db::Connessione* c = connessione();
    if (!c) {
        erroreConMessaggio(SenzaConnessione + QLatin1Char('\n') + VenditaNonRegistrata);
        errore_registrazione = 1;
        return;
    }
    Text1->conferma();
    // A posting whose fate the server could not tell is settled before anything else is
    // posted: the sale it posted must not be posted a second time.
    const PassoRegistrazione passo = tenuta_.allaRegistrazione(*c, schermo(), Stato.data_odierna, Stato.maschera_data);
    if (passo.avanti) {
        // The sale on the screen: the window moves on as after its posting.
        Text1->impostaValore(passo.numero);
        iddoc_registrato = passo.iddoc;
        return;
    }
    if (!passo.registraSchermo) {
        errore_registrazione = 1;
        return;
    }
    DatiRegistrazione dati;
    dati.numero = static_cast<int>(Text1->valore());
    dati.data = text2->testo();
    dati.pagamento = Combo2->currentText();
    dati.riga_note = Riganote->text();
    dati.magazzino = Stato.magazzino_corrente;
    dati.marche = marche_;
    const int numero = dati.numero;
    QString iddoc;
    // Recorded before it takes the shop's lock, so that a till stopped during it tells the
    // fate at its next start; a sale whose fate is not known is remembered beyond the
    // program before the clerk is told, or the clerk knows, after, that it is not.
    const bool riuscita = tenuta_.registra(*c, documento_, elenco_, dati, &iddoc);
    if (dati.numero != numero)
        Text1->impostaValore(dati.numero);
    if (riuscita)
        iddoc_registrato = iddoc;
    else
        errore_registrazione = 1;
}

void DOCDOC::impostaTrasporto()
{
    sellora::DatiTrasportoStampa& t = Stato.DatiTrasporto;
    t.porto = QStringLiteral("Porto franco");
    t.spedizione = QStringLiteral("Destinatario");
    t.aspetto.clear();
    t.numero_colli = QStringLiteral("0");
    t.peso_netto = QStringLiteral("0");
    t.peso_lordo = QStringLiteral("0");
    t.causale_trasporto = QStringLiteral("Vendita");
    t.data_trasporto.clear();
    t.ora_trasporto.clear();
    t.nome_vettore.clear();
    t.indirizzo_vettore.clear();
}

void DOCDOC::StampaERegistra()
{
    chiudiVendita(true);
}

void DOCDOC::SoloRegistrazione()
{
    chiudiVendita(false);
}

void DOCDOC::chiudiVendita(bool stampa)
{
    // 1-2. The date: an empty field means today; then it must be a date of the company
    // year. A date typed only in part ("__/05/...", "00/05/...") is not empty: the check
    // refuses it rather than the sale going out silently dated today.
    if (sellora::DataVuota(text2->testo(), Stato.maschera_data))
        text2->impostaTesto(Stato.data_odierna);
    QString copia = text2->testo();
    if (sellora::ControllaData(copia) == 0) {
        text2->setFocus();
        return;
    }
    if (elenco_.isEmpty())
        return;

    errore_registrazione = 0;
    Registrazione();
    if (errore_registrazione == 1)
        return;

    if (stampa) {
        impostaTrasporto();
        Stato.id_doc = iddoc_registrato.toInt();
        Stato.tipo_doc = QStringLiteral("rr");
        Stato.prefisso_modulo = 0;
        Stato.modo_anteprima = 0;
        const int copie = static_cast<int>(comune::Val(Combo3->currentText()));
        QString motivo;
        QString inAttesa;
        const int mancate = copie - sellora::stampamoduloCopie(copie, &motivo, &inAttesa);
        // The sale is saved whatever the printer did: one box says so, with the number,
        // and why the receipt did not come out, so that nobody posts it a second time.
        if (mancate > 0) {
            ui::beep();
            ui::mostra(messaggioNonStampata(static_cast<int>(Text1->valore()), mancate, copie, motivo),
                       ui::Stile::Esclamazione, QStringLiteral("Attenzione"));
        } else if (!inAttesa.isEmpty()) {
            // Nor does the clerk wait at a paused printer for a receipt that is not coming yet.
            ui::mostra(QStringLiteral("La vendita è stata registrata con il numero %1.\n\n%2")
                           .arg(static_cast<int>(Text1->valore()))
                           .arg(inAttesa),
                       ui::Stile::Informazione, QStringLiteral("Attenzione"));
        }
    }

    // Ready for the next sale.
    List1->clear();
    elenco_.clear();
    Codice->clear();
    Label5->clear();
    Label11->clear();
    svuota(text50);
    svuota(text3);
    svuota(text4);
    Riganote->clear();
    svuota(text10);
    documento_.svuotaRighe();
    // The screen cleared and its receipt sent: the clerk knows the sale was registered.
    tenuta_.registrazioneDetta(connessione());

    // The next number; a failure here only leaves the posted number.
    ProssimoNumero();
    Codice->setFocus();
}

void DOCDOC::Anteprima()
{
    Text1->conferma();
    if (Text1->valore() == 0 || elenco_.isEmpty())
        return;
    CaricaRighe();

    Stato.tipo_doc = QStringLiteral("rr");
    Stato.data_stampa = text2->testo();
    Stato.numero_stampa = chiaveRicevuta(static_cast<int>(Text1->valore()));

    sellora::TestataStampaDoc& t = Stato.TestataStampa;
    const comune::Fisso zero;
    t.cliente = 0;
    t.agente1 = 0;
    t.agente2 = 0;
    t.data_ordine.clear();
    t.data_consegna.clear();
    t.trasporto = zero;
    t.imballo = zero;
    t.varie = zero;
    t.spese_bollo = zero;
    t.test_iva = 0;
    t.codice_iva.clear();
    t.sconto_cassa = 0;
    t.test_estero = 0;
    t.cambio = 0;
    t.valuta.clear();
    t.magazzino = Stato.magazzino_corrente;
    t.pagamento = Combo2->currentText();
    t.riga_note = Riganote->text();
    t.destinazione_merce = 0;
    t.registro = 1;
    t.rif_ordine.clear();
    t.totale_provv1 = zero;
    t.totale_provv2 = zero;
    t.totale_merce = documento_.totale_lordo;
    t.importo_sconto_cassa = zero;
    t.totale_merce_meno_sc = documento_.totale_lordo;
    t.totale_fattura = documento_.totale_generale;
    t.test_fa = 0;
    t.bv = 0;
    t.data_bv.clear();

    for (int i = 1; i <= sellora::MassimoRigheStampa; ++i)
        Stato.righe_stampa[i] = sellora::RigaStampa{};
    int n = 0;
    for (int k = 1; k <= MassimoRighe; ++k) {
        const RigaVendita& r = documento_.righe[k];
        if (r.cod_art.isEmpty())
            continue;
        sellora::RigaStampa& s = Stato.righe_stampa[++n];
        s.cod_art = r.cod_art;
        s.des_art = r.des_art;
        s.Quantita = r.quantita;
        s.prezzo = r.prezzo;
        s.Sconto1 = r.sconto;
        s.sconto2 = 0;
        s.sconto3 = 0;
        s.importo = comune::Fisso::daDouble(r.importo);
        s.Iva = r.iva;
    }
    Stato.numero_righe_stampa = static_cast<qint16>(n);

    for (int s = 0; s <= UltimoSlotCalcolato; ++s) {
        sellora::IvaStampa& i = Stato.iva_stampa[s];
        const RiepilogoIva& slot = documento_.slot[s];
        i.Codice = slot.codice;
        i.Aliquota = slot.aliquota.aDouble();
        i.imponibile = slot.imponibile;
        i.Iva = slot.imposta;
    }
    impostaTrasporto();

    Stato.stampa_da_video = 1;
    sellora::stampamodulo();
    Stato.stampa_da_video = 0;
}

}  // namespace vendita
