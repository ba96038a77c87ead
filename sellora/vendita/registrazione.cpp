#include "sellora/vendita/registrazione.h"

#include "piattaforma/db/db.h"
#include "piattaforma/db/permessi_cassa.h"
#include "piattaforma/ui/messaggi.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <utility>

using comune::Fisso;

namespace vendita {

const QString VenditaNonRegistrata = QStringLiteral("La vendita non è stata registrata.");
const QString TabellaMarche = QStringLiteral("marche_registrazione");
const QString GiornaleNonConservato = QStringLiteral(
    "Il disco della cartella del programma (%1) non conferma le sue scritture: il file %2, dove il database tiene le "
    "vendite registrate finché non le trasferisce nel suo file, potrebbe non esservi conservato. Se manca la "
    "corrente, possono andare perse anche vendite già dette registrate: far controllare il disco.");
const QString VerificareSeRegistrata =
    QStringLiteral("Prima di inserirla di nuovo, verificare se la vendita numero %1 è stata registrata.");

db::MarcheDatabase marcheDelDatabase(db::Connessione& c)
{
    db::Lettura l = c.leggi(c.sqlMarche());
    const db::MarcheDatabase m = db::Connessione::marcheLette(l);
    c.pulisciErrori();
    return m;
}

static QVariantList valoriMarche(const QStringList& marche)
{
    QVariantList valori;
    for (const QString& m : marche)
        valori << m;
    return valori;
}

bool togliMarche(db::Connessione& c, const QStringList& marche)
{
    return marche.isEmpty() || c.esegui(c.sqlTogliMarche(marche.size()), valoriMarche(marche));
}

bool segnaMarcheDette(db::Connessione& c, const QStringList& marche)
{
    return marche.isEmpty() || c.esegui(c.sqlSegnaMarche(marche.size()), valoriMarche(marche));
}

std::optional<bool> marcaScritta(db::Connessione& c, const QString& marca)
{
    db::Lettura l = c.leggi(c.sqlLeggiMarca(), {marca});
    if (!l.valida())
        return std::nullopt;
    return !l.fine();
}

// Whether a statement refused names the marks: their table, or the function of the
// database's owner through which a clerk removes them.
static bool delleMarche(const db::ErroreDb& e)
{
    return e.tabelle.contains(TabellaMarche, Qt::CaseInsensitive)
           || e.tabelle.contains(QLatin1String(db::amministrazione::FunzioneTogliMarche), Qt::CaseInsensitive)
           || e.tabelle.contains(QLatin1String(db::amministrazione::FunzioneSegnaMarche), Qt::CaseInsensitive);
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

const QString ScriviContatore = QStringLiteral("update prog set prnumero = ? where IDprog = ?");

// The shop's lock row and the counters a posting advances, read together under their row
// locks: the lock row first, then the counters in the order of their keys.
const QString Blocco = QStringLiteral("xx");
const QStringList Contatori{Blocco, QStringLiteral("co1"), QStringLiteral("mm"), QStringLiteral("xx1"),
                            QStringLiteral("xx2"), QStringLiteral("xx3")};

// Receipt numbers looked for at once when the posting chooses the first one free: the
// number proposed is nearly always free, and a handful taken by other tills since are
// passed in the same round trip.
constexpr int NumeriPerLettura = 4;

// Rows of a statement over many rows, so that it binds no more values than the engine
// takes: all of a sale's in one statement on the server and on the embedded engine as
// Debian builds it (32766 values), in several where a build takes fewer.
int righePerIstruzione(const db::Connessione& c, int valoriPerRiga, int valoriFissi = 0)
{
    return std::max(1, (c.massimoValori() - valoriFissi) / valoriPerRiga);
}

// "(?, ?, ?), (?, ?, ?)": righe rows of n values for a multi-row VALUES, the first row's
// values written as primaRiga gives them when it does (the server types a list of VALUES
// by its first row). The same shapes come back sale after sale: each text is made once.
QString valoriMultipli(qsizetype righe, int n, const QStringList& primaRiga = {})
{
    static QHash<QString, QString> fatti;
    const QString chiave = QStringLiteral("%1,%2,").arg(righe).arg(n) + primaRiga.join(u',');
    if (const auto f = fatti.constFind(chiave); f != fatti.cend())
        return *f;
    QStringList tutte;
    tutte.reserve(righe);
    for (qsizetype r = 0; r < righe; ++r) {
        QStringList una;
        for (int i = 0; i < n; ++i)
            una << (r == 0 && i < primaRiga.size() ? primaRiga[i] : QStringLiteral("?"));
        tutte << QLatin1Char('(') + una.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    if (fatti.size() > 1024)
        fatti.clear();
    return *fatti.insert(chiave, tutte.join(QStringLiteral(", ")));
}

// The engine's own texts of the error list, for the technician: the server's after a blank
// line of the box; the embedded engine's, which are English only, on the terminal, the box
// having said the cause in Italian.
QString testiMotore(const db::Connessione& c)
{
    QStringList t;
    for (const db::ErroreDb& e : c.errori()) {
        if (e.descrizione.isEmpty() || t.contains(e.descrizione))
            continue;
        if (db::paroleDelMotoreIncorporato(e))
            db::alTerminale(e.descrizione);
        else
            t << e.descrizione;
    }
    return t.isEmpty() ? QString() : QStringLiteral("\n\n") + t.join(QLatin1Char('\n'));
}

// One posting: its steps share the connection and the way they fail.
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
    // A failure of the database, wherever the posting meets it (its statements sent
    // together fail at the read or the COMMIT they go with): the lock-wait text, or what
    // happened in Italian, then the sale's fate, then the engine's text for the technician.
    bool erroreDb()
    {
        for (const db::ErroreDb& e : c_.errori())
            if (e.erroreNativo == db::Nativo::AttesaBloccoScaduta)
                return fallita(db::descrizioneAttesaScaduta()
                               + QStringLiteral("\nLa vendita non è stata registrata: riprovare fra qualche istante."));
        // The marks refused to a role (their table came after the grants of older
        // companies, and needs its own, and so do the functions that reach them): the
        // grants the posting uses are named.
        for (const db::ErroreDb& e : c_.errori())
            if (delleMarche(e) && e.statoSql == QLatin1String("42501"))
                return fallita(QStringLiteral("L'utente non ha il permesso di usare la tabella %1 del database: sul "
                                              "server, il proprietario del database deve concedere al gruppo cassa "
                                              "INSERT su quella tabella ed EXECUTE sulle funzioni %2, %3 e %4.\n")
                                   .arg(TabellaMarche, QLatin1String(db::amministrazione::FunzioneLeggiMarca),
                                        QLatin1String(db::amministrazione::FunzioneTogliMarche),
                                        QLatin1String(db::amministrazione::FunzioneSegnaMarche))
                               + VenditaNonRegistrata + testiMotore(c_));
        // A company made earlier without the functions that remove the marks: its owner
        // runs the statements the README gives for it.
        for (const db::ErroreDb& e : c_.errori())
            if (delleMarche(e) && e.statoSql == QLatin1String("42883"))
                return fallita(db::amministrazione::funzioniMarcheMancanti() + QLatin1Char('\n')
                               + VenditaNonRegistrata + testiMotore(c_));
        // A server that cannot be reached, or that stopped answering, before the COMMIT
        // (that case is settled by asking it): the server ends what reached it, so the sale
        // is on the screen only, to be posted again once the server answers.
        if (const db::Guasto g = db::guastoDi(c_.errori()); g != db::Guasto::Nessuno)
            return fallita(db::descrizioneGuasto(g) + QLatin1Char('\n') + VenditaNonRegistrata
                           + (g == db::Guasto::ConnessionePersa || g == db::Guasto::TempoScaduto
                                  ? QStringLiteral("\nLa vendita resta sullo schermo: registrarla di nuovo quando il "
                                                   "server del database risponderà.")
                                  : QString())
                           + testiMotore(c_));
        // An error the layer says in Italian (a table the role may not write, or missing):
        // that sentence, then the sale's fate, then the engine's text.
        const QString d = db::testoErroriAlCassiere(c_.errori());
        if (const QString motore = c_.ultimoErrore(); !motore.isEmpty() && d != motore && d.endsWith(motore))
            return fallita(d.chopped(motore.size()) + VenditaNonRegistrata + testiMotore(c_));
        if (d.isEmpty())
            return errore(QStringLiteral("Errore del database"));
        // A row or a statement the server refused, in its own words only; the embedded
        // engine's cause, said in Italian by its code.
        if (c_.motore() == db::Motore::Sqlite)
            return errore(d);
        return fallita(VenditaNonRegistrata + QStringLiteral("\n\n") + d);
    }

    // A counter as the posting read it under its row lock (bloccaENumera); false when it
    // is missing (told as a missing reference of prog for the id counters, riferimento)
    // or Null.
    bool contatore(const QString& chiave, qint64* valore, bool riferimento)
    {
        const auto c = contatori_.constFind(chiave);
        if (c == contatori_.cend())
            return errore(riferimento ? QStringLiteral("Non è stato trovato il riferimento nei prog (%1)").arg(chiave)
                                      : QStringLiteral("Il contatore %1 non esiste nella tabella prog").arg(chiave));
        if (c->nullo())
            return errore(QStringLiteral("Uso non valido di Null (prnumero del contatore %1)").arg(chiave));
        *valore = c->intero();
        return true;
    }
    // A multi-row insert of colonne into tabella, as many statements as the engine's
    // limit of bound values asks (one, on the server and on Debian's embedded engine).
    // Like every write of the posting, held until the COMMIT (scritture_).
    void inserisci(const QString& tabella, const QString& colonne, int perRiga, const QList<QVariantList>& righe)
    {
        const int passo = righePerIstruzione(c_, perRiga);
        for (qsizetype da = 0; da < righe.size(); da += passo) {
            const qsizetype n = std::min<qsizetype>(passo, righe.size() - da);
            QVariantList valori;
            valori.reserve(n * perRiga);
            for (qsizetype r = da; r < da + n; ++r)
                valori += righe[r];
            c_.esegui(QStringLiteral("insert into %1 (%2) values %3").arg(tabella, colonne, valoriMultipli(n, perRiga)),
                      valori);
        }
    }
    // A counter advanced to its last id.
    void scriviContatore(const QString& chiave, qint64 valore) { c_.esegui(ScriviContatore, {valore, chiave}); }

    // The failure's box; false.
    bool mostraFallimento()
    {
        ui::beep();
        ui::mostra(descrizione_, ui::Stile::Esclamazione, QStringLiteral("Errore"));
        c_.pulisciErrori();
        return false;
    }

    bool bloccaENumera(db::Lotto& lotto);
    bool magazzino();
    bool testata(qint64* iddocumento);
    bool righe(qint64 iddocumento);
    bool righeIva(qint64 iddocumento);
    bool ultimoNumero();
    void scriviMarca(qint64 iddocumento);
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
    QHash<QString, db::Campo> contatori_;
    db::Righe numeriOltre_;
    // The posting's statements after the lock, held until they leave together before the
    // COMMIT: each is taken as it is made (esegui says true), and what the server refuses
    // among them is told there, by erroreDb, the one place that decides what it tells.
    std::optional<db::Lotto> scritture_;
    QString marca_;
    QStringList marcheDaTogliere_;
};

// A mark unique to this posting (made before the posting began): only this transaction
// writes it, so it is there exactly when this posting committed, whether its COMMIT's
// answer was lost (the server) or the till stopped during it (either engine). Before it,
// the transaction is made durable and, on the server, takes the lock named by the mark,
// which tells the settling when the transaction has ended. The till's marks whose fates
// were told, and whose records are gone for good, go in the same transaction.
void Registratore::scriviMarca(qint64 iddocumento)
{
    if (marca_.isEmpty()) {
        c_.segnaTransazione();
        return;
    }
    c_.segnaTransazione(marca_);
    togliMarche(c_, marcheDaTogliere_);
    c_.esegui(QStringLiteral("insert into marche_registrazione (marca, iddocumento) values (?, ?)"),
              {marca_, iddocumento});
}

bool Registratore::bloccaENumera(db::Lotto& lotto)
{
    // The lock row with the counters, then the receipt numbers from the one proposed on,
    // in one round trip on the server with the transaction's begin and id (lotto holds
    // them): the lock row first, so that postings of several counters follow one another
    // from here to the commit, and everything else under it (the counters by their keys).
    // What the posting writes goes out together after it.
    QString numeri;
    for (int i = 0; i < NumeriPerLettura; ++i)
        numeri += i ? QStringLiteral(", ?") : QStringLiteral("?");
    auto chiavi = [](int da) {
        QVariantList k;
        for (int i = 0; i < NumeriPerLettura; ++i)
            k << chiaveRicevuta(da + i).toLongLong();
        return k;
    };
    const QString leggiNumeri = QStringLiteral("select rr from documenti where rr in (%1)").arg(numeri);
    QVariantList chiaviContatori;
    for (const QString& k : Contatori)
        chiaviContatori << k;
    const int contatori = lotto.leggi(
        QStringLiteral("select IDprog, prnumero from prog where IDprog in (?, ?, ?, ?, ?, ?) "
                       "order by IDprog <> 'xx', IDprog")
            + c_.perAggiornamento(),
        chiaviContatori);
    int presi = lotto.leggi(leggiNumeri, chiavi(dati_.numero));
    if (!lotto.invia())
        return erroreDb();
    for (const QList<db::Campo>& r : lotto.righe(contatori).righe)
        for (const QString& k : Contatori)
            if (r[0].testo().compare(k, Qt::CaseInsensitive) == 0 && !contatori_.contains(k))
                contatori_.insert(k, r[1]);
    if (!contatori_.contains(Blocco))
        return errore(QStringLiteral("Il contatore xx non esiste nella tabella prog"));

    // The first receipt number that no document uses, chosen under the lock.
    int n = dati_.numero;
    for (const db::Righe* letti = &lotto.righe(presi);;) {
        QSet<qint64> usati;
        for (const QList<db::Campo>& r : letti->righe)
            usati.insert(r[0].intero());
        int libero = 0;
        while (libero < NumeriPerLettura && usati.contains(chiaveRicevuta(n + libero).toLongLong()))
            ++libero;
        n += libero;
        if (libero < NumeriPerLettura)
            break;
        db::Lotto altri(c_);
        presi = altri.leggi(leggiNumeri, chiavi(n));
        if (!altri.invia())
            return erroreDb();
        numeriOltre_ = altri.righe(presi);
        letti = &numeriOltre_;
    }
    dati_.numero = n;
    // From here the posting's statements are held and leave together, before its COMMIT.
    scritture_.emplace(c_, true);
    return true;
}

bool Registratore::magazzino()
{
    QList<QVariantList> movimenti;
    // One change of each stock row: the rows of one article summed in the order of the
    // sale. The rows of one article are those the breakdown found one master row for:
    // which spellings of a code are one article is the engine's rule (on a server, the
    // letters its locale folds), so a statement changes each stock row once.
    struct Scarico {
        QString codice;
        double quantita = 0;
        Fisso valore;
    };
    QList<Scarico> scarichi;
    QHash<QString, qsizetype> posti;  // the master's code -> its article's place in scarichi
    qint64 mm = 0;
    bool letto = false;
    for (int k = 1; k <= MassimoRighe; ++k) {
        RigaVendita& r = doc_.righe[k];
        if (!rigaArticolo(r.cod_art))
            continue;
        if (!letto) {
            if (!contatore(QStringLiteral("mm"), &mm, false))
                return false;
            letto = true;
        }
        const qint64 id = ++mm;

        // The rate of the row's VAT code, read with the article by the breakdown.
        const AliquotaRiga& aliquota = doc_.aliquote[k];
        if (!aliquota.trovata)
            return errore(QStringLiteral("Il codice IVA \"%1\" dell'articolo %2 non è nella tabella codici_iva")
                              .arg(r.iva, r.cod_art));
        if (aliquota.nulla)
            return errore(QStringLiteral("Uso non valido di Null (aliquota del codice IVA \"%1\")").arg(r.iva));
        // The value without VAT, as the column holds it (four decimals), cut to cents.
        const double divisore = aliquota.valore.aDouble() / 100 + 1;
        const std::optional<Fisso> senzaIva = Fisso::daDoubleControllato(r.importo / divisore);
        if (!senzaIva)
            return errore(QStringLiteral("Overflow (valore dell'articolo %1)").arg(r.cod_art));
        const Fisso valore = senzaIva->tagliaCentesimi();

        r.rif_mov_mag = QString::number(id);
        movimenti.append(QVariantList{id, QStringLiteral("sc"), QVariant(dati_.data), dati_.numero, QVariant(r.cod_art),
                          r.quantita, v(valore), 0, 0, 0, QVariant(QString()), QVariant(QString()),
                          QVariant(QString()), dati_.magazzino, QVariant(r.categoria), QVariant(r.libero1),
                          QVariant(r.libero2)});
        if (const auto stesso = posti.constFind(doc_.articoli[k]); stesso != posti.cend()) {
            Scarico& s = scarichi[*stesso];
            s.quantita += r.quantita;
            s.valore += valore;
            continue;
        }
        posti.insert(doc_.articoli[k], scarichi.size());
        scarichi.append({r.cod_art, r.quantita, valore});
    }
    if (!letto)
        return true;

    // An article without a stock row for the warehouse changes nothing here.
    const QStringList primaRiga{c_.segnaposto(QStringLiteral("citext")), c_.segnaposto(QStringLiteral("double precision")),
                                c_.segnaposto(QStringLiteral("numeric"))};
    const int passo = righePerIstruzione(c_, 3, 2);
    for (qsizetype da = 0; da < scarichi.size(); da += passo) {
        const qsizetype n = std::min<qsizetype>(passo, scarichi.size() - da);
        QVariantList valori;
        for (qsizetype i = da; i < da + n; ++i)
            valori << QVariant(scarichi[i].codice) << scarichi[i].quantita << v(scarichi[i].valore);
        valori << QVariant(dati_.data) << dati_.magazzino;
        c_.esegui(QStringLiteral("with v (codice, q, val) as (values %1) "
                                 "update magazvalori set scarico = scarico + v.q, "
                                 "val_scarico = val_scarico + v.val, data_ult_vend = ? , "
                                 "es_finale = es_finale - v.q , disponibilita = disponibilita - v.q from v "
                                 "where magazvalori.codice = v.codice and magazvalori.magazzino = ?")
                      .arg(valoriMultipli(n, 3, primaRiga)),
                  valori);
    }
    inserisci(QStringLiteral("Mov_magazzino"),
              QStringLiteral("idmov_magazzino, tipo, Data, num_documento, Codice, Quantita, Valore, cliente, "
                             "agente1, agente2, prov, Zona, tipo_cliente, magazzino, categoria, libero1, libero2"),
              17, movimenti);
    scriviContatore(QStringLiteral("mm"), mm);
    return true;
}

bool Registratore::testata(qint64* iddocumento)
{
    if (!contatore(QStringLiteral("xx1"), iddocumento, true))
        return false;
    scriviContatore(QStringLiteral("xx1"), ++*iddocumento);
    const Fisso zero;
    const QList<std::pair<QString, QVariant>> colonne{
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
    };
    QStringList nomi;
    QVariantList valori;
    for (const auto& [nome, valore] : colonne) {
        nomi << nome;
        valori << valore;
    }
    inserisci(QStringLiteral("documenti"), nomi.join(QStringLiteral(", ")), static_cast<int>(nomi.size()), {valori});
    return true;
}

bool Registratore::righe(qint64 iddocumento)
{
    qint64 xx2 = 0;
    QList<QVariantList> righe;
    for (int k = 1; k <= MassimoRighe; ++k) {
        const RigaVendita& r = doc_.righe[k];
        if (r.cod_art.isEmpty())
            continue;
        if (righe.isEmpty() && !contatore(QStringLiteral("xx2"), &xx2, true))
            return false;
        righe.append(QVariantList{++xx2, iddocumento, QVariant(r.cod_art), QVariant(r.des_art), r.quantita, r.sconto, 0, 0,
                      QVariant(r.iva), QVariant(r.rif_mov_mag), r.prezzo, r.importo});
    }
    if (righe.isEmpty())
        return true;
    inserisci(QStringLiteral("documenti_righe"),
              QStringLiteral("iddocumenti_riga, iddocumento, cod_art, des_art, Quantita, Sconto1, sconto2, "
                             "sconto3, Iva, rif_mov_mag, prezzo, importo"),
              12, righe);
    scriviContatore(QStringLiteral("xx2"), xx2);
    return true;
}

bool Registratore::righeIva(qint64 iddocumento)
{
    qint64 xx3 = 0;
    QList<QVariantList> righe;
    for (int s = 0; s <= UltimoSlotCalcolato; ++s) {
        const RiepilogoIva& slot = doc_.slot[s];
        if (slot.imponibile == Fisso())
            continue;
        if (righe.isEmpty() && !contatore(QStringLiteral("xx3"), &xx3, true))
            return false;
        righe.append(QVariantList{++xx3, iddocumento, QVariant(slot.codice), v(slot.aliquota), v(slot.imponibile),
                      v(slot.imposta)});
    }
    if (righe.isEmpty())
        return true;
    inserisci(QStringLiteral("documenti_iva"),
              QStringLiteral("iddocumenti_iva, iddocumento, Codice, Aliquota, imponibile, Iva"), 6, righe);
    scriviContatore(QStringLiteral("xx3"), xx3);
    return true;
}

bool Registratore::ultimoNumero()
{
    qint64 ultimo = 0;
    if (!contatore(QStringLiteral("co1"), &ultimo, false))
        return false;
    if (dati_.numero > ultimo)
        c_.esegui(QStringLiteral("update prog set prnumero = ?, prdata = ? where IDprog = ?"),
                  {dati_.numero, QVariant(dati_.data), QStringLiteral("co1")});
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
    // On the embedded engine, a journal whose name its folder may not keep: a power cut
    // may take with it sales told registered, so the clerk is told before posting.
    if (c_.giornaleNonDurevoleDaDire()) {
        ui::beep();
        ui::mostra(GiornaleNonConservato.arg(QDir::toNativeSeparators(c_.parametri().cartella),
                                             c_.parametri().database + QStringLiteral(".mdf-wal")),
                   ui::Stile::Esclamazione, QStringLiteral("Attenzione"));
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
    if (dati_.marche == db::MarcheDatabase::Complete)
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
        // The begin, the transaction's id and the lock row go in one round trip.
        db::Lotto blocco(c_);
        db::Transazione transazione(c_, attesaMs, blocco);
        const int letturaId = c_.leggiIdTransazione(blocco);
        riuscita = (transazione.iniziata() || erroreDb()) && bloccaENumera(blocco);
        id = db::Connessione::idLetto(blocco, letturaId);
        if (riuscita && magazzino() && testata(&iddocumento) && righe(iddocumento) && righeIva(iddocumento)
            && ultimoNumero()) {
            scriviMarca(iddocumento);
            riuscita = transazione.conferma() || erroreDb();
        } else {
            riuscita = false;
        }
        // Leaving the scope without the commit rolls everything back, and what the
        // posting held back goes unsent.
        scritture_.reset();
    }
    if (!riuscita && c_.confermaIncerta()) {
        // The COMMIT was under way when the connection was lost, or the disk of the
        // database failed it: the database tells.
        const bool server = c_.motore() == db::Motore::Postgres;
        const QString interrotta = server ? QStringLiteral("La connessione con il database si è interrotta mentre la "
                                                           "vendita veniva registrata")
                                          : QStringLiteral("Il disco del database ha dato un errore mentre la vendita "
                                                           "veniva registrata");
        const QString motore = testiMotore(c_);
        c_.pulisciErrori();
        const RegistrazioneSospesa s = registrazione(id, iddocumento, elenco);
        QString registrato;
        switch (verificaSospesa(c_, s, &registrato)) {
        case EsitoRegistrazione::Registrata:
            cursore.ripristina();
            c_.pulisciErrori();
            ui::mostra(interrotta
                           + (server ? QStringLiteral(", ma il server conferma") : QStringLiteral(", ma il database conferma"))
                           + QStringLiteral(" che la vendita è stata registrata con il numero %1.").arg(dati_.numero),
                       ui::Stile::Informazione, QStringLiteral("Attenzione"));
            if (iddoc)
                *iddoc = registrato;
            return true;
        case EsitoRegistrazione::NonRegistrata:
            descrizione_ = interrotta
                           + QStringLiteral(": la vendita NON è stata registrata.\n"
                                            "La vendita resta sullo schermo: registrarla di nuovo.")
                           + motore;
            break;
        case EsitoRegistrazione::Sospesa:
            descrizione_ = interrotta
                           + (server ? QStringLiteral(" e il server non risponde")
                                     : QStringLiteral(" e il disco non permette ancora di verificarla"))
                           + QStringLiteral(": non si sa ancora se la vendita è stata registrata.\n"
                                            "NON inserirla di nuovo: la vendita resta sullo schermo e sarà verificata "
                                            "al prossimo tentativo di registrazione, prima di registrare altro.")
                           + motore;
            if (tieni)
                tieni(s);
            break;
        case EsitoRegistrazione::Indeterminabile:
            descrizione_ = interrotta + QStringLiteral(" e non si può sapere se la vendita è stata registrata: ")
                           + (dati_.marche == db::MarcheDatabase::SenzaFunzioni
                                  ? QStringLiteral("il database non ha le funzioni delle marche di registrazione")
                                  : QStringLiteral("il database non ha la tabella %1").arg(TabellaMarche))
                           + QStringLiteral(".\n") + VerificareSeRegistrata.arg(dati_.numero) + motore;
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

EsitoRegistrazione verificaSospesa(db::Connessione& c, const RegistrazioneSospesa& s, QString* iddoc, int* numero,
                                   bool* detta)
{
    // The posting's own mark, never its header: after a crash another posting may take the
    // same ids, number and values. The mark names its document, and the document the
    // number the posting chose under the shop's lock.
    qint64 iddocumento = s.iddocumento;
    int registrato = s.numero;
    auto marca = [&](db::Connessione& cc) -> std::optional<db::Marca> {
        if (s.marca.isEmpty())
            return db::Marca::TabellaMancante;
        db::Lettura l = cc.leggi(cc.sqlLeggiMarca(), {s.marca});
        if (!l.valida())
            return std::nullopt;
        if (l.fine())
            return db::Marca::Assente;
        iddocumento = l.campo(QStringLiteral("iddocumento")).intero();
        // The receipt key is "1" followed by the number (chiaveRicevuta).
        if (const db::Campo rr = l.campo(QStringLiteral("rr")); !rr.nullo())
            registrato = QString::number(rr.intero()).mid(1).toInt();
        // A company whose owner has not yet given the marks their told column tells none.
        if (detta)
            *detta = l.esisteCampo(QStringLiteral("detta")) && l.campo(QStringLiteral("detta")).intero() != 0;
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
