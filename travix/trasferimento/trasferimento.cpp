/*
 * Copies every archive of the old data source into the new database, in 28 steps run in a fixed
 * order. Each step opens one source archive, reads its records in a loop or fetches a single
 * record by key, and fills rows of the step's tables through the three Tabella members. All three
 * tables hand their rows to the one Scrittore made for the connection, which groups, sends and
 * logs them. A failure the writer treats as a stop ends the current step and all later ones. The
 * result is the step and reason of that stop, or nothing when every step ran.
 */
#include "travix/trasferimento/trasferimento.h"

#include <QVariant>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "comune/numeri.h"
#include "piattaforma/db/db.h"
#include "travix/console/registro.h"
#include "travix/trasferimento/fonte.h"
#include "travix/trasferimento/scrittura.h"

namespace trasferimento {

namespace {

using fonte::Archivio;

// Value kinds as the steps hand them over: a Val or a Double as a double, an Integer
// member or a small constant as a 16-bit integer, a text as text.
QVariant numero(double v) { return QVariant(v); }
// The 16-bit source value is handed over as a plain int QVariant, so every small integer column
// gets the same kind of value.
QVariant intero(std::int16_t v) { return QVariant(int(v)); }
// An empty text is an empty text, never a Null: a text the archive holds empty comes back
// as a null string, and Qt binds a null string as Null.
QVariant testo(const QString& t) { return QVariant(t.isNull() ? QStringLiteral("") : t); }
// A Null that still carries the text type. It is used where an empty source date must be stored as
// Null, not as an empty text.
QVariant nullo() { return QVariant(QMetaType::fromType<QString>()); }
// The number of a text as Val reads it, with the text for a line about it.
Letto val(const QString& t) { return {QVariant(comune::Val(t)), t}; }

// The first character, or an empty text when the source is empty. The IVA steps use it for the
// register number, so val then reads an empty text.
QString primo(const QString& t) { return t.left(1); }
// The last character. The IVA steps compare it with "x" to mark suspended IVA, so an empty
// register gives 0.
QString ultimo(const QString& t) { return t.right(1); }

// Blanks taken off both ends (only blanks, as the charge codes' test does).
QString senzaBlank(const QString& t)
{
    // Example: "  20 " gives "20". Tabs and other whitespace stay, so "\t" is not empty and does
    // not count as blank.
    qsizetype i = 0, j = t.size();
    while (i < j && t.at(i) == u' ')
        ++i;
    while (j > i && t.at(j - 1) == u' ')
        --j;
    return t.mid(i, j - i);
}

// Pads the number to the five-digit mask, e.g. 7 gives "00007". Three of these make up the
// fifteen-character structure code of a sub-account.
QString cinqueCifre(const QVariant& v) { return comune::FormattaMaschera(v.toDouble(), QStringLiteral("00000")); }

// The text passed to the writer's errore when a number cannot be computed or does not fit its
// column or counter.
const QString Overflow = QStringLiteral("Overflow");

// Runs the whole transfer over one connection. Its state is the writer and three tables that share
// it. The steps reuse rs_ for their main table, and the customer and supplier step also uses
// rsSottoconti_ and rsDest_ for the rows it adds per record.
class Trasferimento {
public:
    // The order of the members matters. scrittore_ is declared before s_, so s_ binds to a writer
    // that already exists, and the three tables are then built on that same writer.
    explicit Trasferimento(db::Connessione& c)
        : conn_(c), scrittore_(Scrittore::crea(c)), s_(*scrittore_), rs_(s_), rsSottoconti_(s_), rsDest_(s_) {}

    // Runs the steps in order and returns the stop, if one happened; the connection is closed on
    // both paths.
    std::optional<registro::Interruzione> esegui();

private:
    // The progress line and what follows it.
    enum class Poi { Scorri, Ridisegna, Niente };
    // Writes the heading line of a step after flushing what the last step left pending, then moves
    // or redraws the list as poi says.
    void inizioPasso(const QString& riga, Poi poi);
    // Flushes the step's pending rows, optionally logs the count of records transferred, and
    // resets that count for the next step.
    void finePasso(bool conRigaTrasferiti = true);
    // Adds one to the record counter, reporting Overflow when the counter cannot grow.
    void conta();
    // The loop of the sequential steps: while the status is 0, the next record and, when
    // read, the body; a read that failed for another reason than the end is reported.
    // salvaAlProssimo: each record's row is saved when the next record begins.
    template <class F>
    void ciclo(Archivio a, F&& corpo, bool salvaAlProssimo = false);
    // After a single read by key, reports a failed read unless the archive failed to open or the
    // status means a normal end.
    void segnalaLetturaChiave(Archivio a, int esitoApertura);

    void passoMastri();
    void passoConti();
    void passoSottoconti();
    void passoAnagrafiche(bool clienti);
    void passoAgenda();
    void passoCausali();
    void passoBeniAmm();
    void passoBilancioPrev();
    void passoCodiciIva();
    void passoCodiciPag();
    void passoTesti();
    void passoIvaAcquisti();
    void passoIvaCorrispettivi();
    void passoIvaVendite();
    void passoIvaSospesa(bool fornitori);
    void passoMovimenti();
    void passoRitenute();
    void passoSaldiIva();
    void passoScadenzeClienti();
    void passoScadenzeRb();
    void passoScadenzeFornitori();
    void passoSsff();
    void passoTestoSolleciti();
    void passoProgressivi();
    void passoParametri();
    void passoControllo();

    // Copies the four balance figures of the current chart record into the given table's new row.
    void saldi(Tabella& t);
    // Whether the current key lies above 50. A key that cannot be read counts as above.
    bool oltreLoStandard();

    // The connection is kept so that esegui can check it and close it at the end.
    db::Connessione& conn_;
    std::unique_ptr<Scrittore> scrittore_;  // the writer of the connection's engine
    Scrittore& s_;
    // The table of most steps, opened once per step or once per record depending on the step.
    Tabella rs_;
    // The sub-account row added for each customer or supplier.
    Tabella rsSottoconti_;
    // The 30 destination rows added for each customer or supplier.
    Tabella rsDest_;
};

void Trasferimento::inizioPasso(const QString& riga, Poi poi)
{
    // The flush comes first, so rows and lines still held from the last step come out before this
    // step's heading and are not counted under it.
    s_.svuota();
    s_.passo(riga);
    s_.riga(riga);
    if (poi == Poi::Scorri)
        registro::ScorriElenco();
    else if (poi == Poi::Ridisegna)
        registro::Ridisegna();
}

void Trasferimento::finePasso(bool conRigaTrasferiti)
{
    // Flushing before the count line keeps that line after every line about this step's rows,
    // including refusals reported when the last group is answered.
    s_.svuota();
    if (conRigaTrasferiti) {
        s_.riga(QStringLiteral("Trasferiti:") + registro::NumeroConSegno(registro::ContatoreRecord));
        registro::ScorriElenco();
    }
    // Reset even when no line is written, so the parameter and control steps never add their
    // records to the next step's count.
    registro::ContatoreRecord = 0;
}

void Trasferimento::conta()
{
    // ContaRecord returns false when the counter cannot grow. The record is still transferred;
    // only an Overflow line is added.
    if (!registro::ContaRecord())
        s_.errore(Overflow);
}

template <class F>
void Trasferimento::ciclo(Archivio a, F&& corpo, bool salvaAlProssimo)
{
    // The loop starts from the open status. When the open failed, no record is read, and the
    // failure is left to whoever reported the open, since aperto is false and nothing is reported
    // here.
    const bool aperto = fonte::Esito() == 0;
    int esito = fonte::Esito();
    // A stop from the writer ends the loop at the next record, not at the end of the archive.
    while (esito == 0 && !s_.fermo()) {
        esito = fonte::Prossimo(a);
        if (esito == 0) {
            // Tells the writer which record the following rows and lines belong to.
            s_.record(fonte::ChiaveRecord());
            corpo();
        }
        // Called after every read, even the one that ended the loop. The writer can then close the
        // record's group, or save the held row when salvaAlProssimo is set.
        s_.fineRecord(salvaAlProssimo);
    }
    // With false, FineNormale decides whether the status is the normal end of a sequential read.
    // Only another status, after a good open and without a stop, is reported.
    if (aperto && !s_.fermo() && !fonte::FineNormale(esito, false)) {
        // Everything read before the failure is written and logged first.
        s_.svuota();
        fonte::SegnalaLettura(a, esito);
    }
}

void Trasferimento::segnalaLetturaChiave(Archivio a, int esitoApertura)
{
    // The status of the key read that has just failed. The true argument makes FineNormale judge
    // it as a read by key.
    const int esito = fonte::Esito();
    if (esitoApertura == 0 && !fonte::FineNormale(esito, true)) {
        s_.svuota();
        fonte::SegnalaLettura(a, esito);
    }
}

void Trasferimento::saldi(Tabella& t)
{
    // The current record of the chart archive. The caller must have read a chart record, as
    // passoMastri, passoConti, passoSottoconti and passoAnagrafiche do.
    const auto& r = fonte::RecPc();
    t.imposta(QStringLiteral("saldo_iniz"), numero(r.saldo_iniz));
    t.imposta(QStringLiteral("prog_dare"), numero(r.prog_dare));
    t.imposta(QStringLiteral("prog_avere"), numero(r.prog_avere));
    t.imposta(QStringLiteral("saldo_finale"), numero(r.saldo_finale));
}

// Whether Val of the key lies above the standard numbers 1 to 50. A key whose value cannot
// be computed fails the test with its line, and a failing test lets its block run: the
// row then goes without its number and is refused.
bool Trasferimento::oltreLoStandard()
{
    // Has no value when the key cannot be turned into a number. That case is reported as Overflow
    // and treated as above 50, so the row is attempted.
    const std::optional<double> n = comune::ValControllato(fonte::ChiaveRecord());
    if (!n) {
        s_.errore(Overflow);
        return true;
    }
    // Example: key "51" gives 51, above 50, so the row is written; key "7" gives 7, so the record
    // is skipped.
    return *n > 50;
}

// Steps 1 to 3: the source's own chart above the standard numbers 1 to 50.
void Trasferimento::passoMastri()
{
    // The chart archive is read in full three times: this step keeps the records of kind "m", the
    // next one "cc", and the third "s".
    inizioPasso(QStringLiteral("Trasferimento mastri"), Poi::Scorri);
    rs_.apri(QStringLiteral("mastri"));
    fonte::Apri(Archivio::Pc);
    ciclo(Archivio::Pc, [&] {
        const auto& r = fonte::RecPc();
        // The kind test comes before oltreLoStandard, so an unreadable key on a record of another
        // kind reports nothing.
        if (r.genere != QLatin1String("m") || !oltreLoStandard())
            return;
        rs_.nuova();
        // val also carries the key's text, which the table can use in a line about the value.
        rs_.imposta(QStringLiteral("idmastro"), val(fonte::ChiaveRecord()));
        rs_.imposta(QStringLiteral("Descrizione"), testo(r.descrizione));
        saldi(rs_);
        rs_.imposta(QStringLiteral("Tipo"), testo(r.tipo));
        rs_.aggiorna();
        conta();
    });
    fonte::Chiudi(Archivio::Pc);
    rs_.chiudi();
    finePasso();
}

void Trasferimento::passoConti()
{
    inizioPasso(QStringLiteral("Trasferimento conti"), Poi::Ridisegna);
    rs_.apri(QStringLiteral("conti"));
    fonte::Apri(Archivio::Pc);
    // Same loop as the mastri step, with the parent mastro number added to each row.
    ciclo(Archivio::Pc, [&] {
        const auto& r = fonte::RecPc();
        if (r.genere != QLatin1String("cc") || !oltreLoStandard())
            return;
        rs_.nuova();
        rs_.imposta(QStringLiteral("idconto"), val(fonte::ChiaveRecord()));
        rs_.imposta(QStringLiteral("Descrizione"), testo(r.descrizione));
        saldi(rs_);
        rs_.imposta(QStringLiteral("Tipo"), testo(r.tipo));
        rs_.imposta(QStringLiteral("idmastro"), val(r.idmastro));
        rs_.aggiorna();
        conta();
    });
    fonte::Chiudi(Archivio::Pc);
    rs_.chiudi();
    finePasso();
}

void Trasferimento::passoSottoconti()
{
    inizioPasso(QStringLiteral("Trasferimento sottoconti"), Poi::Scorri);
    rs_.apri(QStringLiteral("sottoconti"));
    fonte::Apri(Archivio::Pc);
    ciclo(Archivio::Pc, [&] {
        const auto& r = fonte::RecPc();
        // Standard sub-accounts 1 to 50 are left alone here, as in the two steps before.
        if (r.genere != QLatin1String("s") || !oltreLoStandard())
            return;
        rs_.nuova();
        rs_.imposta(QStringLiteral("idsottoconto"), val(fonte::ChiaveRecord()));
        rs_.imposta(QStringLiteral("Descrizione"), testo(r.descrizione));
        saldi(rs_);
        rs_.imposta(QStringLiteral("Tipo"), testo(r.tipo));
        rs_.imposta(QStringLiteral("idmastro"), val(r.idmastro));
        rs_.imposta(QStringLiteral("idconto"), val(r.idconto));
        // The structure code from the three numbers of the new row, read back.
        QVariant m, c, s;
        // Each value is read back only if the one before it was, so one failure leaves all later
        // ones unread. Example: idmastro 3, idconto 12, key 57 give "000030001200057".
        const bool okM = rs_.valore(QStringLiteral("idmastro"), &m);
        const bool okC = okM && rs_.valore(QStringLiteral("idconto"), &c);
        const bool okS = okC && rs_.valore(QStringLiteral("idsottoconto"), &s);
        // When any of the three cannot be read back, idmastroconto is left unset and the row still
        // goes.
        if (okS)
            rs_.imposta(QStringLiteral("idmastroconto"), testo(cinqueCifre(m) + cinqueCifre(c) + cinqueCifre(s)));
        rs_.imposta(QStringLiteral("tipo2"), testo(QStringLiteral("s")));
        rs_.aggiorna();
        conta();
    });
    fonte::Chiudi(Archivio::Pc);
    rs_.chiudi();
    finePasso();
}

// Steps 4 and 5: customers, then suppliers and agents, each with its sub-account row and
// its 30 destination rows. Their handler names the record in a first line.
void Trasferimento::passoAnagrafiche(bool clienti)
{
    // One body serves both steps. clienti picks the table, the id column, the kind test, the extra
    // columns and the fixed sub-account numbers.
    inizioPasso(clienti ? QStringLiteral("Trasferimento clienti") : QStringLiteral("Trasferimento fornitori"), Poi::Scorri);
    const QString premessaAvvio = clienti ? QStringLiteral("Il cliente: ") : QStringLiteral("Il fornitore: ");
    // The writer puts this prefix before the lines of a refused row, so each refusal names the
    // customer or supplier it belongs to.
    auto premessa = [&] {
        s_.impostaPremessa(premessaAvvio + fonte::RecPc().descrizione +
                           QStringLiteral(" potrebbe non essere stato trasferito. Verificare sul nuovo database se è stato trasferito."));
    };
    // Set before the archive is opened, so a line raised before the first record still has a
    // prefix. It uses whatever chart record the buffer holds at that point.
    premessa();
    fonte::Apri(Archivio::Pc);
    const QString tabella = clienti ? QStringLiteral("clienti") : QStringLiteral("fornitori");
    const QString id = clienti ? QStringLiteral("idcliente") : QStringLiteral("idfornitore");
    ciclo(Archivio::Pc, [&] {
        const auto& r = fonte::RecPc();
        // Set again for every record, skipped ones included, before the kind test.
        premessa();
        // Agents are transferred with suppliers; their Tipo is set to "a" below.
        const bool passa = clienti ? r.genere == QLatin1String("c")
                                   : (r.genere == QLatin1String("f") || r.genere == QLatin1String("ag"));
        if (!passa)
            return;
        // The three tables are opened for each record and closed at its end. A record of another
        // kind therefore opens nothing.
        rs_.apri(tabella);
        rs_.nuova();
        rs_.imposta(id, val(fonte::ChiaveRecord()));
        rs_.imposta(QStringLiteral("Descrizione"), testo(r.descrizione));
        rs_.imposta(QStringLiteral("descrizione2"), testo(r.descrizione2));
        rs_.imposta(QStringLiteral("indirizzo"), testo(r.indirizzo));
        rs_.imposta(QStringLiteral("citta"), testo(r.citta));
        rs_.imposta(QStringLiteral("Iva"), testo(r.iva));
        if (clienti) {
            rs_.imposta(QStringLiteral("tipo_cliente"), testo(r.tipo_cliente));
            rs_.imposta(QStringLiteral("Zona"), testo(r.zona));
            rs_.imposta(QStringLiteral("agente1"), val(r.agente1));
        } else {
            // Suppliers take their type from the same source field that customers use.
            rs_.imposta(QStringLiteral("tipo_fornitore"), testo(r.tipo_cliente));
        }
        rs_.imposta(QStringLiteral("Cap"), testo(r.cap));
        rs_.imposta(QStringLiteral("provincia"), testo(r.provincia));
        rs_.imposta(QStringLiteral("iva_estero"), testo(r.iva_estero));
        rs_.imposta(QStringLiteral("cf"), testo(r.cf));
        rs_.imposta(QStringLiteral("pagamento"), testo(r.pagamento));
        rs_.imposta(QStringLiteral("banca"), testo(r.banca));
        rs_.imposta(QStringLiteral("abi"), testo(r.abi));
        rs_.imposta(QStringLiteral("cab"), testo(r.cab));
        if (clienti) {
            rs_.imposta(QStringLiteral("provv1"), numero(r.provv1));
            rs_.imposta(QStringLiteral("test_provv1"), intero(r.test_provv1));
            rs_.imposta(QStringLiteral("sconto1"), intero(r.sconto1));
            rs_.imposta(QStringLiteral("sconto2"), intero(r.sconto2));
            rs_.imposta(QStringLiteral("sconto3"), intero(r.sconto3));
            rs_.imposta(QStringLiteral("test_sconto"), intero(r.test_sconto));
            rs_.imposta(QStringLiteral("listino"), intero(r.listino));
            // An empty source date goes in as a typed Null; any other date goes through
            // ConvertiData.
            rs_.imposta(QStringLiteral("data_ult_fatt"),
                        r.data_ult_fatt.isEmpty() ? nullo() : testo(fonte::ConvertiData(r.data_ult_fatt)));
            rs_.imposta(QStringLiteral("fido"), numero(r.fido));
            rs_.imposta(QStringLiteral("tel"), testo(r.tel));
            rs_.imposta(QStringLiteral("fax"), testo(r.fax));
            rs_.imposta(QStringLiteral("sconto_cassa"), numero(r.sconto_cassa));
            rs_.imposta(QStringLiteral("cod_iva"), testo(r.cod_iva));
            rs_.imposta(QStringLiteral("esente_iva"), intero(r.esente_iva));
            rs_.imposta(QStringLiteral("iva_ridotta"), intero(0));
            rs_.imposta(QStringLiteral("fatturato"), numero(r.fatturato));
            rs_.imposta(QStringLiteral("fatturato_ap"), numero(r.fatturato_ap));
            rs_.imposta(QStringLiteral("agente2"), val(r.agente2));
            rs_.imposta(QStringLiteral("iva_sospensione"), intero(r.iva_sospensione));
            rs_.imposta(QStringLiteral("spese_bollo"), intero(r.spese_bollo));
            rs_.imposta(QStringLiteral("provv2"), numero(r.provv2));
            rs_.imposta(QStringLiteral("test_provv2"), intero(r.test_provv2));
            rs_.imposta(QStringLiteral("Libero1"), testo(QString()));
            rs_.imposta(QStringLiteral("libero2"), testo(QString()));
            // Note is cut to 999 characters and email to 30, in both branches.
            rs_.imposta(QStringLiteral("Note"), testo(r.note.left(999)));
            rs_.imposta(QStringLiteral("email"), testo(r.email.left(30)));
            rs_.imposta(QStringLiteral("nazione"), testo(QString()));
            rs_.imposta(QStringLiteral("conto"), intero(0));
            rs_.imposta(QStringLiteral("Tipo"), testo(QString()));
            rs_.imposta(QStringLiteral("cellulare"), testo(QString()));
            rs_.imposta(QStringLiteral("iban"), testo(QString()));
            rs_.imposta(QStringLiteral("bic"), testo(QString()));
        } else {
            rs_.imposta(QStringLiteral("listino"), intero(r.listino));
            rs_.imposta(QStringLiteral("tel"), testo(r.tel));
            rs_.imposta(QStringLiteral("fax"), testo(r.fax));
            rs_.imposta(QStringLiteral("Libero1"), testo(QString()));
            rs_.imposta(QStringLiteral("Note"), testo(r.note.left(999)));
            rs_.imposta(QStringLiteral("email"), testo(r.email.left(30)));
            rs_.imposta(QStringLiteral("nazione"), testo(QString()));
            rs_.imposta(QStringLiteral("esente_iva"), intero(0));
            rs_.imposta(QStringLiteral("cod_iva"), testo(QString()));
            rs_.imposta(QStringLiteral("data_nascita"), testo(r.data_nascita));
            rs_.imposta(QStringLiteral("comune_nascita"), testo(r.comune_nascita));
            rs_.imposta(QStringLiteral("provincia_nascita"), testo(r.provincia_nascita));
            rs_.imposta(QStringLiteral("conto"), intero(0));
            rs_.imposta(QStringLiteral("cellulare"), testo(QString()));
            rs_.imposta(QStringLiteral("iban"), testo(QString()));
            rs_.imposta(QStringLiteral("bic"), testo(QString()));
            // A supplier record of kind "f" gets Tipo "f" and an agent gets "a". No other kind
            // reaches this branch.
            if (r.genere == QLatin1String("f"))
                rs_.imposta(QStringLiteral("Tipo"), testo(QStringLiteral("f")));
            if (r.genere == QLatin1String("ag"))
                rs_.imposta(QStringLiteral("Tipo"), testo(QStringLiteral("a")));
        }
        rs_.aggiorna();

        // The sub-account row, from the master row just saved.
        rsSottoconti_.apri(QStringLiteral("sottoconti"));
        rsSottoconti_.nuova();
        QVariant codice, descrizione;
        // okCodice is checked again for the structure code and for each destination row.
        const bool okCodice = rs_.valore(id, &codice);
        if (okCodice)
            rsSottoconti_.imposta(QStringLiteral("idsottoconto"), codice);
        if (rs_.valore(QStringLiteral("Descrizione"), &descrizione))
            rsSottoconti_.imposta(QStringLiteral("Descrizione"), descrizione);
        // Customers go under mastro 1, account 5. Suppliers go under mastro 2, account 6, and
        // agents under mastro 2, account 7.
        rsSottoconti_.imposta(QStringLiteral("idmastro"), intero(clienti ? 1 : 2));
        rsSottoconti_.imposta(QStringLiteral("Tipo"), testo(QStringLiteral("p")));
        if (clienti) {
            rsSottoconti_.imposta(QStringLiteral("idconto"), intero(5));
            if (okCodice)
                rsSottoconti_.imposta(QStringLiteral("idmastroconto"),
                                      testo(QStringLiteral("00001") + QStringLiteral("00005") + cinqueCifre(codice)));
            rsSottoconti_.imposta(QStringLiteral("tipo2"), testo(QStringLiteral("c")));
        } else {
            // Two separate tests on the kind read back; a test that cannot be made lets its
            // block run, as after any failing test.
            QVariant tipo;
            // Two tests and not an else: when Tipo cannot be read back, both blocks run. The
            // second one then overwrites the first, leaving account 7 and "00002"+"00007"+code.
            const bool okTipo = rs_.valore(QStringLiteral("Tipo"), &tipo);
            if (!okTipo || tipo.toString() == QLatin1String("f")) {
                rsSottoconti_.imposta(QStringLiteral("idconto"), intero(6));
                if (okCodice)
                    rsSottoconti_.imposta(QStringLiteral("idmastroconto"),
                                          testo(QStringLiteral("00002") + QStringLiteral("00006") + cinqueCifre(codice)));
            }
            if (!okTipo || tipo.toString() == QLatin1String("a")) {
                rsSottoconti_.imposta(QStringLiteral("idconto"), intero(7));
                if (okCodice)
                    rsSottoconti_.imposta(QStringLiteral("idmastroconto"),
                                          testo(QStringLiteral("00002") + QStringLiteral("00007") + cinqueCifre(codice)));
            }
            rsSottoconti_.imposta(QStringLiteral("tipo2"), testo(QStringLiteral("f")));
        }
        saldi(rsSottoconti_);
        rsSottoconti_.aggiorna();

        // The 30 destinations, empty or not; a line longer than 30 characters goes empty.
        rsDest_.apri(clienti ? QStringLiteral("destclienti") : QStringLiteral("destforn"));
        // Example: a 31-character line is stored empty, not cut; a 30-character line is kept
        // whole.
        auto riga = [](const QString& t) { return t.size() > 30 ? QString() : t; };
        // The destination arrays are read from index 1 to 30. All 30 rows are written even when
        // their lines are empty.
        for (int i = 1; i <= 30; ++i) {
            rsDest_.nuova();
            if (okCodice)
                rsDest_.imposta(id, codice);
            else
                s_.errore(QStringLiteral("Valore non disponibile: %1.").arg(id));
            rsDest_.imposta(QStringLiteral("Numero"), intero(std::int16_t(i)));
            rsDest_.imposta(QStringLiteral("dest1"), testo(riga(r.dest1[i])));
            rsDest_.imposta(QStringLiteral("dest2"), testo(riga(r.dest2[i])));
            rsDest_.imposta(QStringLiteral("dest3"), testo(riga(r.dest3[i])));
            rsDest_.aggiorna();
        }
        rs_.chiudi();
        rsSottoconti_.chiudi();
        rsDest_.chiudi();
        // One count per source record, though each one adds 32 rows.
        conta();
    });
    fonte::Chiudi(Archivio::Pc);
    finePasso();
    s_.impostaPremessa(QString());
}

// Step 6: rows are saved by the next add, the last one by the batch save.
void Trasferimento::passoAgenda()
{
    inizioPasso(QStringLiteral("Trasferimento agenda"), Poi::Niente);
    rs_.apri(QStringLiteral("agenda"));
    fonte::Apri(Archivio::Gg);
    ciclo(Archivio::Gg, [&] {
        const auto& r = fonte::RecGg();
        // With true, the new row is not saved by itself. Together with salvaAlProssimo in ciclo,
        // each row is saved when the next record begins.
        rs_.nuova(true);
        // Example: key "20240115xyz" gives "20240115sa". A key shorter than 8 characters is used
        // whole.
        rs_.imposta(QStringLiteral("codice"), testo(fonte::ChiaveRecord().left(8) + QStringLiteral("sa")));
        rs_.imposta(QStringLiteral("Testo"), testo(r.testo));
        rs_.imposta(QStringLiteral("testortf"), testo(r.testortf));
        conta();
    }, true);
    fonte::Chiudi(Archivio::Gg);
    // Saves the row of the last record, which no following record came to save.
    rs_.aggiornaTutto();
    rs_.chiudi();
    finePasso();
}

void Trasferimento::passoCausali()
{
    inizioPasso(QStringLiteral("Trasferimento causali automat."), Poi::Ridisegna);
    fonte::Apri(Archivio::Ax);
    ciclo(Archivio::Ax, [&] {
        const auto& r = fonte::RecAx();
        rs_.apri(QStringLiteral("auto_prima_nota"));
        rs_.nuova();
        rs_.imposta(QStringLiteral("Descrizione"), testo(fonte::ChiaveRecord()));
        rs_.imposta(QStringLiteral("descrizione_mov"), testo(r.descrizione_mov));
        // The source record has 14 entry lines, numbered 0 to 13 in the column names.
        for (int n = 0; n < 14; ++n)
            rs_.imposta(QStringLiteral("codice%1").arg(n), testo(r.righe[n].codice));
        for (int n = 0; n < 14; ++n)
            rs_.imposta(QStringLiteral("descr_agg%1").arg(n), testo(r.righe[n].descr_agg));
        for (int n = 0; n < 14; ++n)
            rs_.imposta(QStringLiteral("da%1").arg(n), testo(r.righe[n].da));
        // Here the record is counted before the row is saved, unlike most steps.
        conta();
        rs_.aggiorna();
        rs_.chiudi();
    });
    fonte::Chiudi(Archivio::Ax);
    finePasso();
}

void Trasferimento::passoBeniAmm()
{
    inizioPasso(QStringLiteral("Trasferimento beni amm."), Poi::Scorri);
    fonte::Apri(Archivio::Ba);
    ciclo(Archivio::Ba, [&] {
        const auto& r = fonte::RecBa();
        // Computed once, so the master row and every yearly line carry the same value.
        const Letto idBene = val(fonte::ChiaveRecord());
        rs_.apri(QStringLiteral("beni_amm"));
        rs_.nuova();
        rs_.imposta(QStringLiteral("idbeni_amm"), idBene);
        rs_.imposta(QStringLiteral("Descrizione"), testo(r.descrizione));
        rs_.imposta(QStringLiteral("Categoria"), testo(r.categoria));
        rs_.imposta(QStringLiteral("classe"), testo(r.classe));
        rs_.imposta(QStringLiteral("Data"), testo(r.data));
        rs_.imposta(QStringLiteral("num_doc"), testo(r.num_doc));
        rs_.imposta(QStringLiteral("importo"), numero(r.importo));
        rs_.imposta(QStringLiteral("importo_gia_amm"), numero(r.importo_gia_amm));
        rs_.imposta(QStringLiteral("importo_amm"), numero(r.importo_amm));
        rs_.imposta(QStringLiteral("percentuale"), numero(r.percentuale));
        rs_.imposta(QStringLiteral("test_riduzione"), intero(r.test_riduzione));
        rs_.imposta(QStringLiteral("Note"), testo(r.note));
        rs_.imposta(QStringLiteral("righe"), intero(r.righe));
        rs_.imposta(QStringLiteral("test_dimissione"), intero(r.test_dimissione));
        rs_.imposta(QStringLiteral("Test2"), intero(r.test2));
        rs_.imposta(QStringLiteral("data_dimissione"), testo(r.data_dimissione));
        rs_.imposta(QStringLiteral("note_dimissione"), testo(r.note_dimissione));
        rs_.aggiorna();
        rs_.chiudi();

        // The yearly lines 0 to righe; the record holds no line past 60, so a larger count
        // gives the 61 lines it has and says so once.
        rs_.apri(QStringLiteral("beni_amm_righe"));
        const int ultima = r.righe > RecordBeneAmm::UltimaRiga ? RecordBeneAmm::UltimaRiga : r.righe;
        for (int i = 0; i <= ultima; ++i) {
            rs_.nuova();
            rs_.imposta(QStringLiteral("idbeni_amm"), idBene);
            rs_.imposta(QStringLiteral("Numero"), intero(std::int16_t(i)));
            rs_.imposta(QStringLiteral("anno"), intero(r.anno[i]));
            rs_.imposta(QStringLiteral("costo"), numero(r.costo[i]));
            rs_.imposta(QStringLiteral("perc_ordinario"), numero(r.perc_ordinario[i]));
            rs_.imposta(QStringLiteral("perc_rit_acc"), numero(r.perc_rit_acc[i]));
            rs_.imposta(QStringLiteral("perc_totale"), numero(r.perc_totale[i]));
            rs_.imposta(QStringLiteral("quota_ordinaria"), numero(r.quota_ordinaria[i]));
            rs_.imposta(QStringLiteral("perc_anticipata"), numero(r.perc_anticipata[i]));
            rs_.imposta(QStringLiteral("quota_anticipata"), numero(r.quota_anticipata[i]));
            rs_.imposta(QStringLiteral("quota_totale"), numero(r.quota_totale[i]));
            rs_.imposta(QStringLiteral("quota_note"), testo(r.quota_note[i]));
            rs_.imposta(QStringLiteral("quota_test"), intero(r.quota_test[i]));
            rs_.aggiorna();
        }
        rs_.chiudi();
        // The line comes after the yearly rows, so it follows them in the log.
        if (r.righe > RecordBeneAmm::UltimaRiga)
            s_.riga(QStringLiteral("Bene ammortizzabile %1: indicate%2 righe, trasferite le righe da 0 a %3.")
                        .arg(fonte::ChiaveRecord(), registro::NumeroConSegno(r.righe))
                        .arg(RecordBeneAmm::UltimaRiga));
        conta();
    });
    fonte::Chiudi(Archivio::Ba);
    finePasso();
}

void Trasferimento::passoBilancioPrev()
{
    inizioPasso(QStringLiteral("Trasferimento bilancio prev."), Poi::Ridisegna);
    fonte::Apri(Archivio::Bp);
    ciclo(Archivio::Bp, [&] {
        const auto& r = fonte::RecBp();
        rs_.apri(QStringLiteral("bilancio_prev"));
        rs_.nuova();
        rs_.imposta(QStringLiteral("codice"), val(r.codice));
        // The twelve amounts are read from index 1 to 12.
        for (int i = 1; i <= 12; ++i)
            rs_.imposta(QStringLiteral("importo%1").arg(i), numero(r.importi[i]));
        rs_.aggiorna();
        rs_.chiudi();
        conta();
    });
    fonte::Chiudi(Archivio::Bp);
    finePasso();
}

void Trasferimento::passoCodiciIva()
{
    inizioPasso(QStringLiteral("Trasferimento codici iva"), Poi::Ridisegna);
    fonte::Apri(Archivio::Civa);
    ciclo(Archivio::Civa, [&] {
        const auto& r = fonte::RecCiva();
        rs_.apri(QStringLiteral("codici_iva"));
        rs_.nuova();
        // The source key becomes the ID; other columns are not filled here.
        rs_.imposta(QStringLiteral("ID"), val(fonte::ChiaveRecord()));
        rs_.imposta(QStringLiteral("codice_iva"), testo(r.codice_iva));
        rs_.imposta(QStringLiteral("aliq_iva"), numero(r.aliq_iva));
        rs_.imposta(QStringLiteral("des_iva"), testo(r.des_iva));
        rs_.imposta(QStringLiteral("indetr_iva"), intero(r.indetr_iva));
        rs_.aggiorna();
        rs_.chiudi();
        conta();
    });
    fonte::Chiudi(Archivio::Civa);
    finePasso();
}

void Trasferimento::passoCodiciPag()
{
    inizioPasso(QStringLiteral("Trasferimento codici pag."), Poi::Ridisegna);
    fonte::Apri(Archivio::Cpag);
    ciclo(Archivio::Cpag, [&] {
        const auto& r = fonte::RecCpag();
        rs_.apri(QStringLiteral("codicepag"));
        rs_.nuova();
        rs_.imposta(QStringLiteral("pag_des"), testo(r.pag_des));
        rs_.imposta(QStringLiteral("pag_tipo"), testo(r.pag_tipo));
        rs_.imposta(QStringLiteral("pag_rate"), intero(r.pag_rate));
        rs_.imposta(QStringLiteral("pag_salto"), intero(r.pag_salto));
        rs_.imposta(QStringLiteral("pag_scadenza"), intero(r.pag_scadenza));
        rs_.imposta(QStringLiteral("pag_agosto_fm"), intero(r.pag_agosto_fm));
        rs_.imposta(QStringLiteral("pag_agosto_salta"), intero(r.pag_agosto_salta));
        rs_.aggiorna();
        rs_.chiudi();
        conta();
    });
    fonte::Chiudi(Archivio::Cpag);
    finePasso();
}

void Trasferimento::passoTesti()
{
    inizioPasso(QStringLiteral("Trasferimento dt"), Poi::Scorri);
    // Opened once for the whole step and closed only after the loop, unlike the steps that open
    // per record.
    rs_.apri(QStringLiteral("dati"));
    fonte::Apri(Archivio::Tt);
    ciclo(Archivio::Tt, [&] {
        const auto& r = fonte::RecTt();
        rs_.nuova();
        rs_.imposta(QStringLiteral("iddati"), val(fonte::ChiaveRecord()));
        rs_.imposta(QStringLiteral("riferimento"), val(r.riferimento));
        rs_.imposta(QStringLiteral("testo1"), testo(r.testo1));
        rs_.imposta(QStringLiteral("testo2"), testo(r.testo2));
        rs_.imposta(QStringLiteral("testo3"), testo(r.testo3));
        rs_.imposta(QStringLiteral("testo4"), testo(r.testo4));
        rs_.aggiorna();
        conta();
    });
    rs_.chiudi();
    fonte::Chiudi(Archivio::Tt);
    finePasso();
}

void Trasferimento::passoIvaAcquisti()
{
    inizioPasso(QStringLiteral("Trasferimento iva acq."), Poi::Scorri);
    rs_.apri(QStringLiteral("iva_acquisti"));
    fonte::Apri(Archivio::Ia);
    ciclo(Archivio::Ia, [&] {
        const auto& r = fonte::RecIa();
        rs_.nuova();
        rs_.imposta(QStringLiteral("mese_registrazione"), val(r.mese_registrazione));
        rs_.imposta(QStringLiteral("numero_fattura"), testo(r.numero_fattura));
        rs_.imposta(QStringLiteral("data_fattura"), testo(r.data_fattura));
        rs_.imposta(QStringLiteral("numero_prot"), val(r.numero_prot));
        rs_.imposta(QStringLiteral("fornitore"), val(r.fornitore));
        rs_.imposta(QStringLiteral("imponibile"), numero(r.imponibile));
        rs_.imposta(QStringLiteral("codice_iva"), testo(r.codice_iva));
        rs_.imposta(QStringLiteral("importo_iva"), numero(r.importo_iva));
        // Example: registro "2x" stores 2 here and, below, testivasospesa 1; "2" alone stores 2
        // and 0.
        rs_.imposta(QStringLiteral("registro"), val(primo(r.registro)));
        rs_.imposta(QStringLiteral("registro_numero_prot"), testo(r.registro_numero_prot));
        rs_.imposta(QStringLiteral("data_registrazione"), testo(r.data_registrazione));
        rs_.imposta(QStringLiteral("Aliquota"), val(r.aliquota));
        rs_.imposta(QStringLiteral("testivasospesa"), intero(ultimo(r.registro) == QLatin1String("x") ? 1 : 0));
        rs_.aggiorna();
        conta();
    });
    fonte::Chiudi(Archivio::Ia);
    rs_.chiudi();
    finePasso();
}

void Trasferimento::passoIvaCorrispettivi()
{
    inizioPasso(QStringLiteral("Trasferimento iva corr."), Poi::Scorri);
    rs_.apri(QStringLiteral("iva_corrispettivi"));
    fonte::Apri(Archivio::Ic);
    ciclo(Archivio::Ic, [&] {
        const auto& r = fonte::RecIc();
        rs_.nuova();
        rs_.imposta(QStringLiteral("mese_registrazione"), val(r.mese_registrazione));
        rs_.imposta(QStringLiteral("numero_doc"), val(r.numero_doc));
        rs_.imposta(QStringLiteral("imponibile"), numero(r.imponibile));
        rs_.imposta(QStringLiteral("codice_iva"), testo(r.codice_iva));
        rs_.imposta(QStringLiteral("importo_iva"), numero(r.importo_iva));
        rs_.imposta(QStringLiteral("registro"), val(r.registro));
        rs_.imposta(QStringLiteral("registro_num_doc"), testo(r.registro_num_doc));
        // Only this IVA step converts the registration date; the purchases step stores it as read.
        rs_.imposta(QStringLiteral("data_registrazione"), testo(fonte::ConvertiData(r.data_registrazione)));
        rs_.imposta(QStringLiteral("Aliquota"), val(r.aliquota));
        rs_.aggiorna();
        conta();
    });
    fonte::Chiudi(Archivio::Ic);
    rs_.chiudi();
    finePasso();
}

void Trasferimento::passoIvaVendite()
{
    inizioPasso(QStringLiteral("Trasferimento iva vend."), Poi::Scorri);
    rs_.apri(QStringLiteral("iva_vendite"));
    fonte::Apri(Archivio::Iv);
    ciclo(Archivio::Iv, [&] {
        const auto& r = fonte::RecIv();
        rs_.nuova();
        rs_.imposta(QStringLiteral("mese_registrazione"), val(r.mese_registrazione));
        rs_.imposta(QStringLiteral("numero_fattura"), val(r.numero_fattura));
        rs_.imposta(QStringLiteral("data_fattura"), testo(r.data_fattura));
        rs_.imposta(QStringLiteral("cliente"), val(r.cliente));
        rs_.imposta(QStringLiteral("imponibile"), numero(r.imponibile));
        rs_.imposta(QStringLiteral("codice_iva"), testo(r.codice_iva));
        rs_.imposta(QStringLiteral("importo_iva"), numero(r.importo_iva));
        rs_.imposta(QStringLiteral("registro"), val(primo(r.registro)));
        rs_.imposta(QStringLiteral("registro_numero_fattura"), testo(r.registro_numero_fattura));
        // Only the first 10 characters of the registration date are kept.
        rs_.imposta(QStringLiteral("data_registrazione"), testo(r.data_registrazione.left(10)));
        rs_.imposta(QStringLiteral("Aliquota"), val(r.aliquota));
        rs_.imposta(QStringLiteral("testivasospesa"), intero(ultimo(r.registro) == QLatin1String("x") ? 1 : 0));
        rs_.aggiorna();
        conta();
    });
    fonte::Chiudi(Archivio::Iv);
    rs_.chiudi();
    finePasso();
}

void Trasferimento::passoIvaSospesa(bool fornitori)
{
    // One body for both suspended-IVA archives; fornitori picks the archive, the table, the step
    // name and the extra columns.
    const Archivio a = fornitori ? Archivio::If : Archivio::Is;
    inizioPasso(fornitori ? QStringLiteral("Trasferimento iva detr. diff.") : QStringLiteral("Trasferimento iva esig. diff."),
                Poi::Scorri);
    rs_.apri(fornitori ? QStringLiteral("iva_sospesa_forn") : QStringLiteral("iva_sospesa"));
    fonte::Apri(a);
    ciclo(a, [&] {
        const auto& r = fornitori ? fonte::RecIf() : fonte::RecIs();
        rs_.nuova();
        rs_.imposta(QStringLiteral("registro"), val(r.registro));
        // The number is text for suppliers and a number read by val for customers.
        if (fornitori)
            rs_.imposta(QStringLiteral("Numero"), testo(r.numero));
        else
            rs_.imposta(QStringLiteral("Numero"), val(r.numero));
        rs_.imposta(QStringLiteral("data_fattura"), testo(fonte::ConvertiData(r.data_fattura)));
        // Both archives keep the counterpart in the same field; only the target column differs.
        rs_.imposta(fornitori ? QStringLiteral("forn") : QStringLiteral("cliente"), val(r.cliente));
        rs_.imposta(QStringLiteral("registro_numero_data"), testo(r.registro_numero_data));
        rs_.imposta(QStringLiteral("imponibile"), numero(r.imponibile));
        rs_.imposta(QStringLiteral("Iva"), numero(r.iva));
        rs_.imposta(QStringLiteral("Totale"), numero(r.totale));
        if (fornitori) {
            rs_.imposta(QStringLiteral("prot"), val(r.prot));
            rs_.imposta(QStringLiteral("data_reg"), testo(fonte::ConvertiData(r.data_reg)));
        }
        rs_.imposta(QStringLiteral("Aliquota"), intero(0));
        rs_.imposta(QStringLiteral("codice"), testo(QString()));
        if (fornitori)
            rs_.imposta(QStringLiteral("idiva_sospesa_forn"), val(fonte::ChiaveRecord()));
        // With an empty collection date, data_incasso is left unset rather than set to Null.
        if (!r.data_incasso.isEmpty())
            rs_.imposta(QStringLiteral("data_incasso"), testo(fonte::ConvertiData(r.data_incasso)));
        rs_.aggiorna();
        conta();
    });
    fonte::Chiudi(a);
    rs_.chiudi();
    finePasso();
}

void Trasferimento::passoMovimenti()
{
    inizioPasso(QStringLiteral("Trasferimento mov.cont."), Poi::Scorri);
    rs_.apri(QStringLiteral("mov_contabili"));
    fonte::Apri(Archivio::Mc);
    ciclo(Archivio::Mc, [&] {
        const auto& r = fonte::RecMc();
        rs_.nuova();
        // The key is the movement number.
        rs_.imposta(QStringLiteral("idmov_cont"), val(fonte::ChiaveRecord()));
        rs_.imposta(QStringLiteral("data_reg"), testo(fonte::ConvertiData(r.data_reg)));
        rs_.imposta(QStringLiteral("num_doc"), val(r.num_doc));
        rs_.imposta(QStringLiteral("data_doc"), testo(fonte::ConvertiData(r.data_doc)));
        rs_.imposta(QStringLiteral("rif"), val(r.rif));
        rs_.imposta(QStringLiteral("Tipo"), testo(r.tipo));
        rs_.imposta(QStringLiteral("des"), testo(r.des));
        rs_.imposta(QStringLiteral("dare"), numero(r.dare));
        rs_.imposta(QStringLiteral("avere"), numero(r.avere));
        rs_.imposta(QStringLiteral("num_prot"), val(r.num_prot));
        rs_.imposta(QStringLiteral("Test"), intero(r.test));
        rs_.imposta(QStringLiteral("registro"), val(r.registro));
        rs_.imposta(QStringLiteral("conto"), val(r.conto));
        rs_.imposta(QStringLiteral("partita"), testo(r.partita));
        rs_.imposta(QStringLiteral("conto_data_reg"), testo(r.conto_data_reg));
        rs_.imposta(QStringLiteral("data_reg_num_doc"), testo(r.data_reg_num_doc));
        rs_.aggiorna();
        conta();
    });
    fonte::Chiudi(Archivio::Mc);
    rs_.chiudi();
    finePasso();
}

void Trasferimento::passoRitenute()
{
    inizioPasso(QStringLiteral("Trasferimento: r.a."), Poi::Scorri);
    fonte::Apri(Archivio::Ra);
    ciclo(Archivio::Ra, [&] {
        const auto& r = fonte::RecRa();
        rs_.apri(QStringLiteral("ritenute_acconto"));
        rs_.nuova();
        rs_.imposta(QStringLiteral("idritenute_acconto"), val(fonte::ChiaveRecord()));
        rs_.imposta(QStringLiteral("Data"), testo(fonte::ConvertiData(r.data)));
        rs_.imposta(QStringLiteral("fornitore"), val(r.fornitore));
        rs_.imposta(QStringLiteral("Soggetto"), numero(r.soggetto));
        rs_.imposta(QStringLiteral("non_soggetto"), numero(r.non_soggetto));
        rs_.imposta(QStringLiteral("Aliquota"), numero(r.aliquota));
        rs_.imposta(QStringLiteral("Ritenuta"), numero(r.ritenuta));
        rs_.imposta(QStringLiteral("Corrisposto"), numero(r.corrisposto));
        rs_.imposta(QStringLiteral("Causale"), testo(r.causale));
        rs_.aggiorna();
        rs_.chiudi();
        conta();
    });
    fonte::Chiudi(Archivio::Ra);
    finePasso();
}

void Trasferimento::passoSaldiIva()
{
    inizioPasso(QStringLiteral("Trasferimento: saldi iva"), Poi::Scorri);
    // Kept so that a failed key read is only reported when the open itself worked.
    const int aperto = fonte::Apri(Archivio::Si);
    // A single record, with key "1"; no loop and no fineRecord for this step.
    if (fonte::PerChiave(Archivio::Si, QStringLiteral("1")) == 0) {
        // Set only after a good read, so no line names a record that was never read.
        s_.record(fonte::ChiaveRecord());
        const auto& r = fonte::RecSi();
        rs_.apri(QStringLiteral("saldi_iva"));
        rs_.nuova();
        rs_.imposta(QStringLiteral("idsaldi_iva"), intero(1));
        // Thirteen monthly balances, from index 0 to 12, into columns 1 to 13.
        for (int i = 0; i < 13; ++i)
            rs_.imposta(QStringLiteral("saldo_iva_mese%1").arg(i + 1), numero(r.saldo_iva_mese[i]));
        rs_.aggiorna();
        rs_.chiudi();
        conta();
    } else {
        segnalaLetturaChiave(Archivio::Si, aperto);
    }
    fonte::Chiudi(Archivio::Si);
    finePasso();
}

void Trasferimento::passoScadenzeClienti()
{
    inizioPasso(QStringLiteral("Trasferimento: sca.cli."), Poi::Scorri);
    fonte::Apri(Archivio::Sd);
    ciclo(Archivio::Sd, [&] {
        const auto& r = fonte::RecSd();
        rs_.apri(QStringLiteral("sca_cli_rd"));
        rs_.nuova();
        rs_.imposta(QStringLiteral("idsca_cli_rd"), val(fonte::ChiaveRecord()));
        rs_.imposta(QStringLiteral("num_fatt"), testo(r.num_fatt));
        rs_.imposta(QStringLiteral("data_fatt"), testo(fonte::ConvertiData(r.data_fatt)));
        rs_.imposta(QStringLiteral("cliente"), val(r.cliente));
        rs_.imposta(QStringLiteral("importo"), numero(r.importo));
        rs_.imposta(QStringLiteral("scadenza"), testo(fonte::ConvertiData(r.scadenza)));
        // Without a payment date the column is left unset.
        if (!r.data_pag.isEmpty())
            rs_.imposta(QStringLiteral("data_pag"), testo(fonte::ConvertiData(r.data_pag)));
        rs_.aggiorna();
        rs_.chiudi();
        conta();
    });
    fonte::Chiudi(Archivio::Sd);
    finePasso();
}

void Trasferimento::passoScadenzeRb()
{
    inizioPasso(QStringLiteral("Trasferimento: sca.cli.rb."), Poi::Scorri);
    fonte::Apri(Archivio::St);
    ciclo(Archivio::St, [&] {
        const auto& r = fonte::RecSt();
        rs_.apri(QStringLiteral("sca_cli_tr"));
        rs_.nuova();
        rs_.imposta(QStringLiteral("idsca_cli_tr"), val(fonte::ChiaveRecord()));
        rs_.imposta(QStringLiteral("num_fatt"), testo(r.num_fatt));
        rs_.imposta(QStringLiteral("data_fatt"), testo(fonte::ConvertiData(r.data_fatt)));
        rs_.imposta(QStringLiteral("cliente"), val(r.cliente));
        rs_.imposta(QStringLiteral("importo"), numero(r.importo));
        rs_.imposta(QStringLiteral("scadenza"), testo(fonte::ConvertiData(r.scadenza)));
        rs_.imposta(QStringLiteral("Controllo"), testo(r.controllo));
        rs_.aggiorna();
        rs_.chiudi();
        conta();
    });
    fonte::Chiudi(Archivio::St);
    finePasso();
}

void Trasferimento::passoScadenzeFornitori()
{
    inizioPasso(QStringLiteral("Trasferimento: sca.for."), Poi::Scorri);
    fonte::Apri(Archivio::Sf);
    ciclo(Archivio::Sf, [&] {
        const auto& r = fonte::RecSf();
        rs_.apri(QStringLiteral("sca_forn"));
        rs_.nuova();
        rs_.imposta(QStringLiteral("idsca_forn"), val(fonte::ChiaveRecord()));
        // Suppliers' invoice numbers go through val; customers' stay text.
        rs_.imposta(QStringLiteral("num_fatt"), val(r.num_fatt));
        rs_.imposta(QStringLiteral("data_fatt"), testo(fonte::ConvertiData(r.data_fatt)));
        rs_.imposta(QStringLiteral("fornitore"), val(r.fornitore));
        rs_.imposta(QStringLiteral("importo"), numero(r.importo));
        rs_.imposta(QStringLiteral("scadenza"), testo(fonte::ConvertiData(r.scadenza)));
        if (!r.data_pag.isEmpty())
            rs_.imposta(QStringLiteral("data_pag"), testo(fonte::ConvertiData(r.data_pag)));
        rs_.imposta(QStringLiteral("Tipo"), testo(r.tipo));
        rs_.aggiorna();
        rs_.chiudi();
        conta();
    });
    fonte::Chiudi(Archivio::Sf);
    finePasso();
}

void Trasferimento::passoSsff()
{
    inizioPasso(QStringLiteral("Trasferimento: SSFF"), Poi::Ridisegna);
    fonte::Apri(Archivio::Ff);
    ciclo(Archivio::Ff, [&] {
        const auto& r = fonte::RecFf();
        rs_.apri(QStringLiteral("ssff"));
        rs_.nuova();
        // The key becomes ss, read through val.
        rs_.imposta(QStringLiteral("ss"), val(fonte::ChiaveRecord()));
        rs_.imposta(QStringLiteral("kk"), numero(r.kk));
        rs_.aggiorna();
        rs_.chiudi();
        conta();
    });
    fonte::Chiudi(Archivio::Ff);
    finePasso();
}

void Trasferimento::passoTestoSolleciti()
{
    inizioPasso(QStringLiteral("Trasferimento: testo"), Poi::Scorri);
    fonte::Apri(Archivio::Param);
    const int letto = fonte::PerChiave(Archivio::Param, QStringLiteral("1"));
    // Reports a failed read by key. The step goes on regardless.
    fonte::ErroreLetturaChiave(Archivio::Param);
    // The twelve lines are written all the same; a record that could not be read gives
    // empty lines, never the texts an earlier import in this session left in the buffer.
    static const RecordParametri nessuno{};
    const auto& r = letto == 0 ? fonte::RecParam() : nessuno;
    // The record is named as "1" even when it could not be read, because its twelve rows are still
    // written.
    s_.record(QStringLiteral("1"));
    rs_.apri(QStringLiteral("testo_soll"));
    // The twelve texts are read from index 1 to 12 and stored with Riga 1 to 12.
    for (int i = 1; i <= 12; ++i) {
        rs_.nuova();
        rs_.imposta(QStringLiteral("Testo"), testo(r.testo[i]));
        rs_.imposta(QStringLiteral("Riga"), intero(std::int16_t(i)));
        rs_.aggiorna();
    }
    rs_.chiudi();
    // One count for the twelve rows.
    conta();
    // No loop called fineRecord here, so the rows are flushed before the archive is closed.
    s_.svuota();
    fonte::Chiudi(Archivio::Param);
    finePasso();
}

// Step 26: the counters of the rows that exist, some moved on so that new numbers never
// meet the source's.
void Trasferimento::passoProgressivi()
{
    inizioPasso(QStringLiteral("Trasferimento pr."), Poi::Scorri);
    fonte::Apri(Archivio::Pr);
    // These counters move on by 100, the six below by 1000, so new numbers do not meet those
    // copied from the source.
    static const QStringList piu100 = {QStringLiteral("conto"), QStringLiteral("ba")};
    static const QStringList piu1000 = {QStringLiteral("mc"),       QStringLiteral("mm"),       QStringLiteral("dati"),
                                        QStringLiteral("scaclird"), QStringLiteral("scaclitr"), QStringLiteral("scafornrd")};
    ciclo(Archivio::Pr, [&] {
        auto& r = fonte::RecPr();
        const QString chiave = fonte::ChiaveRecord();
        // Finds the existing counter row whose idprog is the key; the step updates rows, it never
        // adds them.
        rs_.apriRiga(QStringLiteral("prog"), QStringLiteral("idprog"), chiave);
        bool entra = true;
        // When the table could not be opened, the error is logged and entra stays true, so the
        // block still runs and its writes meet no open table.
        if (rs_.aperta())
            entra = rs_.trovata();
        else
            s_.errore(QStringLiteral("Operazione non consentita: la tabella non è aperta."));
        if (entra) {
            // The counter must fit a 32-bit column; n is computed in 64 bits so a sum cannot wrap
            // before the test.
            constexpr qint64 minimo = std::numeric_limits<qint32>::min(), massimo = std::numeric_limits<qint32>::max();
            std::optional<qint64> n = r.prnumero;
            bool testoNumero = false;
            // Keys regia1 to regia9 and regiv1 to regiv9 take their number from the text in prdata
            // instead of prnumero.
            for (const char* base : {"regia", "regiv"})
                for (int k = 1; k <= 9; ++k)
                    if (chiave == QLatin1String(base) + QString::number(k))
                        testoNumero = true;
            // Example: key "conto" with prnumero 250 stores 350; key "mc" with 4000 stores 5000.
            if (piu100.contains(chiave))
                n = *n + 100;
            else if (piu1000.contains(chiave))
                n = *n + 1000;
            else if (testoNumero)
                n = comune::InteroVicino(comune::Val(r.prdata), minimo, massimo);
            // Example: prnumero 2147483600 on key "ba" gives 2147483700, above the 32-bit maximum.
            // Overflow is logged and the unchanged 2147483600 is stored.
            if (!n || *n < minimo || *n > massimo) {
                s_.errore(Overflow);
                n = r.prnumero;
            } else {
                // Writes the new number back into the source record buffer, which is held by
                // non-const reference.
                r.prnumero = static_cast<qint32>(*n);
            }
            // Cleared after the number was taken from it, so the date test below finds nothing for
            // these keys.
            if (testoNumero)
                r.prdata.clear();
            rs_.imposta(QStringLiteral("prnumero"), QVariant(qint32(*n)));
            // The date goes in only when it is one; a failure here is passed over.
            if (!r.prdata.isEmpty() && fonte::DataValida(r.prdata))
                rs_.imposta(QStringLiteral("prdata"), testo(fonte::ConvertiData(r.prdata)), true);
            rs_.aggiorna();
            rs_.chiudi();
            conta();
        }
        // Closes the table when the block was skipped because no row was found.
        if (rs_.aperta())
            rs_.chiudi();
    });
    fonte::Chiudi(Archivio::Pr);
    finePasso();
}

void Trasferimento::passoParametri()
{
    inizioPasso(QStringLiteral("Trasferimento param."), Poi::Scorri);
    fonte::Apri(Archivio::Param);
    // Same single read as the reminder text step, but a failed read writes nothing here.
    const int letto = fonte::PerChiave(Archivio::Param, QStringLiteral("1"));
    fonte::ErroreLetturaChiave(Archivio::Param);
    // Closed before writing; the fields are read from the record buffer, which stays filled.
    fonte::Chiudi(Archivio::Param);
    // A record that could not be read is reported above and changes nothing.
    if (letto == 0) {
        s_.record(QStringLiteral("1"));
        const auto& r = fonte::RecParam();
        // Updates the existing parameter row with id 1 instead of adding one.
        rs_.apriRiga(QStringLiteral("parametri"), QStringLiteral("idparametri"), 1);
        rs_.imposta(QStringLiteral("carattere_stampa"), testo(r.carattere_stampa));
        rs_.imposta(QStringLiteral("codice_iva_spese_trasporto"), testo(r.codice_iva_spese_trasporto));
        rs_.imposta(QStringLiteral("codice_iva_spese_bollo"), testo(r.codice_iva_spese_bollo));
        rs_.imposta(QStringLiteral("codice_iva_spese_imballo"), testo(r.codice_iva_spese_imballo));
        rs_.imposta(QStringLiteral("codice_iva_spese_varie"), testo(r.codice_iva_spese_varie));
        const std::pair<const char*, const QString*> spese[] = {
            {"codice_iva_spese_trasporto", &r.codice_iva_spese_trasporto},
            {"codice_iva_spese_bollo", &r.codice_iva_spese_bollo},
            {"codice_iva_spese_imballo", &r.codice_iva_spese_imballo},
            {"codice_iva_spese_varie", &r.codice_iva_spese_varie}};
        // A spese code that is empty or only blanks is replaced by "20" after being set. Example:
        // "   " gives "20"; " 4 " keeps " 4 ".
        for (const auto& [colonna, membro] : spese)
            if (senzaBlank(*membro).isEmpty())
                rs_.imposta(QLatin1String(colonna), testo(QStringLiteral("20")));
        // Six amounts and six stamp figures, from index 0 to 5, into columns 1 to 6.
        for (int i = 0; i < 6; ++i)
            rs_.imposta(QStringLiteral("importo_rb%1").arg(i + 1), numero(r.importo_rb[i]));
        for (int i = 0; i < 6; ++i)
            rs_.imposta(QStringLiteral("bollo_rb%1").arg(i + 1), numero(r.bollo_rb[i]));
        rs_.imposta(QStringLiteral("importo_liquidazione_iva"), numero(r.importo_liquidazione_iva));
        rs_.imposta(QStringLiteral("test_iva_accessori"), intero(r.test_iva_accessori));
        rs_.imposta(QStringLiteral("inserimento_codice_barre"), intero(r.inserimento_codice_barre));
        rs_.imposta(QStringLiteral("inserimento_quantita"), intero(r.inserimento_quantita));
        rs_.imposta(QStringLiteral("segnala_fuori_disponibilita"), intero(r.segnala_fuori_disponibilita));
        rs_.imposta(QStringLiteral("segnala_fuori_scorta"), intero(r.segnala_fuori_scorta));
        rs_.imposta(QStringLiteral("segnala_fuori_esistenza"), intero(r.segnala_fuori_esistenza));
        rs_.imposta(QStringLiteral("registra_nota_credito_scad"), intero(r.registra_nota_credito_scad));
        rs_.imposta(QStringLiteral("dimensioni_carattere"), intero(r.dimensioni_carattere));
        rs_.imposta(QStringLiteral("lunghezza_modulo"), intero(r.lunghezza_modulo));
        rs_.imposta(QStringLiteral("scarico_nota_credito"), intero(r.scarico_nota_credito));
        rs_.imposta(QStringLiteral("salto_righe_soll"), intero(r.salto_righe_soll));
        rs_.imposta(QStringLiteral("imposta_stampante"), intero(r.imposta_stampante));
        rs_.imposta(QStringLiteral("max_ricerca"), intero(r.max_ricerca));
        rs_.imposta(QStringLiteral("completamento_automatico"), intero(1));
        rs_.imposta(QStringLiteral("test_telefono"), intero(r.test_telefono));
        rs_.imposta(QStringLiteral("test_porta"), intero(r.test_porta));
        rs_.imposta(QStringLiteral("test_numero_telefono"), intero(r.test_numero_telefono));
        rs_.imposta(QStringLiteral("test_iva_spese_varie"), intero(r.test_iva_spese_varie));
        rs_.imposta(QStringLiteral("giorni_backup"), intero(r.giorni_backup));
        rs_.imposta(QStringLiteral("test_immagine"), intero(r.test_immagine));
        rs_.imposta(QStringLiteral("formato_immagine"), intero(r.formato_immagine));
        rs_.imposta(QStringLiteral("test_connessione_diretta"), numero(r.test_connessione_diretta));
        rs_.imposta(QStringLiteral("test_excel"), numero(r.test_excel));
        rs_.imposta(QStringLiteral("Zoom"), testo(r.zoom));
        rs_.imposta(QStringLiteral("telef_anteporre"), testo(r.telef_anteporre));
        rs_.imposta(QStringLiteral("telef_escluso"), testo(r.telef_escluso));
        rs_.imposta(QStringLiteral("rif_controp"), testo(r.rif_controp));
        rs_.imposta(QStringLiteral("percorso_immagine"), testo(r.percorso_immagine));
        rs_.imposta(QStringLiteral("percorso_excel"), testo(r.percorso_excel));
        rs_.imposta(QStringLiteral("margine_alto"), numero(r.margine_alto));
        rs_.imposta(QStringLiteral("margine_sinistro"), numero(r.margine_sinistro));
        rs_.imposta(QStringLiteral("orientamento"), intero(0));
        rs_.imposta(QStringLiteral("numero_dec"), intero(r.numero_dec));
        rs_.imposta(QStringLiteral("numero_dec_distinta_base"), intero(r.numero_dec_distinta_base));
        rs_.imposta(QStringLiteral("test_indetraibile"), testo(r.test_indetraibile));
        rs_.imposta(QStringLiteral("test_suono"), intero(r.test_suono));
        rs_.imposta(QStringLiteral("sottoconto_pagamento"), testo(QString()));
        rs_.aggiorna();
        rs_.chiudi();
    }
    // No count line: the record is not counted, and the counter is only reset.
    finePasso(false);
}

void Trasferimento::passoControllo()
{
    inizioPasso(QStringLiteral("Trasferimento ct"), Poi::Scorri);
    fonte::Apri(Archivio::Ct);
    // Read, reported and closed before writing, as in the parameter step.
    const int letto = fonte::PerChiave(Archivio::Ct, QStringLiteral("1"));
    fonte::ErroreLetturaChiave(Archivio::Ct);
    fonte::Chiudi(Archivio::Ct);
    if (letto == 0) {
        s_.record(QStringLiteral("1"));
        const auto& r = fonte::RecCt();
        rs_.apriRiga(QStringLiteral("controllo"), QStringLiteral("idcontrollo"), 1);
        // idcontrollo is set to 1 again on the row found by id 1.
        rs_.imposta(QStringLiteral("idcontrollo"), intero(1));
        rs_.imposta(QStringLiteral("controllo_1"), testo(r.controllo_1));
        rs_.imposta(QStringLiteral("controllo_2"), testo(r.controllo_2));
        rs_.imposta(QStringLiteral("controllo_3"), testo(r.controllo_3));
        rs_.imposta(QStringLiteral("controllo_4"), testo(r.controllo_4));
        rs_.imposta(QStringLiteral("controllo_5"), testo(r.controllo_5));
        // Only a valid date is stored; otherwise the column keeps its value.
        if (!r.controllo_bil.isEmpty() && fonte::DataValida(r.controllo_bil))
            rs_.imposta(QStringLiteral("controllo_bil"), testo(fonte::ConvertiData(r.controllo_bil)));
        rs_.aggiorna();
        rs_.chiudi();
    }
    finePasso(false);
}

std::optional<registro::Interruzione> Trasferimento::esegui()
{
    registro::MostraContatore(true);
    // Starts from zero so the first step counts only its own records.
    registro::ContatoreRecord = 0;

    const std::function<void()> passi[] = {
        [&] { passoMastri(); },
        [&] { passoConti(); },
        [&] { passoSottoconti(); },
        [&] { passoAnagrafiche(true); },
        [&] { passoAnagrafiche(false); },
        [&] { passoAgenda(); },
        [&] { passoCausali(); },
        [&] { passoBeniAmm(); },
        [&] { passoBilancioPrev(); },
        [&] { passoCodiciIva(); },
        [&] { passoCodiciPag(); },
        [&] { passoTesti(); },
        [&] { passoIvaAcquisti(); },
        [&] { passoIvaCorrispettivi(); },
        [&] { passoIvaVendite(); },
        [&] { passoIvaSospesa(false); },
        [&] { passoIvaSospesa(true); },
        [&] { passoMovimenti(); },
        [&] { passoRitenute(); },
        [&] { passoSaldiIva(); },
        [&] { passoScadenzeClienti(); },
        [&] { passoScadenzeRb(); },
        [&] { passoScadenzeFornitori(); },
        [&] { passoSsff(); },
        [&] { passoTestoSolleciti(); },
        [&] { passoProgressivi(); },
        [&] { passoParametri(); },
        [&] { passoControllo(); },
    };
    // A failure of the database itself ends the step it met and every step after it.
    for (const auto& passo : passi) {
        // The stop is checked after each whole step, so a step that met one still ends through its
        // own closing calls.
        passo();
        if (s_.fermo())
            break;
    }

    // Called on every path, before the stop and its reason are read.
    s_.rilascia();
    if (s_.fermo()) {
        // The stop line comes after everything the writer still had to log.
        registro::AggiungiRiga(s_.fermata());
        registro::ScorriElenco();
        // Copied before the connection is closed, since it comes from the writer's state.
        const registro::Interruzione fermata{s_.passoCorrente(), s_.motivoFermata()};
        conn_.chiudi();
        return fermata;
    }
    // A run that never had an open connection still ends normally, with this line.
    if (!conn_.aperta())
        s_.riga(QStringLiteral("Connessione al database non aperta."));
    conn_.chiudi();
    return std::nullopt;
}

}  // namespace

std::optional<registro::Interruzione> TrasferisciArchivi(db::Connessione& ConnNuovo)
{
    // The transfer lives for this call only. Its writer is destroyed on return, after esegui has
    // closed the connection.
    Trasferimento t(ConnNuovo);
    return t.esegui();
}

}  // namespace trasferimento
