// The kept sale and what the till's file means, in the order a reader meets them: what the
// clerk is told (the sentences, then decidi), this till's told marks (MarcheCassa), and
// VenditaSospesa: the record's transitions, a posting, the log-on, the exit. The file's
// own steps on the disk (name, lock, write, read, notes) are file_cassa's; the few whose
// result is left on purpose here say why.
#include "sellora/vendita/sospesa.h"

#include "comune/numeri.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/date.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QSysInfo>

#include <cerrno>

namespace vendita {

namespace {

const QString Attenzione = QStringLiteral("Attenzione");
const QString SospesaRegistrata = QStringLiteral("La vendita rimasta in sospeso è stata registrata con il numero %1.");
const QString SospesaNonRegistrata = QStringLiteral("La vendita rimasta in sospeso (numero %1) NON è stata registrata.");
const QString DaInserire = QStringLiteral(" Deve essere inserita di nuovo.");
const QString SospesaIgnota = QStringLiteral("Il server del database non risponde ancora: non si sa se la vendita "
                                             "rimasta in sospeso (numero %1) è stata registrata.\n");
// The same on the embedded engine, whose disk still fails.
const QString SospesaIgnotaFile = QStringLiteral("Il disco del database dà ancora errore: non si sa se la vendita "
                                                 "rimasta in sospeso (numero %1) è stata registrata.\n");
const QString VerificataAlProssimoTentativo =
    QStringLiteral("NON inserirla di nuovo: sarà verificata al prossimo tentativo di registrazione.");
// At the exit on the embedded engine: the record stays, and the next start settles it.
const QString VerificataAlProssimoAvvio =
    QStringLiteral("NON inserirla di nuovo: al prossimo avvio il programma verificherà se è stata registrata e lo dirà.");
// The kept sale registered while the clerk changed the screen: what is on the screen may
// repeat rows of it (%1 its number), so it is not posted unchecked.
const QString SchermoNonRegistrato = QStringLiteral(
    "\nLa vendita sullo schermo NON è stata registrata: controllarla prima di premere di nuovo, perché può "
    "ripetere righe già registrate con il numero %1.");
// The kept sale not registered while the screen holds another sale, perhaps the kept one
// changed: posting the screen and telling the clerk to enter the kept sale again would
// post it twice, so nothing is posted on that press.
const QString SchermoDaControllare = QStringLiteral(
    "\n\nAnche la vendita sullo schermo NON è stata registrata: controllare se contiene la vendita rimasta in "
    "sospeso, poi registrarla premendo di nuovo.");
// A posting without its mark: the company lacks the marks' table, or the functions that
// reach it (the log-on told which).
const QString SospesaIndeterminabile =
    QStringLiteral("Non si può sapere se la vendita rimasta in sospeso (numero %1) è stata registrata: il database "
                   "non ha la tabella %2, o non ha le funzioni che la raggiungono.\n");
const QString AltreAziende = QStringLiteral(
    "Su questa cassa è rimasta in sospeso una vendita di un'altra azienda, che sarà verificata al prossimo accesso "
    "a quell'azienda:\n");
const QString Illeggibile = QStringLiteral(
    "Il file %1 di una vendita rimasta in sospeso su questa cassa non può essere letto (è danneggiato o "
    "incompleto)%2.\nNon si sa quale vendita contenesse: verificare a mano gli ultimi numeri delle vendite "
    "registrate prima di inserirne di nuove.");
const QString MessoDaParte = QStringLiteral(": è stato messo da parte con il nome %1");
const QString NonMessoDaParte = QStringLiteral(" e non è stato possibile rinominarlo");
// Why a posting goes without its record, told before it; then what that means.
const QString NonScritto = QStringLiteral("Non è stato possibile scrivere il file %1 nella cartella del programma");
const QString CartellaNonScrivibile =
    QStringLiteral("La cartella del programma (%2) non può essere scritta: il file %1 non vi può essere scritto");
const QString CartellaPiena =
    QStringLiteral("Il disco della cartella del programma (%2) è pieno: il file %1 non vi può essere scritto");
const QString FileNonSostituibile = QStringLiteral(
    "Il file %1 nella cartella del programma non può essere sostituito (è protetto, o un altro programma lo tiene "
    "aperto)");
const QString AltroSelloraQui = QStringLiteral(
    "Su questa cassa è già aperto un altro Sellora per questa azienda (processo %2), che tiene il file %1: le "
    "vendite registrate da questo programma non vi sono annotate");
const QString AltroSelloraAltrove = QStringLiteral(
    "Il file %1 è tenuto da un altro Sellora, sul computer \"%2\" (processo %3)%4: le vendite registrate da questo "
    "programma non vi sono annotate");
const QString FileEstraneo = QStringLiteral(
    "Il file %1 contiene una vendita che questo programma non può verificare, e non può essere sostituito");
const QString ConseguenzaSenzaRegistro = QStringLiteral(
    ": se il programma si interrompe mentre registra una vendita, al prossimo avvio non potrà dire se la vendita è "
    "stata registrata.");
// The record written in place, and only the folder's sync refused: a program stopped
// finds it, a power cut may take it.
const QString CartellaNonSincronizzata = QStringLiteral(
    "Il file %1 è stato scritto, ma il disco della cartella del programma (%2) ha dato errore nel renderlo "
    "definitivo: se manca la corrente mentre il programma registra una vendita, al prossimo avvio potrebbe non "
    "poter dire se la vendita è stata registrata.");
const QString ChiudereUno = QStringLiteral(" Chiudere uno dei due programmi prima di registrare altre vendite.");

// The sentence of a record whose write in file fell short as e tells (its system error;
// whether the file refused to be replaced; or whether only the folder's sync failed).
QString senzaRegistro(const QString& file, const EsitoScrittura& e)
{
    const QString nome = QFileInfo(file).fileName();
    const QString cartella = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    if (e.esito == Scrittura::NonSincronizzata)
        return CartellaNonSincronizzata.arg(nome, cartella);
    const int errore = e.errore;
    const bool sostituzione = e.sostituzione;
    QString perche;
    if (sostituzione && (errore == EPERM || errore == EACCES || errore == EBUSY || errore == ETXTBSY))
        perche = FileNonSostituibile.arg(nome);
    else if (errore == EROFS || errore == EACCES || errore == EPERM)
        perche = CartellaNonScrivibile.arg(nome, cartella);
    else if (errore == ENOSPC || errore == EDQUOT)
        perche = CartellaPiena.arg(nome, cartella);
    else
        perche = NonScritto.arg(nome);
    return perche + ConseguenzaSenzaRegistro;
}

const QString TenutaAltrove = QStringLiteral(
    "La vendita rimasta in sospeso su questa cassa per questa azienda (file %1) è tenuta da un altro Sellora, "
    "sul computer \"%2\" (processo %3)");
const QString TenutaQui = QStringLiteral(": sarà verificata da quel programma, o da questo quando quello sarà chiuso.");
const QString OmonimoAltrove = QStringLiteral(", un altro computer con lo stesso nome di questo");
const QString TenutaDaAltraMacchina = QStringLiteral(
    ". Se Sellora non è più aperto su quel computer, eliminare il file %1 e accedere di nuovo.");
// A record of this company's name on a server that serv.dat now names otherwise (an
// address become a name, a relay dropped), whose mark is not on this database: it may be
// this database, its sale not registered, or another server's.
const QString AltroServer = QStringLiteral(
    "Su questa cassa è rimasta una vendita (numero %1) del database %2 sul server \"%3\", mentre il file serv.dat "
    "nomina il server \"%4\": il programma non può sapere se si tratta dello stesso database, né quindi se la "
    "vendita è stata registrata, e non la verificherà. Prima di inserirla di nuovo, verificare su quel database se "
    "la vendita numero %1 è stata registrata.");
const QString FileMessoDaParte = QStringLiteral("\n\nIl file %1 è stato messo da parte con il nome %2.");
const QString FileNonMessoDaParte =
    QStringLiteral("\n\nNon è stato possibile mettere da parte il file %1: eliminarlo a mano dopo la verifica.");
const QString SecondaSospesa = QStringLiteral(
    "Su questa cassa è rimasta in sospeso anche un'altra vendita di questa azienda (numero %1), che sarà "
    "verificata al prossimo accesso.");
// A posting recorded before its COMMIT, found at the next start: the program stopped
// during it, and the clerk is told what became of the sale. Registered, it may as well be
// a sale told before a power cut undid its record's removal: nothing claims the program
// stopped in it.
const QString UltimaRegistrata =
    QStringLiteral("L'ultima vendita registrata su questa cassa, numero %1, risulta registrata.");
const QString InterrottaNonRegistrata = QStringLiteral(
    "Il programma si è interrotto mentre registrava una vendita: la vendita NON è stata registrata.");
const QString InterrottaIgnota = QStringLiteral(
    "Il programma si è interrotto mentre registrava la vendita numero %1 e il server del database non risponde "
    "ancora: non si sa se la vendita è stata registrata.\n");
const QString InterrottaIgnotaFile = QStringLiteral(
    "Il programma si è interrotto mentre registrava la vendita numero %1 e il disco del database dà ancora errore: "
    "non si sa se la vendita è stata registrata.\n");
const QString InterrottaIndeterminabile = QStringLiteral(
    "Il programma si è interrotto mentre registrava la vendita numero %1 e non si può sapere se è stata "
    "registrata: il database non ha la tabella %2, o non ha le funzioni che la raggiungono.\n");


QString avvisoIlleggibile(const QString& file)
{
    const QString nuovo = filecassa::mettiDaParte(file);
    return Illeggibile.arg(QFileInfo(file).fileName(),
                           nuovo.isEmpty() ? NonMessoDaParte : MessoDaParte.arg(QFileInfo(nuovo).fileName()));
}

// Which program holds the lock of file, told to the clerk. A lock of another machine (its
// name, or the machine the lock records, is not this one's, as tills made from one image
// share their name) is never taken over, and its program cannot check this till's file.
QString avvisoTenuta(const QString& file)
{
    const filecassa::TitolareBlocco t = filecassa::titolare(file);
    const bool omonimo = t.computer == QSysInfo::machineHostName();
    QString testo = TenutaAltrove.arg(QFileInfo(file).fileName(), t.computer).arg(t.processo);
    if (t.qui())
        return testo + TenutaQui;
    if (omonimo)
        testo += OmonimoAltrove;
    return testo + TenutaDaAltraMacchina.arg(QFileInfo(file).fileName() + QStringLiteral(".lock"));
}

// Why the postings go without their record where the file is another program's, or
// the folder refused its lock (errore, the system's error).
QString perAccesso(const QString& file, int errore)
{
    const QString nome = QFileInfo(file).fileName();
    if (errore > 0)
        return senzaRegistro(file, {Scrittura::NonFatta, errore, false});
    const filecassa::TitolareBlocco t = filecassa::titolare(file);
    if (t.qui())
        return AltroSelloraQui.arg(nome).arg(t.processo) + ConseguenzaSenzaRegistro + ChiudereUno;
    return AltroSelloraAltrove.arg(nome, t.computer)
               .arg(t.processo)
               .arg(t.computer == QSysInfo::machineHostName() ? OmonimoAltrove : QString())
           + ConseguenzaSenzaRegistro;
}

QString nominata(const RegistrazioneSospesa& s, const DatabaseSospesa& suo, const DatabaseSospesa& nostro)
{
    const QString dove = suo.server.isEmpty() || suo.server == nostro.server
                             ? suo.database
                             : QStringLiteral("%1 sul server %2").arg(suo.database, suo.server);
    return QStringLiteral("%1 (numero %2)").arg(dove).arg(s.numero);
}

// The posting's values of a row, as the posting takes them from the screen.
bool stessiValori(const RigaVendita& a, const RigaVendita& b)
{
    return a.cod_art == b.cod_art && a.des_art == b.des_art && a.quantita == b.quantita && a.prezzo == b.prezzo
           && a.sconto == b.sconto && a.importo == b.importo;
}

}  // namespace

const QString RegistroNonScritto = NonScritto + ConseguenzaSenzaRegistro;

const QString SospesaNonRicordata = QStringLiteral(
    "Non è stato possibile scrivere il file %1 nella cartella del programma: se il programma viene chiuso prima "
    "che la vendita rimasta in sospeso (numero %2) sia verificata, non sarà ricordata.");

bool stessaVendita(const RegistrazioneSospesa& s, const Schermo& schermo, const QString& oggi,
                   const QString& mascheraData)
{
    const QString& d = schermo.data;
    if ((sellora::DataVuota(d, mascheraData) ? oggi : d) != s.data || schermo.numero != s.numero || schermo.pagamento != s.pagamento
        || schermo.riga_note != s.riga_note || schermo.righe.size() != s.righe.size())
        return false;
    for (qsizetype i = 0; i < s.righe.size(); ++i)
        if (!stessiValori(schermo.righe.at(i).valori, s.righe.at(i).valori))
            return false;
    return true;
}

QString contenuto(const RegistrazioneSospesa& s)
{
    QString t = QStringLiteral("\n\nLa vendita conteneva:");
    for (const RigaElenco& r : s.righe) {
        QString riga = r.linea;
        while (riga.endsWith(QLatin1Char(' ')))
            riga.chop(1);
        t += QLatin1Char('\n') + riga;
    }
    return t + QStringLiteral("\nTotale: ")
           + comune::FormattaMaschera(s.totale.aDouble(), QStringLiteral("###,###,##0.00"));
}

namespace {

// At the start after the program stopped during a posting recorded before its COMMIT.
Decisione decidiInterrotta(EsitoRegistrazione esito, const RegistrazioneSospesa& s, bool server)
{
    Decisione d;
    d.titolo = Attenzione;
    d.stile = ui::Stile::Esclamazione;
    d.rilascia = esito != EsitoRegistrazione::Sospesa;
    switch (esito) {
    case EsitoRegistrazione::Registrata:
        d.stile = ui::Stile::Informazione;
        d.testo = UltimaRegistrata.arg(s.numero) + contenuto(s);
        break;
    case EsitoRegistrazione::NonRegistrata:
        d.testo = InterrottaNonRegistrata + DaInserire + contenuto(s);
        break;
    case EsitoRegistrazione::Sospesa:
        d.testo = (server ? InterrottaIgnota : InterrottaIgnotaFile).arg(s.numero) + VerificataAlProssimoTentativo
                  + contenuto(s);
        break;
    case EsitoRegistrazione::Indeterminabile:
        d.testo = InterrottaIndeterminabile.arg(s.numero).arg(TabellaMarche) + VerificareSeRegistrata.arg(s.numero)
                  + contenuto(s);
        break;
    }
    return d;
}

}  // namespace

Decisione decidi(Momento momento, EsitoRegistrazione esito, const RegistrazioneSospesa& s, bool stessa, bool server)
{
    if (s.inCorso && momento == Momento::Accesso)
        return decidiInterrotta(esito, s, server);
    const QString& ignota = server ? SospesaIgnota : SospesaIgnotaFile;
    Decisione d;
    d.titolo = Attenzione;
    d.stile = ui::Stile::Esclamazione;
    const bool premuto = momento == Momento::Registrazione;
    switch (esito) {
    case EsitoRegistrazione::Registrata:
        d.rilascia = true;
        d.testo = SospesaRegistrata.arg(s.numero);
        if (premuto && !stessa) {
            // Another sale on the screen, perhaps the kept one changed: nothing is posted on
            // this press; the next posts it as any sale.
            d.testo += SchermoNonRegistrato.arg(s.numero);
            return d;
        }
        d.stile = ui::Stile::Informazione;
        d.avanti = premuto;
        // At the start the clerk may no longer know which sale it is.
        if (momento == Momento::Accesso)
            d.testo += contenuto(s);
        return d;
    case EsitoRegistrazione::NonRegistrata:
        d.rilascia = true;
        if (premuto && stessa) {
            // The sale on the screen is posted now, and needs no word.
            d.registraSchermo = true;
            return d;
        }
        d.testo = SospesaNonRegistrata.arg(s.numero) + (premuto ? contenuto(s) + SchermoDaControllare
                                                                : DaInserire + contenuto(s));
        return d;
    case EsitoRegistrazione::Sospesa:
        if (premuto) {
            d.titolo = QStringLiteral("Errore");
            d.beep = true;
            d.testo = ignota.arg(s.numero) + VerificataAlProssimoTentativo;
            if (!stessa)
                d.testo += QStringLiteral("\nLa vendita sullo schermo non è stata registrata.");
        } else if (momento == Momento::Uscita) {
            d.testo = ignota.arg(s.numero)
                      + (server ? VerificareSeRegistrata.arg(s.numero) : VerificataAlProssimoAvvio) + contenuto(s);
        } else {
            d.testo = ignota.arg(s.numero) + VerificataAlProssimoTentativo + contenuto(s);
        }
        return d;
    case EsitoRegistrazione::Indeterminabile:
        // Never to be known: the clerk checks the number, and the counter is not held.
        d.rilascia = true;
        d.beep = premuto;
        d.testo = SospesaIndeterminabile.arg(s.numero).arg(TabellaMarche) + VerificareSeRegistrata.arg(s.numero)
                  + contenuto(s);
        return d;
    }
    return d;
}

void mostra(const Decisione& d, const QString& coda)
{
    if (d.testo.isEmpty())
        return;
    if (d.beep)
        ui::beep();
    ui::mostra(d.testo + coda, d.stile, d.titolo);
}

// ---- this till's told marks

void MarcheCassa::prendi(const QString& nota)
{
    nota_ = nota;
    const bool inMemoria = !dette_.isEmpty();
    if (QFile f(nota_); !nota_.isEmpty() && f.open(QIODevice::ReadOnly)) {
        // A note cut short by a power cut ends in part of a mark: it names no mark, and is
        // removed like any other.
        for (const QByteArray& riga : f.readAll().split('\n')) {
            const QString m = QString::fromUtf8(riga).trimmed();
            if (m.isEmpty() || dette_.contains(m))
                continue;
            dette_ << m;
            // Its record was removed by the last run, perhaps without a sync since.
            daSincronizzare_ << m;
        }
    }
    // The marks of this run's postings made while the note was another program's are this
    // program's all the same: noted from now on.
    if (inMemoria)
        scrivi();
}

void MarcheCassa::scrivi()
{
    if (nota_.isEmpty())
        return;
    // Not checked: a note that is not written leaves marks that harm nothing, and the
    // marks are kept in memory for this run.
    if (dette_.isEmpty()) {
        QFile::remove(nota_);
        return;
    }
    filecassa::scriviNota(nota_, dette_.join(QLatin1Char('\n')).toUtf8() + '\n');
}

void MarcheCassa::detta(const QString& marca, bool perSempre)
{
    if (marca.isEmpty())
        return;
    if (!perSempre && !daSincronizzare_.contains(marca))
        daSincronizzare_ << marca;
    if (dette_.contains(marca))
        return;
    dette_ << marca;
    scrivi();
}

void MarcheCassa::sincronizzate()
{
    daSincronizzare_.clear();
}

QStringList MarcheCassa::sicure() const
{
    QStringList s;
    for (const QString& m : dette_)
        if (!daSincronizzare_.contains(m))
            s << m;
    return s;
}

void MarcheCassa::tolte(const QStringList& marche)
{
    qsizetype prima = dette_.size();
    for (const QString& m : marche)
        dette_.removeAll(m);
    if (dette_.size() != prima)
        scrivi();
}

void MarcheCassa::togli(db::Connessione& c, const QString& tenere)
{
    if (!daSincronizzare_.isEmpty() && !nota_.isEmpty() && filecassa::sincronizzaCartella(nota_))
        sincronizzate();
    QStringList via = sicure();
    via.removeAll(tenere);
    if (via.isEmpty() || !togliMarche(c, via))
        return;
    tolte(via);
}

// ---- the kept sale

VenditaSospesa::VenditaSospesa() = default;
VenditaSospesa::~VenditaSospesa() = default;

QString VenditaSospesa::nomeFile(const QString& database)
{
    return filecassa::nome(database);
}

QString VenditaSospesa::nomeFile(const QString& database, const QString& computer, const QString& utente)
{
    return filecassa::nome(database, computer, utente);
}

bool VenditaSospesa::prendi(const QString& cartella, const DatabaseSospesa& luogo)
{
    const QString file = QDir(cartella).filePath(nomeFile(luogo.database));
    if (blocco_ && file == file_)
        return true;
    blocco_.reset();
    if (file != file_) {
        // Another company's file: nothing this run knew of the last one is this one's.
        marche_ = MarcheCassa();
        trovato({});
    }
    cartella_ = cartella;
    file_ = file;
    luogo_ = luogo;
    int rifiuto = 0;
    blocco_ = filecassa::blocca(file_, &rifiuto);
    if (!blocco_) {
        accesso_ = rifiuto ? Accesso::Negato : Accesso::Tenuto;
        perche_ = perAccesso(file_, rifiuto);
        return false;
    }
    if (QFileInfo::exists(file_)) {
        // A file found there was not read by this program (another one held it until now):
        // until the log-on reads it as this company's, it is never written over.
        accesso_ = Accesso::Estraneo;
        perche_ = FileEstraneo.arg(QFileInfo(file_).fileName()) + ConseguenzaSenzaRegistro;
    } else {
        accesso_ = Accesso::Nostro;
        perche_.clear();
    }
    // The told marks are noted beside it, by the program that holds it only.
    marche_.prendi(filecassa::notaMarche(file_));
    return true;
}

// ---- the till's file: the record's transitions

void VenditaSospesa::trovato(const RegistrazioneSospesa& s, bool detto, bool segnato)
{
    if (detto)
        record_ = {Record::Stato::Detto, s.marca, segnato};
    else if (s.presente())
        record_ = {s.inCorso ? Record::Stato::InCorso : Record::Stato::Sospeso, s.marca};
    else
        record_ = Record();
}

EsitoScrittura VenditaSospesa::scriviRecord(const RegistrazioneSospesa& s)
{
    const EsitoScrittura e = filecassa::scrivi(file_, s, luogo_);
    if (e.esito == Scrittura::NonFatta)
        return e;
    // In place, so it is what the file holds. Synced, the folder holds for good every
    // removal before it: those records are gone, and so is a told record this one
    // replaced; not synced, what it replaced may come back with the power, so a told mark
    // it replaced is noted as removed only.
    const bool perSempre = e.esito == Scrittura::Fatta;
    if (perSempre)
        marche_.sincronizzate();
    if (record_.stato == Record::Stato::Detto) {
        marche_.detta(record_.marca, perSempre);
        // Not checked: a note left behind names a mark no record of the file has, and
        // is never read as this record's.
        QFile::remove(filecassa::notaDetta(file_));
    }
    record_ = {s.inCorso ? Record::Stato::InCorso : Record::Stato::Sospeso, s.marca};
    return e;
}

void VenditaSospesa::rilascia(const QString& marca)
{
    const bool nelFile = record_.marca == marca
                         && (record_.stato == Record::Stato::InCorso || record_.stato == Record::Stato::Sospeso);
    if (!nelFile) {
        // Its record never reached the file, or was replaced there: gone already.
        marche_.detta(marca, true);
        return;
    }
    if (filecassa::togli(file_)) {
        record_ = Record();
        marche_.detta(marca, false);
        return;
    }
    // Told, and still there: its mark stays while it does, and says it was told (segnaDetto,
    // as soon as a connection is at hand, before any later posting), as a note beside the
    // record does where the folder takes it, so that no start tells it again as a posting
    // the program stopped in. A company without the marks' told column, in a folder that
    // takes no note, leaves a record that tells the truth of its own sale, with its rows.
    record_ = {Record::Stato::Detto, marca, false};
    filecassa::scriviIntero(filecassa::notaDetta(file_), marca.toUtf8() + '\n');
}

void VenditaSospesa::segnaDetto(db::Connessione& c)
{
    if (record_.stato != Record::Stato::Detto || record_.segnato || !tabellaMarche_)
        return;
    record_.segnato = segnaMarcheDette(c, {record_.marca});
    c.pulisciErrori();
}

void VenditaSospesa::togliDetto()
{
    if (record_.stato != Record::Stato::Detto || !filecassa::togli(file_))
        return;
    QFile::remove(filecassa::notaDetta(file_));   // as in scriviRecord
    marche_.detta(record_.marca, false);
    record_ = Record();
}

void VenditaSospesa::avvisaSenzaRegistro(const QString& perche)
{
    if (perche.isEmpty() || perche == senzaRegistroDetto_)
        return;
    senzaRegistroDetto_ = perche;
    // Said before the posting's transaction, under the posting's wait pointer.
    const bool finestre = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (finestre)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    ui::beep();
    ui::mostra(perche, ui::Stile::Esclamazione, Attenzione);
    if (finestre)
        QGuiApplication::restoreOverrideCursor();
}

// ---- a posting

DatabaseSospesa VenditaSospesa::luogoDi(const db::Connessione& c) const
{
    // The database as the log-on knew it, what its server says of it included.
    const DatabaseSospesa qui = DatabaseSospesa::di(c);
    return qui == luogo_ ? luogo_ : qui;
}

bool VenditaSospesa::registra(db::Connessione& c, Documento& doc, const QList<RigaElenco>& elenco,
                              DatiRegistrazione& dati, QString* iddoc)
{
    // A told record the file still holds says so on its mark before this posting's
    // transaction, which a stop may undo.
    segnaDetto(c);
    std::optional<QString> marca;   // once the posting reached its record
    QStringList consegnate;         // the told marks its transaction deletes
    bool ricordata = true;          // a fate not known: kept in the till's file
    const RegistroPosting registro = [&](const RegistrazioneSospesa& s) {
        marca = s.marca;
        consegnate = inRegistrazione(s);
        return consegnate;
    };
    const TieniSospesa tieniSospesa = [&](const RegistrazioneSospesa& s) {
        ricordata = tieni(s, luogoDi(c), cartella_);
    };
    const bool riuscita = vendita::registra(c, doc, elenco, dati, iddoc, tieniSospesa, registro);
    if (riuscita) {
        // Committed: the marks it deleted in its transaction are gone. Its own fate is
        // told when the window clears the screen (registrazioneDetta).
        marche_.tolte(consegnate);
        daDire_ = marca;
    } else if (marca && !(presente() && dati_.marca == *marca)) {
        // Failed: its box told its fate. A kept one stays kept, to be told when settled.
        rilascia(*marca);
    }
    if (!ricordata)
        ui::mostra(SospesaNonRicordata.arg(QFileInfo(file_).fileName()).arg(dati_.numero), ui::Stile::Esclamazione,
                   Attenzione);
    return riuscita;
}

QStringList VenditaSospesa::inRegistrazione(const RegistrazioneSospesa& s)
{
    // A posting whose fate was not told yet (the window did not clear its screen) was
    // told all the same by what followed: the clerk is posting again.
    if (daDire_)
        registrazioneDetta();
    RegistrazioneSospesa r = s;
    r.inCorso = true;
    if (accesso_ != Accesso::Nostro || presente()) {
        // Without the file (another program holds it, it holds what this program cannot
        // settle, or the folder would not take its lock) the posting goes without its
        // record, the clerk told why before it: before each posting while another program
        // holds it, which the clerk may close at any moment, as told.
        if (accesso_ == Accesso::Tenuto)
            senzaRegistroDetto_.clear();
        avvisaSenzaRegistro(accesso_ != Accesso::Nostro ? perche_ : RegistroNonScritto.arg(QFileInfo(file_).fileName()));
    } else {
        const EsitoScrittura e = scriviRecord(r);
        if (e.esito == Scrittura::Fatta)
            senzaRegistroDetto_.clear();
        else
            avvisaSenzaRegistro(senzaRegistro(file_, e));
        // The records removed before are made sure gone all the same, so that their marks
        // can go with this posting.
        if (e.esito == Scrittura::NonFatta && filecassa::sincronizzaCartella(file_))
            marche_.sincronizzate();
    }
    // This program's told marks go with the posting, with the file or without.
    QStringList via = marche_.sicure();
    via.removeAll(marcaTenuta());
    return via;
}

void VenditaSospesa::registrazioneDetta(db::Connessione* c)
{
    if (!daDire_)
        return;
    const QString marca = *daDire_;
    daDire_.reset();
    rilascia(marca);
    if (c)
        segnaDetto(*c);
}

bool VenditaSospesa::tieni(const RegistrazioneSospesa& s, const DatabaseSospesa& luogo, const QString& cartella)
{
    dati_ = s;
    dati_.inCorso = false;
    if (!prendi(cartella, luogo) || accesso_ != Accesso::Nostro)
        return false;
    if (scriviRecord(dati_).esito != Scrittura::NonFatta)
        return true;
    // Not written as kept: the posting's own record, still in the file, is settled all the
    // same at the next start.
    return record_.stato == Record::Stato::InCorso && !s.marca.isEmpty() && record_.marca == s.marca;
}

EsitoRegistrazione VenditaSospesa::verifica(db::Connessione& c, QString* iddoc, bool* detta)
{
    ui::CursoreAttesa cursore;
    int numero = dati_.numero;
    QString id;
    const EsitoRegistrazione e = verificaSospesa(c, dati_, &id, &numero, detta);
    if (e == EsitoRegistrazione::Registrata) {
        // The number it was registered with, chosen under the shop's lock.
        dati_.numero = numero;
        if (iddoc)
            *iddoc = id;
    }
    return e;
}

void VenditaSospesa::conclude(const Decisione& d, db::Connessione* c, const QString& coda)
{
    mostra(d, coda);
    if (!d.rilascia)
        return;
    // Told: its record goes, then its mark. A mark left without its record harms nothing,
    // and a later posting, exit or log-on removes it; a record left without its mark
    // would be told as not registered.
    const QString marca = dati_.marca;
    dati_ = RegistrazioneSospesa();
    rilascia(marca);
    if (c && tabellaMarche_) {
        segnaDetto(*c);
        marche_.togli(*c, marcaTenuta());
        c->pulisciErrori();
    }
}

// A kept sale whose file names this database's server by another name (serv.dat changed
// from an address to a name, or from a relay to the server): its mark on this database is
// unique, so that found here, it is this company's and registered.
bool VenditaSospesa::registrataQui(db::Connessione& c, const RegistrazioneSospesa& s) const
{
    if (!tabellaMarche_ || s.marca.isEmpty())
        return false;
    const bool scritta = marcaScritta(c, s.marca).value_or(false);
    c.pulisciErrori();
    return scritta;
}

// ---- the log-on

// What the log-on tells after its steps: kept sales of other companies, and the files it
// could not read or take.
struct VenditaSospesa::Avvisi {
    QStringList altre;
    QStringList avvisi;
    void mostra() const
    {
        if (!altre.isEmpty())
            ui::mostra(AltreAziende + altre.join(QLatin1Char('\n')), ui::Stile::Esclamazione, Attenzione);
        for (const QString& a : avvisi) {
            ui::beep();
            ui::mostra(a, ui::Stile::Esclamazione, Attenzione);
        }
    }
};

void VenditaSospesa::allAccesso(db::Connessione& c, const QString& cartella, bool marche)
{
    tabellaMarche_ = marche;
    DatabaseSospesa luogo = DatabaseSospesa::di(c);
    luogo.identita = c.identitaDatabase();
    c.pulisciErrori();
    Avvisi avvisi;
    // This company's file first: a file of the last version is moved into it only when it
    // holds nothing. The record found is settled and told before any told mark is removed,
    // so that the mark of a record found again (its removal lost with the power) is read
    // before it could go, and is kept while its record stays.
    leggiFileAzienda(c, cartella, luogo, avvisi);
    adottaFileVecchi(cartella, avvisi);
    nominaAltreAziende(cartella, avvisi);
    verificaAllAccesso(c);
    togliMarcheDette(c);
    avvisi.mostra();
}

bool VenditaSospesa::riprendi(db::Connessione& c)
{
    if (blocco_ || presente() || cartella_.isEmpty())
        return false;
    Avvisi avvisi;
    leggiFileAzienda(c, cartella_, luogo_, avvisi);
    if (!blocco_)
        return false;
    verificaAllAccesso(c);
    togliMarcheDette(c);
    avvisi.mostra();
    return true;
}

VenditaSospesa::Trovato VenditaSospesa::leggiRecord(db::Connessione& c, const DatabaseSospesa& luogo,
                                                     RegistrazioneSospesa* s, DatabaseSospesa* suo) const
{
    switch (filecassa::leggi(file_, s, suo)) {
    case filecassa::Lettura::Assente:
        return Trovato::Niente;
    case filecassa::Lettura::Illeggibile:
        return Trovato::Illeggibile;
    case filecassa::Lettura::Letta:
        break;
    }
    if (!s->marca.isEmpty() && filecassa::leggiNota(filecassa::notaDetta(file_)) == s->marca)
        return Trovato::Detto;
    if (*suo == luogo || suo->stessoDatabase(luogo))
        return Trovato::Questo;
    if (suo->database != luogo.database)
        return Trovato::AltraAzienda;
    return registrataQui(c, *s) ? Trovato::Questo : Trovato::AltroServer;
}

// Takes this till's file of the company for the program's run and reads it: its record is
// this company's kept sale, or the posting the till stopped in, or a record whose fate was
// told (nothing to tell). One that names this company on a server serv.dat names
// otherwise, whose mark is not here, cannot be told apart from another database's: it is
// told once, with what to check, and set aside.
void VenditaSospesa::leggiFileAzienda(db::Connessione& c, const QString& cartella, const DatabaseSospesa& luogo,
                                      Avvisi& avvisi)
{
    if (!prendi(cartella, luogo)) {
        if (accesso_ == Accesso::Tenuto && QFileInfo::exists(file_))
            avvisi.avvisi << avvisoTenuta(file_);
        return;
    }
    if (presente())
        return;
    RegistrazioneSospesa s;
    DatabaseSospesa suo;
    const QString nome = QFileInfo(file_).fileName();
    switch (leggiRecord(c, luogo, &s, &suo)) {
    case Trovato::Niente:
        break;
    case Trovato::Detto:
        trovato(s, true);
        togliDetto();
        break;
    case Trovato::Questo:
        dati_ = s;
        trovato(s);
        break;
    case Trovato::AltroServer: {
        const QString daParte = filecassa::mettiDaParte(file_, QStringLiteral(".altro-server"));
        avvisi.avvisi << AltroServer.arg(s.numero).arg(suo.database, suo.server, luogo.server) + contenuto(s)
                             + (daParte.isEmpty() ? FileNonMessoDaParte.arg(nome)
                                                  : FileMessoDaParte.arg(nome, QFileInfo(daParte).fileName()));
        break;
    }
    case Trovato::AltraAzienda:
        avvisi.altre << nominata(s, suo, luogo);
        break;
    case Trovato::Illeggibile:
        avvisi.avvisi << avvisoIlleggibile(file_);
        break;
    }
    // What is left in the file now is this program's to write, or not.
    if (record_.stato == Record::Stato::Nessuno && !presente() && QFileInfo::exists(file_)) {
        accesso_ = Accesso::Estraneo;
    } else {
        accesso_ = Accesso::Nostro;
        perche_.clear();
    }
}

// The kept sales of the last version's file names: each moved, once, into this version's
// file of the company its record names, at that company's log-on; a second one of this
// company waits for the next log-on.
void VenditaSospesa::adottaFileVecchi(const QString& cartella, Avvisi& avvisi)
{
    const QDir dir(cartella);
    for (const QString& nome : dir.entryList({filecassa::InizioFileVecchio + QLatin1Char('*') + filecassa::codaVecchia()},
                                             QDir::Files, QDir::Name)) {
        const QString file = dir.filePath(nome);
        auto b = filecassa::blocca(file);
        if (!b)
            continue;
        RegistrazioneSospesa s;
        DatabaseSospesa suo;
        const filecassa::Lettura l = filecassa::leggi(file, &s, &suo);
        if (l == filecassa::Lettura::Illeggibile) {
            avvisi.avvisi << avvisoIlleggibile(file);
        } else if (l == filecassa::Lettura::Letta) {
            if (suo.database != luogo_.database) {
                avvisi.altre << nominata(s, suo, luogo_);
            } else if (accesso_ == Accesso::Nostro && !presente() && record_.stato == Record::Stato::Nessuno
                       && QFile::rename(file, file_)) {
                // Moved whole, so that it is never in both files nor in neither; then
                // written again in this version's form, naming its server. Where that
                // fails it is settled all the same at this log-on, in the form it came in.
                filecassa::sincronizzaCartella(file_);
                trovato(s);
                dati_ = s;
                scriviRecord(dati_);
            } else {
                avvisi.avvisi << SecondaSospesa.arg(s.numero);
            }
        }
    }
}

// This till's files of its other databases: named, never settled here.
void VenditaSospesa::nominaAltreAziende(const QString& cartella, Avvisi& avvisi)
{
    const QDir dir(cartella);
    const QString coda = filecassa::coda();
    for (const QString& nome :
         dir.entryList({filecassa::InizioFile + QLatin1Char('*') + coda}, QDir::Files, QDir::Name)) {
        const QString file = dir.filePath(nome);
        if (file == file_ || nome.mid(filecassa::InizioFile.size()).chopped(coda.size()).contains(QLatin1Char('-')))
            continue;
        auto b = filecassa::blocca(file);
        if (!b)
            continue;
        RegistrazioneSospesa s;
        DatabaseSospesa suo;
        const filecassa::Lettura l = filecassa::leggi(file, &s, &suo);
        if (l == filecassa::Lettura::Illeggibile)
            avvisi.avvisi << avvisoIlleggibile(file);
        else if (l == filecassa::Lettura::Letta)
            avvisi.altre << nominata(s, suo, luogo_);
    }
}

// The record found is settled and told; one whose fate is not known yet stays, from now
// on a kept sale like any other. One whose mark says its fate was told (its record left
// where the folder would not let it go) tells nothing, and goes.
void VenditaSospesa::verificaAllAccesso(db::Connessione& c)
{
    if (!presente())
        return;
    bool detta = false;
    const EsitoRegistrazione esito = verifica(c, nullptr, &detta);
    c.pulisciErrori();
    if (esito == EsitoRegistrazione::Registrata && detta) {
        trovato(dati_, true, true);
        dati_ = RegistrazioneSospesa();
        togliDetto();
        return;
    }
    const Decisione d = decidi(Momento::Accesso, esito, dati_, false, suServer());
    conclude(d, &c);
    if (!d.rilascia && dati_.inCorso) {
        dati_.inCorso = false;
        // Where it cannot be written, the record as it stands tells the same at the next
        // start.
        scriviRecord(dati_);
    }
}

// The marks this till noted as told, once their records are gone for good; without the
// file, those of this run's postings.
void VenditaSospesa::togliMarcheDette(db::Connessione& c)
{
    if (accesso_ == Accesso::Estraneo || !tabellaMarche_)
        return;
    marche_.togli(c, marcaTenuta());
    c.pulisciErrori();
}

PassoRegistrazione VenditaSospesa::allaRegistrazione(db::Connessione& c, const Schermo& schermo, const QString& oggi,
                                                     const QString& mascheraData)
{
    PassoRegistrazione p;
    // Without the file, this program tries for it again; taken, what it held and is still
    // not known was told as at a start, not to be entered again: nothing is posted on this
    // press.
    if (riprendi(c) && presente())
        return p;
    if (!presente()) {
        p.registraSchermo = true;
        return p;
    }
    const bool stessa = stessaVendita(dati_, schermo, oggi, mascheraData);
    const EsitoRegistrazione esito = verifica(c, &p.iddoc);
    const Decisione d = decidi(Momento::Registrazione, esito, dati_, stessa, suServer());
    // The server's words, for the technician, when it could not be asked.
    const QString coda = esito == EsitoRegistrazione::Sospesa && !c.errori().isEmpty()
                             ? QStringLiteral("\n\n") + db::testoErroriAlCassiere(c.errori())
                             : QString();
    c.pulisciErrori();
    p.numero = dati_.numero;
    p.avanti = d.avanti;
    p.registraSchermo = d.registraSchermo;
    conclude(d, &c, coda);
    return p;
}

void VenditaSospesa::allUscita(db::Connessione* c)
{
    if (!presente())
        return;
    const EsitoRegistrazione esito = c ? verifica(*c, nullptr) : EsitoRegistrazione::Sospesa;
    if (c)
        c->pulisciErrori();
    conclude(decidi(Momento::Uscita, esito, dati_, false, suServer()), c);
}

void VenditaSospesa::allaFine(db::Connessione* c)
{
    // A told record the file would not let go may go now; where it stays, its mark says it
    // was told. What fails of the marks' removal stays in c's error list, for the close to
    // tell; the marks stay noted.
    togliDetto();
    if (c && tabellaMarche_) {
        segnaDetto(*c);
        marche_.togli(*c, marcaTenuta());
    }
    blocco_.reset();
}

}  // namespace vendita
