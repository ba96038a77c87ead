#include "sellora/vendita/sospesa.h"

#include "comune/numeri.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/date.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vendita {

namespace {

const QString Attenzione = QStringLiteral("Attenzione");
const QString SospesaRegistrata = QStringLiteral("La vendita rimasta in sospeso è stata registrata con il numero %1.");
const QString SospesaNonRegistrata = QStringLiteral("La vendita rimasta in sospeso (numero %1) NON è stata registrata.");
const QString DaInserire = QStringLiteral(" Deve essere inserita di nuovo.");
const QString SospesaIgnota = QStringLiteral("Il server del database non risponde ancora: non si sa se la vendita "
                                             "rimasta in sospeso (numero %1) è stata registrata.\n");
const QString VerificataAlProssimoTentativo =
    QStringLiteral("NON inserirla di nuovo: sarà verificata al prossimo tentativo di registrazione.");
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
const QString SospesaIndeterminabile =
    QStringLiteral("Non si può sapere se la vendita rimasta in sospeso (numero %1) è stata registrata: il database "
                   "non ha la tabella %2.\n");
const QString AltreAziende = QStringLiteral(
    "Su questa cassa è rimasta in sospeso una vendita di un'altra azienda, che sarà verificata al prossimo accesso "
    "a quell'azienda:\n");
const QString Illeggibile = QStringLiteral(
    "Il file %1 di una vendita rimasta in sospeso su questa cassa non può essere letto (è danneggiato o "
    "incompleto)%2.\nNon si sa quale vendita contenesse: verificare a mano gli ultimi numeri delle vendite "
    "registrate prima di inserirne di nuove.");
const QString MessoDaParte = QStringLiteral(": è stato messo da parte con il nome %1");
const QString NonMessoDaParte = QStringLiteral(" e non è stato possibile rinominarlo");
const QString TenutaAltrove = QStringLiteral(
    "La vendita rimasta in sospeso su questa cassa per questa azienda (file %1) è tenuta da un altro Sellora, "
    "sul computer \"%2\" (processo %3): sarà verificata da quel programma, o da questo quando quello sarà "
    "chiuso.");
const QString TenutaDaAltraMacchina = QStringLiteral(
    " Se Sellora non è più aperto su quel computer, eliminare il file %1 e accedere di nuovo.");

// The names of this version's files, and those of the last version, which folded every
// character outside [A-Za-z0-9.-] and so could give two companies one file.
const QString InizioFile = QStringLiteral("vendita_sospesa-");
const QString InizioFileVecchio = QStringLiteral("vendita_sospesa_");
const QString Estensione = QStringLiteral(".json");

// A name as a file name carries it on every file system, two different names never
// alike: small letters and digits stay, every other byte of its UTF-8 is "_" and its two
// hexadecimal digits (capitals too, so that a file system blind to letter case keeps
// "Rossi" and "rossi" apart). A name too long for a file name is its hash instead.
QString perFile(const QString& nome)
{
    const QByteArray u = nome.toUtf8();
    QString t;
    for (const char c : u) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'))
            t += QLatin1Char(c);
        else
            t += QStringLiteral("_%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    constexpr qsizetype Massimo = 60;
    if (t.size() > Massimo)
        return QLatin1Char('~') + QString::fromLatin1(QCryptographicHash::hash(u, QCryptographicHash::Sha256).toHex().left(40));
    return t;
}

QString vecchioPerFile(QString s)
{
    static const QRegularExpression altro(QStringLiteral("[^A-Za-z0-9.-]"));
    return s.replace(altro, QStringLiteral("-"));
}

// What follows the company in a till's file names.
QString codaFile(const QString& computer = QSysInfo::machineHostName(), const QString& utente = db::utenteSistema())
{
    return QLatin1Char('-') + perFile(computer) + QLatin1Char('-') + perFile(utente) + Estensione;
}
QString codaFileVecchia()
{
    return QLatin1Char('_') + vecchioPerFile(QSysInfo::machineHostName()) + QLatin1Char('_')
           + vecchioPerFile(db::utenteSistema()) + Estensione;
}

// A rename or a removal in the folder reaches the disk: a power cut right after it keeps
// it.
void sincronizzaCartella(const QString& file)
{
#ifdef Q_OS_UNIX
    const int d = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (d < 0)
        return;
    ::fsync(d);
    ::close(d);
#else
    Q_UNUSED(file);
#endif
}

// A lock held while this program runs: a lock whose program is gone is taken over, never
// one that is only old, nor one of another machine, whose program cannot be checked.
std::unique_ptr<QLockFile> blocca(const QString& file)
{
    auto b = std::make_unique<QLockFile>(file + QStringLiteral(".lock"));
    b->setStaleLockTime(0);
    if (!b->tryLock(0))
        return nullptr;
    return b;
}

QJsonObject inJson(const RegistrazioneSospesa& s, const DatabaseSospesa& luogo)
{
    QJsonArray righe;
    for (const RigaElenco& r : s.righe)
        righe.append(QJsonObject{{QStringLiteral("linea"), r.linea},
                                 {QStringLiteral("cod_art"), r.valori.cod_art},
                                 {QStringLiteral("des_art"), r.valori.des_art},
                                 {QStringLiteral("quantita"), r.valori.quantita},
                                 {QStringLiteral("prezzo"), r.valori.prezzo},
                                 {QStringLiteral("sconto"), r.valori.sconto},
                                 {QStringLiteral("importo"), r.valori.importo}});
    return QJsonObject{{QStringLiteral("server"), luogo.server},
                       {QStringLiteral("azienda"), luogo.database},
                       {QStringLiteral("transazione"), s.transazione.id},
                       {QStringLiteral("processo"), QString::number(s.transazione.processo)},
                       {QStringLiteral("avvio"), s.transazione.avvio},
                       {QStringLiteral("marca"), s.marca},
                       {QStringLiteral("iddocumento"), QString::number(s.iddocumento)},
                       {QStringLiteral("numero"), s.numero},
                       {QStringLiteral("data"), s.data},
                       {QStringLiteral("pagamento"), s.pagamento},
                       {QStringLiteral("riga_note"), s.riga_note},
                       {QStringLiteral("totale"), s.totale.testo()},
                       {QStringLiteral("righe"), righe}};
}

// A file of the last version names no server: it is the folder's (one folder serves one
// server), luogo->server stays empty.
bool daJson(const QJsonObject& o, RegistrazioneSospesa* s, DatabaseSospesa* luogo)
{
    luogo->server = o.value(QStringLiteral("server")).toString();
    luogo->database = o.value(QStringLiteral("azienda")).toString();
    s->transazione.id = o.value(QStringLiteral("transazione")).toString();
    s->transazione.processo = o.value(QStringLiteral("processo")).toString().toLongLong();
    s->transazione.avvio = o.value(QStringLiteral("avvio")).toString();
    s->marca = o.value(QStringLiteral("marca")).toString();
    s->iddocumento = o.value(QStringLiteral("iddocumento")).toString().toLongLong();
    s->numero = o.value(QStringLiteral("numero")).toInt();
    s->data = o.value(QStringLiteral("data")).toString();
    s->pagamento = o.value(QStringLiteral("pagamento")).toString();
    s->riga_note = o.value(QStringLiteral("riga_note")).toString();
    if (!comune::Fisso::daTesto(o.value(QStringLiteral("totale")).toString(), &s->totale))
        return false;
    s->righe.clear();
    for (const QJsonValue& v : o.value(QStringLiteral("righe")).toArray()) {
        const QJsonObject r = v.toObject();
        RigaElenco e;
        e.linea = r.value(QStringLiteral("linea")).toString();
        e.valori.cod_art = r.value(QStringLiteral("cod_art")).toString();
        e.valori.des_art = r.value(QStringLiteral("des_art")).toString();
        e.valori.quantita = r.value(QStringLiteral("quantita")).toDouble();
        e.valori.prezzo = r.value(QStringLiteral("prezzo")).toDouble();
        e.valori.sconto = static_cast<qint16>(r.value(QStringLiteral("sconto")).toInt());
        e.valori.importo = r.value(QStringLiteral("importo")).toDouble();
        s->righe.append(e);
    }
    return s->presente() && !luogo->database.isEmpty();
}

enum class Lettura { Letta, Assente, Illeggibile };

Lettura leggi(const QString& file, RegistrazioneSospesa* s, DatabaseSospesa* luogo)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return f.exists() ? Lettura::Illeggibile : Lettura::Assente;
    const QJsonDocument d = QJsonDocument::fromJson(f.readAll());
    return d.isObject() && daJson(d.object(), s, luogo) ? Lettura::Letta : Lettura::Illeggibile;
}

bool scrivi(const QString& file, const RegistrazioneSospesa& s, const DatabaseSospesa& luogo)
{
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(inJson(s, luogo)).toJson());
    if (!f.commit())
        return false;
    sincronizzaCartella(file);
    return true;
}

bool togli(const QString& file)
{
    const bool tolto = QFile::remove(file);
    sincronizzaCartella(file);
    return tolto;
}

// A file that cannot be read is never overwritten nor removed: it goes aside under a name
// of its own, said to the clerk (empty when it could not be renamed).
QString mettiDaParte(const QString& file)
{
    QString nuovo = file + QStringLiteral(".illeggibile");
    for (int n = 2; QFileInfo::exists(nuovo); ++n)
        nuovo = file + QStringLiteral(".illeggibile-%1").arg(n);
    if (!QFile::rename(file, nuovo))
        return {};
    sincronizzaCartella(nuovo);
    return nuovo;
}

QString avvisoIlleggibile(const QString& file)
{
    const QString nuovo = mettiDaParte(file);
    return Illeggibile.arg(QFileInfo(file).fileName(),
                           nuovo.isEmpty() ? NonMessoDaParte : MessoDaParte.arg(QFileInfo(nuovo).fileName()));
}

// Which program holds the lock of file, told to the clerk.
QString avvisoTenuta(const QString& file)
{
    QLockFile b(file + QStringLiteral(".lock"));
    qint64 processo = 0;
    QString computer, programma;
    b.getLockInfo(&processo, &computer, &programma);
    QString t = TenutaAltrove.arg(QFileInfo(file).fileName(), computer).arg(processo);
    if (computer != QSysInfo::machineHostName())
        t += TenutaDaAltraMacchina.arg(QFileInfo(file).fileName() + QStringLiteral(".lock"));
    return t;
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

Decisione decidi(Momento momento, EsitoRegistrazione esito, const RegistrazioneSospesa& s, bool stessa)
{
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
            d.testo = SospesaIgnota.arg(s.numero) + VerificataAlProssimoTentativo;
            if (!stessa)
                d.testo += QStringLiteral("\nLa vendita sullo schermo non è stata registrata.");
        } else if (momento == Momento::Uscita) {
            d.testo = SospesaIgnota.arg(s.numero) + VerificareSeRegistrata.arg(s.numero) + contenuto(s);
        } else {
            d.testo = SospesaIgnota.arg(s.numero) + VerificataAlProssimoTentativo + contenuto(s);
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

DatabaseSospesa DatabaseSospesa::di(const db::Connessione& c)
{
    return {c.parametri().server.trimmed(), c.parametri().database};
}

VenditaSospesa::VenditaSospesa() = default;
VenditaSospesa::~VenditaSospesa() = default;

QString VenditaSospesa::nomeFile(const QString& database)
{
    return InizioFile + perFile(database) + codaFile();
}

QString VenditaSospesa::nomeFile(const QString& database, const QString& computer, const QString& utente)
{
    return InizioFile + perFile(database) + codaFile(computer, utente);
}

QString VenditaSospesa::chiaveCassa(const QString& cartella)
{
    const QFileInfo f(cartella);
    const QString percorso = f.canonicalFilePath().isEmpty() ? f.absoluteFilePath() : f.canonicalFilePath();
    const QByteArray nome = (QSysInfo::machineHostName() + QLatin1Char('\n') + db::utenteSistema()
                             + QLatin1Char('\n') + percorso)
                                .toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(nome, QCryptographicHash::Sha256).toHex().left(16));
}

QString VenditaSospesa::prefissoMarche() const
{
    return blocco_ ? chiave_ + QLatin1Char('.') : QString();
}

bool VenditaSospesa::prendi(const QString& cartella, const DatabaseSospesa& luogo)
{
    const QString file = QDir(cartella).filePath(nomeFile(luogo.database));
    if (blocco_ && file == file_)
        return true;
    blocco_.reset();
    if (cartella != cartella_ || chiave_.isEmpty())
        chiave_ = chiaveCassa(cartella);
    cartella_ = cartella;
    file_ = file;
    luogo_ = luogo;
    blocco_ = blocca(file_);
    // A file found there was not read by this program (another one held it until now):
    // until the log-on reads it as this company's, it is never written over.
    estraneo_ = QFileInfo::exists(file_);
    return blocco_ != nullptr;
}

bool VenditaSospesa::tieni(const RegistrazioneSospesa& s, const DatabaseSospesa& luogo, const QString& cartella)
{
    dati_ = s;
    if (!prendi(cartella, luogo) || estraneo_)
        return false;
    return scrivi(file_, s, luogo_);
}

EsitoRegistrazione VenditaSospesa::verifica(db::Connessione& c, QString* iddoc) const
{
    ui::CursoreAttesa cursore;
    return verificaSospesa(c, dati_, iddoc);
}

void VenditaSospesa::conclude(const Decisione& d, db::Connessione* c, const QString& coda)
{
    mostra(d, coda);
    if (!d.rilascia)
        return;
    // The file first: a mark left without its file harms nothing, and this till's next
    // log-on removes it; a file left without its mark would be told as not registered.
    if (blocco_ && !file_.isEmpty())
        togli(file_);
    if (c && !dati_.marca.isEmpty()) {
        c->esegui(QStringLiteral("delete from marche_registrazione where marca = ?"), {dati_.marca});
        c->pulisciErrori();
    }
    dati_ = RegistrazioneSospesa();
}

void VenditaSospesa::togliMarcheSuperflue(db::Connessione& c, bool marche)
{
    // Only this till's own, while it holds its file of the company: every other program of
    // this till on the company then writes marks without the till's name, and the kept
    // sale's mark is kept until it is settled.
    if (!blocco_ || estraneo_ || c.motore() != db::Motore::Postgres || !marche)
        return;
    c.esegui(QStringLiteral("delete from marche_registrazione where marca like ? and marca <> ?"),
             {prefissoMarche() + QLatin1Char('%'), dati_.marca});
    c.pulisciErrori();
}

void VenditaSospesa::allAccesso(db::Connessione& c, const QString& cartella, bool marche)
{
    const DatabaseSospesa luogo = DatabaseSospesa::di(c);
    QStringList altre;
    QStringList avvisi;
    const QDir dir(cartella);

    if (!prendi(cartella, luogo)) {
        dati_ = RegistrazioneSospesa();
        if (QFileInfo::exists(file_))
            avvisi << avvisoTenuta(file_);
    } else if (!presente()) {
        RegistrazioneSospesa s;
        DatabaseSospesa suo;
        switch (leggi(file_, &s, &suo)) {
        case Lettura::Letta:
            if (suo == luogo) {
                dati_ = s;
                estraneo_ = false;
            } else {
                // Another database of the same name (another server): named, never settled
                // nor written over.
                estraneo_ = true;
                altre << nominata(s, suo, luogo);
            }
            break;
        case Lettura::Illeggibile:
            avvisi << avvisoIlleggibile(file_);
            estraneo_ = QFileInfo::exists(file_);
            break;
        case Lettura::Assente:
            estraneo_ = false;
            break;
        }
    }

    // The kept sales of the last version's file names: each settled once, at the log-on of
    // the company its record names, in this version's file.
    for (const QString& nome :
         dir.entryList({InizioFileVecchio + QLatin1Char('*') + codaFileVecchia()}, QDir::Files, QDir::Name)) {
        const QString file = dir.filePath(nome);
        auto b = blocca(file);
        if (!b)
            continue;
        RegistrazioneSospesa s;
        DatabaseSospesa suo;
        const Lettura l = leggi(file, &s, &suo);
        if (l == Lettura::Illeggibile) {
            avvisi << avvisoIlleggibile(file);
        } else if (l == Lettura::Letta) {
            if (suo.database == luogo.database && blocco_ && !estraneo_ && !presente() && scrivi(file_, s, luogo)) {
                togli(file);
                dati_ = s;
            } else {
                altre << nominata(s, suo, luogo);
            }
        }
    }

    // This till's files of its other databases.
    const QString coda = codaFile();
    for (const QString& nome : dir.entryList({InizioFile + QLatin1Char('*') + coda}, QDir::Files, QDir::Name)) {
        const QString file = dir.filePath(nome);
        if (file == file_ || nome.mid(InizioFile.size()).chopped(coda.size()).contains(QLatin1Char('-')))
            continue;
        auto b = blocca(file);
        if (!b)
            continue;
        RegistrazioneSospesa s;
        DatabaseSospesa suo;
        const Lettura l = leggi(file, &s, &suo);
        if (l == Lettura::Illeggibile)
            avvisi << avvisoIlleggibile(file);
        else if (l == Lettura::Letta)
            altre << nominata(s, suo, luogo);
    }

    if (presente()) {
        const EsitoRegistrazione esito = verifica(c, nullptr);
        c.pulisciErrori();
        conclude(decidi(Momento::Accesso, esito, dati_, false), &c);
    }
    togliMarcheSuperflue(c, marche);
    if (!altre.isEmpty())
        ui::mostra(AltreAziende + altre.join(QLatin1Char('\n')), ui::Stile::Esclamazione, Attenzione);
    for (const QString& a : std::as_const(avvisi)) {
        ui::beep();
        ui::mostra(a, ui::Stile::Esclamazione, Attenzione);
    }
}

PassoRegistrazione VenditaSospesa::allaRegistrazione(db::Connessione& c, const Schermo& schermo, const QString& oggi,
                                                     const QString& mascheraData)
{
    PassoRegistrazione p;
    if (!presente()) {
        p.registraSchermo = true;
        return p;
    }
    const bool stessa = stessaVendita(dati_, schermo, oggi, mascheraData);
    const EsitoRegistrazione esito = verifica(c, &p.iddoc);
    const Decisione d = decidi(Momento::Registrazione, esito, dati_, stessa);
    // The server's words, for the technician, when it could not be asked.
    const QString coda = esito == EsitoRegistrazione::Sospesa && !c.errori().isEmpty()
                             ? QStringLiteral("\n\n") + db::testoErrori(c.errori())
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
    conclude(decidi(Momento::Uscita, esito, dati_, false), c);
}

}  // namespace vendita
