// The transfer run against real archives written by our ISAM library and a real company
// database made from the model, on the embedded engine and on PostgreSQL.
#include <gtest/gtest.h>

#include <limits>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <QElapsedTimer>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include <signal.h>

#include "demo/archivi_trasferimento.h"
#include "piattaforma/isam/isam.h"
#include "tests/supporto/lingua_prova.h"
#include "tests/supporto/server_prova.h"
#include "tests/trasferimento/ambiente.h"
#include "travix/archivi/archivi.h"
#include "travix/console/registro.h"
#include "travix/trasferimento/fonte.h"
#include "travix/trasferimento/record_trasferimento.h"
#include "travix/trasferimento/trasferimento.h"

using archivi::Archivio;
using archivi::RecordPianoConti;
using prova::DatabaseProva;
using prova::SorgenteProva;
using namespace trasferimento;

namespace {

// ---------------------------------------------------------------- record layouts

TEST(RecordTrasferimento, DimensioniEPosizioniComeLeScambiaLArchivio)
{
    EXPECT_EQ(isam::dimensioneScambio<RecordAgenda>(), 8);
    EXPECT_EQ(isam::dimensioneScambio<RecordCausaleAutomatica>(), 172);
    EXPECT_EQ(isam::dimensioneScambio<RecordBeneAmm>(), 4508);
    EXPECT_EQ(isam::dimensioneScambio<RecordBilancioPrev>(), 128);
    EXPECT_EQ(isam::dimensioneScambio<RecordCodiceIva>(), 20);
    EXPECT_EQ(isam::dimensioneScambio<RecordPagamento>(), 20);
    EXPECT_EQ(isam::dimensioneScambio<RecordTesti>(), 20);
    EXPECT_EQ(isam::dimensioneScambio<RecordIvaAcquisti>(), 60);
    EXPECT_EQ(isam::dimensioneScambio<RecordIvaCorrispettivi>(), 60);
    EXPECT_EQ(isam::dimensioneScambio<RecordIvaVendite>(), 52);
    EXPECT_EQ(isam::dimensioneScambio<RecordMovimento>(), 72);
    EXPECT_EQ(isam::dimensioneScambio<RecordRitenuta>(), 108);
    EXPECT_EQ(isam::dimensioneScambio<RecordSaldiIva>(), 104);
    EXPECT_EQ(isam::dimensioneScambio<RecordScadenzaCliente>(), 64);
    EXPECT_EQ(isam::dimensioneScambio<RecordScadenzaRb>(), 36);
    EXPECT_EQ(isam::dimensioneScambio<RecordScadenzaFornitore>(), 40);
    EXPECT_EQ(isam::dimensioneScambio<RecordFf>(), 16);
    EXPECT_EQ(isam::dimensioneScambio<RecordControllo>(), 24);
    EXPECT_EQ(isam::dimensioneScambio<RecordParametri>(), 1024);

    // Members after gaps and arrays, where a slip would shift everything after it.
    struct Caso { int offset; int atteso; const char* dove; };
    const Caso casi[] = {
        {isam::offsetDi<RecordBeneAmm>("righe"), 52, "righe"},
        {isam::offsetDi<RecordBeneAmm>("note"), 56, "note"},
        {isam::offsetDi<RecordBeneAmm>("data_dimissione"), 68, "data_dimissione"},
        {isam::offsetDi<RecordBeneAmm>("anno"), 76, "anno"},
        {isam::offsetDi<RecordBeneAmm>("costo"), 200, "costo"},
        {isam::offsetDi<RecordBeneAmm>("quota_note"), 4104, "quota_note"},
        {isam::offsetDi<RecordBeneAmm>("quota_test"), 4348, "quota_test"},
        {isam::offsetDi<RecordBeneAmm>("riservato1"), 4472, "riservato1"},
        {isam::offsetDi<RecordCodiceIva>("des_iva"), 16, "des_iva"},
        {isam::offsetDi<RecordIvaCorrispettivi>("registro"), 40, "ic registro"},
        {isam::offsetDi<RecordMovimento>("riservato1"), 68, "mc riservato1"},
        {isam::offsetDi<RecordRitenuta>("causale"), 52, "causale"},
        {isam::offsetDi<RecordScadenzaRb>("controllo"), 28, "controllo"},
        {isam::offsetDi<RecordScadenzaFornitore>("tipo"), 32, "sf tipo"},
        {isam::offsetDi<RecordFf>("kk"), 8, "kk"},
        {isam::offsetDi<RecordParametri>("carattere_stampa"), 616, "carattere_stampa"},
        {isam::offsetDi<RecordParametri>("test_iva_accessori"), 740, "test_iva_accessori"},
        {isam::offsetDi<RecordParametri>("test_suono"), 758, "test_suono"},
        {isam::offsetDi<RecordParametri>("scarico_nota_credito"), 778, "scarico_nota_credito"},
        {isam::offsetDi<RecordParametri>("test_telefono"), 790, "test_telefono"},
        {isam::offsetDi<RecordParametri>("test_connessione_diretta"), 852, "test_connessione_diretta"},
        {isam::offsetDi<RecordParametri>("zoom"), 884, "zoom"},
        {isam::offsetDi<RecordParametri>("testo"), 888, "testo"},
        {isam::offsetDi<RecordParametri>("telef_anteporre"), 976, "telef_anteporre"},
        {isam::offsetDi<RecordParametri>("test_indetraibile"), 1000, "test_indetraibile"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(c.offset, c.atteso) << c.dove;
}

// ---------------------------------------------------------------- helpers

RecordPianoConti nominativo(const QString& genere, const QString& nome)
{
    return archivi::Nominativo(genere, nome, QStringLiteral("Via Roma 1"), QStringLiteral("Torino"),
                               QStringLiteral("01234567890"));
}

// The chart of accounts of the tests: standard and source numbers around 50, a customer
// below 50, destination lines of 30 and 31 characters, a long note and e-mail address.
void scriviPianoConti(SorgenteProva& s)
{
    RecordPianoConti cliente7 = nominativo(QStringLiteral("c"), QStringLiteral("Rossi Mario"));
    cliente7.note = QString(1200, QLatin1Char('n'));
    cliente7.email = QStringLiteral("mario.rossi.ufficio.acquisti@esempio.com");  // 40
    cliente7.data_ult_fatt = QStringLiteral("20031231");
    cliente7.agente1 = QStringLiteral("00300");
    cliente7.listino = 2;
    cliente7.sconto1 = -5;
    cliente7.fido = 2500.5;
    cliente7.saldo_iniz = 10;
    cliente7.saldo_finale = 30;
    cliente7.dest1[1] = QStringLiteral("Magazzino centrale");
    cliente7.dest2[1] = QString(30, QLatin1Char('x'));
    cliente7.dest1[7] = QString(31, QLatin1Char('y'));
    cliente7.dest2[7] = QStringLiteral("Via Po 7");
    RecordPianoConti cliente120 = nominativo(QStringLiteral("c"), QStringLiteral("Bianchi spa"));
    RecordPianoConti fornitore = nominativo(QStringLiteral("f"), QStringLiteral("Verdi srl"));
    fornitore.data_nascita = QStringLiteral("19600101");
    RecordPianoConti agente = nominativo(QStringLiteral("ag"), QStringLiteral("Neri Luca"));
    RecordPianoConti mastro = archivi::Mastro(QStringLiteral("Beni strumentali"));
    mastro.saldo_iniz = 100;
    mastro.prog_dare = 20.25;
    mastro.prog_avere = 5;
    mastro.saldo_finale = 115.25;
    s.inst().scrivi<RecordPianoConti>(
        Archivio::Pc, SorgenteProva::codice(), SorgenteProva::anno(),
        {{QStringLiteral("00001"), archivi::Mastro(QStringLiteral("Attività"))},
         {QStringLiteral("00007"), cliente7},
         {QStringLiteral("00026"), archivi::Sottoconto(QStringLiteral("Iva"), QStringLiteral("00002"), QStringLiteral("00008"))},
         {QStringLiteral("00050"), archivi::Mastro(QStringLiteral("Al limite"))},
         {QStringLiteral("00051"), mastro},
         {QStringLiteral("00052"), archivi::Conto(QStringLiteral("Macchinari"), QStringLiteral("00051"), QStringLiteral("e"))},
         {QStringLiteral("00053"), archivi::Mastro(QStringLiteral("Maiuscolo"))},
         {QStringLiteral("00120"), cliente120},
         {QStringLiteral("00123"), archivi::Sottoconto(QStringLiteral("Banca"), QStringLiteral("00003"), QStringLiteral("00009"))},
         {QStringLiteral("00200"), fornitore},
         {QStringLiteral("00300"), agente},
         {QStringLiteral("00400"), nominativo(QStringLiteral("C"), QStringLiteral("Nessuno"))}});
    // A group whose kind is in capitals is nobody's.
    RecordPianoConti maiuscolo = archivi::Mastro(QStringLiteral("Maiuscolo"));
    maiuscolo.genere = QStringLiteral("M");
    s.inst().scrivi<RecordPianoConti>(Archivio::Pc, SorgenteProva::codice(), SorgenteProva::anno(),
                                      {{QStringLiteral("00053"), maiuscolo}});
}

// The run log of a clean run over the transfer's demo archives: 28 progress lines and 26
// count lines; the counts of steps 1 to 5 depend on the chart of accounts.
QStringList righeAttese(int mastri, int conti, int sottoconti, int clienti, int fornitori)
{
    const std::pair<const char*, int> passi[] = {
        {"Trasferimento mastri", mastri},      {"Trasferimento conti", conti},
        {"Trasferimento sottoconti", sottoconti}, {"Trasferimento clienti", clienti},
        {"Trasferimento fornitori", fornitori}, {"Trasferimento agenda", 2},
        {"Trasferimento causali automat.", 2}, {"Trasferimento beni amm.", 3},
        {"Trasferimento bilancio prev.", 1},   {"Trasferimento codici iva", 4},
        {"Trasferimento codici pag.", 2},      {"Trasferimento dt", 2},
        {"Trasferimento iva acq.", 2},         {"Trasferimento iva corr.", 1},
        {"Trasferimento iva vend.", 1},        {"Trasferimento iva esig. diff.", 1},
        {"Trasferimento iva detr. diff.", 1},  {"Trasferimento mov.cont.", 6},
        {"Trasferimento: r.a.", 1},            {"Trasferimento: saldi iva", 1},
        {"Trasferimento: sca.cli.", 2},        {"Trasferimento: sca.cli.rb.", 1},
        {"Trasferimento: sca.for.", 1},        {"Trasferimento: SSFF", 2},
        {"Trasferimento: testo", 1},           {"Trasferimento pr.", 5},
        {"Trasferimento param.", -1},          {"Trasferimento ct", -1}};
    QStringList r;
    for (const auto& [riga, n] : passi) {
        r << QString::fromUtf8(riga);
        if (n >= 0)
            r << QStringLiteral("Trasferiti: %1").arg(n);
    }
    return r;
}

class Trasferimento : public ::testing::TestWithParam<db::Motore> {
protected:
    void SetUp() override
    {
        QString perche;
        db_ = DatabaseProva::crea(GetParam(), &perche);
        if (!db_) {
            if (GetParam() == db::Motore::Postgres && !prova_supporto::pgObbligatorio())
                GTEST_SKIP() << perche.toStdString();
            FAIL() << perche.toStdString();
        }
        sorgente_.preparaStato();
    }
    void esegui() { TrasferisciArchivi(db_->conn()); }
    QVariant v(const QString& sql, const QVariantList& valori = {}) { return db_->valore(sql, valori); }
    QStringList righe() const { return registro::Righe(); }

    std::unique_ptr<DatabaseProva> db_;
    SorgenteProva sorgente_;
};

// What only the server has, run on it alone.
class TrasferimentoServer : public Trasferimento {};

// ---------------------------------------------------------------- the whole run

// The demo installation as demo_archivi writes it, company "001", year 2024.
TEST_P(Trasferimento, InstallazioneDemoPassaTuttaSenzaErrori)
{
    QTemporaryDir cartella;
    QProcess demo;
    demo.start(QStringLiteral(DEMO_ARCHIVI), {cartella.path()});
    ASSERT_TRUE(demo.waitForFinished(60000));
    ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
    archivi::AzzeraStato();
    archivi::stato.CartellaArchivi = cartella.path() + QLatin1Char('/');
    archivi::stato.CodiceAzienda = QStringLiteral("001");
    archivi::stato.AnnoArchivi = QStringLiteral("2024");
    esegui();

    EXPECT_EQ(righe(), righeAttese(2, 2, 3, 2, 3));
    EXPECT_TRUE(prova::MessaggiMostrati().isEmpty()) << prova::MessaggiMostrati().join(u'\n').toStdString();
    EXPECT_FALSE(db_->conn().aperta());

    const std::pair<const char*, int> conteggi[] = {
        {"mastri", 2},          {"conti", 2},           {"sottoconti", 8},        {"clienti", 2},
        {"destclienti", 60},    {"fornitori", 3},       {"destforn", 90},         {"agenda", 2},
        {"auto_prima_nota", 2}, {"beni_amm", 3},        {"beni_amm_righe", 65},   {"bilancio_prev", 1},
        {"codici_iva", 4},      {"codicepag", 2},       {"dati", 2},              {"iva_acquisti", 2},
        {"iva_corrispettivi", 1}, {"iva_vendite", 1},   {"iva_sospesa", 1},       {"iva_sospesa_forn", 1},
        {"mov_contabili", 6},   {"ritenute_acconto", 1}, {"saldi_iva", 1},        {"sca_cli_rd", 2},
        {"sca_cli_tr", 1},      {"sca_forn", 1},        {"ssff", 2},              {"testo_soll", 12}};
    for (const auto& [tabella, n] : conteggi)
        EXPECT_EQ(db_->conta(QString::fromLatin1(tabella)), n) << tabella;
    // Texts the archives hold empty, and the fixed empty texts, are empty texts, not Null.
    const std::pair<const char*, const char*> testiVuoti[] = {
        {"clienti", "descrizione2"}, {"clienti", "Libero1"}, {"clienti", "bic"}, {"fornitori", "nazione"},
        {"fornitori", "cod_iva"},    {"agenda", "testortf"}, {"dati", "testo4"},  {"iva_sospesa", "codice"}};
    for (const auto& [tabella, colonna] : testiVuoti)
        EXPECT_EQ(v(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NULL").arg(QLatin1String(tabella), QLatin1String(colonna))).toInt(), 0)
            << tabella << "." << colonna;

    EXPECT_EQ(v("SELECT Descrizione FROM mastri WHERE idmastro = 51").toString(), "Immobilizzazioni");
    EXPECT_DOUBLE_EQ(v("SELECT saldo_iniz FROM mastri WHERE idmastro = 51").toDouble(), 25000);
    EXPECT_EQ(v("SELECT idmastro FROM conti WHERE idconto = 53").toInt(), 51);
    EXPECT_EQ(v("SELECT Descrizione FROM conti WHERE idconto = 53").toString(), "Macchine d'ufficio");
    EXPECT_EQ(v("SELECT idmastroconto FROM sottoconti WHERE idsottoconto = 57").toString(), "000520005400057");
    EXPECT_EQ(v("SELECT Tipo FROM sottoconti WHERE idsottoconto = 57").toString(), "e");
    EXPECT_EQ(v("SELECT citta FROM clienti WHERE idcliente = 60").toString(), "Forlì");
    EXPECT_EQ(v("SELECT data_ult_fatt FROM clienti WHERE idcliente = 60").toString(), "28/11/2024");
    EXPECT_EQ(v("SELECT agente1 FROM clienti WHERE idcliente = 60").toInt(), 63);
    EXPECT_EQ(v("SELECT dest3 FROM destclienti WHERE idcliente = 60 AND Numero = 2").toString(), "47121 Forlì (FC)");
    EXPECT_EQ(v("SELECT dest1 FROM destclienti WHERE idcliente = 61 AND Numero = 30").toString(), "");
    EXPECT_EQ(v("SELECT Tipo FROM fornitori WHERE idfornitore = 63").toString(), "a");
    EXPECT_EQ(v("SELECT abi FROM fornitori WHERE idfornitore = 62").toString(), "06270");
    EXPECT_EQ(v("SELECT idmastroconto FROM sottoconti WHERE idsottoconto = 63").toString(), "000020000700063");
    EXPECT_DOUBLE_EQ(v("SELECT saldo_finale FROM sottoconti WHERE idsottoconto = 62").toDouble(), -5400);
    EXPECT_EQ(v("SELECT des_iva FROM codici_iva WHERE codice_iva = '22'").toString(), "Iva 22%");
    EXPECT_EQ(v("SELECT cliente FROM iva_vendite").toInt(), 60);
    EXPECT_EQ(v("SELECT controllo_bil FROM controllo WHERE idcontrollo = 1").toString(), "31/12/2003");
}

TEST_P(Trasferimento, PianoContiConCasiLimiteEArchiviDemo)
{
    scriviPianoConti(sorgente_);
    ASSERT_EQ(demo::ScriviArchiviTrasferimento(sorgente_.inst(), SorgenteProva::codice(), SorgenteProva::anno()), 0);
    esegui();

    EXPECT_EQ(righe(), righeAttese(1, 1, 1, 2, 2));
    EXPECT_TRUE(prova::MessaggiMostrati().isEmpty()) << prova::MessaggiMostrati().join(u'\n').toStdString();
    EXPECT_FALSE(db_->conn().aperta());

    // Every table the transfer fills, by its row count.
    const std::pair<const char*, int> conteggi[] = {
        {"mastri", 1},          {"conti", 1},           {"sottoconti", 5},        {"clienti", 2},
        {"destclienti", 60},    {"fornitori", 2},       {"destforn", 60},         {"agenda", 2},
        {"auto_prima_nota", 2}, {"beni_amm", 3},        {"beni_amm_righe", 65},   {"bilancio_prev", 1},
        {"codici_iva", 4},      {"codicepag", 2},       {"dati", 2},              {"iva_acquisti", 2},
        {"iva_corrispettivi", 1}, {"iva_vendite", 1},   {"iva_sospesa", 1},       {"iva_sospesa_forn", 1},
        {"mov_contabili", 6},   {"ritenute_acconto", 1}, {"saldi_iva", 1},        {"sca_cli_rd", 2},
        {"sca_cli_tr", 1},      {"sca_forn", 1},        {"ssff", 2},              {"testo_soll", 12}};
    for (const auto& [tabella, n] : conteggi)
        EXPECT_EQ(db_->conta(QString::fromLatin1(tabella)), n) << tabella;

    // Chart of accounts: only numbers above 50 and exact kinds.
    EXPECT_EQ(v("SELECT Descrizione FROM mastri WHERE idmastro = 51").toString(), "Beni strumentali");
    EXPECT_DOUBLE_EQ(v("SELECT prog_dare FROM mastri WHERE idmastro = 51").toDouble(), 20.25);
    EXPECT_DOUBLE_EQ(v("SELECT saldo_finale FROM mastri WHERE idmastro = 51").toDouble(), 115.25);
    EXPECT_EQ(v("SELECT Tipo FROM conti WHERE idconto = 52").toString(), "e");
    EXPECT_EQ(v("SELECT idmastro FROM conti WHERE idconto = 52").toInt(), 51);
    EXPECT_EQ(v("SELECT idmastroconto FROM sottoconti WHERE idsottoconto = 123").toString(), "000030000900123");
    EXPECT_EQ(v("SELECT tipo2 FROM sottoconti WHERE idsottoconto = 123").toString(), "s");
    EXPECT_EQ(v("SELECT COUNT(*) FROM sottoconti WHERE idsottoconto = 26").toInt(), 0);

    // Customers, with their sub-account and 30 destinations each.
    EXPECT_EQ(db_->conta("clienti"), 2);
    EXPECT_EQ(v("SELECT Descrizione FROM clienti WHERE idcliente = 7").toString(), "Rossi Mario");
    EXPECT_EQ(v("SELECT LENGTH(Note) FROM clienti WHERE idcliente = 7").toInt(), 999);
    EXPECT_EQ(v("SELECT email FROM clienti WHERE idcliente = 7").toString(), "mario.rossi.ufficio.acquisti@e");
    EXPECT_EQ(v("SELECT data_ult_fatt FROM clienti WHERE idcliente = 7").toString(), "31/12/2003");
    EXPECT_TRUE(v("SELECT data_ult_fatt FROM clienti WHERE idcliente = 120").isNull());
    EXPECT_EQ(v("SELECT agente1 FROM clienti WHERE idcliente = 7").toInt(), 300);
    EXPECT_EQ(v("SELECT sconto1 FROM clienti WHERE idcliente = 7").toInt(), -5);
    EXPECT_DOUBLE_EQ(v("SELECT fido FROM clienti WHERE idcliente = 7").toDouble(), 2500.5);
    EXPECT_EQ(v("SELECT idmastroconto FROM sottoconti WHERE idsottoconto = 7").toString(), "000010000500007");
    EXPECT_EQ(v("SELECT tipo2 FROM sottoconti WHERE idsottoconto = 7").toString(), "c");
    EXPECT_DOUBLE_EQ(v("SELECT saldo_finale FROM sottoconti WHERE idsottoconto = 7").toDouble(), 30);
    EXPECT_EQ(db_->conta("destclienti"), 60);
    EXPECT_EQ(v("SELECT dest2 FROM destclienti WHERE idcliente = 7 AND Numero = 1").toString(), QString(30, u'x'));
    EXPECT_EQ(v("SELECT dest1 FROM destclienti WHERE idcliente = 7 AND Numero = 7").toString(), "");
    EXPECT_EQ(v("SELECT dest2 FROM destclienti WHERE idcliente = 7 AND Numero = 7").toString(), "Via Po 7");

    // Suppliers and agents.
    EXPECT_EQ(v("SELECT Tipo FROM fornitori WHERE idfornitore = 200").toString(), "f");
    EXPECT_EQ(v("SELECT Tipo FROM fornitori WHERE idfornitore = 300").toString(), "a");
    EXPECT_EQ(v("SELECT data_nascita FROM fornitori WHERE idfornitore = 200").toString(), "19600101");
    EXPECT_EQ(v("SELECT idmastroconto FROM sottoconti WHERE idsottoconto = 200").toString(), "000020000600200");
    EXPECT_EQ(v("SELECT idmastroconto FROM sottoconti WHERE idsottoconto = 300").toString(), "000020000700300");
    EXPECT_EQ(v("SELECT idconto FROM sottoconti WHERE idsottoconto = 300").toInt(), 7);
    EXPECT_EQ(db_->conta("destforn"), 60);
    EXPECT_EQ(db_->conta("sottoconti"), 5);

    // Agenda, automatic postings, assets, budget.
    EXPECT_EQ(v("SELECT Testo FROM agenda WHERE codice = '20031105sa'").toString(), "Chiamare il commercialista");
    EXPECT_EQ(v("SELECT COUNT(*) FROM agenda WHERE codice = '123456sa'").toInt(), 1);
    EXPECT_EQ(v("SELECT descr_agg1 FROM auto_prima_nota WHERE Descrizione = 'ACQUISTO'").toString(), "Iva su acquisti");
    EXPECT_EQ(v("SELECT codice13 FROM auto_prima_nota WHERE Descrizione = 'VENDITA'").toString(), "");
    EXPECT_EQ(db_->conta("beni_amm"), 3);
    EXPECT_EQ(v("SELECT COUNT(*) FROM beni_amm_righe WHERE idbeni_amm = 1").toInt(), 1);
    EXPECT_EQ(v("SELECT COUNT(*) FROM beni_amm_righe WHERE idbeni_amm = 3").toInt(), 61);
    EXPECT_EQ(v("SELECT anno FROM beni_amm_righe WHERE idbeni_amm = 3 AND Numero = 60").toInt(), 2061);
    EXPECT_EQ(v("SELECT quota_note FROM beni_amm_righe WHERE idbeni_amm = 2 AND Numero = 2").toString(), "Quota 2");
    EXPECT_EQ(v("SELECT Data FROM beni_amm WHERE idbeni_amm = 2").toString(), "20010315");
    EXPECT_EQ(v("SELECT codice FROM bilancio_prev").toInt(), 12);
    EXPECT_DOUBLE_EQ(v("SELECT importo12 FROM bilancio_prev").toDouble(), 12000.5);

    // VAT codes, payment terms, document texts.
    EXPECT_DOUBLE_EQ(v("SELECT aliq_iva FROM codici_iva WHERE ID = 3").toDouble(), 4.5);
    EXPECT_EQ(v("SELECT des_iva FROM codici_iva WHERE codice_iva = 'E15'").toString(), "Esente art. 15");
    EXPECT_EQ(v("SELECT pag_scadenza FROM codicepag WHERE pag_tipo = 'RB'").toInt(), 30);
    EXPECT_DOUBLE_EQ(v("SELECT riferimento FROM dati WHERE iddati = 1").toDouble(), 3);
    EXPECT_DOUBLE_EQ(v("SELECT riferimento FROM dati WHERE iddati = 2").toDouble(), 0);

    // VAT registers: first and last character of registro, dates as they come or turned.
    EXPECT_EQ(v("SELECT testivasospesa FROM iva_acquisti WHERE numero_prot = 17").toInt(), 1);
    EXPECT_DOUBLE_EQ(v("SELECT registro FROM iva_acquisti WHERE numero_prot = 18").toDouble(), 1);
    EXPECT_EQ(v("SELECT numero_fattura FROM iva_acquisti WHERE numero_prot = 17").toString(), "12/A");
    EXPECT_EQ(v("SELECT data_fattura FROM iva_acquisti WHERE numero_prot = 17").toString(), "20031103");
    EXPECT_DOUBLE_EQ(v("SELECT registro FROM iva_corrispettivi").toDouble(), 12);
    EXPECT_EQ(v("SELECT data_registrazione FROM iva_corrispettivi").toString(), "30/11/2003");
    EXPECT_DOUBLE_EQ(v("SELECT numero_fattura FROM iva_vendite").toDouble(), 12);
    EXPECT_EQ(v("SELECT testivasospesa FROM iva_vendite").toInt(), 0);
    EXPECT_EQ(v("SELECT data_registrazione FROM iva_vendite").toString(), "04/11/2003");
    EXPECT_EQ(v("SELECT data_fattura FROM iva_sospesa").toString(), "20/10/2003");
    EXPECT_EQ(v("SELECT data_incasso FROM iva_sospesa").toString(), "");
    EXPECT_EQ(v("SELECT Numero FROM iva_sospesa_forn WHERE idiva_sospesa_forn = 123").toString(), "A7");
    EXPECT_EQ(v("SELECT data_incasso FROM iva_sospesa_forn").toString(), "15/12/2003");
    EXPECT_EQ(v("SELECT data_reg FROM iva_sospesa_forn").toString(), "22/10/2003");

    // Journal, withholding, balances, due dates, ssff.
    EXPECT_EQ(db_->conta("mov_contabili"), 6);
    EXPECT_EQ(v("SELECT data_reg FROM mov_contabili WHERE idmov_cont = 3").toString(), "03/11/2003");
    EXPECT_EQ(v("SELECT Test FROM mov_contabili WHERE idmov_cont = 6").toInt(), -1);
    EXPECT_EQ(v("SELECT conto FROM mov_contabili WHERE idmov_cont = 1").toInt(), 60);
    EXPECT_DOUBLE_EQ(v("SELECT Corrisposto FROM ritenute_acconto WHERE idritenute_acconto = 1").toDouble(), 850);
    EXPECT_DOUBLE_EQ(v("SELECT saldo_iva_mese13 FROM saldi_iva WHERE idsaldi_iva = 1").toDouble(), 1303.25);
    EXPECT_EQ(v("SELECT data_pag FROM sca_cli_rd WHERE idsca_cli_rd = 1").toString(), "");
    EXPECT_EQ(v("SELECT data_pag FROM sca_cli_rd WHERE idsca_cli_rd = 2").toString(), "02/02/2004");
    EXPECT_EQ(v("SELECT num_fatt FROM sca_cli_rd WHERE idsca_cli_rd = 1").toString(), "12/A");
    EXPECT_EQ(v("SELECT Controllo FROM sca_cli_tr").toString(), "S");
    EXPECT_DOUBLE_EQ(v("SELECT num_fatt FROM sca_forn").toDouble(), 12);
    EXPECT_EQ(v("SELECT COUNT(*) FROM ssff").toInt(), 2);
    EXPECT_DOUBLE_EQ(v("SELECT kk FROM ssff WHERE ss = 2").toDouble(), 2.25);

    // Reminder lines 1 to 12, counters, settings, control row.
    EXPECT_EQ(db_->conta("testo_soll"), 12);
    EXPECT_EQ(v("SELECT Testo FROM testo_soll WHERE Riga = 12").toString(), "Riga 12 della lettera di sollecito");
    EXPECT_EQ(v("SELECT Testo FROM testo_soll WHERE Riga = 5").toString(), "");
    EXPECT_EQ(v("SELECT prnumero FROM prog WHERE idprog = 'conto'").toInt(), 220);
    EXPECT_EQ(v("SELECT prdata FROM prog WHERE idprog = 'conto'").toString(), "31/12/2003");
    EXPECT_EQ(v("SELECT prnumero FROM prog WHERE idprog = 'ba'").toInt(), 107);
    EXPECT_EQ(v("SELECT prnumero FROM prog WHERE idprog = 'mm'").toInt(), 1005);
    EXPECT_EQ(v("SELECT prnumero FROM prog WHERE idprog = 'prot1'").toInt(), 33);
    EXPECT_EQ(v("SELECT prdata FROM prog WHERE idprog = 'prot1'").toString(), "02/01/2000");
    EXPECT_EQ(v("SELECT prnumero FROM prog WHERE idprog = 'regia3'").toInt(), 45);
    EXPECT_EQ(v("SELECT prdata FROM prog WHERE idprog = 'regia3'").toString(), "");
    EXPECT_EQ(v("SELECT prnumero FROM prog WHERE idprog = 'v'").toInt(), 110000);
    EXPECT_EQ(v("SELECT COUNT(*) FROM prog WHERE idprog = 'isf'").toInt(), 0);
    EXPECT_EQ(v("SELECT codice_iva_spese_trasporto FROM parametri WHERE idparametri = 1").toString(), "22");
    EXPECT_EQ(v("SELECT codice_iva_spese_imballo FROM parametri WHERE idparametri = 1").toString(), "20");
    EXPECT_EQ(v("SELECT codice_iva_spese_bollo FROM parametri WHERE idparametri = 1").toString(), "20");
    EXPECT_EQ(v("SELECT codice_iva_spese_varie FROM parametri WHERE idparametri = 1").toString(), " 4");
    EXPECT_EQ(v("SELECT max_ricerca FROM parametri WHERE idparametri = 1").toInt(), 200);
    EXPECT_DOUBLE_EQ(v("SELECT margine_sinistro FROM parametri WHERE idparametri = 1").toDouble(), 2.5);
    EXPECT_EQ(v("SELECT completamento_automatico FROM parametri WHERE idparametri = 1").toInt(), 1);
    EXPECT_EQ(v("SELECT percorso_immagine FROM parametri WHERE idparametri = 1").toString(), "logo.bmp");
    EXPECT_EQ(v("SELECT controllo_5 FROM controllo WHERE idcontrollo = 1").toString(), "E");
    EXPECT_EQ(v("SELECT controllo_bil FROM controllo WHERE idcontrollo = 1").toString(), "31/12/2003");
}

// ---------------------------------------------------------------- failures

// The second journal line repeats the first one's number: only it is refused, with its
// line, and the lines after it still go in, on both engines.
TEST_P(Trasferimento, UnaRigaRifiutataFallisceDaSola)
{
    RecordMovimento m;
    m.des = QStringLiteral("riga");
    sorgente_.inst().scrivi<RecordMovimento>(Archivio::Mc, SorgenteProva::codice(), SorgenteProva::anno(),
                                             {{QStringLiteral("000123"), m}, {QStringLiteral("123"), m}, {QStringLiteral("124"), m}});
    esegui();
    const QStringList r = righe();
    const qsizetype i = r.indexOf(QStringLiteral("Trasferimento mov.cont."));
    ASSERT_GE(i, 0);
    ASSERT_GT(r.size(), i + 2);
    EXPECT_FALSE(r.at(i + 1).startsWith(QStringLiteral("Trasferiti"))) << "la riga rifiutata non ha lasciato traccia";
    EXPECT_EQ(r.at(i + 2), QStringLiteral("Trasferiti: 3"));
    // The refusal is one line of the log, and keeps what the database said of the key.
    EXPECT_FALSE(r.at(i + 1).contains(u'\n') || r.at(i + 1).contains(u'\r')) << r.at(i + 1).toStdString();
    EXPECT_TRUE(r.at(i + 1).contains(QStringLiteral("idmov_cont"))) << r.at(i + 1).toStdString();
    EXPECT_EQ(db_->conta("mov_contabili"), 2);
    EXPECT_EQ(v("SELECT COUNT(*) FROM mov_contabili WHERE idmov_cont = 124").toInt(), 1);
}

// Lines of columns that cannot be set and of a refused row keep the order of the records,
// also where the server sends a group of rows again to isolate the refused one.
TEST_P(Trasferimento, RigheDiErroreNellOrdineDeiRecord)
{
    ASSERT_TRUE(db_->esegui(QStringLiteral("ALTER TABLE mov_contabili DROP COLUMN partita")));
    db_->conn().chiudi();
    ASSERT_TRUE(db_->apriConnessione());
    RecordMovimento m;
    sorgente_.inst().scrivi<RecordMovimento>(Archivio::Mc, SorgenteProva::codice(), SorgenteProva::anno(),
                                             {{QStringLiteral("01"), m}, {QStringLiteral("1"), m}, {QStringLiteral("2"), m}});
    esegui();
    const QStringList r = righe();
    const qsizetype i = r.indexOf(QStringLiteral("Trasferimento mov.cont."));
    ASSERT_GE(i, 0);
    ASSERT_GT(r.size(), i + 5);
    const QString colonna = QStringLiteral("Colonna inesistente nella tabella mov_contabili: partita.");
    EXPECT_EQ(r.at(i + 1), colonna);
    EXPECT_EQ(r.at(i + 2), colonna);
    EXPECT_NE(r.at(i + 3), colonna);  // the refusal of the second record
    EXPECT_FALSE(r.at(i + 3).startsWith(QStringLiteral("Trasferiti")));
    EXPECT_EQ(r.at(i + 4), colonna);
    EXPECT_EQ(r.at(i + 5), QStringLiteral("Trasferiti: 3"));
    EXPECT_EQ(db_->conta("mov_contabili"), 2);
}

// Rows go to the database in groups of a thousand records. Refused rows in the second
// group (its first and last rows, two neighbours in the middle) fail alone: every
// record's line comes out in record order with each refusal right after its own
// record's line, and the rows before and after them, in their group and in the others,
// are written with their own values.
TEST_P(Trasferimento, RigheRifiutateAMetaGruppoFallisconoDaSole)
{
    ASSERT_TRUE(db_->esegui(QStringLiteral("ALTER TABLE mov_contabili DROP COLUMN partita")));
    db_->conn().chiudi();
    ASSERT_TRUE(db_->apriConnessione());
    // A duplicate is read right after the record it repeats (its trailing blanks sort
    // after it) and has the same number: records 1000, 1500 (twice) and 1996 are
    // repeated, at the 1001st, 1502nd, 1503rd and 2000th places of the reading.
    const std::map<int, int> doppioni = {{1000, 1}, {1500, 2}, {1996, 1}};
    std::vector<std::pair<QString, RecordMovimento>> mc;
    for (int i = 1; i <= 2500; ++i) {
        RecordMovimento m;
        m.des = QStringLiteral("riga %1").arg(i);
        m.dare = i + 0.25;
        const QString chiave = QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0'));
        mc.emplace_back(chiave, m);
        m.des = QStringLiteral("doppione");
        if (auto d = doppioni.find(i); d != doppioni.end())
            for (int k = 1; k <= d->second; ++k)
                mc.emplace_back(chiave + QString(k, u' '), m);
    }
    sorgente_.inst().scrivi<RecordMovimento>(Archivio::Mc, SorgenteProva::codice(), SorgenteProva::anno(), mc);
    esegui();

    const QStringList r = righe();
    const qsizetype i = r.indexOf(QStringLiteral("Trasferimento mov.cont."));
    ASSERT_GE(i, 0);
    const QString colonna = QStringLiteral("Colonna inesistente nella tabella mov_contabili: partita.");
    const std::set<int> rifiutati = {1001, 1502, 1503, 2000};
    qsizetype j = i + 1;
    for (int letto = 1; letto <= 2504; ++letto) {
        ASSERT_LT(j, r.size());
        EXPECT_EQ(r.at(j++), colonna) << letto;
        if (rifiutati.count(letto)) {
            ASSERT_LT(j, r.size());
            EXPECT_NE(r.at(j), colonna) << letto;
            EXPECT_FALSE(r.at(j++).startsWith(QStringLiteral("Trasferiti"))) << letto;
        }
    }
    ASSERT_LT(j, r.size());
    EXPECT_EQ(r.at(j), QStringLiteral("Trasferiti: 2504"));

    EXPECT_EQ(db_->conta("mov_contabili"), 2500);
    for (int n : {1, 999, 1000, 1001, 1499, 1500, 1501, 1995, 1996, 1997, 2500}) {
        EXPECT_EQ(v("SELECT des FROM mov_contabili WHERE idmov_cont = ?", {n}).toString(), QStringLiteral("riga %1").arg(n));
        EXPECT_DOUBLE_EQ(v("SELECT dare FROM mov_contabili WHERE idmov_cont = ?", {n}).toDouble(), n + 0.25) << n;
    }
}

// Missing archives: a reported open gives its line and a count of 0; the run goes on.
TEST_P(Trasferimento, ArchivioMancanteDaRigaDiReportEConteggioZero)
{
    esegui();
    const QStringList r = righe();
    const qsizetype i = r.indexOf(QStringLiteral("Trasferimento mov.cont."));
    ASSERT_GE(i, 0);
    EXPECT_EQ(r.at(i + 1), QStringLiteral("Errore:  13 Operazione: apertura file Archivio: mov. contabili"));
    EXPECT_EQ(r.at(i + 2), QStringLiteral("Trasferiti: 0"));
    // "ra" opens without a report: its count alone.
    const qsizetype j = r.indexOf(QStringLiteral("Trasferimento: r.a."));
    EXPECT_EQ(r.at(j + 1), QStringLiteral("Trasferiti: 0"));
    EXPECT_TRUE(r.contains(QStringLiteral("Trasferimento ct")));
    // Without a readable settings or control record nothing of row 1 is overwritten.
    EXPECT_EQ(v("SELECT codice_iva_spese_bollo FROM parametri WHERE idparametri = 1").toString(), "15");
    EXPECT_EQ(v("SELECT controllo_bil FROM controllo WHERE idcontrollo = 1").toString(), "01/01/2000");
}

// A journal archive damaged after its second record: the read error is reported once,
// the records before it are in, and the next step runs.
TEST_P(Trasferimento, ArchivioDanneggiatoAMetaVieneSegnalato)
{
    RecordMovimento m;
    std::vector<std::pair<QString, RecordMovimento>> mc;
    for (int i = 1; i <= 5; ++i) {
        m.des = QStringLiteral("riga %1").arg(i);
        mc.emplace_back(QStringLiteral("00000%1").arg(i), m);
    }
    sorgente_.inst().scrivi<RecordMovimento>(Archivio::Mc, SorgenteProva::codice(), SorgenteProva::anno(), mc);
    {
        QSqlDatabase f = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("danno"));
        f.setDatabaseName(sorgente_.inst().nome(Archivio::Mc, SorgenteProva::codice(), SorgenteProva::anno()) +
                          QStringLiteral(".isd"));
        ASSERT_TRUE(f.open());
        QSqlQuery q(f);
        q.prepare(QStringLiteral("UPDATE record SET dati = ? WHERE chiave = ?"));
        q.addBindValue(QByteArray("\x01\x02\x03", 3));
        q.addBindValue(QByteArray("000003"));
        ASSERT_TRUE(q.exec());
        ASSERT_EQ(q.numRowsAffected(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("danno"));
    esegui();
    const QStringList r = righe();
    const qsizetype i = r.indexOf(QStringLiteral("Trasferimento mov.cont."));
    ASSERT_GE(i, 0);
    EXPECT_EQ(r.at(i + 1), QStringLiteral("Errore:  14 Operazione: lettura dati Archivio: mov. contabili"));
    // The file and why, after the report.
    EXPECT_TRUE(r.at(i + 2).startsWith(QStringLiteral("Archivio 200301mc.isd non letto per intero: "))) << r.at(i + 2).toStdString();
    EXPECT_EQ(r.at(i + 3), QStringLiteral("Trasferiti: 2"));
    EXPECT_EQ(r.at(i + 4), QStringLiteral("Trasferimento: r.a."));
    EXPECT_EQ(db_->conta("mov_contabili"), 2);
    EXPECT_TRUE(prova::MessaggiMostrati().join(u'\n').contains(QStringLiteral("ERRORE DISCO")));
}

// Archives that are there but damaged where the steps open them without a report of
// their own (the VAT codes, the fixed assets, the counters): each step names its file and
// the reason before its count, instead of a silent count of 0.
TEST_P(Trasferimento, ArchiviPresentiMaDanneggiatiSonoNominati)
{
    const QString codice = SorgenteProva::codice(), anno = SorgenteProva::anno();
    auto file = [&](Archivio a) { return sorgente_.inst().nome(a, codice, anno) + QStringLiteral(".isd"); };
    std::vector<std::pair<QString, RecordCodiceIva>> civa;
    for (int i = 1; i <= 400; ++i) {
        RecordCodiceIva r;
        r.codice_iva = QString::number(i);
        r.des_iva = QStringLiteral("Aliquota %1").arg(i);
        civa.emplace_back(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), r);
    }
    ASSERT_EQ(sorgente_.inst().scrivi<RecordCodiceIva>(Archivio::Civa, codice, anno, civa), isam::Fatto);
    ASSERT_EQ(sorgente_.inst().scrivi<RecordBeneAmm>(Archivio::Ba, codice, anno, {{QStringLiteral("1"), RecordBeneAmm{}}}),
              isam::Fatto);
    std::vector<std::pair<QString, archivi::RecordProgressivo>> pr;
    for (const char* k : {"conto", "mc", "dati"})
        pr.emplace_back(QString::fromLatin1(k), archivi::RecordProgressivo{7, QStringLiteral("20030101")});
    ASSERT_EQ(sorgente_.inst().scrivi<archivi::RecordProgressivo>(Archivio::Pr, codice, anno, pr), isam::Fatto);
    {
        // VAT codes cut at 8 KB, the fixed assets' layout string damaged, the counters'
        // records lost with the file's last page.
        QFile f(file(Archivio::Civa));
        ASSERT_GT(f.size(), 8192);
        ASSERT_TRUE(f.resize(8192));
        QFile p(file(Archivio::Pr));
        ASSERT_GT(p.size(), 4096);
        ASSERT_TRUE(p.resize(p.size() - 4096));
    }
    {
        QSqlDatabase f = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("danno"));
        f.setDatabaseName(file(Archivio::Ba));
        ASSERT_TRUE(f.open());
        QSqlQuery q(f);
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE archivio SET tracciato = 'X?#,$$'")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("danno"));
    esegui();
    const QStringList r = righe();
    const std::pair<const char*, const char*> passi[] = {
        {"Trasferimento codici iva", "Archivio civa.isd "},
        {"Trasferimento beni amm.", "Archivio 01ba.isd "},
        {"Trasferimento pr.", "Archivio 200301pr.isd "},
    };
    for (const auto& [passo, nome] : passi) {
        const qsizetype i = r.indexOf(QString::fromUtf8(passo));
        ASSERT_GE(i, 0) << passo;
        const qsizetype fine = r.indexOf(QRegularExpression(QStringLiteral("Trasferiti: .*")), i);
        ASSERT_GT(fine, i) << passo;
        const QRegularExpression riga(QStringLiteral("^") + QRegularExpression::escape(QString::fromUtf8(nome)) +
                                      QStringLiteral("non (aperto|letto per intero): .+"));
        EXPECT_EQ(r.mid(i + 1, fine - i - 1).filter(riga).size(), 1)
            << passo << ":\n" << r.mid(i, fine - i + 1).join(u'\n').toStdString();
    }
    EXPECT_EQ(db_->conta("codici_iva"), 0);
}

// The server process of the transfer's connection stops answering (frozen, as a server
// whose machine hangs) while the run waits on it: the wait ends at the connection's own
// bound, and the run stops there as on a lost connection, naming the first record of the
// group whose commit never came.
TEST_P(TrasferimentoServer, UnServerCheNonRispondeFermaIlTrasferimento)
{
    std::vector<std::pair<QString, RecordMovimento>> mc;
    for (int i = 1; i <= 2500; ++i) {
        RecordMovimento m;
        m.des = QStringLiteral("riga %1").arg(i);
        mc.emplace_back(QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0')), m);
    }
    sorgente_.inst().scrivi<RecordMovimento>(Archivio::Mc, SorgenteProva::codice(), SorgenteProva::anno(), mc);
    // A short command time, so that the bound comes in seconds.
    db::ParametriConnessione p = db_->conn().parametri();
    p.timeoutComando = 2;
    ASSERT_TRUE(db_->conn().apri(p)) << db_->conn().ultimoErrore().toStdString();
    const qint64 processo =
        db_->valore(QStringLiteral("select pid from pg_stat_activity where datname = current_database() "
                                   "and pid <> pg_backend_pid()"))
            .toLongLong();
    ASSERT_GT(processo, 0);

    // The log in memory; the process frozen at the 1500th journal record, while the first
    // group awaits its commit. It is let go after 20 seconds whatever happens.
    struct Spia final : registro::Destinazione {
        QStringList righe;
        bool mov = false;
        std::function<void()> alMillecinquecento;
        void aggiungi(const QString& r) override { righe << r; mov = r == QStringLiteral("Trasferimento mov.cont."); }
        void pulisci() override { righe.clear(); }
        int conteggio() const override { return int(righe.size()); }
        QString riga(int i) const override { return righe.value(i); }
        void seleziona(int) override {}
        void mostraContatore(bool) override {}
        void scriviContatore(const QString& t) override {
            if (mov && t == QStringLiteral(" 1500") && alMillecinquecento)
                std::exchange(alMillecinquecento, nullptr)();
        }
        void elaboraEventi() override {}
    } spia;
    std::mutex m;
    std::condition_variable cv;
    bool finito = false;
    std::thread sblocco;
    QElapsedTimer orologio;
    spia.alMillecinquecento = [&] {
        ASSERT_EQ(::kill(pid_t(processo), SIGSTOP), 0);
        orologio.start();
        sblocco = std::thread([&] {
            std::unique_lock l(m);
            cv.wait_for(l, std::chrono::seconds(20), [&] { return finito; });
            ::kill(pid_t(processo), SIGCONT);
        });
    };
    registro::installa(&spia);
    esegui();
    const qint64 durata = orologio.isValid() ? orologio.elapsed() : -1;
    registro::installa(nullptr);
    {
        std::lock_guard l(m);
        finito = true;
    }
    cv.notify_all();
    if (sblocco.joinable())
        sblocco.join();
    ASSERT_GE(durata, 0) << "mai congelato";

    EXPECT_LT(durata, 10000);
    const qsizetype i = spia.righe.indexOf(QStringLiteral("Trasferimento mov.cont."));
    ASSERT_GE(i, 0);
    ASSERT_EQ(spia.righe.size(), i + 2) << spia.righe.mid(i).join(u'\n').toStdString();
    EXPECT_TRUE(spia.righe.last().startsWith(QStringLiteral("Importazione interrotta al passo \"Trasferimento mov.cont.\": "
                                                            "il record 1 dell'archivio (chiave \"0000001\")")))
        << spia.righe.last().toStdString();
    // A COMMIT the server had received before it froze ends once it is let go: the run
    // then says that the first group's commit was cut and may have been stored.
    const bool incerto = spia.righe.last().contains(QStringLiteral("la conferma dei record da 1 a 1000 si è "
                                                                  "interrotta con la connessione"));
    const qint64 righe = db_->conta("mov_contabili");
    EXPECT_TRUE(righe == 0 || (incerto && righe == 1000)) << righe << ": " << spia.righe.last().toStdString();
}

// A COMMIT the server refuses with a definite error of the database itself (a full disk,
// a statement cancelled at its time limit, a database made read-only) stored nothing: the
// run stops there and its last line says the group was not stored, never that it may
// have been. (A deferred check raises the error at the COMMIT itself.)
TEST_P(TrasferimentoServer, UnaConfermaRifiutataDalServerNonERegistrataELoDice)
{
    std::vector<std::pair<QString, RecordMovimento>> mc;
    for (int i = 1; i <= 5; ++i) {
        RecordMovimento m;
        m.des = QStringLiteral("riga %1").arg(i);
        mc.emplace_back(QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0')), m);
    }
    sorgente_.inst().scrivi<RecordMovimento>(Archivio::Mc, SorgenteProva::codice(), SorgenteProva::anno(), mc);
    for (const char* stato : {"53100", "57014", "25006"}) {
        SCOPED_TRACE(stato);
        ASSERT_TRUE(db_->esegui(QStringLiteral(
            "CREATE OR REPLACE FUNCTION rifiuta_conferma() RETURNS trigger LANGUAGE plpgsql AS "
            "$$BEGIN RAISE EXCEPTION 'conferma rifiutata' USING ERRCODE = '%1'; END$$").arg(QLatin1String(stato))));
        ASSERT_TRUE(db_->esegui(QStringLiteral("DROP TRIGGER IF EXISTS rifiuta_conferma ON mov_contabili")));
        ASSERT_TRUE(db_->esegui(QStringLiteral(
            "CREATE CONSTRAINT TRIGGER rifiuta_conferma AFTER INSERT ON mov_contabili DEFERRABLE INITIALLY DEFERRED "
            "FOR EACH ROW EXECUTE FUNCTION rifiuta_conferma()")));
        ASSERT_TRUE(db_->apriConnessione());
        sorgente_.preparaStato();
        esegui();
        const QStringList r = righe();
        const qsizetype i = r.indexOf(QStringLiteral("Trasferimento mov.cont."));
        ASSERT_GE(i, 0);
        ASSERT_EQ(r.size(), i + 2) << r.mid(i).join(u'\n').toStdString();
        const QString fermata = r.last();
        EXPECT_TRUE(fermata.startsWith(QStringLiteral("Importazione interrotta al passo \"Trasferimento mov.cont.\": "
                                                      "il record 1 dell'archivio (chiave \"0000001\") e i successivi "
                                                      "non sono stati registrati (il database ha rifiutato la conferma "
                                                      "dei record da 1 a 5, che non ha registrato)")))
            << fermata.toStdString();
        EXPECT_FALSE(fermata.contains(QStringLiteral("potrebbe"))) << fermata.toStdString();
        EXPECT_EQ(db_->conta("mov_contabili"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Motori, Trasferimento, ::testing::Values(db::Motore::Sqlite, db::Motore::Postgres),
                         [](const auto& i) { return i.param == db::Motore::Sqlite ? "Sqlite" : "Postgres"; });
INSTANTIATE_TEST_SUITE_P(Motori, TrasferimentoServer, ::testing::Values(db::Motore::Postgres),
                         [](const auto&) { return "Postgres"; });

// ---------------------------------------------------------------- rules

class Regole : public Trasferimento {};

// Val of the VAT codes' keys: blanks anywhere, a trailing letter, "&H".
TEST_P(Regole, ValDelleChiavi)
{
    RecordCodiceIva c;
    const std::pair<const char*, int> casi[] = {{"1 2", 12}, {"12A", 12}, {"  07", 7}, {"&H10", 16}};
    std::vector<std::pair<QString, RecordCodiceIva>> righe;
    for (const auto& [chiave, id] : casi) {
        c.codice_iva = QString::fromLatin1(chiave);
        righe.emplace_back(QString::fromLatin1(chiave), c);
    }
    sorgente_.inst().scrivi<RecordCodiceIva>(Archivio::Civa, SorgenteProva::codice(), SorgenteProva::anno(), righe);
    esegui();
    for (const auto& [chiave, id] : casi)
        EXPECT_EQ(v("SELECT ID FROM codici_iva WHERE codice_iva = ?", {QString::fromLatin1(chiave)}).toInt(), id) << chiave;
}

// First and last character of registro; "//" for an empty date where it is always turned.
TEST_P(Regole, RegistroEDateVuote)
{
    struct Caso { const char* registro; double numero; int sospesa; };
    const Caso casi[] = {{"1x", 1, 1}, {"1X", 1, 0}, {"12", 1, 0}, {"", 0, 0}, {"x", 0, 1}};
    std::vector<std::pair<QString, RecordIvaAcquisti>> righe;
    int n = 0;
    for (const Caso& c : casi) {
        RecordIvaAcquisti r;
        r.numero_prot = QString::number(++n);
        r.registro = QString::fromLatin1(c.registro);
        righe.emplace_back(QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')), r);
    }
    sorgente_.inst().scrivi<RecordIvaAcquisti>(Archivio::Ia, SorgenteProva::codice(), SorgenteProva::anno(), righe);
    sorgente_.inst().scrivi<RecordIvaCorrispettivi>(Archivio::Ic, SorgenteProva::codice(), SorgenteProva::anno(),
                                                    {{QStringLiteral("1"), RecordIvaCorrispettivi{}}});
    esegui();
    n = 0;
    for (const Caso& c : casi) {
        ++n;
        EXPECT_DOUBLE_EQ(v("SELECT registro FROM iva_acquisti WHERE numero_prot = ?", {n}).toDouble(), c.numero) << c.registro;
        EXPECT_EQ(v("SELECT testivasospesa FROM iva_acquisti WHERE numero_prot = ?", {n}).toInt(), c.sospesa) << c.registro;
    }
    EXPECT_EQ(v("SELECT data_registrazione FROM iva_corrispettivi").toString(), "//");
}

// Text-number counters round half to even; an invalid or empty date leaves prdata alone.
TEST_P(Regole, ContatoriATesto)
{
    const std::pair<const char*, const char*> righeProg[] = {
        {"regia1", "x"}, {"regia2", "x"}, {"regia5", "x"}, {"regiv4", "x"}, {"scafornrd", "x"}};
    for (const auto& [k, d] : righeProg)
        ASSERT_TRUE(db_->esegui(QStringLiteral("INSERT INTO prog (idprog, prnumero, prdata) VALUES (?, 0, ?)"),
                                {QString::fromLatin1(k), QString::fromLatin1(d)}));
    sorgente_.inst().scrivi<archivi::RecordProgressivo>(
        Archivio::Pr, SorgenteProva::codice(), SorgenteProva::anno(),
        {{QStringLiteral("regia1"), {7, QStringLiteral("12.5")}},
         {QStringLiteral("regia2"), {7, QStringLiteral("13.5")}},
         {QStringLiteral("regia5"), {9, QStringLiteral("3E9")}},
         {QStringLiteral("mc"), {2147483000, QString()}},
         {QStringLiteral("regiv4"), {7, QString()}},
         {QStringLiteral("scafornrd"), {0, QStringLiteral("20041231")}},
         {QStringLiteral("Conto"), {120, QString()}},
         {QStringLiteral("x'y"), {9, QString()}}});
    esegui();
    // The key goes into the query bound: a quote in it finds no row and costs no line.
    const QStringList r = righe();
    const qsizetype i = r.indexOf(QStringLiteral("Trasferimento pr."));
    ASSERT_GE(i, 0);
    // A number beyond 32 bits, moved on or read from the text, is an overflow with its
    // line; the source number is written.
    EXPECT_EQ(r.mid(i + 1, 3), (QStringList{QStringLiteral("Overflow"), QStringLiteral("Overflow"), QStringLiteral("Trasferiti: 7")}));
    EXPECT_EQ(v("SELECT prnumero FROM prog WHERE idprog = 'mc'").toInt(), 2147483000);
    EXPECT_EQ(v("SELECT prnumero FROM prog WHERE idprog = 'regia5'").toInt(), 9);
    EXPECT_EQ(v("SELECT prdata FROM prog WHERE idprog = 'regia5'").toString(), "x");
    EXPECT_EQ(v("SELECT prnumero FROM prog WHERE idprog = 'regia1'").toInt(), 12);
    EXPECT_EQ(v("SELECT prnumero FROM prog WHERE idprog = 'regia2'").toInt(), 14);
    EXPECT_EQ(v("SELECT prnumero FROM prog WHERE idprog = 'regiv4'").toInt(), 0);
    EXPECT_EQ(v("SELECT prdata FROM prog WHERE idprog = 'regia1'").toString(), "x");
    EXPECT_EQ(v("SELECT prnumero FROM prog WHERE idprog = 'scafornrd'").toInt(), 1000);
    EXPECT_EQ(v("SELECT prdata FROM prog WHERE idprog = 'scafornrd'").toString(), "31/12/2004");
    // A key that differs from "conto" in letter case finds its row but is not moved on.
    EXPECT_EQ(v("SELECT prnumero FROM prog WHERE idprog = 'conto'").toInt(), 120);
}

// An asset that claims more lines than the record holds: lines 0 to 60 and one line.
TEST_P(Regole, BeneConPiuDi60Righe)
{
    RecordBeneAmm b;
    b.descrizione = QStringLiteral("Impianto");
    b.righe = 75;
    b.anno[60] = 2060;
    sorgente_.inst().scrivi<RecordBeneAmm>(Archivio::Ba, SorgenteProva::codice(), SorgenteProva::anno(),
                                           {{QStringLiteral("00009"), b}});
    esegui();
    EXPECT_EQ(v("SELECT COUNT(*) FROM beni_amm_righe WHERE idbeni_amm = 9").toInt(), 61);
    EXPECT_EQ(v("SELECT MAX(Numero) FROM beni_amm_righe").toInt(), 60);
    EXPECT_EQ(v("SELECT righe FROM beni_amm WHERE idbeni_amm = 9").toInt(), 75);
    const QStringList r = righe();
    const qsizetype i = r.indexOf(QStringLiteral("Trasferimento beni amm."));
    ASSERT_GE(i, 0);
    EXPECT_TRUE(r.at(i + 1).contains(QStringLiteral("75"))) << r.at(i + 1).toStdString();
    EXPECT_EQ(r.at(i + 2), QStringLiteral("Trasferiti: 1"));
}

// A customer column the table lacks: the row goes in without it, with the two lines.
TEST_P(Regole, ColonnaMancanteDiUnCliente)
{
    ASSERT_TRUE(db_->esegui(QStringLiteral("ALTER TABLE clienti DROP COLUMN fax")));
    db_->conn().chiudi();
    ASSERT_TRUE(db_->apriConnessione());
    sorgente_.inst().scrivi<RecordPianoConti>(Archivio::Pc, SorgenteProva::codice(), SorgenteProva::anno(),
                                              {{QStringLiteral("00120"), nominativo(QStringLiteral("c"), QStringLiteral("Bianchi spa"))}});
    esegui();
    const QStringList r = righe();
    const qsizetype i = r.indexOf(QStringLiteral("Trasferimento clienti"));
    ASSERT_GE(i, 0);
    EXPECT_EQ(r.at(i + 1), QStringLiteral("Il cliente: Bianchi spa potrebbe non essere stato trasferito. "
                                          "Verificare sul nuovo database se è stato trasferito."));
    EXPECT_TRUE(r.at(i + 2).contains(QStringLiteral("fax")));
    EXPECT_EQ(r.at(i + 3), QStringLiteral("Trasferiti: 1"));
    EXPECT_EQ(db_->conta("clienti"), 1);
}

// The settings and control records missing from archives that open: the read is
// reported, rows 1 of parametri and controllo keep what they had, and the reminder lines
// are empty rather than the texts an earlier import of the session left behind.
TEST_P(Regole, ChiaveUnoMancanteNonSovrascrive)
{
    fonte::RecParam().testo[3] = QStringLiteral("Sollecito di un'altra azienda");
    RecordParametri p;
    p.codice_iva_spese_bollo = QStringLiteral("4");
    sorgente_.inst().scrivi<RecordParametri>(Archivio::Param, SorgenteProva::codice(), SorgenteProva::anno(),
                                             {{QStringLiteral("2"), p}});
    sorgente_.inst().scrivi<RecordControllo>(Archivio::Ct, SorgenteProva::codice(), SorgenteProva::anno(),
                                             {{QStringLiteral("2"), RecordControllo{}}});
    esegui();
    const QStringList r = righe();
    EXPECT_EQ(r.count(QStringLiteral("Errore:  4 Operazione: lettura dati Archivio: parametri")), 2);
    EXPECT_EQ(r.count(QStringLiteral("Errore:  4 Operazione: lettura dati Archivio: componente")), 1);
    EXPECT_EQ(db_->conta("testo_soll"), 12);
    EXPECT_EQ(v("SELECT COUNT(*) FROM testo_soll WHERE Testo <> ''").toInt(), 0);
    EXPECT_EQ(v("SELECT codice_iva_spese_bollo FROM parametri WHERE idparametri = 1").toString(), "15");
    EXPECT_EQ(v("SELECT controllo_bil FROM controllo WHERE idcontrollo = 1").toString(), "01/01/2000");
}

// Values a column cannot hold (an overflow, an infinity, not a number) leave the column
// unset with a line, and the row goes in without it; whole-number columns take the
// nearest whole number, a half going to the even one; a NUL character leaves a text. The
// rows come out the same on both engines.
TEST_P(Regole, ValoriNonScrivibiliInteriETestiUgualiSuEntrambiIMotori)
{
    const double infinito = std::numeric_limits<double>::infinity();
    RecordPianoConti cliente = nominativo(QStringLiteral("c"), QStringLiteral("Bianchi spa"));
    cliente.agente1 = QStringLiteral("1E400");  // Val itself overflows
    cliente.agente2 = QStringLiteral("1E20");   // beyond a 64-bit whole number
    cliente.fido = 1e300;                       // beyond a money column
    cliente.fatturato = -infinito;
    cliente.sconto_cassa = std::numeric_limits<double>::quiet_NaN();
    cliente.provv1 = 2.5;
    cliente.fatturato_ap = 1234.5;
    cliente.indirizzo = QStringLiteral("Via") + QChar(0) + QStringLiteral("Roma 1");
    cliente.dest1[2] = QStringLiteral("Magazzino") + QChar(0);
    cliente.saldo_finale = 7;
    // A key that cannot be computed: the customer cannot be written, nor its sub-account
    // and destinations.
    RecordPianoConti senzaChiave = nominativo(QStringLiteral("c"), QStringLiteral("Chiave enorme"));
    sorgente_.inst().scrivi<RecordPianoConti>(
        Archivio::Pc, SorgenteProva::codice(), SorgenteProva::anno(),
        {{QStringLiteral("00060"), archivi::Conto(QStringLiteral("Conto"), QStringLiteral("3.7"))},
         {QStringLiteral("00061.5"), archivi::Sottoconto(QStringLiteral("Sotto"), QStringLiteral("3.7"), QStringLiteral("52.5"))},
         {QStringLiteral("00120"), cliente},
         {QStringLiteral("1E400"), senzaChiave},
         {QStringLiteral("2E400"), archivi::Mastro(QStringLiteral("Numero enorme"))}});
    const std::pair<const char*, qint64> chiaviIva[] = {
        {"6.5", 6}, {"7.5", 8}, {"-2.5", -2}, {"2.49", 2}, {"1E10", 0}};
    std::vector<std::pair<QString, RecordCodiceIva>> iva;
    for (const auto& [chiave, id] : chiaviIva) {
        RecordCodiceIva c;
        c.codice_iva = QString::fromLatin1(chiave);
        iva.emplace_back(QString::fromLatin1(chiave), c);
    }
    sorgente_.inst().scrivi<RecordCodiceIva>(Archivio::Civa, SorgenteProva::codice(), SorgenteProva::anno(), iva);
    esegui();

    // Whole numbers: the column and the structure code made from it agree.
    EXPECT_EQ(v("SELECT idmastro FROM conti WHERE idconto = 60"), QVariant(4));
    const QVariant s62 = v("SELECT idmastro || ' ' || idconto || ' ' || idmastroconto FROM sottoconti WHERE idsottoconto = 62");
    EXPECT_EQ(s62.toString(), QStringLiteral("4 52 000040005200062"));
    for (const auto& [chiave, id] : chiaviIva)
        EXPECT_EQ(v("SELECT ID || '' FROM codici_iva WHERE codice_iva = ?", {QString::fromLatin1(chiave)}).toString(),
                  QString::number(id)) << chiave;

    // The customer is in with its sub-account and destinations; what could not be written
    // keeps the column's default.
    EXPECT_EQ(v("SELECT agente1 || ' ' || agente2 FROM clienti WHERE idcliente = 120").toString(), QStringLiteral("0 0"));
    const std::pair<const char*, double> importi[] = {
        {"fido", 0}, {"fatturato", 0}, {"sconto_cassa", 0}, {"provv1", 2.5}, {"fatturato_ap", 1234.5}};
    for (const auto& [colonna, atteso] : importi) {
        const QVariant x = v(QStringLiteral("SELECT %1 FROM clienti WHERE idcliente = 120").arg(QLatin1String(colonna)));
        EXPECT_FALSE(x.isNull()) << colonna;
        EXPECT_DOUBLE_EQ(x.toDouble(), atteso) << colonna;
    }
    EXPECT_EQ(v("SELECT indirizzo FROM clienti WHERE idcliente = 120").toString(), QStringLiteral("ViaRoma 1"));
    EXPECT_EQ(v("SELECT dest1 FROM destclienti WHERE idcliente = 120 AND Numero = 2").toString(), QStringLiteral("Magazzino"));
    EXPECT_DOUBLE_EQ(v("SELECT saldo_finale FROM sottoconti WHERE idsottoconto = 120").toDouble(), 7);
    EXPECT_EQ(db_->conta("clienti"), 1);
    EXPECT_EQ(db_->conta("destclienti"), 30);
    EXPECT_EQ(v("SELECT COUNT(*) FROM sottoconti WHERE tipo2 = 'c'").toInt(), 1);

    const QStringList r = righe();
    auto passo = [&r](const char* inizio, const char* dopo) {
        const qsizetype i = r.indexOf(QString::fromUtf8(inizio));
        const qsizetype j = r.indexOf(QString::fromUtf8(dopo));
        return i >= 0 && j > i ? r.mid(i + 1, j - i - 1) : QStringList();
    };
    // A group number that cannot be computed: the test above 50 fails with its line, the
    // number with its own, and the row without a number is refused on both engines.
    const QStringList mastri = passo("Trasferimento mastri", "Trasferimento conti");
    ASSERT_EQ(mastri.size(), 4) << mastri.join(u'\n').toStdString();
    EXPECT_EQ(mastri.at(0), QStringLiteral("Overflow"));
    // The value named as the archive holds it, not as the number it gave.
    EXPECT_TRUE(mastri.at(1).startsWith(QStringLiteral("Overflow: il valore \"2E400\" non rientra nella colonna idmastro "
                                                       "della tabella mastri")))
        << mastri.at(1).toStdString();
    EXPECT_TRUE(mastri.at(2).startsWith(QStringLiteral("Riga non scritta nella tabella mastri"))) << mastri.at(2).toStdString();
    EXPECT_EQ(db_->conta("mastri"), 0);

    // One line for each column that could not be written, after the line naming the record.
    const QStringList clienti = passo("Trasferimento clienti", "Trasferimento fornitori");
    const QString premessa = QStringLiteral("Il cliente: Bianchi spa potrebbe non essere stato trasferito. "
                                            "Verificare sul nuovo database se è stato trasferito.");
    for (const char* colonna : {"agente1", "agente2", "fido", "fatturato", "sconto_cassa"}) {
        const QString nome = QStringLiteral(" ") + QLatin1String(colonna) + QStringLiteral(" ");
        const qsizetype k = clienti.indexOf(QRegularExpression(QStringLiteral(".*colonna") + nome + QStringLiteral("della tabella clienti.*")));
        ASSERT_GT(k, 0) << colonna << "\n" << clienti.join(u'\n').toStdString();
        EXPECT_EQ(clienti.at(k - 1), premessa) << colonna;
    }
    EXPECT_EQ(clienti.count(premessa), 5) << clienti.join(u'\n').toStdString();
    EXPECT_EQ(clienti.filter(QStringLiteral("Overflow: il valore \"1E400\" non rientra nella colonna agente1 della tabella "
                                            "clienti")).size(), 1)
        << clienti.join(u'\n').toStdString();
    // A column is spelled the same on both engines (the catalogue of one keeps the
    // model's capitals, the other's folds them).
    const QStringList righeIva = passo("Trasferimento codici iva", "Trasferimento codici pag.");
    EXPECT_EQ(righeIva.filter(QStringLiteral("Overflow: il valore \"1E10\" non rientra nella colonna ID della tabella "
                                        "codici_iva")).size(), 1)
        << righeIva.join(u'\n').toStdString();
    EXPECT_EQ(clienti.last(), QStringLiteral("Trasferiti: 2"));
    for (const QString& riga : r)
        EXPECT_FALSE(riga.contains(u'\n')) << riga.toStdString();
}

// Without an open connection nothing can be stored: the run stops at its first step with
// one line that names the step and the first record, and says it did not complete.
TEST_P(Regole, ConnessioneNonApertaFermaIlTrasferimento)
{
    sorgente_.inst().scrivi<RecordPianoConti>(Archivio::Pc, SorgenteProva::codice(), SorgenteProva::anno(),
                                              {{QStringLiteral("00051"), archivi::Mastro(QStringLiteral("Beni"))}});
    db_->conn().chiudi();
    const std::optional<registro::Interruzione> fermata = TrasferisciArchivi(db_->conn());
    const QStringList r = righe();
    ASSERT_EQ(r.size(), 2) << r.join(u'\n').toStdString();
    EXPECT_EQ(r.at(0), QStringLiteral("Trasferimento mastri"));
    EXPECT_TRUE(r.at(1).startsWith(QStringLiteral("Importazione interrotta al passo \"Trasferimento mastri\": dal record 1 "
                                                  "dell'archivio in poi nessun record è stato registrato. La connessione")))
        << r.at(1).toStdString();
    ASSERT_TRUE(fermata.has_value());
    EXPECT_EQ(fermata->passo, QStringLiteral("Trasferimento mastri"));
    EXPECT_TRUE(fermata->motivo.startsWith(db::descrizioneGuasto(db::Guasto::ConnessionePersa))) << fermata->motivo.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Motori, Regole, ::testing::Values(db::Motore::Sqlite, db::Motore::Postgres),
                         [](const auto& i) { return i.param == db::Motore::Sqlite ? "Sqlite" : "Postgres"; });

}  // namespace

int main(int argc, char** argv)
{
    prova_supporto::linguaDellaProva();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
