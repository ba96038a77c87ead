// The seeding of a new company database on both engines: the standard rows, the copies of
// the model's settings and layouts, the balances of the standard accounts from the
// source chart of accounts, and going on after failing statements.
#include "banco.h"

#include "comune/fisso.h"
#include "piattaforma/isam/isam.h"
#include "piattaforma/ui/messaggi.h"
#include "travix/console/registro.h"
#include "travix/archivi/stato.h"
#include "travix/iniziali/iniziali.h"
#include "travix/iniziali/recordset.h"
#include "travix/archivi/archivi.h"
#include "tests/supporto/sqlite_grezzo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>

#include <limits>
#include <set>

using prova_iniziali::Banco;
using prova_iniziali::Riga;

namespace {

// Only boxes with this title count as the seeding's own.
const QString Titolo = QStringLiteral("Errore scrittura sul database");

// The parameter chooses the engine of Banco: false for SQLite, true for PostgreSQL.
class Semina : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { ui::prova::avvia(); }
    void TearDown() override { ui::prova::ferma(); }

    // Skips a server case when no server is configured (fails when one is required).
    bool prepara(Banco& b) {
        // A PostgreSQL bench with no server and no requirement for one returns false without a
        // failure, so the caller skips. Any other failed bench is recorded as a test failure
        // carrying Banco's error.
        if (b.pronto())
            return true;
        if (b.postgres() && prova_iniziali::serverPg().isEmpty() && !prova_iniziali::pgObbligatorio())
            return false;
        ADD_FAILURE() << b.errore().toStdString();
        return false;
    }

    // Boxes with any other title are not counted.
    static int boxDellaSemina(const Banco& b) {
        int n = 0;
        for (const auto& x : b.box())
            if (x.titolo == Titolo) ++n;
        return n;
    }
};

// The do/while(0) makes the macro a single statement. When the bench is not ready, the case skips
// if nothing has failed yet, otherwise it just returns with the failure already recorded.
#define PREPARA(b)                                                  \
    do {                                                            \
        if (!prepara(b)) {                                          \
            if (!HasFailure()) GTEST_SKIP() << "server di prova assente"; \
            return;                                                 \
        }                                                           \
    } while (0)

// Money columns are compared in ten-thousandths, so cent(125000) is 12.5 and cent(12345678) is
// 1234.5678.
comune::Fisso cent(std::int64_t decimillesimi) { return comune::Fisso::daDecimillesimi(decimillesimi); }

QString t(const db::Campo& c) { return c.testo(); }

TEST_P(Semina, UnNuovoDatabaseRiceveLeRigheStandard) {
    Banco b(GetParam(), {}, {});
    PREPARA(b);
    b.scriviPc({});  // an empty chart: the balances find nothing
    b.semina();
    // gtest evaluates the streamed message only on failure, so first() is called only when the
    // list is not empty.
    EXPECT_TRUE(b.box().isEmpty()) << b.box().first().testo.toStdString();

    // Chart of accounts: ids, texts with their accents and capitals, parents, class
    // letters, structure codes; no balance set.
    struct M { int id; const char* d; const char* tipo; };
    const std::vector<M> mastri{{1, "Crediti", "p"}, {2, "Debiti", "p"}, {3, "Ricavi", "e"}, {4, "Costi", "e"}};
    auto rm = b.righe(QStringLiteral("select idmastro, Descrizione, Tipo, saldo_iniz, prog_dare, prog_avere, saldo_finale from mastri order by idmastro"));
    ASSERT_EQ(rm.size(), mastri.size());
    for (size_t i = 0; i < mastri.size(); ++i) {
        EXPECT_EQ(rm[i][0].intero(), mastri[i].id);
        EXPECT_EQ(t(rm[i][1]), QString::fromUtf8(mastri[i].d));
        EXPECT_EQ(t(rm[i][2]), QString::fromUtf8(mastri[i].tipo));
        // Columns 3 to 6 are saldo_iniz, prog_dare, prog_avere and saldo_finale, all zero.
        for (int k = 3; k <= 6; ++k) EXPECT_EQ(rm[i][k].fisso(), cent(0));
    }

    struct C { int id; const char* d; int mastro; const char* tipo; };
    // Account 21 is the only account under mastro 1 besides 5, and its number comes after the
    // sub-accounts 11 to 20.
    const std::vector<C> conti{{5, "Crediti clienti", 1, "p"},       {6, "Debiti verso fornitori", 2, "p"},
                               {7, "Agenti", 2, "p"},                {8, "Imposta Valore Aggiunto", 2, "p"},
                               {9, "Ricavi diversi", 3, "e"},        {10, "Costi diversi", 4, "e"},
                               {21, "Portafoglio effetti", 1, "p"}};
    auto rc = b.righe(QStringLiteral("select idconto, Descrizione, idmastro, Tipo from conti order by idconto"));
    ASSERT_EQ(rc.size(), conti.size());
    for (size_t i = 0; i < conti.size(); ++i) {
        EXPECT_EQ(rc[i][0].intero(), conti[i].id);
        EXPECT_EQ(t(rc[i][1]), QString::fromUtf8(conti[i].d));
        EXPECT_EQ(rc[i][2].intero(), conti[i].mastro);
        EXPECT_EQ(t(rc[i][3]), QString::fromUtf8(conti[i].tipo));
    }

    struct S { int id; const char* d; int mastro; int conto; const char* tipo; const char* codice; };
    // The structure code is mastro, account and sub-account, each padded to five digits: 2, 8 and
    // 11 give 000020000800011.
    const std::vector<S> sottoconti{
        {11, "Iva acquisti", 2, 8, "p", "000020000800011"},
        {12, "Iva vendite", 2, 8, "p", "000020000800012"},
        {13, "Iva corrispettivi", 2, 8, "p", "000020000800013"},
        {14, "Iva indetraibile", 2, 8, "p", "000020000800014"},
        {15, "Abbuoni su acquisti", 3, 9, "e", "000030000900015"},
        {16, "Rivalsa spese trasporto", 3, 9, "e", "000030000900016"},
        {17, "Rivalsa spese imballo", 3, 9, "e", "000030000900017"},
        {18, "Rivalsa spese varie", 3, 9, "e", "000030000900018"},
        {19, "Rivalsa spese bollo", 3, 9, "e", "000030000900019"},
        {20, "Abbuoni su vendite", 4, 10, "e", "000040001000020"},
        {22, "Crediti clienti ric. bancarie", 1, 21, "p", "000010002100022"},
        {25, "Iva ad esigibilità differita", 2, 8, "p", "000020000800025"},
        {26, "Iva a detraibilità differita", 2, 8, "p", "000020000800026"}};
    // Every sub-account has tipo2 "s" and a zero final balance.
    auto rs = b.righe(QStringLiteral("select idsottoconto, Descrizione, idmastro, idconto, Tipo, idmastroconto, tipo2, saldo_finale from sottoconti order by idsottoconto"));
    ASSERT_EQ(rs.size(), sottoconti.size());
    for (size_t i = 0; i < sottoconti.size(); ++i) {
        SCOPED_TRACE(sottoconti[i].id);
        EXPECT_EQ(rs[i][0].intero(), sottoconti[i].id);
        EXPECT_EQ(t(rs[i][1]), QString::fromUtf8(sottoconti[i].d));
        EXPECT_EQ(rs[i][2].intero(), sottoconti[i].mastro);
        EXPECT_EQ(rs[i][3].intero(), sottoconti[i].conto);
        EXPECT_EQ(t(rs[i][4]), QString::fromUtf8(sottoconti[i].tipo));
        EXPECT_EQ(t(rs[i][5]), QString::fromUtf8(sottoconti[i].codice));
        EXPECT_EQ(t(rs[i][6]), QStringLiteral("s"));
        EXPECT_EQ(rs[i][7].fisso(), cent(0));
    }

    // Counters: 102 keys, only three numbered, none dated.
    auto rp = b.righe(QStringLiteral("select idprog, prnumero, prdata from prog"));
    EXPECT_EQ(rp.size(), 102u);
    std::set<QString> chiavi;
    for (const Riga& r : rp) {
        chiavi.insert(t(r[0]));
        const QString k = t(r[0]);
        // Only "conto" (50), "magaz" (1) and "v" (110000) carry a number; every other key expects
        // 0.
        const qint64 atteso = k == QLatin1String("conto") ? 50 : k == QLatin1String("magaz") ? 1
                              : k == QLatin1String("v") ? 110000 : 0;
        EXPECT_EQ(r[1].intero(), atteso) << k.toStdString();
        EXPECT_EQ(t(r[2]), QString()) << k.toStdString();
    }
    // A set as large as the row count shows that no key repeats.
    EXPECT_EQ(chiavi.size(), 102u);
    for (const char* k : {"co", "co1", "co9", "ba", "ba2", "compodoc", "compodoc2", "xx", "xx3", "a20", "is", "paggiorn", "scafornrd"})
        EXPECT_TRUE(chiavi.count(QString::fromLatin1(k))) << k;
    if (!b.postgres()) {
        // In the order written: the rowid of an embedded table counts the inserts.
        auto ordine = b.righe(QStringLiteral("select idprog from prog order by rowid"));
        ASSERT_EQ(ordine.size(), 102u);
        EXPECT_EQ(t(ordine.front()[0]), QStringLiteral("conto"));
        EXPECT_EQ(t(ordine[1][0]), QStringLiteral("magaz"));
        // Index 52 is the 53rd insert.
        EXPECT_EQ(t(ordine[52][0]), QStringLiteral("mm"));
        EXPECT_EQ(t(ordine.back()[0]), QStringLiteral("v"));
    }

    // Warehouses 1 to 99, one blank, no leading zeros.
    auto rw = b.righe(QStringLiteral("select codice, des from NomeMagaz order by codice"));
    ASSERT_EQ(rw.size(), 99u);
    // Codes are integers, so row n-1 holds code n: row 0 is 1 with "Magazzino 1".
    for (int n = 1; n <= 99; ++n) {
        EXPECT_EQ(rw[n - 1][0].intero(), n);
        EXPECT_EQ(t(rw[n - 1][1]), QStringLiteral("Magazzino %1").arg(n));
    }

    // The control row, its date left to the schema.
    auto rk = b.righe(QStringLiteral("select idcontrollo, controllo_1, controllo_2, controllo_3, controllo_4, controllo_5, controllo_bil from controllo"));
    ASSERT_EQ(rk.size(), 1u);
    EXPECT_EQ(rk[0][0].intero(), 1);
    // Positions 1 to 6 are controllo_1 to controllo_5 and controllo_bil, each an empty text rather
    // than Null.
    for (int k = 1; k <= 6; ++k) {
        EXPECT_FALSE(rk[0][k].nullo());
        EXPECT_EQ(t(rk[0][k]), QString());
    }

    // The company row: the request's texts untrimmed, the rest empty texts.
    auto ra = b.righe(QStringLiteral("select archivio, Precedente, anno, Descrizione, indirizzo, citta, Iva, successivo from dati_azienda"));
    ASSERT_EQ(ra.size(), 1u);
    EXPECT_EQ(t(ra[0][0]), b.nomeNuovo());
    EXPECT_EQ(t(ra[0][2]), QStringLiteral("2024"));
    EXPECT_EQ(t(ra[0][3]), QStringLiteral("Rossi Forniture srl  "));
    // Precedente, indirizzo, citta, Iva and successivo are empty texts, not Null.
    for (int k : {1, 4, 5, 6, 7}) {
        EXPECT_FALSE(ra[0][k].nullo());
        EXPECT_EQ(t(ra[0][k]), QString());
    }

    // Settings: rows 1 and 2 equal to the model's over positions 0 to 115.
    const QString qp = QStringLiteral("select * from parametri order by idparametri");
    // Both reads use select *, so the positions line up. Any column after position 115 is not
    // compared.
    auto nuovi = b.righe(qp);
    auto modello = b.righe(b.modello, qp);
    ASSERT_EQ(nuovi.size(), 2u);
    ASSERT_EQ(modello.size(), 2u);
    for (size_t r = 0; r < 2; ++r)
        for (int i = 0; i <= 115; ++i)
            EXPECT_EQ(nuovi[r][i].valore(), modello[r][i].valore()) << "riga " << r << " posizione " << i;
}

TEST_P(Semina, LaRigaAziendaPrendeLaRichiestaComeScritta) {
    // The blanks around the name must survive into the company row, and the process id keeps the
    // name distinct between processes.
    Banco b(GetParam(), {}, QStringLiteral(" nuova_%1 ").arg(QCoreApplication::applicationPid()));
    PREPARA(b);
    b.scriviPc({});
    // The request's company name with its blanks, as the company list shows it.
    archivi::stato.ChiaveRecord = QStringLiteral("001");
    b.semina();
    auto ra = b.righe(QStringLiteral("select archivio, anno, Descrizione from dati_azienda"));
    ASSERT_EQ(ra.size(), 1u);
    EXPECT_EQ(t(ra[0][0]), b.nomeNuovo());
    EXPECT_EQ(t(ra[0][1]), QStringLiteral("2024"));
    EXPECT_EQ(t(ra[0][2]), QStringLiteral("Rossi Forniture srl  "));
    EXPECT_EQ(archivi::stato.ChiaveRecord, QStringLiteral("001"));
}

TEST_P(Semina, LeCopieDeiModuliPortanoIlPrefissoSuEntrambiILatiDelLegame) {
    // The prefix is added even when the name already starts with it, so "@@X" becomes "@@@@X". A
    // Null name stays Null in all three tables.
    Banco b(GetParam(),
            {
                // Only the layouts below: the model's own sample layouts are taken out.
                QStringLiteral("delete from modulo_righe"),
                QStringLiteral("delete from modulo_campi"),
                QStringLiteral("delete from moduli"),
                // Eighth column of moduli set in the model: the copy leaves it to the default.
                QStringLiteral("insert into moduli (nome, righe_bordi, righe, colonne, righe_x, righe_y, Test, righe_colore_bordo) values ('Fattura', 'tb', 3, 4, 1.5, 2.5, 1, 255)"),
                QStringLiteral("insert into moduli (nome, righe_bordi, righe_colore_bordo) values (NULL, 'n', 255)"),
                QStringLiteral("insert into moduli (nome, righe_bordi, righe_colore_bordo) values ('@@X', 'x', 255)"),
                QStringLiteral("insert into modulo_campi (modulo, numero, campo_testo, linea_colore) values ('Fattura', 1, 'Totale', 7)"),
                QStringLiteral("insert into modulo_campi (modulo, numero, campo_testo) values ('Fattura', 2, 'Data')"),
                QStringLiteral("insert into modulo_campi (modulo, numero, campo_testo) values ('@@X', 1, 'x')"),
                QStringLiteral("insert into modulo_righe (modulo, numero, riga_testo) values ('Fattura', 1, 'riga')"),
                QStringLiteral("insert into modulo_righe (modulo, numero, riga_testo) values (NULL, 2, 'orfana')"),
                // A Null among the copied positions of a table without prefix stays Null.
                QStringLiteral("insert into bilancio_pers (idbilancio_pers, descrizione, numero, tipo, segno, formula) values (4, 'Attivo', 1, 'a', -1, NULL)"),
                QStringLiteral("insert into bilancio_pers_conti (idbilancio_pers_conti, idbilancio_pers, numero, idmastroconto, segno, descrizione) values (9, 4, 2, '000010000500000', 1, ' spazi ')"),
                QStringLiteral("insert into parnot (idparnot, nota1, nota35) values (3, 'prima', 'ultima')"),
            });
    PREPARA(b);
    b.scriviPc({});
    b.semina();
    EXPECT_TRUE(b.box().isEmpty()) << b.box().first().testo.toStdString();

    // Ordered by righe_bordi, the rows come out as the Null one, "Fattura" and "@@X", whatever
    // their prefixed names.
    auto mod = b.righe(QStringLiteral("select nome, righe_bordi, righe, colonne, righe_x, righe_y, Test, righe_colore_bordo from moduli order by righe_bordi"));
    ASSERT_EQ(mod.size(), 3u);
    // by righe_bordi: "n", "tb", "x"
    EXPECT_TRUE(mod[0][0].nullo());
    EXPECT_EQ(t(mod[1][0]), QStringLiteral("@@Fattura"));
    EXPECT_EQ(t(mod[2][0]), QStringLiteral("@@@@X"));
    EXPECT_EQ(mod[1][2].intero(), 3);
    EXPECT_EQ(mod[1][3].intero(), 4);
    EXPECT_DOUBLE_EQ(mod[1][4].numero(), 1.5);
    EXPECT_DOUBLE_EQ(mod[1][5].numero(), 2.5);
    EXPECT_EQ(mod[1][6].intero(), 1);
    // The model set 255 on every row, yet each copy holds 0.
    for (const Riga& r : mod) {
        EXPECT_FALSE(r[7].nullo());
        EXPECT_EQ(r[7].intero(), 0);
    }

    // Fields and lines still find their layout.
    auto campi = b.righe(QStringLiteral("select c.modulo, c.numero, c.campo_testo, c.linea_colore from modulo_campi c join moduli m on m.nome = c.modulo order by c.modulo, c.numero"));
    ASSERT_EQ(campi.size(), 3u);
    EXPECT_EQ(t(campi[0][0]), QStringLiteral("@@@@X"));
    EXPECT_EQ(t(campi[1][0]), QStringLiteral("@@Fattura"));
    EXPECT_EQ(t(campi[1][2]), QStringLiteral("Totale"));
    EXPECT_EQ(campi[1][3].intero(), 7);  // position 28, the last copied
    EXPECT_EQ(t(campi[2][2]), QStringLiteral("Data"));
    auto righe = b.righe(QStringLiteral("select modulo, riga_testo from modulo_righe order by numero"));
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_EQ(t(righe[0][0]), QStringLiteral("@@Fattura"));
    // The orphan line keeps its Null and joins no layout, so only one line matches.
    EXPECT_TRUE(righe[1][0].nullo());
    EXPECT_EQ(b.righe(QStringLiteral("select count(*) from modulo_righe r join moduli m on m.nome = r.modulo"))[0][0].intero(), 1);

    // bilancio_pers has no prefix column: the id, the negative sign and the Null formula come
    // through unchanged.
    auto bp = b.righe(QStringLiteral("select idbilancio_pers, descrizione, numero, tipo, segno, formula from bilancio_pers"));
    ASSERT_EQ(bp.size(), 1u);
    EXPECT_EQ(bp[0][0].intero(), 4);
    EXPECT_EQ(bp[0][4].intero(), -1);
    EXPECT_TRUE(bp[0][5].nullo());
    auto bpc = b.righe(QStringLiteral("select idbilancio_pers_conti, idmastroconto, descrizione from bilancio_pers_conti"));
    ASSERT_EQ(bpc.size(), 1u);
    // Texts are copied untrimmed, leading and trailing blanks included.
    EXPECT_EQ(t(bpc[0][1]), QStringLiteral("000010000500000"));
    EXPECT_EQ(t(bpc[0][2]), QStringLiteral(" spazi "));
    auto pn = b.righe(QStringLiteral("select idparnot, nota1, nota35 from parnot"));
    ASSERT_EQ(pn.size(), 1u);
    EXPECT_EQ(t(pn[0][1]), QStringLiteral("prima"));
    EXPECT_EQ(t(pn[0][2]), QStringLiteral("ultima"));
}

TEST_P(Semina, ISaldiDelPianoContiSorgenteArrivanoEsatti) {
    Banco b(GetParam());
    PREPARA(b);
    // Key "00008" under mastro 00002 feeds standard account 8; its description keeps the trailing
    // blanks.
    archivi::RecordPianoConti iva = archivi::Conto(QStringLiteral("IVA c/erario   "), QStringLiteral("00002"));
    iva.saldo_iniz = 1234.5678;
    iva.prog_dare = 0.1;
    iva.prog_avere = -98765.4321;
    iva.saldo_finale = 0;
    archivi::RecordPianoConti crediti = archivi::Mastro(QStringLiteral("Crediti diversi"));
    crediti.saldo_finale = 10;
    archivi::RecordPianoConti sosp = archivi::Sottoconto(QStringLiteral("Iva sospesa"), QStringLiteral("00002"), QStringLiteral("00008"));
    sosp.saldo_iniz = 99;
    archivi::RecordPianoConti banca = archivi::Sottoconto(QStringLiteral("Ric. bancarie"), QStringLiteral("00001"), QStringLiteral("00021"));
    banca.prog_dare = 7.25;
    archivi::RecordPianoConti altro = archivi::Sottoconto(QStringLiteral("Cassa"), QStringLiteral("00001"), QStringLiteral("00005"));
    altro.saldo_iniz = 5;
    b.scriviPc({{QStringLiteral("00008"), iva},
                {QStringLiteral("00001"), crediti},
                {QStringLiteral("00025"), sosp},     // never read
                {QStringLiteral("00022"), banca},    // the last read
                {QStringLiteral("00030"), altro}});  // not a standard number
    b.semina();
    EXPECT_TRUE(b.box().isEmpty()) << b.box().first().testo.toStdString();

    auto c8 = b.righe(QStringLiteral("select Descrizione, saldo_iniz, prog_dare, prog_avere, saldo_finale, idmastro, Tipo from conti where idconto = 8"));
    ASSERT_EQ(c8.size(), 1u);
    EXPECT_EQ(t(c8[0][0]), QStringLiteral("IVA c/erario   "));
    // Each balance is stored exactly: 1234.5678 gives 12345678, 0.1 gives 1000 and -98765.4321
    // gives -987654321.
    EXPECT_EQ(c8[0][1].fisso(), cent(12345678));
    EXPECT_EQ(c8[0][2].fisso(), cent(1000));
    EXPECT_EQ(c8[0][3].fisso(), cent(-987654321));
    EXPECT_EQ(c8[0][4].fisso(), cent(0));
    EXPECT_EQ(c8[0][5].intero(), 2);   // the parent and the class stay standard
    EXPECT_EQ(t(c8[0][6]), QStringLiteral("p"));

    // Mastro 1 takes both its description and its balance from key "00001": 10 becomes 100000.
    auto m1 = b.righe(QStringLiteral("select Descrizione, saldo_finale from mastri where idmastro = 1"));
    EXPECT_EQ(t(m1[0][0]), QStringLiteral("Crediti diversi"));
    EXPECT_EQ(m1[0][1].fisso(), cent(100000));
    // Sub-account 22 takes prog_dare 7.25, stored as 72500, along with the description from the
    // archive.
    auto s22 = b.righe(QStringLiteral("select Descrizione, prog_dare from sottoconti where idsottoconto = 22"));
    EXPECT_EQ(t(s22[0][0]), QStringLiteral("Ric. bancarie"));
    EXPECT_EQ(s22[0][1].fisso(), cent(72500));

    // Keys the archive lacks, and the deferred-VAT sub-account, keep the standard rows.
    auto c21 = b.righe(QStringLiteral("select Descrizione, saldo_iniz, saldo_finale from conti where idconto = 21"));
    EXPECT_EQ(t(c21[0][0]), QStringLiteral("Portafoglio effetti"));
    EXPECT_EQ(c21[0][1].fisso(), cent(0));
    auto s25 = b.righe(QStringLiteral("select Descrizione, saldo_iniz from sottoconti where idsottoconto = 25"));
    EXPECT_EQ(t(s25[0][0]), QStringLiteral("Iva ad esigibilità differita"));
    EXPECT_EQ(s25[0][1].fisso(), cent(0));
    // Key "00030" adds no row, so the count stays at the standard 13.
    EXPECT_EQ(b.righe(QStringLiteral("select count(*) from sottoconti"))[0][0].intero(), 13);
}

// Balances a money column cannot hold (beyond its range, an infinity, not a number) leave
// their columns as they were, with one box each; the rest of the row is written.
TEST_P(Semina, ISaldiNonScrivibiliLascianoLaColonnaConUnBox) {
    Banco b(GetParam());
    PREPARA(b);
    archivi::RecordPianoConti crediti = archivi::Mastro(QStringLiteral("Crediti diversi"));
    // 1e300 is beyond the column's range, and the infinity and the NaN cannot be stored at all.
    crediti.saldo_iniz = 1e300;
    crediti.prog_dare = std::numeric_limits<double>::infinity();
    crediti.prog_avere = std::numeric_limits<double>::quiet_NaN();
    crediti.saldo_finale = 12.5;
    b.scriviPc({{QStringLiteral("00001"), crediti}});
    b.semina();
    // One box for each unwritable balance, and every box names the mastri table.
    EXPECT_EQ(boxDellaSemina(b), 3);
    for (const auto& x : b.box())
        EXPECT_TRUE(x.testo.contains(QStringLiteral("tabella mastri"))) << x.testo.toStdString();

    auto m1 = b.righe(QStringLiteral("select Descrizione, saldo_iniz, prog_dare, prog_avere, saldo_finale from mastri where idmastro = 1"));
    ASSERT_EQ(m1.size(), 1u);
    EXPECT_EQ(t(m1[0][0]), QStringLiteral("Crediti diversi"));
    for (int k = 1; k <= 3; ++k) {
        EXPECT_FALSE(m1[0][k].nullo()) << k;
        EXPECT_EQ(m1[0][k].fisso(), cent(0)) << k;
    }
    // The writable balance still arrives: 12.5 becomes 125000.
    EXPECT_EQ(m1[0][4].fisso(), cent(125000));
}

TEST_P(Semina, UnPianoContiMancanteLasciaLaRigaDErroreNelRegistro) {
    Banco b(GetParam());
    PREPARA(b);
    registro::PulisciElenco();
    registro::AggiungiRiga(QStringLiteral("Inizio aggiornamento"));
    // The open-handle count is taken before seeding, to show that the failed open leaves no
    // archive handle behind.
    const int aperti = isam::HandleAperti();
    b.semina();  // no "pc" archive in the installation

    const QStringList righe = registro::Righe();
    // The start line plus a single error line naming the failed open and the chart of accounts.
    ASSERT_EQ(righe.size(), 2);
    EXPECT_TRUE(righe[1].startsWith(QStringLiteral("Errore:"))) << righe[1].toStdString();
    EXPECT_TRUE(righe[1].contains(QStringLiteral("apertura file"))) << righe[1].toStdString();
    EXPECT_TRUE(righe[1].contains(QStringLiteral("piano conti"))) << righe[1].toStdString();
    EXPECT_EQ(boxDellaSemina(b), 0);
    EXPECT_EQ(isam::HandleAperti(), aperti);
    // The standard rows stay as the model gave them, and later steps still ran.
    EXPECT_EQ(t(b.righe(QStringLiteral("select Descrizione from mastri where idmastro = 1"))[0][0]), QStringLiteral("Crediti"));
    EXPECT_EQ(b.righe(QStringLiteral("select count(*) from NomeMagaz"))[0][0].intero(), 99);
}

// A record of "pc" that is there but cannot be read is named in the log as the transfer
// names it, and the run counts it (its end then says it completed with errors); its
// account keeps the model's balances, the others take theirs.
TEST_P(Semina, UnRecordDelPianoContiDanneggiatoENominatoNelRegistro) {
    Banco b(GetParam());
    PREPARA(b);
    archivi::RecordPianoConti iva = archivi::Conto(QStringLiteral("IVA c/erario"), QStringLiteral("00002"));
    iva.saldo_iniz = 10;
    archivi::RecordPianoConti crediti = archivi::Mastro(QStringLiteral("Crediti diversi"));
    crediti.saldo_finale = 10;
    b.scriviPc({{QStringLiteral("00008"), iva}, {QStringLiteral("00001"), crediti}});
    // The path of the "pc" archive file of company 001, year 2024.
    const QString file = isam::FileArchivio(
        archivi::NomeArchivio(archivi::Archivio::Pc, b.installazione().cartella(), QStringLiteral("001"), QStringLiteral("2024")));
    // The stored data of key 00008 is overwritten directly in the file with a single byte; an
    // empty result means the update ran.
    ASSERT_EQ(prova_supporto::sqliteGrezzo(file, QStringLiteral("UPDATE record SET dati = x'00' WHERE chiave = CAST('00008' AS BLOB)")),
              QString());
    registro::PulisciElenco();
    // The counter is reset so that a positive value after seeding can come only from this run.
    archivi::stato.SegnalazioniArchivi = 0;
    b.semina();

    const QStringList righe = registro::Righe();
    // The file named is year, company and "pc", that is 2024001pc.isd, followed by a reason of at
    // least ten characters.
    const QStringList nominato = righe.filter(QRegularExpression(QStringLiteral("^Archivio 2024001pc\\.isd non letto per intero: .{10,}")));
    EXPECT_EQ(nominato.size(), 1) << righe.join(u'\n').toStdString();
    EXPECT_GT(archivi::stato.SegnalazioniArchivi, 0);
    // The damaged account keeps 0, while the readable mastro 1 takes its 10, stored as 100000.
    EXPECT_EQ(b.righe(QStringLiteral("select saldo_iniz from conti where idconto = 8"))[0][0].fisso(), cent(0));
    EXPECT_EQ(b.righe(QStringLiteral("select saldo_finale from mastri where idmastro = 1"))[0][0].fisso(), cent(100000));
}

TEST_P(Semina, UnModelloSenzaContiMostraIBoxEProsegue) {
    Banco b(GetParam(), {QStringLiteral("drop table conti")});
    PREPARA(b);
    b.scriviPc({{QStringLiteral("00001"), archivi::Mastro(QStringLiteral("Crediti v/clienti"))},
                {QStringLiteral("00005"), archivi::Conto(QStringLiteral("Clienti"), QStringLiteral("00001"))}});
    b.semina();

    // Step 2: the open, then every add, column and update of its 7 rows, and the close.
    // The read of account 5 then: its query, its test and its close.
    EXPECT_EQ(boxDellaSemina(b), 1 + 7 * 6 + 1 + 3);
    for (const auto& x : b.box()) {
        EXPECT_EQ(x.titolo, Titolo);
        // Every box of the seeding has the same title and style.
        EXPECT_EQ(x.stile, 48);
    }
    // At least one beep accompanies each box.
    EXPECT_GE(ui::prova::beep(), b.box().size());

    // Every later step ran.
    EXPECT_EQ(b.righe(QStringLiteral("select count(*) from sottoconti"))[0][0].intero(), 13);
    EXPECT_EQ(b.righe(QStringLiteral("select count(*) from prog"))[0][0].intero(), 102);
    EXPECT_EQ(b.righe(QStringLiteral("select count(*) from dati_azienda"))[0][0].intero(), 1);
    EXPECT_EQ(b.righe(QStringLiteral("select count(*) from parametri"))[0][0].intero(), 2);
    EXPECT_EQ(b.righe(QStringLiteral("select count(*) from NomeMagaz"))[0][0].intero(), 99);
    EXPECT_EQ(b.righe(QStringLiteral("select count(*) from controllo"))[0][0].intero(), 1);
    // Mastro 1 still takes its description from the archive even though the conti step failed.
    EXPECT_EQ(t(b.righe(QStringLiteral("select Descrizione from mastri where idmastro = 1"))[0][0]), QStringLiteral("Crediti v/clienti"));
}

TEST_P(Semina, UnaCopiaCheNonLeggeIlModelloFinisceConIlSuoPasso) {
    Banco b(GetParam(), {QStringLiteral("drop table parnot")});
    PREPARA(b);
    b.scriviPc({});
    b.semina();

    // The model's query and the target's open, then the batch update and the close of a
    // target that never opened; the end-of-rows test is not repeated for ever.
    EXPECT_EQ(boxDellaSemina(b), 4);
    // The total box count equals the seeding's count, so no box with another title appeared.
    EXPECT_EQ(b.box().size(), 4);
    EXPECT_EQ(b.righe(QStringLiteral("select count(*) from NomeMagaz"))[0][0].intero(), 99);
    EXPECT_EQ(b.righe(QStringLiteral("select count(*) from controllo"))[0][0].intero(), 1);
    EXPECT_EQ(b.righe(QStringLiteral("select count(*) from parametri"))[0][0].intero(), 2);
}

TEST_P(Semina, UnaLetturaDelModelloCheSiInterrompeESegnalata) {
    Banco b(GetParam());
    PREPARA(b);
    b.scriviPc({});
    // The model's bilancio_pers becomes a view whose third row cannot be computed; the
    // new database keeps its table.
    b.sql(b.modello, QStringLiteral("drop table bilancio_pers"));
    // At the third row, PostgreSQL fails with a division by zero and SQLite with an integer
    // overflow in abs of the smallest 64-bit value, so the read stops partway through.
    b.sql(b.modello, b.postgres()
                         ? QStringLiteral("create view bilancio_pers as select n as idbilancio_pers, 'voce' as descrizione, "
                                          "1 / (3 - n) as numero, 'a' as tipo, 1 as segno, '' as formula "
                                          "from generate_series(1, 5) as n")
                         : QStringLiteral("create view bilancio_pers as with recursive s(n) as (select 1 union all "
                                          "select n + 1 from s where n < 5) select n as idbilancio_pers, 'voce' as "
                                          "descrizione, case when n = 3 then abs(-9223372036854775807 - 1) else n end "
                                          "as numero, 'a' as tipo, 1 as segno, '' as formula from s"));
    b.semina();

    // One box for the read that broke off; the rows read before it stay.
    EXPECT_EQ(boxDellaSemina(b), 1);
    // At most the two rows read before the failing one reach the new table.
    EXPECT_LE(b.righe(QStringLiteral("select count(*) from bilancio_pers"))[0][0].intero(), 2);
    // The next table is copied whole, so the failed read stops only its own copy.
    EXPECT_EQ(b.righe(QStringLiteral("select count(*) from bilancio_pers_conti"))[0][0].intero(),
              b.righe(b.modello, QStringLiteral("select count(*) from bilancio_pers_conti"))[0][0].intero());
}

TEST_P(Semina, UnaRigaRifiutataFallisceDaSolaNellaTransazioneDelPasso) {
    Banco b(GetParam());
    PREPARA(b);
    b.scriviPc({});
    // A counter already there: its insert is refused, the other 101 stay.
    b.sql(b.nuovo, QStringLiteral("insert into prog (idprog, prnumero) values ('mm', 7)"));
    b.semina();

    ASSERT_EQ(boxDellaSemina(b), 1);
    auto rp = b.righe(QStringLiteral("select idprog, prnumero from prog where idprog in ('conto', 'mm', 'xx', 'v') order by idprog"));
    // Sorted by idprog: conto 50, mm keeping the pre-inserted 7, v 110000, xx 0.
    ASSERT_EQ(rp.size(), 4u);  // conto, mm, v, xx
    EXPECT_EQ(rp[0][1].intero(), 50);
    EXPECT_EQ(rp[1][1].intero(), 7);
    EXPECT_EQ(rp[2][1].intero(), 110000);
    EXPECT_EQ(rp[3][1].intero(), 0);
    EXPECT_EQ(b.righe(QStringLiteral("select count(*) from prog"))[0][0].intero(), 102);
    EXPECT_EQ(b.righe(QStringLiteral("select count(*) from NomeMagaz"))[0][0].intero(), 99);
    // The step's transaction is closed even though one of its rows was refused.
    EXPECT_FALSE(b.nuovo.inTransazione());
}

// A database that cannot be written is no refused statement: the seeding stops at its
// first step without a box of its own, and its stop names the step and the reason.
TEST_P(Semina, UnDatabaseChiusoFermaLaSeminaSenzaUnBoxPerIstruzione) {
    Banco b(GetParam());
    PREPARA(b);
    b.scriviPc({{QStringLiteral("00001"), archivi::Mastro(QStringLiteral("Crediti"))}});
    const int aperti = isam::HandleAperti();
    registro::PulisciElenco();
    // CaricaDatiIniziali is called directly on a closed connection, so the returned interruption
    // can be checked.
    b.nuovo.chiudi();
    const std::optional<registro::Interruzione> fermata = iniziali::CaricaDatiIniziali(b.nuovo, b.modello);

    EXPECT_TRUE(b.box().empty());
    ASSERT_TRUE(fermata.has_value());
    // The stop names mastri, the first step, and its reason starts with the lost-connection
    // description.
    EXPECT_EQ(fermata->passo, QStringLiteral("Inizio aggiornamento (dati iniziali: mastri)"));
    EXPECT_TRUE(fermata->motivo.startsWith(db::descrizioneGuasto(db::Guasto::ConnessionePersa)));
    ASSERT_EQ(registro::NumeroRighe(), 1);
    EXPECT_TRUE(registro::Riga(0).startsWith(QStringLiteral("Importazione interrotta al passo \"Inizio aggiornamento "
                                                            "(dati iniziali: mastri)\"")));
    // No archive handle opened by the stopped run stays open.
    EXPECT_EQ(isam::HandleAperti(), aperti);
}

// The parameter names the engine, so each case is reported as Sqlite or Postgres.
INSTANTIATE_TEST_SUITE_P(Motori, Semina, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Postgres" : "Sqlite"; });

}  // namespace
