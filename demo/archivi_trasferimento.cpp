/*
 * Fills sample records for every archive the transfer reads and writes each archive through
 * Installazione::scrivi, for one company and year. The helper bene builds a depreciable asset with
 * a given number of yearly quota rows, and the movement archive is assembled in a loop into a
 * Righe list. Every write runs even after one has failed, because Esito only remembers a status
 * and never stops the sequence. The returned value is the first non-zero status in the order the
 * archives are written, or 0 when all of them succeeded.
 */
#include "demo/archivi_trasferimento.h"

#include "travix/archivi/archivi.h"
#include "travix/archivi/installazione.h"
#include "travix/trasferimento/record_trasferimento.h"

#include <utility>
#include <vector>

namespace demo {

namespace {

using archivi::Archivio;
using namespace trasferimento;

// Key and record pairs, kept in the order they are appended; used for the movement rows that a
// loop builds before the single write.
template <class R>
using Righe = std::vector<std::pair<QString, R>>;

// Keeps the first non-zero status it is given and ignores every later one, so statuses 0, 5, 3
// leave primo at 5. It stays 0 only if every status streamed into it was 0.
struct Esito {
    int primo = 0;
    void operator<<(int e) {
        if (primo == 0 && e != 0)
            primo = e;
    }
};

// Every asset shares category, class, rate, document and date. The already-depreciated amount is
// 40% of importo and the current quota is 20%, so 1500 gives 600 and 300.
RecordBeneAmm bene(const QString& descrizione, std::int16_t righe, double importo)
{
    RecordBeneAmm b;
    b.descrizione = descrizione;
    b.categoria = QStringLiteral("Macchine ufficio");
    b.classe = QStringLiteral("B");
    b.percentuale = 20;
    b.num_doc = QStringLiteral("F 118");
    b.data = QStringLiteral("20010315");
    b.importo = importo;
    b.importo_gia_amm = importo * 0.4;
    b.importo_amm = importo * 0.2;
    b.righe = righe;
    b.note = QStringLiteral("Acquisto con contratto di assistenza");
    b.test2 = 1;
    // Fills rows 0 through righe inclusive, capped at UltimaRiga. righe 0 fills one row and righe
    // 2 fills three, with years 2001 to 2003 and quota_test alternating 0, 1, 0. The value 60
    // fills as far as the cap allows.
    for (int i = 0; i <= righe && i <= RecordBeneAmm::UltimaRiga; ++i) {
        b.anno[i] = std::int16_t(2001 + i);
        b.costo[i] = importo;
        b.perc_ordinario[i] = 20;
        b.perc_totale[i] = 20;
        b.quota_ordinaria[i] = importo * 0.2;
        b.quota_totale[i] = importo * 0.2;
        b.quota_note[i] = QStringLiteral("Quota %1").arg(i);
        b.quota_test[i] = std::int16_t(i % 2);
    }
    return b;
}

}  // namespace

// Each block builds its records and streams the status of scrivi into e. The archive code, the
// company and the year are passed to every write unchanged.
int ScriviArchiviTrasferimento(archivi::Installazione& inst, const QString& codice, const QString& anno)
{
    Esito e;

    // The two agenda records differ in shape: one has a second text and a ten-character key, the
    // other has an empty second text and a six-digit key.
    RecordAgenda gg1{QStringLiteral("Chiamare il commercialista"), QStringLiteral("{\\rtf1 Chiamare il commercialista}")};
    RecordAgenda gg2{QStringLiteral("Inventario di magazzino"), QString()};
    e << inst.scrivi<RecordAgenda>(Archivio::Gg, codice, anno,
                                   {{QStringLiteral("20031105XY"), gg1}, {QStringLiteral("123456"), gg2}});

    RecordCausaleAutomatica vendita;
    vendita.descrizione_mov = QStringLiteral("Fattura di vendita");
    vendita.righe[0] = {QStringLiteral("00060"), QStringLiteral("Cliente"), QStringLiteral("D")};
    RecordCausaleAutomatica acquisto;
    acquisto.descrizione_mov = QStringLiteral("Fattura di acquisto");
    acquisto.righe[0] = {QStringLiteral("00062"), QStringLiteral("Fornitore"), QStringLiteral("A")};
    acquisto.righe[1] = {QStringLiteral("00011"), QStringLiteral("Iva su acquisti"), QStringLiteral("D")};
    // The two keys are listed with ACQUISTO first. The purchase rule has two rows and the sale
    // rule has one, so the unused rows of both keep their default values.
    e << inst.scrivi<RecordCausaleAutomatica>(Archivio::Ax, codice, anno,
                                              {{QStringLiteral("ACQUISTO"), acquisto}, {QStringLiteral("VENDITA"), vendita}});

    // Three assets with 0, 2 and 60 rows exercise a single row, a few rows, and the row cap in
    // bene.
    e << inst.scrivi<RecordBeneAmm>(Archivio::Ba, codice, anno,
                                    {{QStringLiteral("00001"), bene(QStringLiteral("Personal computer"), 0, 1500)},
                                     {QStringLiteral("00002"), bene(QStringLiteral("Stampante laser"), 2, 800)},
                                     {QStringLiteral("00003"), bene(QStringLiteral("Fabbricato"), 60, 250000)}});

    RecordBilancioPrev bp;
    bp.codice = QStringLiteral("00012");
    // Thirteen amounts, one for each index from 0 to 12: 0.5, 1000.5, and so on up to 12000.5.
    for (int i = 0; i < 13; ++i)
        bp.importi[i] = 1000.0 * i + 0.5;
    e << inst.scrivi<RecordBilancioPrev>(Archivio::Bp, codice, anno, {{QStringLiteral("00012"), bp}});

    // The four VAT codes cover two whole rates, a fractional rate (code "4" carrying 4.5), and a
    // zero rate with the third field set to 1.
    e << inst.scrivi<RecordCodiceIva>(Archivio::Civa, codice, anno,
                                      {{QStringLiteral("01"), {QStringLiteral("22"), 22, 0, QStringLiteral("Iva 22%")}},
                                       {QStringLiteral("02"), {QStringLiteral("10"), 10, 0, QStringLiteral("Iva 10%")}},
                                       {QStringLiteral("03"), {QStringLiteral("4"), 4.5, 0, QStringLiteral("Iva 4,5%")}},
                                       {QStringLiteral("04"), {QStringLiteral("E15"), 0, 1, QStringLiteral("Esente art. 15")}}});

    e << inst.scrivi<RecordPagamento>(
        Archivio::Cpag, codice, anno,
        {{QStringLiteral("001"), {QStringLiteral("Rimessa diretta"), QStringLiteral("RD"), 1, 0, 0, 0, 0}},
         {QStringLiteral("002"), {QStringLiteral("Ri.Ba. 30-60 gg f.m."), QStringLiteral("RB"), 2, 1, 30, 1, 1}}});

    e << inst.scrivi<RecordTesti>(Archivio::Tt, codice, anno,
                                  {{QStringLiteral("00001"), {QStringLiteral("3"), QStringLiteral("Merce resa franco"), QStringLiteral("nostro magazzino"), QString(), QString()}},
                                   {QStringLiteral("00002"), {QString(), QStringLiteral("Contributo CONAI assolto"), QString(), QString(), QStringLiteral("ove dovuto")}}});

    RecordIvaAcquisti ia;
    ia.mese_registrazione = QStringLiteral("11");
    ia.numero_prot = QStringLiteral("17");
    ia.numero_fattura = QStringLiteral("12/A");
    ia.data_fattura = QStringLiteral("20031103");
    ia.fornitore = QStringLiteral("00062");
    ia.imponibile = 1000;
    ia.codice_iva = QStringLiteral("22");
    ia.aliquota = QStringLiteral("22");
    ia.importo_iva = 220;
    ia.registro = QStringLiteral("1x");
    ia.registro_numero_prot = QStringLiteral("1-17");
    ia.data_registrazione = QStringLiteral("20031105");
    // The second purchase copies the first and changes only the protocol and the register fields,
    // so the two differ in "1x" against "12".
    RecordIvaAcquisti ia2 = ia;
    ia2.numero_prot = QStringLiteral("18");
    ia2.registro = QStringLiteral("12");
    ia2.registro_numero_prot = QStringLiteral("12-18");
    e << inst.scrivi<RecordIvaAcquisti>(Archivio::Ia, codice, anno, {{QStringLiteral("000001"), ia}, {QStringLiteral("000002"), ia2}});

    RecordIvaCorrispettivi ic;
    ic.mese_registrazione = QStringLiteral("11");
    ic.numero_doc = QStringLiteral("305");
    ic.data_registrazione = QStringLiteral("20031130");
    ic.imponibile = 450.5;
    ic.codice_iva = QStringLiteral("10");
    ic.aliquota = QStringLiteral("10");
    ic.importo_iva = 45.05;
    ic.registro = QStringLiteral("12");
    ic.registro_num_doc = QStringLiteral("12-305");
    e << inst.scrivi<RecordIvaCorrispettivi>(Archivio::Ic, codice, anno, {{QStringLiteral("000001"), ic}});

    RecordIvaVendite iv;
    iv.mese_registrazione = QStringLiteral("11");
    iv.numero_fattura = QStringLiteral("12/A");
    iv.data_fattura = QStringLiteral("20031104");
    iv.cliente = QStringLiteral("00060");
    iv.imponibile = 2500;
    iv.codice_iva = QStringLiteral("22");
    iv.aliquota = QStringLiteral("22");
    iv.importo_iva = 550;
    iv.registro = QStringLiteral("1X");
    iv.registro_numero_fattura = QStringLiteral("1-12");
    // Unlike the other records, this registration date is free text rather than eight digits.
    iv.data_registrazione = QStringLiteral("04/11/2003 ore 10");
    e << inst.scrivi<RecordIvaVendite>(Archivio::Iv, codice, anno, {{QStringLiteral("000001"), iv}});

    archivi::RecordIvaSospesa is;
    is.registro_numero_data = QStringLiteral("1-40-20031020");
    is.numero = QStringLiteral("40");
    is.data_fattura = QStringLiteral("20031020");
    is.registro = QStringLiteral("1");
    is.cliente = QStringLiteral("00060");
    is.imponibile = 5000;
    is.iva = 1100;
    is.totale = 6100;
    // Both suspended-VAT archives use archivi::RecordIvaSospesa; the layout argument, TracciatoIs
    // here and TracciatoIf below, selects how each one is written.
    e << inst.scrivi<archivi::RecordIvaSospesa>(Archivio::Is, codice, anno, {{QStringLiteral("000001"), is}},
                                                archivi::TracciatoIs);
    // Copies the "is" record, then changes its identity fields and adds the collection date,
    // protocol and registration date that the "is" record leaves unset.
    archivi::RecordIvaSospesa sf = is;
    sf.registro_numero_data = QStringLiteral("1-A7-20031021");
    sf.numero = QStringLiteral("A7");
    sf.data_fattura = QStringLiteral("20031021");
    sf.cliente = QStringLiteral("00062");
    sf.data_incasso = QStringLiteral("20031215");
    sf.prot = QStringLiteral("19");
    sf.data_reg = QStringLiteral("20031022");
    e << inst.scrivi<archivi::RecordIvaSospesa>(Archivio::If, codice, anno, {{QStringLiteral("000123"), sf}},
                                                archivi::TracciatoIf);

    Righe<RecordMovimento> mc;
    // For i from 1 to 6, the date is 2003-11-0i and the key is i padded to six digits, such as
    // "000003". Odd rows debit 122·i to 00060 and even rows credit it to 00012, so i=3 gives dare
    // 366 and i=4 gives avere 488. Only the sixth row has test set to -1.
    for (int i = 1; i <= 6; ++i) {
        RecordMovimento m;
        m.data_reg = QStringLiteral("200311%1").arg(i, 2, 10, QLatin1Char('0'));
        m.num_doc = QString::number(100 + i);
        m.data_doc = m.data_reg;
        m.num_prot = QString::number(i);
        m.conto = i % 2 ? QStringLiteral("00060") : QStringLiteral("00012");
        m.dare = i % 2 ? 122.0 * i : 0;
        m.avere = i % 2 ? 0 : 122.0 * i;
        m.rif = QStringLiteral("1");
        m.des = QStringLiteral("Registrazione %1").arg(i);
        m.partita = QStringLiteral("P%1").arg(i);
        // The two composite fields concatenate their parts, so row 1 gets "0006020031101" and
        // "20031101101".
        m.conto_data_reg = m.conto + m.data_reg;
        m.data_reg_num_doc = m.data_reg + m.num_doc;
        m.tipo = QStringLiteral("F");
        m.registro = QStringLiteral("1");
        m.test = std::int16_t(i == 6 ? -1 : 0);
        mc.emplace_back(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), m);
    }
    e << inst.scrivi<RecordMovimento>(Archivio::Mc, codice, anno, mc);

    RecordRitenuta ra;
    ra.data = QStringLiteral("20031115");
    ra.fornitore = QStringLiteral("00064");
    ra.soggetto = 1000;
    ra.non_soggetto = 50;
    ra.aliquota = 20;
    ra.ritenuta = 200;
    ra.corrisposto = 850;
    ra.causale = QStringLiteral("A");
    e << inst.scrivi<RecordRitenuta>(Archivio::Ra, codice, anno, {{QStringLiteral("000001"), ra}});

    RecordSaldiIva si;
    // Thirteen monthly balances of 100.25·(i+1): 100.25, 200.5, and so on up to 1303.25.
    for (int i = 0; i < 13; ++i)
        si.saldo_iva_mese[i] = 100.25 * (i + 1);
    e << inst.scrivi<RecordSaldiIva>(Archivio::Si, codice, anno, {{QStringLiteral("1"), si}});

    RecordScadenzaCliente sd;
    sd.num_fatt = QStringLiteral("12/A");
    sd.data_fatt = QStringLiteral("20031104");
    sd.cliente = QStringLiteral("00060");
    sd.importo = 1525;
    sd.scadenza = QStringLiteral("20031231");
    RecordScadenzaCliente sd2 = sd;
    sd2.scadenza = QStringLiteral("20040131");
    sd2.data_pag = QStringLiteral("20040202");
    e << inst.scrivi<RecordScadenzaCliente>(Archivio::Sd, codice, anno, {{QStringLiteral("000001"), sd}, {QStringLiteral("000002"), sd2}});

    RecordScadenzaRb st;
    st.num_fatt = QStringLiteral("12/A");
    st.data_fatt = QStringLiteral("20031104");
    st.cliente = QStringLiteral("00060");
    st.importo = 1525;
    st.scadenza = QStringLiteral("20031231");
    st.controllo = QStringLiteral("S");
    e << inst.scrivi<RecordScadenzaRb>(Archivio::St, codice, anno, {{QStringLiteral("000001"), st}});

    RecordScadenzaFornitore sfo;
    sfo.num_fatt = QStringLiteral("12/A");
    sfo.data_fatt = QStringLiteral("20031103");
    sfo.fornitore = QStringLiteral("00062");
    sfo.importo = 1220;
    sfo.scadenza = QStringLiteral("20031203");
    sfo.tipo = QStringLiteral("RB");
    e << inst.scrivi<RecordScadenzaFornitore>(Archivio::Sf, codice, anno, {{QStringLiteral("000001"), sfo}});

    e << inst.scrivi<RecordFf>(Archivio::Ff, codice, anno,
                               {{QStringLiteral("00001"), {QString(), QString(), 1.5}}, {QStringLiteral("00002"), {QString(), QString(), 2.25}}});

    RecordParametri p;
    p.carattere_stampa = QStringLiteral("Courier New");
    p.codice_iva_spese_trasporto = QStringLiteral("22");
    // The four accessory VAT codes take different forms: a plain code, three blanks, a code with a
    // leading blank, and a null string.
    p.codice_iva_spese_imballo = QStringLiteral("   ");
    p.codice_iva_spese_varie = QStringLiteral(" 4");
    p.codice_iva_spese_bollo = QString();
    for (int i = 0; i < 6; ++i) {
        p.importo_rb[i] = 100.0 * (i + 1);
        p.bollo_rb[i] = 1.5 * (i + 1);
    }
    p.importo_liquidazione_iva = 25.82;
    p.test_iva_accessori = 1;
    p.inserimento_codice_barre = 1;
    p.segnala_fuori_scorta = 1;
    p.dimensioni_carattere = 10;
    p.lunghezza_modulo = 72;
    p.max_ricerca = 200;
    p.giorni_backup = 5;
    p.numero_dec = 2;
    p.numero_dec_distinta_base = 3;
    p.test_suono = 1;
    p.test_connessione_diretta = 1;
    p.test_excel = 0;
    p.margine_alto = 1.5;
    p.margine_sinistro = 2.5;
    p.zoom = QStringLiteral("100");
    for (int i = 0; i <= 20; ++i)
        p.testo[i] = QStringLiteral("Riga %1 della lettera di sollecito").arg(i);
    p.testo[5] = QString();
    p.telef_anteporre = QStringLiteral("0");
    p.percorso_immagine = QStringLiteral("logo.bmp");
    p.test_indetraibile = QStringLiteral("1");
    e << inst.scrivi<RecordParametri>(Archivio::Param, codice, anno, {{QStringLiteral("1"), p}});

    // Counter rows, each a number with a date text; "mm" has an empty text.
    e << inst.scrivi<archivi::RecordProgressivo>(Archivio::Pr, codice, anno,
                                                 {{QStringLiteral("conto"), {120, QStringLiteral("20031231")}},
                                                  {QStringLiteral("ba"), {7, QStringLiteral("20031130")}},
                                                  {QStringLiteral("mm"), {5, QString()}},
                                                  {QStringLiteral("prot1"), {33, QStringLiteral("20031313")}},
                                                  {QStringLiteral("regia3"), {7, QStringLiteral("45")}},
                                                  {QStringLiteral("isf"), {4, QStringLiteral("20031001")}}});

    e << inst.scrivi<RecordControllo>(Archivio::Ct, codice, anno,
                                      {{QStringLiteral("1"), {QStringLiteral("A"), QStringLiteral("B"), QString(), QString(), QStringLiteral("E"), QStringLiteral("20031231")}}});
    // 0 only when every scrivi call above returned 0; otherwise the status of the earliest failing
    // archive.
    return e.primo;
}

}  // namespace demo
