/*
 * Writes the demo source installation: the company list, then, for the first company, each
 * requested year's chart of accounts and the transfer archives. pianoConti builds a chart in
 * memory as key and record pairs, using small helpers that fill balances and structure codes.
 * ScriviInstallazioneDemo hands one such list per year to the Installazione writer, then calls
 * ScriviArchiviTrasferimento for the same year. Writing goes on after a failed archive, and only
 * the first nonzero status is kept and returned.
 */
#include "demo/installazione_demo.h"

#include "demo/archivi_trasferimento.h"
#include "travix/archivi/installazione.h"

#include <utility>
#include <vector>

namespace demo {

using namespace archivi;

namespace {

using Righe = std::vector<std::pair<QString, RecordPianoConti>>;

// Five-digit zero-padded key: 7 gives "00007" and 63 gives "00063". Every row key, parent
// reference and structure code is built from it, so up to 99999 the keys sort as text in numeric
// order.
QString chiave(int n) { return QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')); }

// Sets the opening balance and the year's debit and credit totals, then derives the closing
// balance as opening + debit − credit. For group 1 at fattore 1 that is 1000 + 200 − 150 = 1050.
RecordPianoConti conSaldi(RecordPianoConti r, double iniziale, double dare, double avere) {
    r.saldo_iniz = iniziale;
    r.prog_dare = dare;
    r.prog_avere = avere;
    r.saldo_finale = iniziale + dare - avere;
    return r;
}

// Chains the group, account and own keys into a 15-character code: group 2, account 8, sub-account
// 11 gives "000020000800011".
RecordPianoConti strutturato(RecordPianoConti r, int mastro, int conto, int proprio) {
    r.codice_struttura = chiave(mastro) + chiave(conto) + chiave(proprio);
    return r;
}

// The chart of accounts of one year; `fattore` makes the two years' balances differ.
Righe pianoConti(double fattore) {
    // Rows stay in the order they are added, keyed by chiave(n): groups first, then accounts,
    // sub-accounts, the company's own entries and the names.
    Righe r;
    auto metti = [&](int n, RecordPianoConti rec) { r.emplace_back(chiave(n), std::move(rec)); };
    // The standard chart as the source numbers it, with the year's balances.
    const std::pair<int, const char*> mastri[] = {{1, "Crediti"}, {2, "Debiti"}, {3, "Ricavi"}, {4, "Costi"}};
    // Groups 1 and 2 get type "p" and groups 3 and 4 get "e". Balances scale with n and fattore,
    // so group 3 at fattore 0.8 opens at 1000 × 3 × 0.8 = 2400.
    for (const auto& [n, nome] : mastri)
        metti(n, conSaldi(Mastro(QString::fromUtf8(nome), n <= 2 ? QStringLiteral("p") : QStringLiteral("e")),
                          1000 * n * fattore, 200 * n * fattore, 150 * n * fattore));
    const struct { int n, mastro; const char* nome; } conti[] = {
        {5, 1, "Crediti clienti"}, {6, 2, "Debiti verso fornitori"}, {7, 2, "Agenti"},
        {8, 2, "Imposta Valore Aggiunto"}, {9, 3, "Ricavi diversi"}, {10, 4, "Costi diversi"},
        {21, 1, "Portafoglio effetti"}};
    // Only the opening balance follows fattore. Debit and credit depend on the account number
    // alone, so account 10 has 800 debit and 400 credit in every year.
    for (const auto& c : conti)
        metti(c.n, conSaldi(Conto(QString::fromUtf8(c.nome), chiave(c.mastro)), 300 * fattore, 80 * c.n, 40 * c.n));
    const struct { int n, mastro, conto; const char* nome; } sotto[] = {
        {11, 2, 8, "Iva acquisti"}, {12, 2, 8, "Iva vendite"}, {13, 2, 8, "Iva corrispettivi"},
        {14, 2, 8, "Iva indetraibile"}, {15, 3, 9, "Abbuoni su acquisti"}, {16, 3, 9, "Rivalsa spese trasporto"},
        {17, 3, 9, "Rivalsa spese imballo"}, {18, 3, 9, "Rivalsa spese varie"}, {19, 3, 9, "Rivalsa spese bollo"},
        {20, 4, 10, "Abbuoni su vendite"}, {22, 1, 21, "Crediti clienti ric. bancarie"}};
    // Each sub-account names its group and account by key and carries the matching structure code,
    // e.g. 15 under group 3 and account 9. Its type follows the group, as for the groups above.
    for (const auto& s : sotto)
        metti(s.n, strutturato(conSaldi(Sottoconto(QString::fromUtf8(s.nome), chiave(s.mastro), chiave(s.conto),
                                                   s.mastro <= 2 ? QStringLiteral("p") : QStringLiteral("e")),
                                        50 * fattore, 10 * s.n, 5 * s.n),
                               s.mastro, s.conto, s.n));

    // The company's own groups, accounts and sub-accounts above 50.
    metti(51, conSaldi(Mastro(QStringLiteral("Immobilizzazioni")), 25000 * fattore, 3000, 0));
    metti(52, conSaldi(Mastro(QStringLiteral("Costi del personale"), QStringLiteral("e")), 0, 18000 * fattore, 0));
    metti(53, conSaldi(Conto(QStringLiteral("Macchine d'ufficio"), chiave(51)), 12000, 1500, 0));
    metti(54, conSaldi(Conto(QStringLiteral("Stipendi"), chiave(52), QStringLiteral("e")), 0, 15000, 0));
    metti(55, strutturato(conSaldi(Sottoconto(QStringLiteral("Personal computer"), chiave(51), chiave(53)), 4800, 1500, 0), 51, 53, 55));
    metti(56, strutturato(conSaldi(Sottoconto(QStringLiteral("Stampanti e periferiche"), chiave(51), chiave(53)), 2100, 0, 300), 51, 53, 56));
    metti(57, strutturato(conSaldi(Sottoconto(QStringLiteral("Retribuzioni impiegati"), chiave(52), chiave(54), QStringLiteral("e")), 0, 15000, 0), 52, 54, 57));

    // Customers with destinations, suppliers and an agent.
    RecordPianoConti c1 = Nominativo(QStringLiteral("c"), QStringLiteral("Ferramenta Gualtieri snc"),
                                     QStringLiteral("Via Emilia 214"), QStringLiteral("Forlì"), QStringLiteral("01234560401"));
    c1.cap = QStringLiteral("47121");
    c1.provincia = QStringLiteral("FC");
    c1.pagamento = QStringLiteral("RB 30/60 gg fm");
    c1.tel = QStringLiteral("0543 702211");
    c1.email = QStringLiteral("amministrazione@gualtieri.it");
    // chiave(63) is "00063", the key of the agent row written further down.
    c1.agente1 = chiave(63);
    c1.provv1 = 3.5;
    c1.sconto1 = 5;
    c1.listino = 1;
    c1.fido = 15000;
    c1.data_ult_fatt = QStringLiteral("20241128");
    c1.cod_iva = QStringLiteral("22");
    // Only slots 1 and 2 of the destination arrays are filled here.
    c1.dest1[1] = QStringLiteral("Magazzino Gualtieri");
    c1.dest2[1] = QStringLiteral("Via dell'Industria 9");
    c1.dest3[1] = QStringLiteral("47122 Forlì (FC)");
    c1.dest1[2] = QStringLiteral("Punto vendita centro");
    c1.dest2[2] = QStringLiteral("Corso Garibaldi 41");
    c1.dest3[2] = QStringLiteral("47121 Forlì (FC)");
    metti(60, conSaldi(c1, 1250.40 * fattore, 9800, 8700));
    RecordPianoConti c2 = Nominativo(QStringLiteral("c"), QStringLiteral("Cartoleria Bassi Maria"),
                                     QStringLiteral("Piazza della Libertà 3"), QStringLiteral("Cesena"), QString());
    c2.cf = QStringLiteral("BSSMRA70C41C573Z");
    c2.cap = QStringLiteral("47521");
    c2.provincia = QStringLiteral("FC");
    c2.dest1[1] = QStringLiteral("Deposito");
    c2.dest2[1] = QStringLiteral("Via Cervese 1200");
    c2.dest3[1] = QStringLiteral("47521 Cesena (FC)");
    metti(61, conSaldi(c2, 0, 640, 640));
    RecordPianoConti f1 = Nominativo(QStringLiteral("f"), QStringLiteral("Distribuzione Carta Romagna spa"),
                                     QStringLiteral("Via Ravegnana 300"), QStringLiteral("Ravenna"), QStringLiteral("02345670393"));
    f1.tipo_cliente = QStringLiteral("1");
    f1.pagamento = QStringLiteral("Bonifico 60 gg");
    f1.banca = QStringLiteral("Banca di Romagna");
    f1.abi = QStringLiteral("06270");
    f1.cab = QStringLiteral("13199");
    f1.dest1[1] = QStringLiteral("Sede amministrativa");
    f1.dest2[1] = QStringLiteral("Via di Roma 12");
    f1.dest3[1] = QStringLiteral("48121 Ravenna (RA)");
    // A negative opening balance: at fattore 1 it closes at −3200 + 2100 − 4300 = −5400.
    metti(62, conSaldi(f1, -3200 * fattore, 2100, 4300));
    RecordPianoConti ag = Nominativo(QStringLiteral("ag"), QStringLiteral("Neri Paolo"),
                                     QStringLiteral("Via Mazzini 7"), QStringLiteral("Rimini"), QString());
    ag.cf = QStringLiteral("NREPLA65B12H294K");
    ag.data_nascita = QStringLiteral("19650212");
    ag.comune_nascita = QStringLiteral("Rimini");
    ag.provincia_nascita = QStringLiteral("RN");
    metti(63, conSaldi(ag, 0, 0, 1200));
    RecordPianoConti f2 = Nominativo(QStringLiteral("f"), QStringLiteral("Elettroforniture Zanotti srl"),
                                     QStringLiteral("Via Tosi 18"), QStringLiteral("Imola"), QStringLiteral("03456780374"));
    metti(64, conSaldi(f2, 0, 900, 900));
    return r;
}

}  // namespace

int ScriviInstallazioneDemo(const QString& cartella, const QStringList& anni) {
    Installazione inst(cartella);
    // The company list is written first. Its status becomes the result unless it is 0, in which
    // case a later write can set it.
    int primo = inst.aziende({{CodiceAziendaDemo, NomeAziendaDemo},
                              {QStringLiteral("002"), QStringLiteral("Bianchi & Figli snc")}});
    // The years' balances differ, so that importing the wrong year shows.
    double fattore = 1.0 - 0.2 * (anni.size() - 1);
    for (const QString& anno : anni) {
        int e = inst.scrivi(Archivio::Pc, CodiceAziendaDemo, anno, pianoConti(fattore));
        // Keeps only the first nonzero status. The loop does not stop on a failure, so later
        // archives and years are still written.
        if (primo == 0) primo = e;
        e = ScriviArchiviTrasferimento(inst, CodiceAziendaDemo, anno);
        if (primo == 0) primo = e;
        fattore += 0.2;
    }
    return primo;
}

}  // namespace demo
