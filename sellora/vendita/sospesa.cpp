#include "sellora/vendita/sospesa.h"

#include "comune/numeri.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/date.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSysInfo>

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
const QString SospesaIndeterminabile =
    QStringLiteral("Non si può sapere se la vendita rimasta in sospeso (numero %1) è stata registrata: il database "
                   "non ha la tabella %2.\n");

// A name as a file name can carry it on every system.
QString perFile(QString s)
{
    static const QRegularExpression altro(QStringLiteral("[^A-Za-z0-9.-]"));
    return s.replace(altro, QStringLiteral("-"));
}

// What follows the company in this till's file names.
QString codaFile()
{
    return QLatin1Char('_') + perFile(QSysInfo::machineHostName()) + QLatin1Char('_') + perFile(db::utenteSistema())
           + QStringLiteral(".json");
}
const QString InizioFile = QStringLiteral("vendita_sospesa_");

// A lock held while this program runs: a lock whose program is gone is taken over, never
// one that is only old.
std::unique_ptr<QLockFile> blocca(const QString& file)
{
    auto b = std::make_unique<QLockFile>(file + QStringLiteral(".lock"));
    b->setStaleLockTime(0);
    if (!b->tryLock(0))
        return nullptr;
    return b;
}

QJsonObject inJson(const RegistrazioneSospesa& s, const QString& azienda)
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
    return QJsonObject{{QStringLiteral("azienda"), azienda},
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

bool daJson(const QJsonObject& o, RegistrazioneSospesa* s, QString* azienda)
{
    *azienda = o.value(QStringLiteral("azienda")).toString();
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
    return s->presente() && !azienda->isEmpty();
}

bool leggi(const QString& file, RegistrazioneSospesa* s, QString* azienda)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument d = QJsonDocument::fromJson(f.readAll());
    return d.isObject() && daJson(d.object(), s, azienda);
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
        d.registraSchermo = premuto;
        // The sale on the screen at a posting is posted now, and needs no word.
        if (!(premuto && stessa))
            d.testo = SospesaNonRegistrata.arg(s.numero) + DaInserire + contenuto(s);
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

VenditaSospesa::VenditaSospesa() = default;
VenditaSospesa::~VenditaSospesa() = default;

QString VenditaSospesa::nomeFile(const QString& azienda)
{
    return InizioFile + perFile(azienda) + codaFile();
}

bool VenditaSospesa::tieni(const RegistrazioneSospesa& s, const QString& cartella, const QString& azienda)
{
    dati_ = s;
    azienda_ = azienda;
    const QString file = QDir(cartella).filePath(nomeFile(azienda));
    if (file != file_ || !blocco_) {
        blocco_.reset();
        file_ = file;
        blocco_ = blocca(file_);
        if (!blocco_)
            return false;
    }
    QSaveFile f(file_);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(inJson(s, azienda)).toJson());
    return f.commit();
}

void VenditaSospesa::rilascia()
{
    if (blocco_ && !file_.isEmpty())
        QFile::remove(file_);
    blocco_.reset();
    file_.clear();
    dati_ = RegistrazioneSospesa();
    azienda_.clear();
}

EsitoRegistrazione VenditaSospesa::verifica(db::Connessione& c, QString* iddoc) const
{
    ui::CursoreAttesa cursore;
    return verificaSospesa(c, dati_, iddoc);
}

bool VenditaSospesa::carica(const QString& cartella, const QString& azienda, QStringList* altre)
{
    const QDir dir(cartella);
    const QString nostro = nomeFile(azienda);
    for (const QString& nome : dir.entryList({InizioFile + QLatin1Char('*') + codaFile()}, QDir::Files, QDir::Name)) {
        if (nome == nostro)
            continue;
        const QString file = dir.filePath(nome);
        RegistrazioneSospesa s;
        QString suaAzienda;
        if (blocca(file) && leggi(file, &s, &suaAzienda) && altre)
            *altre << QStringLiteral("%1 (numero %2)").arg(suaAzienda).arg(s.numero);
    }
    if (presente())
        return azienda == azienda_;
    const QString file = dir.filePath(nostro);
    if (!QFile::exists(file))
        return false;
    auto b = blocca(file);
    RegistrazioneSospesa s;
    QString suaAzienda;
    if (!b || !leggi(file, &s, &suaAzienda))
        return false;
    dati_ = s;
    azienda_ = suaAzienda;
    file_ = file;
    blocco_ = std::move(b);
    return true;
}

void verificaAllAccesso(VenditaSospesa& tenuta, db::Connessione& c, const QString& cartella, const QString& azienda)
{
    QStringList altre;
    if (tenuta.carica(cartella, azienda, &altre)) {
        const EsitoRegistrazione esito = tenuta.verifica(c, nullptr);
        c.pulisciErrori();
        const Decisione d = decidi(Momento::Accesso, esito, tenuta.dati(), false);
        mostra(d);
        if (d.rilascia)
            tenuta.rilascia();
    }
    if (!altre.isEmpty())
        ui::mostra(QStringLiteral("Su questa cassa è rimasta in sospeso una vendita di un'altra azienda, che sarà "
                                  "verificata al prossimo accesso a quell'azienda:\n")
                       + altre.join(QLatin1Char('\n')),
                   ui::Stile::Esclamazione, Attenzione);
}

}  // namespace vendita
