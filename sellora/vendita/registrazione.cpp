#include "sellora/vendita/registrazione.h"

#include "piattaforma/db/db.h"
#include "piattaforma/ui/messaggi.h"

#include <QHash>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <utility>

using comune::Fisso;

namespace vendita {

const QString VenditaNonRegistrata = QStringLiteral("La vendita non è stata registrata.");
const QString TabellaMarche = QStringLiteral("marche_registrazione");
const QString VerificareSeRegistrata =
    QStringLiteral("Prima di inserirla di nuovo, verificare se la vendita numero %1 è stata registrata.");

bool haTabellaMarche(db::Connessione& c)
{
    const bool ha = c.esisteTabella(TabellaMarche);
    c.pulisciErrori();
    return ha;
}

bool togliMarche(db::Connessione& c, const QStringList& marche)
{
    if (marche.isEmpty())
        return true;
    QStringList segni;
    QVariantList valori;
    for (const QString& m : marche) {
        segni << QStringLiteral("?");
        valori << m;
    }
    return c.esegui(QStringLiteral("delete from marche_registrazione where marca in (%1)").arg(segni.join(u", ")),
                    valori);
}

std::optional<bool> marcaScritta(db::Connessione& c, const QString& marca)
{
    bool ok = false;
    const db::Campo n =
        c.valore(QStringLiteral("select count(*) from marche_registrazione where marca = ?"), {marca}, &ok);
    if (!ok)
        return std::nullopt;
    return n.intero() > 0;
}

QString chiaveRicevuta(int n)
{
    return QStringLiteral("1") + QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
}

namespace {

// Exact fixed-point values go to the layer as such, so no binary rounding creeps in.
QVariant v(Fisso f)
{
    return db::valore(f);
}

// How long a posting waits for another counter's posting, at most: postings take
// milliseconds, so a longer wait means a counter that is stuck, and the clerk is better
// told at once than left with a frozen window for the connection's whole command time.
constexpr int AttesaMassimaSecondi = 5;

const QString LeggiContatore = QStringLiteral("select * from prog where IDprog = ?");
const QString ScriviContatore = QStringLiteral("update prog set prnumero = ? where IDprog = ?");

// One posting: its steps share the connection and the way they fail.
// The engine's own texts of the error list, for the technician, after a blank line.
QString testiMotore(const db::Connessione& c)
{
    QStringList t;
    for (const db::ErroreDb& e : c.errori())
        if (!e.descrizione.isEmpty() && !t.contains(e.descrizione))
            t << e.descrizione;
    return t.isEmpty() ? QString() : QStringLiteral("\n\n") + t.join(QLatin1Char('\n'));
}

class Registratore {
public:
    Registratore(db::Connessione& c, Documento& doc, DatiRegistrazione& dati)
        : c_(c), doc_(doc), dati_(dati) {}

    bool esegui(const QList<RigaElenco>& elenco, QString* iddoc, const TieniSospesa& tieni,
                const RegistroPosting& registro);

private:
    // A failure, told whole (what happened and that the sale was not registered), shown
    // once the transaction is rolled back; the first one counts.
    bool fallita(const QString& testo)
    {
        if (descrizione_.isEmpty())
            descrizione_ = testo;
        return false;
    }
    // A failure the posting found itself: its reason, then the sale's fate.
    bool errore(const QString& descrizione)
    {
        return fallita(descrizione + QLatin1Char('\n') + VenditaNonRegistrata);
    }
    // A failure of the database: the lock-wait text, or what happened in Italian, then
    // the sale's fate, then the engine's text for the technician.
    bool erroreDb()
    {
        for (const db::ErroreDb& e : c_.errori())
            if (e.erroreNativo == db::Nativo::AttesaBloccoScaduta)
                return fallita(QStringLiteral(
                    "Un'altra cassa sta registrando una vendita e non ha terminato in tempo.\n"
                    "La vendita non è stata registrata: riprovare fra qualche istante."));
        if (const db::Guasto g = db::guastoDi(c_.errori()); g != db::Guasto::Nessuno)
            return fallita(db::descrizioneGuasto(g) + QLatin1Char('\n') + VenditaNonRegistrata + testiMotore(c_));
        // An error the layer says in Italian (a table the role may not write, or missing):
        // that sentence, then the sale's fate, then the engine's text.
        const QString d = db::testoErrori(c_.errori());
        if (const QString motore = c_.ultimoErrore(); !motore.isEmpty() && d != motore && d.endsWith(motore))
            return fallita(d.chopped(motore.size()) + VenditaNonRegistrata + testiMotore(c_));
        // A row or a statement the engine refused, in its own words only.
        if (d.isEmpty())
            return errore(QStringLiteral("Errore del database"));
        return fallita(VenditaNonRegistrata + QStringLiteral("\n\n") + d);
    }

    // A failure in the table of marks. Refused to a role (the table came after the grants
    // of older companies, and needs its own): the grants the posting uses are named.
    bool erroreMarche()
    {
        for (const db::ErroreDb& e : c_.errori())
            if (e.statoSql == QLatin1String("42501"))
                return fallita(QStringLiteral("L'utente non ha il permesso di usare la tabella %1 del database: sul "
                                              "server, il proprietario del database deve concedere al gruppo cassa "
                                              "SELECT, INSERT e DELETE su quella tabella.\n")
                                   .arg(TabellaMarche)
                               + VenditaNonRegistrata + testiMotore(c_));
        return erroreDb();
    }

    // Reads a counter row under its row lock; false when it fails or is missing (told as a
    // missing reference of prog for the id counters, riferimento).
    bool leggiContatore(const QString& chiave, qint64* valore, bool riferimento)
    {
        db::Lettura l = c_.leggiBloccando(LeggiContatore, {chiave});
        if (!l.valida())
            return erroreDb();
        if (l.fine())
            return errore(riferimento ? QStringLiteral("Non è stato trovato il riferimento nei prog (%1)").arg(chiave)
                                      : QStringLiteral("Il contatore %1 non esiste nella tabella prog").arg(chiave));
        const db::Campo p = l.campo(QStringLiteral("prnumero"));
        if (p.nullo())
            return errore(QStringLiteral("Uso non valido di Null (prnumero del contatore %1)").arg(chiave));
        *valore = p.intero();
        return true;
    }
    bool scriviContatore(const QString& chiave, qint64 valore)
    {
        return c_.esegui(ScriviContatore, {valore, chiave}) || erroreDb();
    }
    // Opened, advanced, saved: the counters that give one id at a time.
    bool prossimoId(const QString& chiave, qint64* id)
    {
        qint64 n = 0;
        if (!leggiContatore(chiave, &n, true))
            return false;
        *id = n + 1;
        return scriviContatore(chiave, *id);
    }

    // The failure's box; false.
    bool mostraFallimento()
    {
        ui::beep();
        ui::mostra(descrizione_, ui::Stile::Esclamazione, QStringLiteral("Errore"));
        c_.pulisciErrori();
        return false;
    }

    bool bloccaENumera();
    bool magazzino();
    bool testata(qint64* iddocumento);
    bool righe(qint64 iddocumento);
    bool righeIva(qint64 iddocumento);
    bool ultimoNumero();
    bool scriviMarca(qint64 iddocumento);
    // The posting as the till records it, and keeps it when its fate is not known.
    RegistrazioneSospesa registrazione(const db::IdTransazione& id, qint64 iddocumento,
                                       const QList<RigaElenco>& elenco) const
    {
        return RegistrazioneSospesa{id,          marca_,          iddocumento,           dati_.numero, dati_.data,
                                    dati_.pagamento, dati_.riga_note, doc_.totale_generale, elenco};
    }

    db::Connessione& c_;
    Documento& doc_;
    DatiRegistrazione& dati_;
    QString descrizione_;
    QHash<QString, Fisso> aliquote_;
    QString marca_;
    QStringList marcheDaTogliere_;
};

// A mark unique to this posting (made before the posting began): only this transaction
// writes it, so it is there exactly when this posting committed, whether its COMMIT's
// answer was lost (the server) or the till stopped during it (either engine). Before it,
// the transaction is made durable and, on the server, takes the lock named by the mark,
// which tells the settling when the transaction has ended. The till's marks whose fates
// were told, and whose records are gone for good, go in the same transaction.
bool Registratore::scriviMarca(qint64 iddocumento)
{
    if (marca_.isEmpty())
        return c_.segnaTransazione() || erroreDb();
    if (!c_.segnaTransazione(marca_))
        return erroreDb();
    if (!togliMarche(c_, marcheDaTogliere_))
        return erroreMarche();
    return c_.esegui(QStringLiteral("insert into marche_registrazione (marca, iddocumento) values (?, ?)"),
                     {marca_, iddocumento})
           || erroreMarche();
}

bool Registratore::bloccaENumera()
{
    // The lock row: every posting reads it under its row lock first, so postings of
    // several counters follow one another from here to the commit.
    db::Lettura blocco = c_.leggiBloccando(LeggiContatore, {QStringLiteral("xx")});
    if (!blocco.valida())
        return erroreDb();
    if (blocco.fine())
        return errore(QStringLiteral("Il contatore xx non esiste nella tabella prog"));

    // The first receipt number that no document uses, chosen under the lock.
    int n = dati_.numero;
    for (;;) {
        db::Lettura l = c_.leggi(QStringLiteral("select IDdocumento from documenti where rr = ?"),
                                 {chiaveRicevuta(n).toLongLong()});
        if (!l.valida())
            return erroreDb();
        if (l.fine())
            break;
        ++n;
    }
    dati_.numero = n;
    return true;
}

bool Registratore::magazzino()
{
    struct Movimento {
        int riga;
        qint64 id;
        Fisso valore;
    };
    QList<Movimento> movimenti;
    qint64 mm = 0;
    bool letto = false;
    for (int k = 1; k <= MassimoRighe; ++k) {
        RigaVendita& r = doc_.righe[k];
        if (!rigaArticolo(r.cod_art))
            continue;
        if (!letto) {
            if (!leggiContatore(QStringLiteral("mm"), &mm, false))
                return false;
            letto = true;
        }
        const qint64 id = ++mm;

        // The rate of the row's VAT code, read once per code and posting.
        auto aliquota = aliquote_.constFind(r.iva);
        if (aliquota == aliquote_.cend()) {
            db::Lettura a = c_.leggi(QStringLiteral("select aliq_iva from codici_iva where codice_iva = ?"),
                                     {QVariant(r.iva)});
            if (!a.valida())
                return erroreDb();
            if (a.fine())
                return errore(QStringLiteral("Il codice IVA \"%1\" dell'articolo %2 non è nella tabella codici_iva")
                                  .arg(r.iva, r.cod_art));
            const db::Campo aliq = a.campo(QStringLiteral("aliq_iva"));
            if (aliq.nullo())
                return errore(QStringLiteral("Uso non valido di Null (aliquota del codice IVA \"%1\")").arg(r.iva));
            aliquota = aliquote_.insert(r.iva, aliq.fisso());
        }
        // The value without VAT, as the column holds it (four decimals), cut to cents.
        const double divisore = aliquota->aDouble() / 100 + 1;
        const std::optional<Fisso> senzaIva = Fisso::daDoubleControllato(r.importo / divisore);
        if (!senzaIva)
            return errore(QStringLiteral("Overflow (valore dell'articolo %1)").arg(r.cod_art));
        const Fisso valore = senzaIva->tagliaCentesimi();

        r.rif_mov_mag = QString::number(id);
        movimenti.append({k, id, valore});

        // An article without a stock row for the warehouse changes nothing here.
        if (!c_.esegui(QStringLiteral(
                           "update magazvalori set scarico = scarico + ?, val_scarico = val_scarico + ?, "
                           "data_ult_vend = ? , es_finale = es_finale - ? , "
                           "disponibilita = disponibilita - ? where  codice = ? and magazzino = ?"),
                       {r.quantita, v(valore), QVariant(dati_.data), r.quantita, r.quantita, QVariant(r.cod_art),
                        dati_.magazzino}))
            return erroreDb();
    }

    // The movements are saved together after the last row, as one batch.
    for (const Movimento& m : std::as_const(movimenti)) {
        const RigaVendita& r = doc_.righe[m.riga];
        if (!c_.aggiungi(QStringLiteral("Mov_magazzino"),
                         {{QStringLiteral("idmov_magazzino"), m.id},
                          {QStringLiteral("tipo"), QStringLiteral("sc")},
                          {QStringLiteral("Data"), QVariant(dati_.data)},
                          {QStringLiteral("num_documento"), dati_.numero},
                          {QStringLiteral("Codice"), QVariant(r.cod_art)},
                          {QStringLiteral("Quantita"), r.quantita},
                          {QStringLiteral("Valore"), v(m.valore)},
                          {QStringLiteral("cliente"), 0},
                          {QStringLiteral("agente1"), 0},
                          {QStringLiteral("agente2"), 0},
                          {QStringLiteral("prov"), QVariant(QString())},
                          {QStringLiteral("Zona"), QVariant(QString())},
                          {QStringLiteral("tipo_cliente"), QVariant(QString())},
                          {QStringLiteral("magazzino"), dati_.magazzino},
                          {QStringLiteral("categoria"), QVariant(r.categoria)},
                          {QStringLiteral("libero1"), QVariant(r.libero1)},
                          {QStringLiteral("libero2"), QVariant(r.libero2)}}))
            return erroreDb();
    }
    return !letto || scriviContatore(QStringLiteral("mm"), mm);
}

bool Registratore::testata(qint64* iddocumento)
{
    if (!prossimoId(QStringLiteral("xx1"), iddocumento))
        return false;
    const Fisso zero;
    const bool ok = c_.aggiungi(QStringLiteral("documenti"), {
        {QStringLiteral("iddocumento"), *iddocumento},
        {QStringLiteral("offerta"), 0}, {QStringLiteral("co"), 0}, {QStringLiteral("bp"), 0},
        {QStringLiteral("bv"), 0}, {QStringLiteral("fp"), 0}, {QStringLiteral("FV"), 0},
        {QStringLiteral("br"), 0}, {QStringLiteral("bb"), 0}, {QStringLiteral("nc"), 0},
        {QStringLiteral("ordine"), 0}, {QStringLiteral("bc"), 0},
        {QStringLiteral("RR"), chiaveRicevuta(dati_.numero).toLongLong()},
        {QStringLiteral("data_rr"), QVariant(dati_.data)},
        {QStringLiteral("test_fa"), 0}, {QStringLiteral("cliente"), 0},
        {QStringLiteral("agente1"), 0}, {QStringLiteral("test_iva"), 0},
        {QStringLiteral("codice_iva"), QVariant(QString())},
        {QStringLiteral("sconto_cassa"), 0}, {QStringLiteral("test_estero"), 0},
        {QStringLiteral("cambio"), 0},
        {QStringLiteral("valuta"), QVariant(QString())},
        {QStringLiteral("magazzino"), dati_.magazzino},
        {QStringLiteral("rif_mov_cont"), 0}, {QStringLiteral("agente2"), 0},
        {QStringLiteral("registro"), 1},
        {QStringLiteral("rif_ordine"), QVariant(QString())},
        {QStringLiteral("rif_fattura_riepilogativa"), QVariant(QString())},
        {QStringLiteral("rif_bolla_riepilogativa"), 0}, {QStringLiteral("test_bv_riep"), 0},
        {QStringLiteral("pagamento"), QVariant(dati_.pagamento)},
        {QStringLiteral("riga_note"), QVariant(dati_.riga_note)},
        {QStringLiteral("destinazione_merce"), 0},
        {QStringLiteral("totale_merce"), v(doc_.totale_lordo)},
        {QStringLiteral("importo_sconto_cassa"), v(zero)},
        {QStringLiteral("totale_merce_meno_sc"), v(doc_.totale_lordo)},
        {QStringLiteral("totale_fattura"), v(doc_.totale_generale)},
        {QStringLiteral("totale_provv1"), v(zero)}, {QStringLiteral("totale_provv2"), v(zero)},
        {QStringLiteral("trasporto"), v(zero)}, {QStringLiteral("imballo"), v(zero)},
        {QStringLiteral("varie"), v(zero)}, {QStringLiteral("spese_bollo"), v(zero)},
        {QStringLiteral("spedizione"), 3},
        {QStringLiteral("porto"), 1},
        {QStringLiteral("nome_vettore"), QVariant(QString())},
        {QStringLiteral("indirizzo_vettore"), QVariant(QString())},
        {QStringLiteral("aspetto"), QVariant(QString())},
        {QStringLiteral("numero_colli"), 0}, {QStringLiteral("peso_netto"), 0},
        {QStringLiteral("peso_lordo"), 0},
        {QStringLiteral("causale_trasporto"), QStringLiteral("Vendita")},
        {QStringLiteral("ora_trasporto"), QVariant(QString())},
    });
    return ok || erroreDb();
}

bool Registratore::righe(qint64 iddocumento)
{
    qint64 xx2 = 0;
    bool letto = false;
    for (int k = 1; k <= MassimoRighe; ++k) {
        const RigaVendita& r = doc_.righe[k];
        if (r.cod_art.isEmpty())
            continue;
        if (!letto) {
            if (!leggiContatore(QStringLiteral("xx2"), &xx2, true))
                return false;
            letto = true;
        }
        if (!c_.aggiungi(QStringLiteral("documenti_righe"),
                         {{QStringLiteral("iddocumenti_riga"), ++xx2},
                          {QStringLiteral("iddocumento"), iddocumento},
                          {QStringLiteral("cod_art"), QVariant(r.cod_art)},
                          {QStringLiteral("des_art"), QVariant(r.des_art)},
                          {QStringLiteral("Quantita"), r.quantita},
                          {QStringLiteral("Sconto1"), r.sconto},
                          {QStringLiteral("sconto2"), 0},
                          {QStringLiteral("sconto3"), 0},
                          {QStringLiteral("Iva"), QVariant(r.iva)},
                          {QStringLiteral("rif_mov_mag"), QVariant(r.rif_mov_mag)},
                          {QStringLiteral("prezzo"), r.prezzo},
                          {QStringLiteral("importo"), r.importo}}))
            return erroreDb();
    }
    return !letto || scriviContatore(QStringLiteral("xx2"), xx2);
}

bool Registratore::righeIva(qint64 iddocumento)
{
    for (int s = 0; s <= UltimoSlotCalcolato; ++s) {
        const RiepilogoIva& slot = doc_.slot[s];
        if (slot.imponibile == Fisso())
            continue;
        qint64 id = 0;
        if (!prossimoId(QStringLiteral("xx3"), &id))
            return false;
        if (!c_.aggiungi(QStringLiteral("documenti_iva"),
                         {{QStringLiteral("iddocumenti_iva"), id},
                          {QStringLiteral("iddocumento"), iddocumento},
                          {QStringLiteral("Codice"), QVariant(slot.codice)},
                          {QStringLiteral("Aliquota"), v(slot.aliquota)},
                          {QStringLiteral("imponibile"), v(slot.imponibile)},
                          {QStringLiteral("Iva"), v(slot.imposta)}}))
            return erroreDb();
    }
    return true;
}

bool Registratore::ultimoNumero()
{
    qint64 ultimo = 0;
    if (!leggiContatore(QStringLiteral("co1"), &ultimo, false))
        return false;
    if (dati_.numero > ultimo
        && !c_.esegui(QStringLiteral("update prog set prnumero = ?, prdata = ? where IDprog = ?"),
                      {dati_.numero, QVariant(dati_.data), QStringLiteral("co1")}))
        return erroreDb();
    return true;
}

bool Registratore::esegui(const QList<RigaElenco>& elenco, QString* iddoc, const TieniSospesa& tieni,
                          const RegistroPosting& registro)
{
    c_.pulisciErrori();
    doc_.caricaRighe(elenco);
    // A breakdown that failed stops the posting (stale totals would be posted): its
    // reason, and that the sale was not registered.
    QString motivo;
    if (!doc_.calcola3(c_, &motivo)) {
        if (c_.errori().isEmpty())
            errore(motivo);
        else
            erroreDb();
        return mostraFallimento();
    }
    ui::CursoreAttesa cursore;
    if (const int k = doc_.rigaSenzaAliquota()) {
        const RigaVendita& r = doc_.righe[k];
        cursore.ripristina();
        ui::beep();
        ui::mostra(r.iva.isEmpty()
                       ? QStringLiteral("L'articolo %1 non ha un codice IVA: la vendita non è stata registrata.")
                             .arg(r.cod_art)
                       : QStringLiteral("Il codice IVA \"%1\" dell'articolo %2 non corrisponde a nessuna "
                                        "aliquota: la vendita non è stata registrata.")
                             .arg(r.iva, r.cod_art),
                   ui::Stile::Esclamazione, QStringLiteral("Errore"));
        return false;
    }

    // The mark first, then the till's record of the posting, durably, before the
    // transaction: nothing of one till's disk is waited for under the shop's lock.
    if (dati_.marca)
        marca_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (registro)
        marcheDaTogliere_ = registro(registrazione({}, 0, elenco));

    // The wait for the lock, bounded for the posting only: on SQLite the write lock is
    // waited for when the transaction begins, on the server at the lock row.
    const int comando = c_.parametri().secondiComando();
    const int attesaMs = std::min(AttesaMassimaSecondi, comando) * 1000;

    qint64 iddocumento = 0;
    bool riuscita = false;
    db::IdTransazione id;
    {
        db::Transazione transazione(c_, attesaMs);
        riuscita = (transazione.iniziata() || erroreDb())
                   && (c_.idTransazione(&id) || erroreDb())
                   && bloccaENumera()
                   && magazzino()
                   && testata(&iddocumento)
                   && righe(iddocumento)
                   && righeIva(iddocumento)
                   && ultimoNumero()
                   && scriviMarca(iddocumento)
                   && (transazione.conferma() || erroreDb());
        // Leaving the scope without the commit rolls everything back.
    }
    if (!riuscita && c_.confermaIncerta()) {
        // The COMMIT was under way when the connection was lost: the server tells.
        const QString motore = testiMotore(c_);
        c_.pulisciErrori();
        const RegistrazioneSospesa s = registrazione(id, iddocumento, elenco);
        QString registrato;
        switch (verificaSospesa(c_, s, &registrato)) {
        case EsitoRegistrazione::Registrata:
            cursore.ripristina();
            c_.pulisciErrori();
            ui::mostra(QStringLiteral("La connessione con il database si è interrotta mentre la vendita veniva "
                                      "registrata, ma il server conferma che la vendita è stata registrata con "
                                      "il numero %1.")
                           .arg(dati_.numero),
                       ui::Stile::Informazione, QStringLiteral("Attenzione"));
            if (iddoc)
                *iddoc = registrato;
            return true;
        case EsitoRegistrazione::NonRegistrata:
            descrizione_ = QStringLiteral("La connessione con il database si è interrotta mentre la vendita veniva "
                                          "registrata: la vendita NON è stata registrata.\n"
                                          "La vendita resta sullo schermo: registrarla di nuovo.")
                           + motore;
            break;
        case EsitoRegistrazione::Sospesa:
            descrizione_ = QStringLiteral("La connessione con il database si è interrotta mentre la vendita veniva "
                                          "registrata e il server non risponde: non si sa ancora se la vendita è "
                                          "stata registrata.\n"
                                          "NON inserirla di nuovo: la vendita resta sullo schermo e sarà verificata "
                                          "al prossimo tentativo di registrazione, prima di registrare altro.")
                           + motore;
            if (tieni)
                tieni(s);
            break;
        case EsitoRegistrazione::Indeterminabile:
            descrizione_ = QStringLiteral("La connessione con il database si è interrotta mentre la vendita veniva "
                                          "registrata e non si può sapere se la vendita è stata registrata: il "
                                          "database non ha la tabella %1.\n")
                               .arg(TabellaMarche)
                           + VerificareSeRegistrata.arg(dati_.numero) + motore;
            break;
        }
    }
    cursore.ripristina();
    if (!riuscita)
        return mostraFallimento();
    if (iddoc)
        *iddoc = QString::number(iddocumento);
    return true;
}

}  // namespace

EsitoRegistrazione verificaSospesa(db::Connessione& c, const RegistrazioneSospesa& s, QString* iddoc, int* numero)
{
    // The posting's own mark, never its header: after a crash another posting may take the
    // same ids, number and values. The mark names its document, and the document the
    // number the posting chose under the shop's lock.
    qint64 iddocumento = s.iddocumento;
    int registrato = s.numero;
    auto marca = [&](db::Connessione& cc) -> std::optional<db::Marca> {
        if (s.marca.isEmpty())
            return db::Marca::TabellaMancante;
        db::Lettura l = cc.leggi(QStringLiteral("select m.iddocumento, d.rr from marche_registrazione m left join "
                                                "documenti d on d.iddocumento = m.iddocumento where m.marca = ?"),
                                 {s.marca});
        if (!l.valida())
            return std::nullopt;
        if (l.fine())
            return db::Marca::Assente;
        iddocumento = l.campo(0).intero();
        // The receipt key is "1" followed by the number (chiaveRicevuta).
        if (const db::Campo rr = l.campo(1); !rr.nullo())
            registrato = QString::number(rr.intero()).mid(1).toInt();
        return db::Marca::Presente;
    };
    switch (db::esitoTransazione(c, s.marca, marca)) {
    case db::EsitoTransazione::Confermata:
        if (iddoc)
            *iddoc = QString::number(iddocumento);
        if (numero)
            *numero = registrato;
        return EsitoRegistrazione::Registrata;
    case db::EsitoTransazione::Annullata:
        return EsitoRegistrazione::NonRegistrata;
    case db::EsitoTransazione::Indeterminabile:
        return EsitoRegistrazione::Indeterminabile;
    case db::EsitoTransazione::Ignoto:
        break;
    }
    return EsitoRegistrazione::Sospesa;
}

bool registra(db::Connessione& c, Documento& doc, const QList<RigaElenco>& elenco,
              DatiRegistrazione& dati, QString* iddoc, const TieniSospesa& tieni, const RegistroPosting& registro)
{
    return Registratore(c, doc, dati).esegui(elenco, iddoc, tieni, registro);
}

}  // namespace vendita
