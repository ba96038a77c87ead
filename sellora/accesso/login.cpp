#include "sellora/accesso/login.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>

#include <algorithm>

#include "modello/modello.h"
#include "piattaforma/db/permessi_cassa.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/aspetto.h"
#include "sellora/accesso/conversioni.h"
#include "sellora/accesso/date.h"
#include "sellora/accesso/letture_anticipate.h"
#include "sellora/accesso/parametri.h"
#include "sellora/accesso/stato.h"

namespace sellora {

namespace {

void cursoreNormale()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
}

// The program folder without the trailing separator that cartella_app carries.
QString cartellaSenzaSeparatore()
{
    QString c = Stato.cartella_app;
    while (c.size() > 1 && c.endsWith(QLatin1Char('/')))
        c.chop(1);
    return c;
}

void erroreLettura(const QString& descrizione)
{
    ui::beep();
    ui::mostra(descrizione, ui::Stile::Esclamazione, QStringLiteral("Errore"));
}

// A table of the company refused to a clerk's role that is a member of the clerks' group
// (by its grants, USAGE): the company's database lacks the group's grants, as one made
// before the group was granted does, and the README gives them. "" otherwise, when the
// layer's sentence (the role must be a member of the group) holds. The errors of the read
// stay as they were.
QString permessiMancantiDelGruppo(db::Connessione& conn)
{
    const QList<db::ErroreDb> errori = conn.errori();
    const auto rifiuto = std::find_if(errori.cbegin(), errori.cend(), [](const db::ErroreDb& e) {
        return e.erroreNativo == db::Nativo::PermessoNegato && e.codici == db::FamigliaCodici::Postgres
               && !e.unicaTabella().isEmpty();
    });
    if (rifiuto == errori.cend())
        return {};
    bool ok = false;
    const bool membro = conn.valore(QStringLiteral("select exists (select 1 from pg_catalog.pg_roles where rolname = ? "
                                                   "and pg_has_role(oid, 'USAGE'))"),
                                    {QString::fromLatin1(db::amministrazione::RuoloCassa)}, &ok)
                            .numero()
                        != 0;
    conn.pulisciErrori();
    for (const db::ErroreDb& e : errori)
        conn.aggiungiErrore(e);
    if (!ok || !membro)
        return {};
    return QStringLiteral("Il database di questa azienda non concede al gruppo %1, di cui l'utente '%2' è membro, i "
                          "permessi dei cassieri (la tabella %3 non si può leggere): è un database creato prima che "
                          "il gruppo %1 li ricevesse. Il proprietario del database deve concederli con i comandi "
                          "GRANT del README (sezione \"On a PostgreSQL server\", passo 2, per un database creato "
                          "prima di %1).\n%4")
        .arg(QString::fromLatin1(db::amministrazione::RuoloCassa), conn.parametri().utente, rifiuto->unicaTabella(),
             rifiuto->descrizione);
}

const QString LetturaAzienda = QStringLiteral("select * from dati_azienda where archivio = ?");
const QString LetturaMagaz = QStringLiteral("select * from prog where IDprog = ?");

// Company row, warehouse counter row, read from letture. Throws ErroreLettura; returns
// false when the company row is missing and the program has been ended.
bool leggiAzienda(db::Connessione& conn, LettureAnticipate& letture)
{
    using namespace conversione;
    {
        db::Lettura l = letture.leggi(LetturaAzienda, {Stato.nome_database});
        if (!l.valida())
            if (const QString t = permessiMancantiDelGruppo(conn); !t.isEmpty())
                throw ErroreLettura{t};
        controllaLettura(conn, l, QStringLiteral("dati_azienda"));
        if (l.fine()) {
            cursoreNormale();
            ui::mostra(QStringLiteral("Non è stato possibile leggere i dati aziendali. Il programma verrà terminato"),
                       ui::Stile::Critico);
            ui::beep();
            terminaProgramma(1);
            return false;
        }
        auto leggi = [&](const char* nome, QString& campo) {
            const QString n = QString::fromLatin1(nome);
            campo = testo(conversione::campo(conn, l, n), n);
        };
        DatiAziendaRec& d = Stato.DatiAzienda;
        leggi("Descrizione", d.Descrizione);
        leggi("indirizzo", d.indirizzo);
        leggi("citta", d.citta);
        leggi("Iva", d.Iva);
        leggi("anno", Stato.anno_esercizio);
        leggi("abi1", d.abi1);
        leggi("abi2", d.abi2);
        leggi("cab1", d.cab1);
        leggi("cab2", d.cab2);
        leggi("iban1", d.iban1);
        leggi("iban2", d.iban2);
        leggi("bic1", d.bic1);
        leggi("bic2", d.bic2);
        leggi("banca1", d.banca1);
        leggi("banca2", d.banca2);
        leggi("campo1", d.campo1);
        leggi("campo2", d.campo2);
        leggi("campo3", d.campo3);
    }
    Stato.magazzino_corrente = 1;
    Stato.maschera_data = QStringLiteral("__/__/") + Stato.anno_esercizio;

    db::Lettura l = letture.leggi(LetturaMagaz, {QStringLiteral("magaz")});
    controllaLettura(conn, l, QStringLiteral("prog"));
    if (l.fine())
        ui::mostra(QStringLiteral("Non è stato trovato il riferimento nei prog (magaz)"), ui::Stile::Esclamazione,
                   QStringLiteral("Errore"));
    // The counter's value is not used, but it must be a 16-bit whole number.
    intero(conversione::campo(conn, l, QStringLiteral("prnumero")), QStringLiteral("prnumero"));
    return true;
}

// What the company has of the postings' marks, for the counter. A company whose owner has
// not made the functions that reach its marks is told once, here: its sales are posted
// without their marks (as a company made before them), so a sale whose answer is lost may
// stay not known, with its number to check.
void leggiMarche(db::Connessione& conn, LettureAnticipate& letture)
{
    db::Lettura l = letture.leggi(conn.sqlMarche());
    if (l.valida())
        Stato.marche = db::Connessione::marcheLette(l);
    conn.pulisciErrori();
    if (Stato.marche != db::MarcheDatabase::SenzaFunzioni)
        return;
    cursoreNormale();
    ui::beep();
    ui::mostra(db::amministrazione::funzioniMarcheMancanti()
                   + QStringLiteral("\nFino ad allora le vendite sono registrate senza la loro marca: se la "
                                    "risposta del server a una registrazione va persa, può non essere possibile "
                                    "sapere se la vendita è stata registrata, e sarà detto il numero da verificare."),
               ui::Stile::Esclamazione, QStringLiteral("Attenzione"));
}

}  // namespace

QString primoCampo(const QString& percorso, bool* ok)
{
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (ok)
            *ok = false;
        return {};
    }
    if (ok)
        *ok = true;
    QTextStream in(&f);
    QString riga = in.readLine();
    qsizetype i = 0;
    while (i < riga.size() && (riga[i] == QLatin1Char(' ') || riga[i] == QLatin1Char('\t')))
        ++i;
    riga = riga.mid(i);
    if (riga.startsWith(QLatin1Char('"'))) {
        const qsizetype fine = riga.indexOf(QLatin1Char('"'), 1);
        return fine < 0 ? riga.mid(1) : riga.mid(1, fine - 1);
    }
    const qsizetype virgola = riga.indexOf(QLatin1Char(','));
    if (virgola >= 0)
        riga.truncate(virgola);
    while (!riga.isEmpty() && riga.back().isSpace())
        riga.chop(1);
    return riga;
}

CaricamentoAccesso caricaAccesso(const QString& cartellaProgramma)
{
    CaricamentoAccesso c;
    QString cartella = QDir::fromNativeSeparators(cartellaProgramma);
    if (!cartella.endsWith(QLatin1Char('/')))
        cartella += QLatin1Char('/');
    Stato.cartella_app = cartella;

    const QDir dir(cartella);
    const QStringList file =
        dir.entryList({QStringLiteral("*.mdf")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& f : file)
        c.database << f.left(f.size() - 4);

    if (!c.database.isEmpty())
        c.selezionato = 0;
    c.server = primoCampo(cartella + QStringLiteral("serv.dat"));
    Stato.archivio_predefinito = primoCampo(cartella + QStringLiteral("www"));
    for (int i = 0; i < c.database.size(); ++i)
        if (c.database[i] == Stato.archivio_predefinito)
            c.selezionato = i;
    return c;
}

db::ParametriConnessione parametriCassa(const QString& database, const QString& server, const QString& utente,
                                        const QString& password)
{
    db::ParametriConnessione p;
    p.server = server;
    p.cartella = cartellaSenzaSeparatore();
    p.database = database;
    p.utente = utente;
    p.password = password;
    // A counter never waits on the server for long (see db::Connessione::apri): at most
    // 18 s for an answer, and 10 s more to open the connection again, as the settling of
    // a posting cut at its COMMIT does.
    p.timeoutConnessione = 10;
    p.timeoutComando = 15;
    // A till's transaction (the posting) never waits on the clerk: its statements follow
    // one another. One idle for 30 s belongs to a till that hung or vanished holding the
    // shop's lock row, and the server ends it, so that the other tills post again.
    p.inattivitaTransazione = 30;
    return p;
}

EsitoAccesso eseguiAccesso(const QString& database, const QString& server, const QString& utente,
                           const QString& password)
{
    auto controllo = [](const char* testo) {
        ui::beep();
        ui::mostra(QString::fromUtf8(testo), ui::Stile::Esclamazione);
    };
    if (database.isEmpty()) {
        controllo("Non è stato selezionato il database");
        return EsitoAccesso::DatabaseMancante;
    }
    if (server.isEmpty()) {
        controllo("Non è stato inserito il server");
        return EsitoAccesso::ServerMancante;
    }
    if (utente.isEmpty()) {
        controllo("Non è stato inserito l'utente");
        return EsitoAccesso::UtenteMancante;
    }
    // The model is listed with the companies, but every new company is made from it: it is
    // never opened here, so nothing of it is ever written.
    if (database.compare(QLatin1String(modello::NomeModello), Qt::CaseInsensitive) == 0) {
        ui::beep();
        ui::mostra(QStringLiteral("Il database \"%1\" è il modello da cui si creano le aziende, non un'azienda: "
                                  "scegliere il database di un'azienda.")
                       .arg(database),
                   ui::Stile::Esclamazione);
        return EsitoAccesso::DatabaseModello;
    }

    Stato.Connessione = std::make_unique<db::Connessione>();
    db::Connessione& conn = *Stato.Connessione;
    const db::ParametriConnessione p = parametriCassa(database, server, utente, password);
    bool aperta = false;
    {
        ui::CursoreAttesa attesa;
        aperta = conn.apri(p);
    }
    cursoreNormale();
    // A database an interrupted removal left invalid on the server, as its catalogue says.
    if (!aperta && db::amministrazione::nonValidoSulServer(p, conn.errori())) {
        Stato.Connessione.reset();
        ui::beep();
        ui::mostra(db::amministrazione::testoDatabaseNonValido(database, server), ui::Stile::Esclamazione);
        return EsitoAccesso::ImportazioneIncompleta;
    }
    if (!aperta) {
        MostraErroriConnessione(conn, conn.aperta() ? 1 : 2);
        return EsitoAccesso::ErroreConnessione;
    }
    // What an import left unfinished is never opened as a whole company.
    const std::optional<bool> incompleta = db::amministrazione::importazioneIncompleta(conn);
    if (incompleta.value_or(true)) {
        const QString testo = incompleta ? db::amministrazione::testoImportazioneIncompleta(database, server)
                                         : db::testoErrori(conn.errori());
        Stato.Connessione.reset();
        if (!incompleta) {
            erroreLettura(testo);
            return EsitoAccesso::ErroreLettura;
        }
        ui::beep();
        ui::mostra(testo, ui::Stile::Esclamazione);
        return EsitoAccesso::ImportazioneIncompleta;
    }
    Stato.nome_database = database;

    // The company row, the counter row and the parameters need nothing of each other:
    // read together, one round trip on a server instead of one or more each.
    QList<std::pair<QString, QVariantList>> anticipate{{LetturaAzienda, {database}},
                                                       {LetturaMagaz, {QStringLiteral("magaz")}}};
    anticipate << lettureParametri();
    anticipate.append({conn.sqlMarche(), {}});
    LettureAnticipate letture(conn, anticipate);
    try {
        if (!leggiAzienda(conn, letture))
            return EsitoAccesso::ProgrammaTerminato;
    } catch (const ErroreLettura& e) {
        erroreLettura(e.descrizione);
        return EsitoAccesso::ErroreLettura;
    }

    Stato.magazzino_corrente = 1;
    LeggeParametri(&letture);
    leggiMarche(conn, letture);
    return EsitoAccesso::Riuscito;
}

void MostraErroriConnessione(db::Connessione& connessione, int tipo_errore)
{
    cursoreNormale();
    const QList<db::ErroreDb> errori = connessione.errori();
    if (tipo_errore == 1 && errori.isEmpty())
        return;
    QString sommario;
    if (tipo_errore == 2)
        sommario = QStringLiteral("Connessione non effettuata");
    for (const db::ErroreDb& e : errori) {
        // The summary gives each error's description once: its error line has a box of
        // its own just before.
        if (tipo_errore == 2)
            sommario += QLatin1Char(' ') + e.descrizione;
        const QString riga = QStringLiteral("Error Number: ") + QString::number(e.numero)
                             + QStringLiteral("  Description: ") + e.descrizione
                             + QStringLiteral("  Source: ") + e.origine
                             + QStringLiteral("  SQL State: ") + e.statoSql
                             + QStringLiteral("  Native Error: ") + QString::number(e.erroreNativo);
        ui::beep();
        // A server that cannot be had: the layer's sentence names it as serv.dat does and
        // says why (not running, not reachable, no answer within the bound), and the report
        // ends there.
        if (e.erroreNativo == db::Nativo::ServerNonAttivo) {
            ui::mostra(e.descrizione, ui::Stile::Esclamazione);
            return;
        }
        ui::mostra(riga, ui::Stile::Esclamazione);
        if (e.erroreNativo == db::Nativo::PermessoNegato)
            ui::mostra(QStringLiteral("L'utente non ha il permesso di accesso"), ui::Stile::Esclamazione);
    }
    connessione.pulisciErrori();
    if (tipo_errore == 2) {
        if (sommario.contains(QStringLiteral("Accesso non riuscito per l'utente")))
            sommario = QStringLiteral(
                "Connessione non effettuata. Nome utente o password errata. Per la password predefinita "
                "dell'installazione consultare il manuale. ");
        ui::mostra(sommario, ui::Stile::Informazione);
    }
}

// ---- the dialog ----------------------------------------------------------------------

LOGIN::LOGIN(const QString& cartellaProgramma, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("LOGIN"));
    setWindowTitle(QStringLiteral(" Connessione al Database"));
    setModal(true);
    aspetto::sfondo(this, aspetto::SfondoFinestra);
    aspetto::dimensioni(this, 3855, 3480);

    auto etichetta = [this](const char* nome, const char* testo, int alto) {
        auto* l = new QLabel(QString::fromUtf8(testo), this);
        l->setObjectName(QString::fromLatin1(nome));
        l->setFont(aspetto::carattereDidascalie());
        aspetto::colloca(l, 240, alto, 3375, 225);
        return l;
    };
    auto campo = [this](QWidget* w, const char* nome, int alto) {
        w->setObjectName(QString::fromLatin1(nome));
        w->setFont(aspetto::carattereCampi());
        aspetto::colloca(w, 240, alto, 3375, 315);
        w->installEventFilter(this);
    };

    etichetta("Label1", "Database", 120);
    Combo1 = new QComboBox(this);
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    campo(Combo1, "Combo1", 360);

    etichetta("Label2", "Server", 780);
    Text1 = new QLineEdit(this);
    campo(Text1, "Text1", 1020);
    Text1->setReadOnly(true);
    aspetto::sfondoCampo(Text1, aspetto::SfondoBloccato);

    etichetta("Label3", "Utente", 1440);
    text2 = new QLineEdit(QStringLiteral("sa"), this);
    campo(text2, "text2", 1680);

    etichetta("Label4", "Password", 2100);
    text3 = new QLineEdit(this);
    campo(text3, "text3", 2340);
    text3->setEchoMode(QLineEdit::Password);
    text3->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));

    command1 = new QPushButton(QStringLiteral("OK"), this);
    command1->setObjectName(QStringLiteral("command1"));
    command1->setFont(aspetto::carattereDidascalie());
    command1->setDefault(true);
    aspetto::colloca(command1, 240, 2880, 1575, 375);
    Command2 = new QPushButton(QStringLiteral("&Termina"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setFont(aspetto::carattereDidascalie());
    aspetto::colloca(Command2, 2040, 2880, 1575, 375);
    connect(command1, &QPushButton::clicked, this, &LOGIN::command1_Click);
    connect(Command2, &QPushButton::clicked, this, &LOGIN::Command2_Click);

    // Form_Load
    const CaricamentoAccesso c = caricaAccesso(cartellaProgramma);
    Combo1->addItems(c.database);
    aspetto::centra(this);
    Combo1->setCurrentIndex(c.selezionato);
    Text1->setText(c.server);
}

void LOGIN::SbloccaServer()
{
    Text1->setReadOnly(false);
    aspetto::sfondoCampo(Text1, aspetto::SfondoBianco);
}

void LOGIN::command1_Click()
{
    switch (eseguiAccesso(Combo1->currentText(), Text1->text(), text2->text(), text3->text())) {
    case EsitoAccesso::ServerMancante:
    case EsitoAccesso::ErroreLettura:
        SbloccaServer();
        break;
    case EsitoAccesso::UtenteMancante:
        text2->setFocus();
        break;
    case EsitoAccesso::Riuscito:
        finito_ = true;
        done(QDialog::Accepted);
        break;
    case EsitoAccesso::ProgrammaTerminato:
        finito_ = true;
        done(QDialog::Rejected);
        break;
    case EsitoAccesso::DatabaseMancante:
    case EsitoAccesso::DatabaseModello:
    case EsitoAccesso::ErroreConnessione:
    case EsitoAccesso::ImportazioneIncompleta:
        break;
    }
}

void LOGIN::Command2_Click()
{
    finito_ = true;
    terminaProgramma(0);
    done(QDialog::Rejected);
}

// Closed by the window manager: there is no connection to go on with, so the program
// ends as with "&Termina".
void LOGIN::closeEvent(QCloseEvent* e)
{
    if (!finito_)
        Command2_Click();
    e->accept();
}

// No cancel button: Escape does not close the dialog.
void LOGIN::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool LOGIN::eventFilter(QObject* o, QEvent* e)
{
    if (o == Text1 && e->type() == QEvent::MouseButtonDblClick)
        SbloccaServer();
    if ((o == Text1 || o == text2 || o == text3) && e->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton)
        NessunaAzione();
    return QDialog::eventFilter(o, e);
}

}  // namespace sellora
