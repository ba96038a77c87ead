// The parameters loader on a company database made from the model.
#include <functional>
#include <vector>

#include "comune_prova.h"
#include "modello/modello.h"
#include "sellora/accesso/parametri.h"

namespace {

using prova_accesso::Azienda;
using prova_accesso::ProvaAccesso;
using sellora::Stato;

// Title that every message from the loader must carry. carica checks each recorded message against
// it, so a message with any other title fails the test even when the message count is right.
const QString TitoloErrore = QStringLiteral("Errore (legge parametri)");

// Inserts quanti carriers named V000, V001 and so on, with addresses "via 0", "via 1" and so on.
// The name is zero-padded to three digits (i = 50 gives "V050"), so tests can predict the text at
// each loaded position.
void vettori(Azienda& a, int quanti)
{
    for (int i = 0; i < quanti; ++i)
        a.sql(QStringLiteral("insert into vettori (nome_vettore, indirizzo_vettore) values (?, ?)"),
              {QStringLiteral("V%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("via %1").arg(i)});
}

// Inserts quanti external aspects named A000 onward, padded the same way. With 51 rows the last
// name is "A050".
void aspetti(Azienda& a, int quanti)
{
    for (int i = 0; i < quanti; ++i)
        a.sql(QStringLiteral("insert into aspetto_esteriore (aspetto_esteriore) values (?)"),
              {QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0'))});
}

// Adds one reminder text at line riga. The tests read it back as Stato.testi_sollecito[riga], and
// they also pass 201 and -1 to probe the accepted range.
void sollecito(Azienda& a, int riga, const QString& testo)
{
    a.sql(QStringLiteral("insert into testo_soll (Riga, Testo) values (?, ?)"), {riga, testo});
}

// Fixture shared by every suite here. Each test builds an Azienda, changes its tables, then loads
// through carica and checks Stato.
class Parametri : public ProvaAccesso {
protected:
    // Loads the parameters of the database a and returns the messages shown.
    QStringList carica(Azienda& a)
    {
        // The state must be opened before LeggeParametri, which reads through Stato.Connessione.
        // If opening fails, the connection's last error is printed with the failure.
        EXPECT_TRUE(a.apriStato()) << Stato.Connessione->ultimoErrore().toStdString();
        sellora::LeggeParametri();
        for (const ui::Messaggio& m : ui::prova::messaggi())
            EXPECT_EQ(m.titolo, TitoloErrore);
        return testi();
    }
};

// Runs each test once per engine, with the bool passed to Azienda. The name generator below maps
// true to PostgreSQL and false to SQLite.
class ParametriMotore : public Parametri, public ::testing::WithParamInterface<bool> {};

// The model's settings load whole on both engines, with the lists in their positions.
TEST_P(ParametriMotore, ModelloCaricatoConLeListe)
{
    Azienda a(GetParam());
    RICHIEDE_AZIENDA(a);
    vettori(a, 2);
    // The rows go in as 'scatola' then 'bancale', but the checks below expect index 0 empty,
    // 'bancale' at 1 and 'scatola' at 2. So aspects are expected sorted and placed from index 1,
    // while carriers start at index 0.
    a.sql(QStringLiteral("insert into aspetto_esteriore (aspetto_esteriore) values ('scatola'), ('bancale')"));
    // Reminders are inserted out of order (200, 0, 7), yet each is expected at the index equal to
    // its own line number.
    sollecito(a, 200, QStringLiteral("ultima"));
    sollecito(a, 0, QStringLiteral("prima"));
    sollecito(a, 7, QStringLiteral("l'avviso"));

    // The model database, loaded unchanged, must produce no message at all.
    EXPECT_TRUE(carica(a).isEmpty());

    const sellora::ParametriProgramma& p = Stato.Parametri;
    EXPECT_EQ(p.colore_sfondo, 16640215);
    EXPECT_EQ(p.carattere_stampa, QStringLiteral("Courier New"));
    EXPECT_EQ(p.codice_iva_spese_bollo, QStringLiteral("15"));
    EXPECT_DOUBLE_EQ(p.importo_liquidazione_iva, 25.82);
    EXPECT_EQ(p.max_ricerca, 100);
    EXPECT_DOUBLE_EQ(p.mostra_listbar, 1);
    EXPECT_EQ(p.Zoom, QStringLiteral("100"));
    EXPECT_EQ(p.numero_dec, 2);
    EXPECT_EQ(p.test_indetraibile, QStringLiteral("0"));
    EXPECT_EQ(p.decimali_quantita, 2);
    EXPECT_EQ(p.A1, 0);
    // These extra texts come from parameter row 2. SenzaRiga2NessunMessaggio shows that without
    // that row they stay empty and no message is raised.
    EXPECT_EQ(Stato.testi_aggiuntivi[1], QStringLiteral("Grazie per l'acquisto"));
    EXPECT_EQ(Stato.testi_aggiuntivi[2], QStringLiteral("Arrivederci"));
    EXPECT_EQ(Stato.nomi_vettori[0], QStringLiteral("V000"));
    EXPECT_EQ(Stato.indirizzi_vettori[1], QStringLiteral("via 1"));
    // Only two carriers exist, so index 2 is expected empty: slots past the loaded rows stay
    // blank.
    EXPECT_EQ(Stato.nomi_vettori[2], QString());
    EXPECT_EQ(Stato.aspetti_esteriori[0], QString());
    EXPECT_EQ(Stato.aspetti_esteriori[1], QStringLiteral("bancale"));
    EXPECT_EQ(Stato.aspetti_esteriori[2], QStringLiteral("scatola"));
    EXPECT_EQ(Stato.testi_sollecito[0], QStringLiteral("prima"));
    EXPECT_EQ(Stato.testi_sollecito[7], QStringLiteral("l'avviso"));
    EXPECT_EQ(Stato.testi_sollecito[200], QStringLiteral("ultima"));
}

INSTANTIATE_TEST_SUITE_P(Motori, ParametriMotore, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "PostgreSQL" : "SQLite"; });

// Failures of the stopping mode: one message, what was read before stays, the rest is
// untouched.
struct CasoArresto {
    // Becomes the test instance's name through the generator at the end of the instantiation.
    const char* nome;
    // Changes the database before loading.
    std::function<void(Azienda&)> prepara;
    // Checks Stato after loading: fields read before the failing value keep what they got, and
    // later ones keep their empty or zero state.
    std::function<void()> verifica;
};

class ParametriArresto : public Parametri, public ::testing::WithParamInterface<CasoArresto> {};

TEST_P(ParametriArresto, UnMessaggioEQuelCheEraLettoResta)
{
    // Only the SQLite engine is used for these cases.
    Azienda a(false);
    RICHIEDE_AZIENDA(a);
    GetParam().prepara(a);
    // Exactly one message: the loader reports the first failure and reads nothing after it.
    EXPECT_EQ(carica(a).size(), 1);
    GetParam().verifica();
}

// All three lists are expected blank, which shows the load stopped before reaching carriers,
// aspects and reminders.
void listeVuote()
{
    for (const QString& s : Stato.nomi_vettori)
        EXPECT_TRUE(s.isEmpty());
    for (const QString& s : Stato.aspetti_esteriori)
        EXPECT_TRUE(s.isEmpty());
    for (const QString& s : Stato.testi_sollecito)
        EXPECT_TRUE(s.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Casi, ParametriArresto,
    ::testing::Values(
        CasoArresto{"SenzaRiga1",
                    [](Azienda& a) {
                        // Without row 1 the load stops at once. The carrier inserted next makes an
                        // empty carrier list prove the stop rather than just an empty table.
                        a.sql(QStringLiteral("delete from parametri where idparametri = 1"));
                        a.sql(QStringLiteral("insert into vettori (nome_vettore, indirizzo_vettore) values ('x', 'y')"));
                    },
                    [] {
                        EXPECT_EQ(Stato.Parametri.colore_sfondo, 0);
                        EXPECT_EQ(Stato.Parametri.decimali_quantita, 0);
                        EXPECT_EQ(Stato.Parametri.max_ricerca, 0);
                        EXPECT_TRUE(Stato.testi_aggiuntivi[1].isEmpty());
                        listeVuote();
                    }},
        CasoArresto{"NullInCarattereStampa",
                    [](Azienda& a) { a.sql(QStringLiteral("update parametri set carattere_stampa = NULL where idparametri = 1")); },
                    [] {
                        // colore_sfondo keeps its value, so it is read before carattere_stampa.
                        // codice_iva_spese_bollo, max_ricerca and the row 2 texts stay empty
                        // because the NULL halts the load.
                        EXPECT_EQ(Stato.Parametri.colore_sfondo, 16640215);
                        EXPECT_TRUE(Stato.Parametri.codice_iva_spese_bollo.isEmpty());
                        EXPECT_EQ(Stato.Parametri.max_ricerca, 0);
                        EXPECT_TRUE(Stato.testi_aggiuntivi[1].isEmpty());
                    }},
        CasoArresto{"TestoInUnNumero",
                    [](Azienda& a) { a.sql(QStringLiteral("update parametri set max_ricerca = 'molti' where idparametri = 1")); },
                    [] {
                        // codice_iva_spese_bollo is read before max_ricerca and keeps "15". Zoom,
                        // max_ricerca and salto_righe_soll are expected unset.
                        EXPECT_EQ(Stato.Parametri.salto_righe_soll, 0);
                        EXPECT_EQ(Stato.Parametri.codice_iva_spese_bollo, QStringLiteral("15"));
                        EXPECT_EQ(Stato.Parametri.max_ricerca, 0);
                        EXPECT_TRUE(Stato.Parametri.Zoom.isEmpty());
                    }},
        CasoArresto{"InteroFuoriIntervallo",
                    [](Azienda& a) { a.sql(QStringLiteral("update parametri set max_ricerca = 40000 where idparametri = 1")); },
                    [] {
                        // 40000 counts as a failure rather than being stored. max_ricerca stays 0
                        // while dimensioni_carattere keeps 10.
                        EXPECT_EQ(Stato.Parametri.max_ricerca, 0);
                        EXPECT_EQ(Stato.Parametri.dimensioni_carattere, 10);
                    }},
        CasoArresto{"NullInRiga2",
                    [](Azienda& a) {
                        // A NULL in row 2 stops the load only after row 1 and the first extra text
                        // are read. The inserted carrier then proves that the lists were never
                        // reached.
                        a.sql(QStringLiteral("update parametri set a22 = NULL where idparametri = 2"));
                        a.sql(QStringLiteral("update parametri set percorso_excel = 'D:\\dati\\conti.xls' where idparametri = 1"));
                        a.sql(QStringLiteral("insert into vettori (nome_vettore, indirizzo_vettore) values ('x', 'y')"));
                    },
                    [] {
                        EXPECT_EQ(Stato.testi_aggiuntivi[1], QStringLiteral("Grazie per l'acquisto"));
                        EXPECT_EQ(Stato.Parametri.percorso_excel, QStringLiteral("D:\\dati\\conti.xls"));
                        listeVuote();
                    }},
        CasoArresto{"Vettori52",
                    [](Azienda& a) {
                        // 52 carriers: indexes 0 to 50 hold 51 of them and are filled, and the
                        // 52nd raises the message. The aspect and reminder inserted afterwards
                        // must therefore stay unloaded.
                        vettori(a, 52);
                        aspetti(a, 1);
                        sollecito(a, 1, QStringLiteral("riga"));
                    },
                    [] {
                        EXPECT_EQ(Stato.nomi_vettori[50], QStringLiteral("V050"));
                        EXPECT_EQ(Stato.indirizzi_vettori[50], QStringLiteral("via 50"));
                        EXPECT_TRUE(Stato.aspetti_esteriori[1].isEmpty());
                        EXPECT_TRUE(Stato.testi_sollecito[1].isEmpty());
                    }},
        CasoArresto{"Aspetti51",
                    [](Azienda& a) {
                        // Aspects fill indexes 1 to 50, so A000 lands at 1 and A049 at 50, and the
                        // 51st row fails. The reminder after it stays empty.
                        aspetti(a, 51);
                        sollecito(a, 1, QStringLiteral("riga"));
                    },
                    [] {
                        EXPECT_EQ(Stato.aspetti_esteriori[1], QStringLiteral("A000"));
                        EXPECT_EQ(Stato.aspetti_esteriori[50], QStringLiteral("A049"));
                        EXPECT_TRUE(Stato.testi_sollecito[1].isEmpty());
                    }},
        CasoArresto{"Sollecito201",
                    [](Azienda& a) {
                        sollecito(a, 0, QStringLiteral("prima"));
                        sollecito(a, 201, QStringLiteral("troppo"));
                    },
                    [] { EXPECT_EQ(Stato.testi_sollecito[0], QStringLiteral("prima")); }},
        CasoArresto{"SollecitoNegativo",
                    [](Azienda& a) {
                        sollecito(a, -1, QStringLiteral("prima"));
                        sollecito(a, 3, QStringLiteral("dopo"));
                    },
                    [] { EXPECT_TRUE(Stato.testi_sollecito[3].isEmpty()); }},
        CasoArresto{"NullInIndirizzoVettore",
                    [](Azienda& a) {
                        // Carrier b has a NULL address. Its name is still stored and its address
                        // left blank, then the load stops before the aspects, as the single
                        // expected message and the empty aspects[1] show.
                        a.sql(QStringLiteral("insert into vettori (nome_vettore, indirizzo_vettore) values ('a', 'x'), ('b', NULL)"));
                        aspetti(a, 1);
                    },
                    [] {
                        EXPECT_EQ(Stato.nomi_vettori[0], QStringLiteral("a"));
                        EXPECT_EQ(Stato.indirizzi_vettori[0], QStringLiteral("x"));
                        EXPECT_EQ(Stato.nomi_vettori[1], QStringLiteral("b"));
                        EXPECT_TRUE(Stato.indirizzi_vettori[1].isEmpty());
                        EXPECT_TRUE(Stato.aspetti_esteriori[1].isEmpty());
                    }}),
    [](const auto& i) { return std::string(i.param.nome); });

// Derived values and the skipping mode: no message, the field takes its rule's value.
struct CasoDerivato {
    const char* nome;
    // Spliced as-is into an UPDATE ... SET clause, so it may set several columns, as in the
    // a3_Null case.
    const char* aggiornamento;   // applied to row 1
    // Pointer to the qint16 field the case checks after loading.
    qint16 sellora::ParametriProgramma::*campo;
    qint16 atteso;
};

class ParametriDerivati : public Parametri, public ::testing::WithParamInterface<CasoDerivato> {};

TEST_P(ParametriDerivati, SenzaMessaggio)
{
    Azienda a(false);
    RICHIEDE_AZIENDA(a);
    // The SET text is inserted with arg, not bound, so it must be valid SQL for SQLite.
    a.sql(QStringLiteral("update parametri set %1 where idparametri = 1").arg(QString::fromLatin1(GetParam().aggiornamento)));
    EXPECT_TRUE(carica(a).isEmpty());
    EXPECT_EQ(Stato.Parametri.*GetParam().campo, GetParam().atteso);
    EXPECT_EQ(Stato.testi_aggiuntivi[2], QStringLiteral("Arrivederci"));   // the loading went on
}

using P = sellora::ParametriProgramma;
// Worked values: a7 = 1 gives 0 decimals and a7 = 3 gives 3, while 0, 4 or NULL fall back to 2. a8
// keeps 2 but turns 4 or NULL into 0. A1 keeps 1 and turns 2 or NULL into 0. a36 keeps 9 and turns
// 99999 into 0. A NULL a3 still leaves A4 = 4.
INSTANTIATE_TEST_SUITE_P(
    Casi, ParametriDerivati,
    ::testing::Values(CasoDerivato{"a7_1", "a7 = 1", &P::decimali_quantita, 0},
                      CasoDerivato{"a7_3", "a7 = 3", &P::decimali_quantita, 3},
                      CasoDerivato{"a7_0", "a7 = 0", &P::decimali_quantita, 2},
                      CasoDerivato{"a7_4", "a7 = 4", &P::decimali_quantita, 2},
                      CasoDerivato{"a7_Null", "a7 = NULL", &P::decimali_quantita, 2},
                      CasoDerivato{"a8_2", "a8 = 2", &P::a8, 2},
                      CasoDerivato{"a8_4", "a8 = 4", &P::a8, 0},
                      CasoDerivato{"a8_Null", "a8 = NULL", &P::a8, 0},
                      CasoDerivato{"A1_1", "A1 = 1", &P::A1, 1},
                      CasoDerivato{"A1_2", "A1 = 2", &P::A1, 0},
                      CasoDerivato{"A1_Null", "A1 = NULL", &P::A1, 0},
                      CasoDerivato{"a3_Null", "a3 = NULL, A4 = 4", &P::A4, 4},
                      CasoDerivato{"a36_fuori", "a36 = 99999", &P::a36, 0},
                      CasoDerivato{"a36", "a36 = 9", &P::a36, 9}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(Parametri, SenzaLeColonneFacoltativeNessunMessaggio)
{
    Azienda a(false);
    RICHIEDE_AZIENDA(a);
    // Columns that may be absent. They are matched case-insensitively against the model's column
    // names, and every other column is copied into the rebuilt table.
    const QStringList facoltative{"A16", "a31", "a3", "A4", "A5", "A6", "a7", "a8", "a17", "a18", "a36"};
    QStringList tenute;
    for (const QString& c : modello::colonne(QStringLiteral("parametri")))
        if (!facoltative.contains(c, Qt::CaseInsensitive))
            tenute << c;
    // Non-default values are written into a3, a8 and a17 before those columns are dropped. The
    // zero and empty results then show that the loader takes defaults instead of stale data.
    a.sql(QStringLiteral("update parametri set a3 = 5, a8 = 2, a17 = 'x' where idparametri = 1"));
    // Rebuilds parametri without the optional columns through create-as-select, then drop and
    // rename, so the loader finds the reduced table under the usual name.
    a.sql(QStringLiteral("create table parametri_ridotti as select %1 from parametri").arg(tenute.join(QLatin1Char(','))));
    a.sql(QStringLiteral("drop table parametri"));
    a.sql(QStringLiteral("alter table parametri_ridotti rename to parametri"));
    vettori(a, 1);

    EXPECT_TRUE(carica(a).isEmpty());

    const P& p = Stato.Parametri;
    EXPECT_EQ(p.max_ricerca, 100);
    EXPECT_TRUE(p.A16.isEmpty());
    EXPECT_EQ(p.a31, 0);
    EXPECT_EQ(p.a3, 0);
    EXPECT_EQ(p.a8, 0);
    EXPECT_TRUE(p.a17.isEmpty());
    EXPECT_EQ(p.a36, 0);
    // With a7 missing, decimali_quantita gets 2, the same as when a7 is NULL.
    EXPECT_EQ(p.decimali_quantita, 2);
    EXPECT_EQ(Stato.testi_aggiuntivi[1], QStringLiteral("Grazie per l'acquisto"));
    EXPECT_EQ(Stato.nomi_vettori[0], QStringLiteral("V000"));
}

TEST_F(Parametri, SenzaRiga2NessunMessaggio)
{
    Azienda a(false);
    RICHIEDE_AZIENDA(a);
    // Removing row 2 is accepted silently, unlike removing row 1, and the carriers are still
    // loaded.
    a.sql(QStringLiteral("delete from parametri where idparametri = 2"));
    vettori(a, 1);
    EXPECT_TRUE(carica(a).isEmpty());
    EXPECT_TRUE(Stato.testi_aggiuntivi[1].isEmpty());
    EXPECT_EQ(Stato.nomi_vettori[0], QStringLiteral("V000"));
}

TEST_F(Parametri, Vettori51TuttiCaricati)
{
    Azienda a(false);
    RICHIEDE_AZIENDA(a);
    // 51 carriers exactly fill indexes 0 to 50, and 50 aspects fill 1 to 50, so both loads end
    // with no message.
    vettori(a, 51);
    aspetti(a, 50);
    EXPECT_TRUE(carica(a).isEmpty());
    EXPECT_EQ(Stato.nomi_vettori[50], QStringLiteral("V050"));
    EXPECT_EQ(Stato.aspetti_esteriori[50], QStringLiteral("A049"));
}

// Picture and spreadsheet paths follow the program folder's drive.
struct CasoPercorso {
    // Program folder placed in Stato.cartella_app before loading.
    const char* cartella;
    const char* sfondo;
    const char* excel;
    // Expected paths after loading, compared exactly with the stored fields.
    const char* sfondoAtteso;
    const char* excelAtteso;
};

class ParametriPercorsi : public Parametri, public ::testing::WithParamInterface<CasoPercorso> {};

TEST_P(ParametriPercorsi, SpostatiSulDisco)
{
    const CasoPercorso& c = GetParam();
    Azienda a(false);
    RICHIEDE_AZIENDA(a);
    a.sql(QStringLiteral("update parametri set percorso_immagine_sfondo = ?, percorso_excel = ? where idparametri = 1"),
          {QString::fromLatin1(c.sfondo), QString::fromLatin1(c.excel)});
    // ASSERT, because loading without an open state would make every later check meaningless.
    ASSERT_TRUE(a.apriStato());
    // Set after apriStato and just before LeggeParametri, so the load sees this folder.
    Stato.cartella_app = QString::fromLatin1(c.cartella);
    sellora::LeggeParametri();
    EXPECT_TRUE(ui::prova::messaggi().isEmpty());
    EXPECT_EQ(Stato.Parametri.percorso_immagine_sfondo, QString::fromLatin1(c.sfondoAtteso));
    EXPECT_EQ(Stato.Parametri.percorso_excel, QString::fromLatin1(c.excelAtteso));
}

// With folder E:, the picture D:\foto\sfondo.jpg is expected on E: and the spreadsheet on C:. With
// folder C:, the picture moves to C: and the spreadsheet stays on D:. A bare "D:\" is expected
// unchanged for both fields.
INSTANTIATE_TEST_SUITE_P(
    Casi, ParametriPercorsi,
    ::testing::Values(
        CasoPercorso{"E:\\prog\\", "D:\\foto\\sfondo.jpg", "D:\\dati\\conti.xls", "E:\\foto\\sfondo.jpg", "C:\\dati\\conti.xls"},
        CasoPercorso{"C:\\prog\\", "D:\\foto\\sfondo.jpg", "D:\\dati\\conti.xls", "C:\\foto\\sfondo.jpg", "D:\\dati\\conti.xls"},
        CasoPercorso{"E:\\prog\\", "D:\\", "D:\\", "D:\\", "D:\\"}));

}  // namespace
