#include "travix/console/form1.h"

#include "travix/console/messaggio.h"
#include "travix/console/scann2.h"
#include "travix/console/sorgente.h"

#include "travix/archivi/stato.h"

#include "travix/iniziali/iniziali.h"
#include "travix/trasferimento/trasferimento.h"

#include "modello/modello.h"

#include "piattaforma/ui/finestre.h"
#include "piattaforma/ui/messaggi.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace travix {

namespace {

const QString TitoloFinestra = QStringLiteral("Importazione da Brisca 6/7/8 Contabilità ordinaria ad Corvale 11");

// The characters that a database name may not hold, in the order they are searched.
const QString CaratteriVietati = QStringLiteral(".\"*?<>/|\\'");

void ripristinaPuntatore() {
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// Blanks only, as the name check trims them.
QString senzaSpaziAiLati(const QString& t) {
    int a = 0, b = static_cast<int>(t.size());
    while (a < b && t.at(a) == QLatin1Char(' ')) ++a;
    while (b > a && t.at(b - 1) == QLatin1Char(' ')) --b;
    return t.mid(a, b - a);
}

// The first field of serv.dat, read as a sequential text file's input reads a string:
// up to the first comma or the end of the first line; a field in double quotes without
// its quotes.
QString primoCampo(QString riga) {
    if (riga.startsWith(QChar(0xFEFF)))
        riga.remove(0, 1);
    int i = 0;
    while (i < riga.size() && (riga.at(i) == QLatin1Char(' ') || riga.at(i) == QLatin1Char('\t'))) ++i;
    riga = riga.mid(i);
    if (riga.startsWith(QLatin1Char('"'))) {
        const int fine = static_cast<int>(riga.indexOf(QLatin1Char('"'), 1));
        return fine < 0 ? riga.mid(1) : riga.mid(1, fine - 1);
    }
    const int virgola = static_cast<int>(riga.indexOf(QLatin1Char(',')));
    if (virgola >= 0)
        riga.truncate(virgola);
    return riga.trimmed();
}

}  // namespace

Form1::Form1(const QString& cartellaProgramma, QWidget* parent)
    : QWidget(parent), cartella_(QDir::cleanPath(cartellaProgramma)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(TitoloFinestra);
    uscita_ = [] { std::exit(0); };
    sceltaCartella_ = [this]() -> QString {
        CartellaScelta.clear();
        SCANN2 picker(cartella_, this);
        picker.exec();
        return CartellaScelta;
    };
    annoCorrente_ = [] { return QDate::currentDate().year(); };

    auto nuovaEtichetta = [this](const char* nome, const QString& testo) {
        auto* l = new QLabel(testo, this);
        l->setObjectName(QLatin1String(nome));
        return l;
    };
    Image1 = nuovaEtichetta("Image1", QString());
    Image1->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
    Image2 = nuovaEtichetta("Image2", QString());
    Image2->setPixmap(style()->standardIcon(QStyle::SP_ArrowRight).pixmap(32, 32));
    Label7 = nuovaEtichetta("Label7", QStringLiteral("L'importazione deve essere effettuata per ogni azienda ed anno"));
    Label7->setAlignment(Qt::AlignCenter);
    Label28 = nuovaEtichetta("Label28", QStringLiteral("Cartella d'installazione di Brisca  cont. ordinaria:"));
    command9 = new QPushButton(QStringLiteral("Sfoglia"), this);
    command9->setObjectName(QStringLiteral("command9"));
    Label1 = nuovaEtichetta("Label1", QString());
    Label1->setAutoFillBackground(true);
    {
        QPalette p = Label1->palette();
        p.setColor(QPalette::Window, QColor(192, 192, 192));
        Label1->setPalette(p);
    }
    Label1->setMinimumHeight(22);
    Label3 = nuovaEtichetta("Label3", QStringLiteral("Azienda"));
    Combo10 = new QComboBox(this);
    Combo10->setObjectName(QStringLiteral("Combo10"));
    Label2 = nuovaEtichetta("Label2", QStringLiteral("Anno"));
    Combo2 = new QComboBox(this);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Label6 = nuovaEtichetta("Label6", QStringLiteral("Nome Database (Non deve essere già creato)"));
    text50 = new QLineEdit(this);
    text50->setObjectName(QStringLiteral("text50"));
    Label5 = nuovaEtichetta("Label5", QStringLiteral("Server"));
    text1 = new QLineEdit(this);
    text1->setObjectName(QStringLiteral("text1"));
    Label4 = nuovaEtichetta("Label4", QStringLiteral("Password utente sa"));
    text3 = new QLineEdit(this);
    text3->setObjectName(QStringLiteral("text3"));
    text3->setEchoMode(QLineEdit::Password);
    Label4->hide();
    text3->hide();
    list1 = new QListWidget(this);
    list1->setObjectName(QStringLiteral("list1"));
    Label100 = nuovaEtichetta("Label100", QString());
    Label100->hide();
    Command3 = new QPushButton(QStringLiteral("Salva report"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    // It hides during the checks and the run; its column keeps the width it gives, so the
    // fields beside it stay where the user saw them.
    {
        QSizePolicy p = Command3->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        Command3->setSizePolicy(p);
    }
    command1 = new QPushButton(QStringLiteral("OK"), this);
    command1->setObjectName(QStringLiteral("command1"));
    Command2 = new QPushButton(QStringLiteral("&Annulla"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->hide();

    auto* g = new QGridLayout(this);
    g->addWidget(Image1, 0, 0);
    g->addWidget(Label7, 0, 1, 1, 2);
    g->addWidget(Image2, 0, 3);
    g->addWidget(Label28, 1, 0, 1, 3);
    g->addWidget(command9, 1, 3);
    g->addWidget(Label1, 2, 0, 1, 4);
    g->addWidget(Label3, 3, 0);
    g->addWidget(Combo10, 3, 1, 1, 3);
    g->addWidget(Label2, 4, 0);
    g->addWidget(Combo2, 4, 1);
    g->addWidget(Label6, 5, 0, 1, 2);
    g->addWidget(text50, 5, 2, 1, 2);
    g->addWidget(Label5, 6, 0);
    g->addWidget(text1, 6, 1, 1, 3);
    g->addWidget(Label4, 7, 0);
    g->addWidget(text3, 7, 1, 1, 3);
    g->addWidget(list1, 8, 0, 1, 4);
    // The count label takes the place of "Salva report".
    g->addWidget(Command3, 9, 0);
    g->addWidget(Label100, 9, 0);
    g->addWidget(command1, 9, 2);
    g->addWidget(Command2, 9, 3);
    g->setRowStretch(8, 1);
    g->setColumnStretch(1, 1);
    resize(560, 520);

    connect(command9, &QPushButton::clicked, this, &Form1::Sfoglia);
    connect(Combo10, &QComboBox::activated, this, [this](int) { SceltaAzienda(); });
    connect(command1, &QPushButton::clicked, this, &Form1::Avvia);
    connect(Command3, &QPushButton::clicked, this, &Form1::SalvaReport);
    connect(Command2, &QPushButton::clicked, this, &Form1::Annulla);

    registro::installa(this);
    sorgente::installaUscite();
    Form_Load();
}

Form1::~Form1() {
    registro::installa(nullptr);
}

void Form1::Form_Load() {
    ui::centraAllaComparsa(this);

    // The databases of the program folder: its *.mdf files in name order. The company
    // databases that earlier runs made lie beside the model, so the model of every run is
    // the one named "modello" in any letter case; only a folder without it falls back to
    // the first name (a company sorting first must never seed another company).
    QDir d(cartella_);
    const QStringList file = d.entryList({QStringLiteral("*.mdf")}, QDir::Files,
                                         QDir::Name | QDir::IgnoreCase);
    for (QString f : file) {
        f.chop(4);
        Combo1->addItem(f);
    }
    if (Combo1->count() > 0)
        Combo1->setCurrentIndex(std::max(0, Combo1->findText(QString::fromLatin1(modello::NomeModello),
                                                             Qt::MatchFixedString)));

    // A missing or unreadable serv.dat leaves the server empty.
    QString server;
    QFile serv(QDir(cartella_).filePath(QStringLiteral("serv.dat")));
    if (serv.open(QIODevice::ReadOnly)) {
        const QByteArray prima = serv.readLine();
        QString riga = QString::fromUtf8(prima);
        if (riga.contains(QChar::ReplacementCharacter))
            riga = QString::fromLatin1(prima);
        while (riga.endsWith(QLatin1Char('\n')) || riga.endsWith(QLatin1Char('\r')))
            riga.chop(1);
        server = primoCampo(riga);
    }
    text1->setText(server);
}

void Form1::Sfoglia() {
    Combo10->clear();
    Combo2->clear();
    const QString scelta = sceltaCartella_();
    CartellaScelta = scelta;
    Label1->setText(scelta);
    if (scelta.isEmpty())
        return;
    // The root of a volume already ends with the separator: the name then ends in two.
    archivi::stato.CartellaArchivi = scelta + QLatin1Char('/');
    if (!QFileInfo::exists(archivi::stato.CartellaArchivi + QStringLiteral("dataz.isd"))) {
        ui::beep();
        Messaggio(QStringLiteral("Non esistono gli archivi della versione precedente"), 48, QString());
        return;
    }
    // A company list that is there but cannot be read is named with the reason.
    QString guasto;
    const QStringList aziende = sorgente::elencoAziende(&guasto);
    if (!guasto.isEmpty()) {
        ui::beep();
        Messaggio(guasto, 48, QString());
    }
    Combo10->addItems(aziende);
    if (Combo10->count() > 0) {
        Combo10->setCurrentIndex(0);
        // The program's own pick of the first company fills the years as a user's pick does.
        SceltaAzienda();
    }
}

void Form1::SceltaAzienda() {
    const QString azienda = Combo10->currentText();
    if (azienda.isEmpty())
        return;
    Combo2->clear();
    const QStringList anni = sorgente::anniAzienda(azienda);
    Combo2->addItems(anni);
    Combo2->setCurrentIndex(static_cast<int>(anni.indexOf(QString::number(annoCorrente_()).rightJustified(4, QLatin1Char('0')))));
}

bool Form1::esisteDatabase(const QString& nome, QString* trovato) const {
    const QString cercato = nome + QStringLiteral(".mdf");
    for (const QString& f : QDir(cartella_).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (f.compare(cercato, Qt::CaseInsensitive) == 0) {
            if (trovato)
                *trovato = f.chopped(4);
            return true;
        }
    return false;
}

bool Form1::controllaRichiesta() {
    auto rifiuta = [](const QString& testo) {
        ui::beep();
        Messaggio(testo, 48, QString());
        return false;
    };
    if (Combo10->currentText().isEmpty())
        return rifiuta(QStringLiteral("Non è stata selezionata l'azienda "));
    if (Combo2->currentText().isEmpty())
        return rifiuta(QStringLiteral("Non è stato selezionato l'anno"));
    if (text1->text().isEmpty())
        return rifiuta(QStringLiteral("Non è stato inserito il server"));
    const QString nome = text50->text();
    if (senzaSpaziAiLati(nome).isEmpty()) {
        rifiuta(QStringLiteral("Non è stato inserito il nome del database"));
        text50->setFocus();
        return false;
    }
    int IndiceCiclo = 0;
    for (QChar c : CaratteriVietati)
        if (nome.contains(c))
            ++IndiceCiclo;
    if (IndiceCiclo != 0)
        return rifiuta(QStringLiteral("Nel nome del database non è possibile utilizzare i seguenti caratteri:  . * ? ' < > / | \\") +
                       QLatin1Char('"'));
    // A name the server would cut is refused before anything is created.
    if (nome.toUtf8().size() > db::amministrazione::LunghezzaMassimaNome) {
        rifiuta(QStringLiteral("Il nome del database è troppo lungo: può contenere al massimo %1 byte (%1 lettere senza "
                               "accento; una lettera accentata conta per due). Inserire un nome più corto.")
                    .arg(db::amministrazione::LunghezzaMassimaNome));
        text50->setFocus();
        return false;
    }
    if (QString esistente; esisteDatabase(nome, &esistente)) {
        const QString detto = NuovoDatabase::DatabaseEsistente(text1->text(), cartella_, esistente);
        return rifiuta(detto.isEmpty() ? QStringLiteral("Esiste già un database con lo stesso nome") : detto);
    }
    if (Combo1->currentText().isEmpty())
        return rifiuta(QStringLiteral("Non risulta installato nessun database di Corvale 9. L'installazione di Corvale 9 non è stata eseguita correttamente. L'aggiornamento non può essere eseguito."));
    // Check 8 reads the company again; a refusal leaves "dataz" closed.
    if (!sorgente::leggiAzienda(Combo10->currentText())) {
        Messaggio(QStringLiteral("Archivi azienda non aperti"), 48, QStringLiteral("Errore"));
        return false;
    }
    return true;
}

void Form1::Avvia() {
    list1->clear();
    Command3->hide();
    if (!controllaRichiesta())
        return;
    archivi::stato.CodiceAzienda = archivi::stato.ChiaveRecord;
    archivi::stato.AnnoArchivi = Combo2->currentText();
    archivi::stato.NomeAzienda = Combo10->currentText();
    // From here the run's report takes the name it tries, also when the server stops it
    // before the database is created: an earlier run's report is never written over.
    nomeReport_ = text50->text();
    // A stop on the server (the model cannot be opened or read) ends the run: its errors
    // are shown and "Salva report" comes back, as at every end of a run.
    auto fermaSulServer = [this](qint16 tipo) {
        TipoErroreAdo = tipo;
        const QList<db::ErroreDb>& errori = connModello_.errori();
        MostraErroriAdo(errori.isEmpty() ? QString() : db::testoErrore(errori.last(), text1->text()));
        Command3->show();
    };

    connModello_.chiudi();
    connModello_.pulisciErrori();
    db::ParametriConnessione p;
    p.server = text1->text();
    p.cartella = cartella_;
    p.database = Combo1->currentText();
    p.autenticazioneServer = true;
    p.timeoutConnessione = 50;
    p.soloLettura = true;
    bool aperta = false;
    {
        ui::CursoreAttesa attesa;
        aperta = connModello_.apri(p);
    }
    if (!aperta)
        return fermaSulServer(2);
    // A folder without "modello" offers its first database, which can be a company whose
    // import stopped half way: a new company is never seeded from it.
    if (db::amministrazione::importazioneIncompleta(connModello_).value_or(false)) {
        Messaggio(db::amministrazione::testoImportazioneIncompleta(Combo1->currentText(), text1->text()), 48, QString());
        connModello_.chiudi();
        Command3->show();
        return;
    }
    archivi::stato.DatabaseModello = Combo1->currentText();
    archivi::stato.NomeServer = text1->text();

    // The model's own company row: its archivio is the model's name.
    bool letta = false, senzaRiga = false;
    {
        db::Lettura r = connModello_.leggi(QStringLiteral("select * from dati_azienda where archivio = ?"),
                                           {archivi::stato.DatabaseModello});
        letta = r.valida();
        senzaRiga = letta && r.fine();
    }
    if (!letta)
        return fermaSulServer(connModello_.aperta() ? 1 : 2);
    if (senzaRiga) {
        ripristinaPuntatore();
        Messaggio(QStringLiteral("Non è stato possibile leggere il database dell'installazione di Corvale 9. Il programma verrà terminato"),
                  16, QString());
        ui::beep();
        termina();
        return;
    }
    if (Messaggio(QStringLiteral("Confermare l'operazione ?"), 292, QString()) == 6)
        EseguiOperazione();
    if (!terminato_)
        connModello_.chiudi();
}

void Form1::aggiungiPasso(const QString& riga) {
    list1->addItem(riga);
    list1->setCurrentRow(list1->count() - 1);
    elaboraEventi();
}

void Form1::EseguiOperazione() {
    InCorso = 1;
    archivi::stato.SegnalazioniArchivi = 0;
    bloccaRichiesta(true);
    ui::CursoreAttesa attesa;

    nuovo_.cartella = cartella_;
    nuovo_.NomeServer = archivi::stato.NomeServer;
    nuovo_.DatabaseModello = archivi::stato.DatabaseModello;
    nuovo_.nome = text50->text();

    auto ferma = [&] {
        attesa.ripristina();
        ripristinaPuntatore();
        Command3->show();
        bloccaRichiesta(false);
    };

    // A step that failed stops the run after its own boxes. A failure of the database
    // itself is a stop as at every later step, said in the log and in one box, and what
    // this run made goes, so that the name serves again once the cause is gone; a refusal
    // (a name taken, a right missing) ends with the step's boxes alone, and one of the
    // program folder (a read-only medium, a folder it may not write) with the stop line.
    auto fermaCreazione = [&](const QString& passo) {
        if (nuovo_.guasto == db::Guasto::Nessuno) {
            if (!nuovo_.motivoCartella.isEmpty()) {
                list1->addItem(registro::RigaInterruzione(passo, nuovo_.motivoCartella));
                list1->setCurrentRow(list1->count() - 1);
            }
            return ferma();
        }
        attesa.ripristina();
        ripristinaPuntatore();
        QString motivoRimozione;
        const bool eliminato = nuovo_.EliminaCreato(&motivoRimozione);
        QString riga = registro::RigaInterruzione(passo, nuovo_.motivoGuasto);
        if (!eliminato)
            riga += QStringLiteral(" Il database \"%1\" non è stato eliminato: %2").arg(nuovo_.nome, motivoRimozione);
        list1->addItem(riga);
        list1->setCurrentRow(list1->count() - 1);
        QString esito;
        if (!eliminato)
            esito = QStringLiteral("Non è stato possibile eliminarlo (%1): resta segnato come importazione non "
                                   "completata e non va usato. Risolto il problema, per ripetere l'importazione con lo "
                                   "stesso nome eliminare %2; oppure ripeterla con un altro nome.")
                        .arg(motivoRimozione, db::amministrazione::daEliminare(nuovo_.nome, nuovo_.NomeServer));
        else if (nuovo_.rimasto)
            esito = QStringLiteral("Il database potrebbe essere rimasto sul server %1, incompleto, e non va usato. "
                                   "Risolto il problema, per ripetere l'importazione con lo stesso nome eliminare dal "
                                   "server il database \"%2\", se c'è (lo può eliminare il suo proprietario); oppure "
                                   "ripeterla con un altro nome.")
                        .arg(nuovo_.NomeServer.trimmed(), nuovo_.nome);
        else
            esito = QStringLiteral("Del database non resta nulla: risolto il problema, si può ripetere l'importazione "
                                   "con lo stesso nome.");
        Messaggio(QStringLiteral("L'importazione non è stata completata: la creazione del database \"%1\" si è "
                                 "interrotta al passo \"%2\" per un guasto del database.\n%3\n%4")
                      .arg(nuovo_.nome, passo, nuovo_.motivoGuasto, esito),
                  16, QStringLiteral("Importazione non completata"));
        ferma();
    };

    aggiungiPasso(QStringLiteral("Creazione database"));
    if (terminato_) return;
    nuovo_.CreaDatabase();
    if (nuovo_.ErroreCreazione == 1) return fermaCreazione(QStringLiteral("Creazione database"));

    aggiungiPasso(QStringLiteral("Inizializzazione"));
    if (terminato_) return;
    nuovo_.CopiaStruttura();
    if (nuovo_.ErroreCopia == 1) return fermaCreazione(QStringLiteral("Inizializzazione"));

    aggiungiPasso(QStringLiteral("Fine creazione database"));
    if (terminato_) return;
    nuovo_.ApriNuovoDatabase();
    if (nuovo_.ErroreConnessione == 1) return fermaCreazione(QStringLiteral("Fine creazione database"));

    // A failure of the database itself stops the run: the import is not complete, and is
    // never told as done. The log's last line says where.
    auto interrotta = [&](const registro::Interruzione& fermata) {
        if (nuovo_.ConnNuovo.aperta())
            nuovo_.ConnNuovo.chiudi();
        attesa.ripristina();
        ripristinaPuntatore();
        Messaggio(QStringLiteral("L'importazione non è stata completata: il database \"%1\" ha smesso di registrare "
                                 "i dati al passo \"%2\".\n%3\nIl database \"%1\" è incompleto e non va usato. "
                                 "Risolvere il problema e ripetere l'importazione; il report (Salva report) indica il "
                                 "primo record non registrato.")
                      .arg(nuovo_.nome, fermata.passo, fermata.motivo),
                  16, QStringLiteral("Importazione non completata"));
        ferma();
    };

    aggiungiPasso(QStringLiteral("Inizio aggiornamento"));
    if (terminato_) return;
    if (const auto fermata = iniziali::CaricaDatiIniziali(nuovo_.ConnNuovo, connModello_))
        return interrotta(*fermata);

    aggiungiPasso(QStringLiteral("....."));
    if (terminato_) return;
    const std::optional<registro::Interruzione> fermata = trasferimento::TrasferisciArchivi(nuovo_.ConnNuovo);
    if (terminato_) return;
    // The transfer closes the connection at its end; a transfer that returned early
    // must not leave the new database held open.
    if (nuovo_.ConnNuovo.aperta())
        nuovo_.ConnNuovo.chiudi();
    if (fermata)
        return interrotta(*fermata);
    if (!nuovo_.ConcludiImportazione()) return ferma();

    list1->addItem(QStringLiteral("Fine aggiornamento"));
    list1->setCurrentRow(list1->count() - 1);

    attesa.ripristina();
    ripristinaPuntatore();
    // An archive that was there but could not be opened or read is named in the log: the
    // end says so.
    QString fatto = QStringLiteral("Operazione effettuata. L'utente deve verificare l'importazione dei dati ed integrare tutte le voci interessate in Corvale e non presenti in Brisca.");
    if (archivi::stato.SegnalazioniArchivi > 0)
        fatto += QLatin1Char('\n') + ConErroriArchivi;
    Messaggio(fatto, 64, QString());
    UltimoDatabase = text50->text();
    Label100->hide();
    text50->clear();
    Command3->show();
    bloccaRichiesta(false);
    InCorso = 0;
}

void Form1::bloccaRichiesta(bool inCorso) {
    // While a run is in progress only "&Annulla" can be used: no second start, no change
    // of folder, company, year, server or name, no report of a half-written log.
    for (QWidget* w : std::initializer_list<QWidget*>{command9, Combo10, Combo2, text50, text1, command1, Command3})
        w->setEnabled(!inCorso);
}

void Form1::MostraErroriAdo(const QString& erroreIntercettato) {
    ripristinaPuntatore();
    const QList<db::ErroreDb> errori = connModello_.errori();
    if (TipoErroreAdo == 1 && errori.isEmpty())
        return;
    QString riepilogo = TipoErroreAdo == 2 ? QStringLiteral("Connessione non effettuata") : QString();
    for (const db::ErroreDb& e : errori) {
        // A server that does not answer is said in Italian, with what to check, before the
        // client library's text.
        const QString descrizione = db::testoErrore(e, text1->text());
        riepilogo += QLatin1Char(' ') + descrizione;
        const QString testo = QStringLiteral("Error Number: ") + QString::number(e.numero) +
                              QStringLiteral("  Description: ") + db::unaRiga(descrizione) +
                              QStringLiteral("  Source: ") + e.origine +
                              QStringLiteral("  SQL State: ") + e.statoSql +
                              QStringLiteral("  Native Error: ") + QString::number(e.erroreNativo);
        ui::beep();
        Messaggio(testo, 48, QString());
        if (e.erroreNativo == db::Nativo::PermessoNegato)
            Messaggio(QStringLiteral("L'utente non ha il permesso di accesso"), 48, QString());
    }
    connModello_.pulisciErrori();
    if (TipoErroreAdo == 2) {
        // The layer words a log-on refused for its name or password so.
        if (riepilogo.contains(QStringLiteral("Accesso non riuscito per l'utente")))
            riepilogo = QStringLiteral("Connessione non effettuata. Nome utente o password errata.");
        ui::mostra(riepilogo, ui::Stile::Ok, TitoloApplicazione);
    }
    Messaggio(erroreIntercettato, 48, QString());
}

QString Form1::fileReport() const {
    const QString nome = nomeReport_.isNull() ? UltimoDatabase : nomeReport_;
    return QDir(cartella_).filePath(QStringLiteral("report ") + nome + QStringLiteral(".txt"));
}

void Form1::SalvaReport() {
    const QString nome = fileReport();
    // Written under a temporary name and put in place whole: a disk that fills up leaves
    // neither an empty nor a partial report, and an earlier report stays as it was.
    QSaveFile f(nome);
    bool scritto = f.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    QString motivo = f.errorString();
    // An earlier report that cannot be replaced is said with the system's reason (a
    // read-only medium, a permission), which the library's own sentence does not give.
    if (!scritto && QFileInfo::exists(nome) && ::access(QFile::encodeName(nome).constData(), W_OK) != 0)
        motivo = QString::fromLocal8Bit(std::strerror(errno));
    if (scritto) {
        QByteArray testo;
        for (int i = 0; i < list1->count(); ++i)
            testo += list1->item(i)->text().toUtf8() + "\r\n";
        // A write the disk cuts short is tried again for the rest: that one fails with the
        // system's reason.
        qint64 fatti = 0;
        while (fatti < testo.size()) {
            const qint64 n = f.write(testo.constData() + fatti, testo.size() - fatti);
            if (n <= 0)
                break;
            fatti += n;
        }
        scritto = fatti == testo.size() && f.commit();
        motivo = f.errorString();
        if (!scritto)
            f.cancelWriting();
    }
    if (scritto)
        Messaggio(QStringLiteral("Il report è stato salvato in: ") + QDir::toNativeSeparators(nome), 64, QString());
    else
        Messaggio(QStringLiteral("Non è stato possibile salvare il report in: ") + QDir::toNativeSeparators(nome) +
                      QLatin1Char('\n') + motivo,
                  48, QString());
}

void Form1::Annulla() {
    if (InCorso == 1 &&
        Messaggio(QStringLiteral("Terminare l'aggiornamento ed uscire dal programma?"), 292, QString()) != 6)
        return;
    termina();
}

void Form1::termina() {
    connModello_.chiudi();
    terminato_ = true;
    uscita_();
}

void Form1::closeEvent(QCloseEvent* e) {
    // The window's close control during a run (or after a stopped one) is "&Annulla".
    if (InCorso == 1) {
        if (Messaggio(QStringLiteral("Terminare l'aggiornamento ed uscire dal programma?"), 292, QString()) != 6) {
            e->ignore();
            return;
        }
        e->accept();
        termina();
        return;
    }
    connModello_.chiudi();
    e->accept();
}

// The run log.
void Form1::aggiungi(const QString& riga) {
    disegnaContatore();
    list1->addItem(riga);
}
void Form1::pulisci() { list1->clear(); }
int Form1::conteggio() const { return list1->count(); }
QString Form1::riga(int i) const {
    const QListWidgetItem* it = list1->item(i);
    return it ? it->text() : QString();
}
void Form1::seleziona(int indice) { list1->setCurrentRow(indice); }
void Form1::mostraContatore(bool visibile) { Label100->setVisible(visibile); }
// The count is drawn as often as an eye can follow, not for every record: laying its text
// out and repainting it at once cost the import several times the transfer itself. A
// count not drawn at once is drawn before the log's next line or the window's next turn
// of events (so a step's end and a stop show the exact count), or by a timer when the
// window next processes events (the run's last step, under its final box).
void Form1::scriviContatore(const QString& testo) {
    constexpr int IntervalloMs = 50;
    contatoreDaDisegnare_ = testo;
    contatoreInSospeso_ = true;
    if (!contatoreDisegnato_.isValid() || contatoreDisegnato_.elapsed() >= IntervalloMs) {
        disegnaContatore();
    } else if (!contatoreProgrammato_) {
        contatoreProgrammato_ = true;
        QTimer::singleShot(IntervalloMs, this, [this] {
            contatoreProgrammato_ = false;
            disegnaContatore();
        });
    }
}
void Form1::disegnaContatore() {
    if (!contatoreInSospeso_)
        return;
    contatoreInSospeso_ = false;
    Label100->setText(contatoreDaDisegnare_);
    Label100->repaint();
    contatoreDisegnato_.start();
}
void Form1::elaboraEventi() {
    disegnaContatore();
    QCoreApplication::processEvents();
}

}  // namespace travix
