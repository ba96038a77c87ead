/*
 * Posts a counter sale one statement at a time inside a single transaction: each counter in prog
 * is read through leggiBloccando, raised and written back, and every stock update, header, row and
 * VAT row is its own statement. registraPerRiga runs PerRiga::esegui, which loads and computes the
 * document and then, in order, reads the xx row, finds a free receipt number, moves stock, writes
 * the header, the rows and the VAT rows, raises co1 and marks the transaction before confirming
 * it. The first step that fails ends the chain with false and t.conferma is not reached; the
 * message is the step's own reason or else the connection's last error.
 */
#include "tests/vendita/registrazione_per_riga.h"

#include <QHash>
#include <QUuid>

#include "tests/supporto/righe_prova.h"

namespace prova_vendita {

namespace {

using comune::Fisso;
using namespace vendita;

// Every counter is read with this query through leggiBloccando, never with a plain leggi.
const QString LeggiContatore = QStringLiteral("select * from prog where IDprog = ?");

class PerRiga {
public:
    PerRiga(db::Connessione& c, Documento& doc, DatiRegistrazione& dati, const QStringList& marcheDaTogliere)
        : c_(c), doc_(doc), dati_(dati), marcheDaTogliere_(marcheDaTogliere) {}

    // False without a reason when the read itself failed, so the connection's error stands; with a
    // reason when the counter row is missing.
    bool contatore(const QString& chiave, qint64* valore)
    {
        db::Lettura l = prova_supporto::leggiBloccando(c_, LeggiContatore, {chiave});
        if (!l.valida())
            return false;
        if (l.fine())
            return no(QStringLiteral("contatore %1 mancante").arg(chiave));
        *valore = l.campo(QStringLiteral("prnumero")).intero();
        return true;
    }
    // Writes the value it is given; callers pass the raised one, so each counter ends at the last
    // id handed out.
    bool scrivi(const QString& chiave, qint64 valore)
    {
        return c_.esegui(QStringLiteral("update prog set prnumero = ? where IDprog = ?"), {valore, chiave});
    }
    // Keeps the reason and returns false, so it ends a chain of && at once.
    bool no(const QString& perche)
    {
        errore_ = perche;
        return false;
    }

    bool bloccaENumera()
    {
        // The xx row is read through leggiBloccando and its value is never used; a missing row
        // fails the posting.
        db::Lettura blocco = prova_supporto::leggiBloccando(c_, LeggiContatore, {QStringLiteral("xx")});
        if (!blocco.valida() || blocco.fine())
            return no(QStringLiteral("blocco"));
        int n = dati_.numero;
        // Starts from the proposed number and skips each one already used: with 5 and 6 posted, a
        // sale proposed as 5 is posted as 7.
        for (;;) {
            db::Lettura l = c_.leggi(QStringLiteral("select IDdocumento from documenti where rr = ?"),
                                     {chiaveRicevuta(n).toLongLong()});
            // A failed read stops the posting with the connection's error rather than being taken
            // as a free number.
            if (!l.valida())
                return false;
            if (l.fine())
                break;
            ++n;
        }
        // The number is changed in the caller's DatiRegistrazione, so the caller sees the one
        // posted.
        dati_.numero = n;
        return true;
    }

    bool magazzino()
    {
        // mm is read once, at the first article row, and written back only if it was read; a sale
        // with no article rows leaves mm untouched.
        qint64 mm = 0;
        bool letto = false;
        QList<std::pair<int, Fisso>> movimenti;
        QHash<QString, Fisso> aliquote;
        for (int k = 1; k <= MassimoRighe; ++k) {
            RigaVendita& r = doc_.righe[k];
            // Rows that rigaArticolo rejects get no stock update and no movement.
            if (!rigaArticolo(r.cod_art))
                continue;
            if (!letto && !contatore(QStringLiteral("mm"), &mm))
                return false;
            letto = true;
            // Each rate is read once per VAT code and reused for the later rows of that code.
            auto aliquota = aliquote.constFind(r.iva);
            if (aliquota == aliquote.cend()) {
                db::Lettura a = c_.leggi(QStringLiteral("select aliq_iva from codici_iva where codice_iva = ?"),
                                         {QVariant(r.iva)});
                if (!a.valida() || a.fine())
                    return no(QStringLiteral("aliquota %1").arg(r.iva));
                aliquota = aliquote.insert(r.iva, a.campo(QStringLiteral("aliq_iva")).fisso());
            }
            // The stock value is the row amount net of VAT: 12.20 at 22% is divided by 1.22, about
            // 10.00, before tagliaCentesimi.
            const Fisso valore = Fisso::daDouble(r.importo / (aliquota->aDouble() / 100 + 1)).tagliaCentesimi();
            // Each movement id is the next mm value, kept on the row so the document row written
            // later refers to it.
            r.rif_mov_mag = QString::number(++mm);
            movimenti.append({k, valore});
            // Every stock row is updated first, in row order; the movements are inserted only
            // after all updates.
            if (!c_.esegui(QStringLiteral(
                               "update magazvalori set scarico = scarico + ?, val_scarico = val_scarico + ?, "
                               "data_ult_vend = ? , es_finale = es_finale - ? , "
                               "disponibilita = disponibilita - ? where  codice = ? and magazzino = ?"),
                           {r.quantita, db::valore(valore), QVariant(dati_.data), r.quantita, r.quantita,
                            QVariant(r.cod_art), dati_.magazzino}))
                return false;
        }
        // The id and value kept per row are what the movements are inserted with.
        for (const auto& [k, valore] : std::as_const(movimenti)) {
            const RigaVendita& r = doc_.righe[k];
            if (!c_.aggiungiPerNome(QStringLiteral("Mov_magazzino"),
                             {{QStringLiteral("idmov_magazzino"), r.rif_mov_mag.toLongLong()},
                              {QStringLiteral("tipo"), QStringLiteral("sc")},
                              {QStringLiteral("Data"), QVariant(dati_.data)},
                              {QStringLiteral("num_documento"), dati_.numero},
                              {QStringLiteral("Codice"), QVariant(r.cod_art)},
                              {QStringLiteral("Quantita"), r.quantita},
                              {QStringLiteral("Valore"), db::valore(valore)},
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
                return false;
        }
        // mm is written once with the last id given: starting from 7 with two article rows, it
        // becomes 9.
        return !letto || scrivi(QStringLiteral("mm"), mm);
    }

    bool testata(qint64* iddocumento)
    {
        // xx1 is raised and written back before the insert, so the new document id is the old
        // counter plus one.
        if (!contatore(QStringLiteral("xx1"), iddocumento) || !scrivi(QStringLiteral("xx1"), ++*iddocumento))
            return false;
        const QVariant zero = db::valore(Fisso());
        QList<std::pair<QString, QVariant>> colonne{{QStringLiteral("iddocumento"), *iddocumento}};
        // The flags of the other document kinds are all 0.
        for (const char* n : {"offerta", "co", "bp", "bv", "fp", "FV", "br", "bb", "nc", "ordine", "bc"})
            colonne.append({QString::fromLatin1(n), 0});
        // RR holds the key chiaveRicevuta derives from the number, the same key bloccaENumera
        // searched for.
        colonne.append({{QStringLiteral("RR"), chiaveRicevuta(dati_.numero).toLongLong()},
                        {QStringLiteral("data_rr"), QVariant(dati_.data)},
                        {QStringLiteral("test_fa"), 0}, {QStringLiteral("cliente"), 0},
                        {QStringLiteral("agente1"), 0}, {QStringLiteral("test_iva"), 0},
                        {QStringLiteral("codice_iva"), QVariant(QString())},
                        {QStringLiteral("sconto_cassa"), 0}, {QStringLiteral("test_estero"), 0},
                        {QStringLiteral("cambio"), 0}, {QStringLiteral("valuta"), QVariant(QString())},
                        {QStringLiteral("magazzino"), dati_.magazzino},
                        {QStringLiteral("rif_mov_cont"), 0}, {QStringLiteral("agente2"), 0},
                        {QStringLiteral("registro"), 1},
                        {QStringLiteral("rif_ordine"), QVariant(QString())},
                        {QStringLiteral("rif_fattura_riepilogativa"), QVariant(QString())},
                        {QStringLiteral("rif_bolla_riepilogativa"), 0}, {QStringLiteral("test_bv_riep"), 0},
                        {QStringLiteral("pagamento"), QVariant(dati_.pagamento)},
                        {QStringLiteral("riga_note"), QVariant(dati_.riga_note)},
                        {QStringLiteral("destinazione_merce"), 0},
                        {QStringLiteral("totale_merce"), db::valore(doc_.totale_lordo)},
                        {QStringLiteral("importo_sconto_cassa"), zero},
                        {QStringLiteral("totale_merce_meno_sc"), db::valore(doc_.totale_lordo)},
                        {QStringLiteral("totale_fattura"), db::valore(doc_.totale_generale)}});
        for (const char* n : {"totale_provv1", "totale_provv2", "trasporto", "imballo", "varie", "spese_bollo"})
            colonne.append({QString::fromLatin1(n), zero});
        colonne.append({{QStringLiteral("spedizione"), 3}, {QStringLiteral("porto"), 1},
                        {QStringLiteral("nome_vettore"), QVariant(QString())},
                        {QStringLiteral("indirizzo_vettore"), QVariant(QString())},
                        {QStringLiteral("aspetto"), QVariant(QString())},
                        {QStringLiteral("numero_colli"), 0}, {QStringLiteral("peso_netto"), 0},
                        {QStringLiteral("peso_lordo"), 0},
                        {QStringLiteral("causale_trasporto"), QStringLiteral("Vendita")},
                        {QStringLiteral("ora_trasporto"), QVariant(QString())}});
        return c_.aggiungiPerNome(QStringLiteral("documenti"), colonne);
    }

    bool righe(qint64 iddocumento)
    {
        qint64 xx2 = 0;
        bool letto = false;
        for (int k = 1; k <= MassimoRighe; ++k) {
            const RigaVendita& r = doc_.righe[k];
            // Unlike magazzino, every row with a code gets a document row, whether or not it moved
            // stock.
            if (r.cod_art.isEmpty())
                continue;
            if (!letto && !contatore(QStringLiteral("xx2"), &xx2))
                return false;
            letto = true;
            if (!c_.aggiungiPerNome(QStringLiteral("documenti_righe"),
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
                return false;
        }
        // xx2 is read once and written once, at the end, with the last id given.
        return !letto || scrivi(QStringLiteral("xx2"), xx2);
    }

    bool righeIva(qint64 iddocumento)
    {
        for (int s = 0; s <= UltimoSlotCalcolato; ++s) {
            const RiepilogoIva& slot = doc_.slot[s];
            // Only slots 0 to UltimoSlotCalcolato are looked at, and a slot with zero taxable
            // amount gets no row.
            if (slot.imponibile == Fisso())
                continue;
            qint64 id = 0;
            // xx3 is read and written again for each VAT row, unlike mm and xx2.
            if (!contatore(QStringLiteral("xx3"), &id) || !scrivi(QStringLiteral("xx3"), ++id))
                return false;
            if (!c_.aggiungiPerNome(QStringLiteral("documenti_iva"),
                             {{QStringLiteral("iddocumenti_iva"), id},
                              {QStringLiteral("iddocumento"), iddocumento},
                              {QStringLiteral("Codice"), QVariant(slot.codice)},
                              {QStringLiteral("Aliquota"), db::valore(slot.aliquota)},
                              {QStringLiteral("imponibile"), db::valore(slot.imponibile)},
                              {QStringLiteral("Iva"), db::valore(slot.imposta)}}))
                return false;
        }
        return true;
    }

    bool ultimoNumero()
    {
        qint64 ultimo = 0;
        if (!contatore(QStringLiteral("co1"), &ultimo))
            return false;
        // co1, with its date, is raised only when this number is past it, so a receipt posted
        // below the last one leaves co1 as it was.
        return dati_.numero <= ultimo
               || c_.esegui(QStringLiteral("update prog set prnumero = ?, prdata = ? where IDprog = ?"),
                            {dati_.numero, QVariant(dati_.data), QStringLiteral("co1")});
    }

    bool marca(qint64 iddocumento)
    {
        // Without complete marks the transaction gets an unnamed mark and nothing is inserted.
        if (dati_.marche != db::MarcheDatabase::Complete)
            return c_.segnaTransazione();
        const QString m = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // A new UUID names the transaction; the listed marks are removed, then the new one is tied
        // to this document.
        return c_.segnaTransazione(m) && togliMarche(c_, marcheDaTogliere_)
               && c_.esegui(QStringLiteral("insert into marche_registrazione (marca, iddocumento) values (?, ?)"),
                            {m, iddocumento});
    }

    // The transaction's id read on its own, as the former posting read it.
    bool idTransazione()
    {
        db::Lotto l(c_);
        const int i = c_.leggiIdTransazione(l);
        // A negative index means there is no id to read; otherwise the batch is sent and an empty
        // id fails the posting.
        return i < 0 || (l.invia() && !db::Connessione::idLetto(l, i).id.isEmpty());
    }

    bool esegui(const QList<RigaElenco>& elenco)
    {
        doc_.caricaRighe(elenco);
        // The document is computed before the transaction opens, so a computing error leaves
        // nothing begun.
        if (!doc_.calcola3(c_, &errore_))
            return false;
        qint64 iddocumento = 0;
        db::Transazione t(c_, 5000);
        // The writes happen in this order; the first false skips the rest and t.conferma.
        return t.iniziata() && idTransazione() && bloccaENumera() && magazzino() && testata(&iddocumento)
               && righe(iddocumento) && righeIva(iddocumento) && ultimoNumero() && marca(iddocumento)
               && t.conferma();
    }

    // The caller's connection, document and data are held by reference and must outlive the
    // object; dati_.numero is changed in place.
    db::Connessione& c_;
    Documento& doc_;
    DatiRegistrazione& dati_;
    QStringList marcheDaTogliere_;
    // Stays empty when the failure came from the connection.
    QString errore_;
};

}  // namespace

bool registraPerRiga(db::Connessione& c, vendita::Documento& doc, const QList<vendita::RigaElenco>& elenco,
                     vendita::DatiRegistrazione& dati, QString* errore, const QStringList& marcheDaTogliere)
{
    PerRiga p(c, doc, dati, marcheDaTogliere);
    const bool fatta = p.esegui(elenco);
    if (!fatta && errore)
        *errore = p.errore_.isEmpty() ? c.ultimoErrore() : p.errore_;
    return fatta;
}

}  // namespace prova_vendita
