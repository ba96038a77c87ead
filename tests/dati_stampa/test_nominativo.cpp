// The counterpart loaders on a real company database, on both engines: customer or
// supplier as the document kind and the sub-account say, balance, destinations, agents,
// the VAT summary from the document's VAT lines or rebuilt for VAT-inclusive prices, and
// the message of a counterpart that is not there, with nothing of the previous print
// left behind.
#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>

#include "comune/fisso.h"
#include "tests/vendita/negozio.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/stato.h"
#include "sellora/dati_stampa/dati_stampa.h"
#include "sellora/stampa/stato_stampa.h"
#include "tests/supporto/messaggi_prova.h"

// Lets gtest print a QString in a failed expectation as quoted UTF-8 text instead of raw bytes. It
// is declared at global scope, outside the anonymous namespace below, so that gtest's printer
// lookup finds it.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using comune::Fisso;
using prova_vendita::Negozio;
using sellora::Stato;
using sellora::StatoStampa;

// Shorthand that turns a double into a Fisso, so expectations compare fixed-point values directly,
// for example f(98.5) against netto_merce_doc.
Fisso f(double v)
{
    return Fisso::daDouble(v);
}

using prova_supporto::testiMessaggi;

// The exact text expected when the counterpart cannot be found. It is compared against the
// captured messages in the customer-or-supplier cases and in the component-document test.
const QString Mancante = QStringLiteral("Non è stato trovato il nominativo corrispondente");

// Fixture parameterised by engine. The instantiation at the end maps true to PostgreSQL and false
// to SQLite, so each test runs once on each engine.
class Nominativo : public ::testing::TestWithParam<bool> {
protected:
    // Both global states are reset and message capture is started before the shop database is
    // built. This stops an earlier test's Stato, StatoStampa or captured messages from leaking
    // into this one.
    void SetUp() override
    {
        sellora::azzeraStato();
        sellora::azzeraStatoStampa();
        ui::prova::avvia();
        n_ = std::make_unique<Negozio>(GetParam());
    }
    // Capture is stopped and the database dropped before the globals are reset again, so the next
    // test starts from defaults even if this one failed midway.
    void TearDown() override
    {
        ui::prova::ferma();
        n_.reset();
        sellora::azzeraStato();
        sellora::azzeraStatoStampa();
    }

    // Customer 42 (destinations 1 and 3, no invoice date), customer 88 whose sub-account
    // kind is a capital "F", supplier 77 with its destination 1, agents 5 and 6, a VAT
    // code holding a quote.
    bool prepara()
    {
        // A database that is not ready makes prepara return false. PREPARA then skips or fails the
        // test with n_->errore().
        if (!n_->pronto())
            return false;
        Negozio& n = *n_;
        n.sql(QStringLiteral(
                  "insert into clienti (idcliente, Descrizione, descrizione2, indirizzo, citta, Cap, provincia, nazione, "
                  "Iva, iva_estero, cf, banca, abi, cab, tel, fax, cellulare, email, a3, bic, iban, tipo_cliente, Zona, "
                  "libero1, libero2, riga_note, data_ult_fatt, fido, fatturato, fatturato_ap) values "
                  "(42, 'Bianchi Mario', 'Ferramenta', 'Via Roma 1', 'Torino', '10100', 'TO', 'IT', '01234567890', '', "
                  "'BNCMRA', 'Banca Uno', '01234', '05678', '011-555', '011-556', '333-1', 'mario@', 'esempio.it', "
                  "'BICX', 'IT60X', 'A', 'Nord', 'lib1', 'lib2', 'Consegna mattino', NULL, 150.5, 1000.25, 999.75)"));
        // tipo2 'c' marks a customer sub-account. Its saldo_finale of 320.75 is the balance
        // expected on the loaded customer.
        n.sql(QStringLiteral("insert into sottoconti (idsottoconto, Descrizione, tipo2, saldo_finale) values "
                             "(42, 'Bianchi Mario', 'c', 320.75)"));
        n.sql(QStringLiteral("insert into destclienti (idcliente, Numero, dest1, dest2, dest3) values "
                             "(42, 1, 'Sede', 'Via Roma 1', 'Torino')"));
        n.sql(QStringLiteral("insert into destclienti (idcliente, Numero, dest1, dest2, dest3) values "
                             "(42, 3, 'Magazzino', 'Via Po 9', 'Moncalieri')"));
        // Customer 88 has a sub-account kind 'F'. Under document kind "bb" it is expected to load
        // as a customer, because only lower-case 'f' selects the supplier.
        n.sql(QStringLiteral("insert into clienti (idcliente, Descrizione) values (88, 'Cliente Ottantotto')"));
        n.sql(QStringLiteral("insert into sottoconti (idsottoconto, Descrizione, tipo2, saldo_finale) values "
                             "(88, 'Cliente Ottantotto', 'F', 0)"));
        n.sql(QStringLiteral("insert into fornitori (idfornitore, Descrizione, citta, email, a3, Note) values "
                             "(77, 'Grossista Spa', 'Milano', 'ordini@', 'grossista.it', 'nota')"));
        n.sql(QStringLiteral("insert into sottoconti (idsottoconto, Descrizione, tipo2, saldo_finale) values "
                             "(77, 'Grossista Spa', 'f', -45.5)"));
        n.sql(QStringLiteral("insert into destforn (idfornitore, Numero, dest1, dest2, dest3) values "
                             "(77, 1, 'Deposito', 'Via Milano 2', 'Rho')"));
        // Agents are looked up among the suppliers: agente1 = 5 is expected to print "Verdi Luca"
        // and agente2 = 6 "Neri Anna".
        n.sql(QStringLiteral("insert into fornitori (idfornitore, Descrizione) values (5, 'Verdi Luca')"));
        n.sql(QStringLiteral("insert into fornitori (idfornitore, Descrizione) values (6, 'Neri Anna')"));
        // The doubled quote is SQL escaping, so the stored VAT code is L'X. The summary is
        // expected to find its description "Art. 15" despite the quote.
        n.sql(QStringLiteral("insert into codici_iva (ID, codice_iva, aliq_iva, des_iva) values (9, 'L''X', 0, 'Art. 15')"));
        // Opening the state can fail on either engine. A false return makes PREPARA report the
        // shop's error.
        if (!n.apriStato())
            return false;
        // Document kind "rr" and the header values below are what the loaders are expected to copy
        // into the print state. For example, totale_fattura 122 becomes totale_doc,
        // importo_sconto_cassa 1.5 becomes sconto_doc, and numero_stampa becomes numero_testo.
        Stato.tipo_doc = QStringLiteral("rr");
        StatoStampa.tipo_doc_stampa = QStringLiteral("rr");
        Stato.numero_stampa = QStringLiteral("100007");
        Stato.data_stampa = QStringLiteral("12/12/2026");
        Stato.numero_righe_stampa = 3;
        Stato.TestataStampa.totale_fattura = f(122);
        Stato.TestataStampa.importo_sconto_cassa = f(1.5);
        Stato.TestataStampa.totale_merce_meno_sc = f(98.5);
        return true;
    }

    // What a previous print left: a counterpart, agents, totals and due dates.
    static void stampaPrecedente()
    {
        // One field from each group the loaders are expected to clear: counterpart, chosen and
        // base destination, credit and balance, agent name, totals, due dates and VAT summary.
        auto& n = Stato.Nominativo;
        n.Descrizione = QStringLiteral("Vecchio cliente");
        n.dest1 = QStringLiteral("Vecchia destinazione");
        n.dest_base1 = QStringLiteral("Vecchia sede");
        n.fido = f(10);
        n.saldo_finale = f(20);
        StatoStampa.nome_agente1 = QStringLiteral("Vecchio agente");
        StatoStampa.totale_doc = 999;
        StatoStampa.netto_merce_doc = 888;
        StatoStampa.scadenza_data[1] = QStringLiteral("01/01/2000");
        StatoStampa.scadenza_importo[2] = f(5);
        StatoStampa.castelletto_iva[4].codice = QStringLiteral("vecchio");
    }

    // Each field set by stampaPrecedente is expected back at its default. It is used after loads
    // that find no counterpart, including the silent "bb" 99 case.
    static void nienteDellaStampaPrecedente()
    {
        const auto& n = Stato.Nominativo;
        EXPECT_EQ(n.Descrizione, QString());
        EXPECT_EQ(n.dest1, QString());
        EXPECT_EQ(n.dest_base1, QString());
        EXPECT_EQ(n.fido, Fisso());
        EXPECT_EQ(n.saldo_finale, Fisso());
        EXPECT_EQ(StatoStampa.nome_agente1, QString());
        EXPECT_EQ(StatoStampa.totale_doc, 0);
        EXPECT_EQ(StatoStampa.netto_merce_doc, 0);
        EXPECT_EQ(StatoStampa.scadenza_data[1], QString());
        EXPECT_EQ(StatoStampa.scadenza_importo[2], Fisso());
        EXPECT_EQ(StatoStampa.castelletto_iva[4].codice, QString());
    }

    // Each test builds its own shop database in SetUp, and the fixture owns it.
    std::unique_ptr<Negozio> n_;
};

// A macro, not a function, so that GTEST_SKIP and ASSERT_TRUE return from the test body itself. It
// skips only when the engine is PostgreSQL, the server is not ready and pgObbligatorio is false.
// An SQLite database that is not ready fails through prepara. The do/while(0) keeps the macro a
// single statement.
#define PREPARA()                                                                               \
    do {                                                                                        \
        if (!n_->pronto() && n_->postgres() && !prova_vendita::pgObbligatorio())                \
            GTEST_SKIP() << "server PostgreSQL non disponibile: " << n_->errore().toStdString(); \
        ASSERT_TRUE(prepara()) << n_->errore().toStdString();                                    \
    } while (0)

TEST_P(Nominativo, ClienteConDestinazioniAgentiERiepilogoIva)
{
    PREPARA();
    stampaPrecedente();
    auto& t = Stato.TestataStampa;
    t.cliente = 42;
    t.destinazione_merce = 3;
    t.agente1 = 5;
    t.agente2 = 6;
    // Seven lines with a taxable amount, one with only a tax, one beyond the lines read.
    const struct { const char* codice; double aliquota; double imponibile; double iva; } righe[] = {
        {"22", 22, 100, 22}, {"10", 10, 50, 5}, {"4", 4, 25, 1}, {"L'X", 0, 12.5, 0},
        {"NESSUNO", 5, 10, 0.5}, {"E", 0, 3, 0}, {"22", 22, 1, 0.22}, {"10", 10, 0, 7},
    };
    for (int i = 0; i < 8; ++i)
        Stato.iva_stampa[i] = {QString::fromUtf8(righe[i].codice), righe[i].aliquota, f(righe[i].imponibile),
                               f(righe[i].iva)};
    // A slot far beyond the document's lines: its 1000 and 220 must not reach the totals.
    Stato.iva_stampa[50] = {QStringLiteral("22"), 22, f(1000), f(220)};

    sellora::CaricaNominativo();

    EXPECT_EQ(testiMessaggi(), QStringList());
    const auto& n = Stato.Nominativo;
    EXPECT_EQ(n.Descrizione, QStringLiteral("Bianchi Mario"));
    EXPECT_EQ(n.tel, QStringLiteral("011-555"));
    EXPECT_EQ(n.cellulare, QStringLiteral("333-1"));
    EXPECT_EQ(n.email, QStringLiteral("mario@esempio.it"));
    EXPECT_EQ(n.iban, QStringLiteral("IT60X"));
    EXPECT_EQ(n.Zona, QStringLiteral("Nord"));
    EXPECT_EQ(n.libero2, QStringLiteral("lib2"));
    EXPECT_EQ(n.riga_note, QStringLiteral("Consegna mattino"));
    EXPECT_EQ(n.data_ult_fatt, QString());
    EXPECT_EQ(n.fido, f(150.5));
    EXPECT_EQ(n.fatturato_ap, f(999.75));
    EXPECT_EQ(n.saldo_finale, f(320.75));
    // The chosen destination 3 fills dest1 to dest3, while dest_base1 to dest_base3 come from
    // destination 1 of the same customer.
    EXPECT_EQ(QStringList({n.dest1, n.dest2, n.dest3}), QStringList({"Magazzino", "Via Po 9", "Moncalieri"}));
    EXPECT_EQ(QStringList({n.dest_base1, n.dest_base2, n.dest_base3}), QStringList({"Sede", "Via Roma 1", "Torino"}));
    EXPECT_EQ(StatoStampa.nome_agente1, QStringLiteral("Verdi Luca"));
    EXPECT_EQ(StatoStampa.nome_agente2, QStringLiteral("Neri Anna"));

    EXPECT_EQ(StatoStampa.numero_testo, QStringLiteral("100007"));
    EXPECT_EQ(StatoStampa.data_testo, QStringLiteral("12/12/2026"));
    EXPECT_EQ(StatoStampa.numero_righe, 3);
    const auto& c = StatoStampa.castelletto_iva;
    // Summary slots start at 1 and follow line order: 22, 10, 4, L'X, NESSUNO. The code E, seventh
    // in line order, falls outside the five slots checked.
    EXPECT_EQ(QStringList({c[1].codice, c[2].codice, c[3].codice, c[4].codice, c[5].codice}),
              QStringList({"22", "10", "4", "L'X", "NESSUNO"}));
    // A code missing from codici_iva (NESSUNO) is expected to get an empty description rather than
    // a message.
    EXPECT_EQ(QStringList({c[1].descrizione, c[4].descrizione, c[5].descrizione}),
              QStringList({"Aliquota 22%", "Art. 15", ""}));
    EXPECT_EQ(c[2].imponibile, f(50));
    EXPECT_EQ(c[2].imposta, f(5));
    EXPECT_EQ(c[2].aliquota, 10);
    // 100 + 50 + 25 + 12.5 + 10 + 3 + 1 = 201.5. The tax-only line and slot 50 are left out.
    EXPECT_DOUBLE_EQ(StatoStampa.imponibile_doc, 201.5);
    // 22 + 5 + 1 + 0 + 0.5 + 0 + 0.22 = 28.72. The 7 of the tax-only line and the 220 of slot 50
    // are not added.
    EXPECT_DOUBLE_EQ(StatoStampa.iva_doc, 28.72);
    EXPECT_DOUBLE_EQ(StatoStampa.totale_doc, 122);
    EXPECT_DOUBLE_EQ(StatoStampa.sconto_doc, 1.5);
    EXPECT_DOUBLE_EQ(StatoStampa.netto_merce_doc, 98.5);
    // This load does not compute due dates, yet the slots stampaPrecedente filled are expected
    // empty.
    EXPECT_EQ(StatoStampa.scadenza_data[1], QString());
    EXPECT_EQ(StatoStampa.scadenza_importo[2], Fisso());
}

TEST_P(Nominativo, FornitoreOClienteSecondoTipoDocumentoESottoconto)
{
    PREPARA();
    const struct {
        const char* tipo;
        qint32 id;
        const char* descrizione;    // of the counterpart loaded; "" when none
        bool messaggio;
    } casi[] = {
        {"or", 77, "Grossista Spa", false},
        {"br", 77, "Grossista Spa", false},
        {"bb", 77, "Grossista Spa", false},           // sub-account kind "f"
        {"bb", 88, "Cliente Ottantotto", false},      // "F" is not "f": a customer
        {"bb", 99, "", false},                        // no sub-account: ends silently
        {"fv", 77, "", true},                         // a customer 77 does not exist
    };
    // Capture is restarted for each case, so every case's messages are counted alone.
    for (const auto& c : casi) {
        ui::prova::avvia();
        stampaPrecedente();
        StatoStampa.tipo_doc_stampa = QString::fromLatin1(c.tipo);
        Stato.TestataStampa.cliente = c.id;
        Stato.TestataStampa.agente1 = 5;
        sellora::CaricaNominativo();
        const QString caso = QStringLiteral("%1 %2").arg(QString::fromLatin1(c.tipo)).arg(c.id);
        EXPECT_EQ(Stato.Nominativo.Descrizione, QString::fromUtf8(c.descrizione)) << caso.toStdString();
        // Only "fv" with 77 raises the not-found message, since 77 exists as a supplier but not as
        // a customer. The "bb" 99 case has no sub-account and ends without any message.
        EXPECT_EQ(testiMessaggi(), c.messaggio ? QStringList{Mancante} : QStringList()) << caso.toStdString();
        if (c.messaggio) {
            EXPECT_EQ(ui::prova::messaggi().at(0).titolo, QStringLiteral("Errore"));
            EXPECT_EQ(ui::prova::messaggi().at(0).stile, ui::Stile::Esclamazione);
        }
        // Even a silent miss must leave nothing of the earlier print behind.
        if (QString::fromUtf8(c.descrizione).isEmpty())
            nienteDellaStampaPrecedente();
    }
    // The supplier as loaded: its own texts, the customer-only fields empty.
    StatoStampa.tipo_doc_stampa = QStringLiteral("or");
    Stato.TestataStampa.cliente = 77;
    // Destination 0 chooses none, so dest1 stays empty while the supplier's destination 1 still
    // fills dest_base1.
    Stato.TestataStampa.destinazione_merce = 0;
    stampaPrecedente();
    sellora::CaricaNominativo();
    const auto& n = Stato.Nominativo;
    EXPECT_EQ(n.email, QStringLiteral("ordini@grossista.it"));
    EXPECT_EQ(n.saldo_finale, f(-45.5));
    // Credit and note line exist only for customers and are expected empty for a supplier.
    EXPECT_EQ(n.fido, Fisso());
    EXPECT_EQ(n.riga_note, QString());
    EXPECT_EQ(n.dest1, QString());
    EXPECT_EQ(n.dest_base1, QStringLiteral("Deposito"));
    EXPECT_EQ(StatoStampa.nome_agente1, QStringLiteral("Verdi Luca"));
}

TEST_P(Nominativo, SenzaControparteTuttoVuotoEAgentiCercati)
{
    PREPARA();
    stampaPrecedente();
    // With customer 0 nothing is looked up for the counterpart and no message appears. Agent 2 is
    // still resolved, and totale_doc is still copied from the header's 122.
    Stato.TestataStampa.cliente = 0;
    Stato.TestataStampa.agente2 = 6;
    sellora::CaricaNominativo();
    EXPECT_EQ(testiMessaggi(), QStringList());
    EXPECT_EQ(Stato.Nominativo.Descrizione, QString());
    EXPECT_EQ(Stato.Nominativo.dest_base1, QString());
    EXPECT_EQ(Stato.Nominativo.saldo_finale, Fisso());
    EXPECT_EQ(StatoStampa.nome_agente1, QString());
    EXPECT_EQ(StatoStampa.nome_agente2, QStringLiteral("Neri Anna"));
    EXPECT_DOUBLE_EQ(StatoStampa.totale_doc, 122);
}

TEST_P(Nominativo, DestinazioneSceltaSenzaRigaStampaVuota)
{
    PREPARA();
    stampaPrecedente();
    Stato.TestataStampa.cliente = 42;
    // Customer 42 has no destination 7. The test expects empty dest fields without a message, with
    // the base destination still loaded.
    Stato.TestataStampa.destinazione_merce = 7;
    sellora::CaricaNominativo();
    EXPECT_EQ(Stato.Nominativo.dest1, QString());
    EXPECT_EQ(Stato.Nominativo.dest_base1, QStringLiteral("Sede"));
}

TEST_P(Nominativo, UnNulloInterrompeConIlMessaggioDellErrore)
{
    PREPARA();
    // A NULL in a column read as text is expected to stop the load with an error message and one
    // beep.
    n_->sql(QStringLiteral("update clienti set tel = NULL where idcliente = 42"));
    stampaPrecedente();
    Stato.TestataStampa.cliente = 42;
    Stato.TestataStampa.agente1 = 5;
    sellora::CaricaNominativo();
    // The load stops at the NULL. Base destination, agent name and totale_doc are expected still
    // at their reset values, so those steps come after the counterpart's columns.
    ASSERT_EQ(testiMessaggi(), QStringList{QStringLiteral("Utilizzo non valido di Null")});
    EXPECT_EQ(ui::prova::messaggi().at(0).titolo, QStringLiteral("Errore"));
    EXPECT_EQ(ui::prova::beep(), 1);
    // What came before the failing column is loaded; nothing of the previous print stays.
    EXPECT_EQ(Stato.Nominativo.cab, QStringLiteral("05678"));
    EXPECT_EQ(Stato.Nominativo.tel, QString());
    EXPECT_EQ(Stato.Nominativo.dest_base1, QString());
    EXPECT_EQ(StatoStampa.nome_agente1, QString());
    EXPECT_EQ(StatoStampa.totale_doc, 0);
}

// The lines' summary holds code 4 on 100 and code 10 on 20, so 120 taxable in all. Spese varie use
// code 10 and stamp duty uses code E.
TEST_P(Nominativo, RiepilogoRicostruitoPerPrezziIvaInclusa)
{
    PREPARA();
    Stato.Parametri.codice_iva_spese_varie = QStringLiteral("10");
    Stato.Parametri.codice_iva_spese_bollo = QStringLiteral("E");
    Stato.iva_stampa[0] = {QStringLiteral("4"), 4, f(100), f(4)};
    Stato.iva_stampa[1] = {QStringLiteral("10"), 10, f(20), f(2)};
    const struct {
        double bollo, varie;
        qint16 p;
        QStringList codici;          // slots 1 to 5
        QList<double> imponibili;    // slots 1 to 3
    } casi[] = {
        {0, 0, 0, {"22", "", "", "", ""}, {120, 0, 0}},
        {2, 10, 0, {"22", "E", "", "", ""}, {118, 2, 0}},
        {0, 10, 1, {"22", "10", "", "", ""}, {110, 10, 0}},
        {2, 10, 1, {"22", "10", "E", "", ""}, {108, 10, 2}},
        {2, 10, 2, {"4", "10", "", "", ""}, {100, 20, 0}},   // no case: the lines' summary stays
    };
    for (const auto& c : casi) {
        // Header values are set again on each pass because each CaricaNominativo call rebuilds the
        // print state from them.
        Stato.TestataStampa.test_iva = 1;
        Stato.TestataStampa.codice_iva = QStringLiteral("22");
        Stato.TestataStampa.spese_bollo = f(c.bollo);
        Stato.TestataStampa.varie = f(c.varie);
        Stato.Parametri.test_iva_spese_varie = c.p;
        sellora::CaricaNominativo();
        const auto& s = StatoStampa.castelletto_iva;
        const std::string caso = QStringLiteral("bollo %1 varie %2 P %3").arg(c.bollo).arg(c.varie).arg(c.p).toStdString();
        EXPECT_EQ(QStringList({s[1].codice, s[2].codice, s[3].codice, s[4].codice, s[5].codice}), c.codici) << caso;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s[static_cast<std::size_t>(i + 1)].imponibile, f(c.imponibili[i])) << caso << " slot " << i + 1;
        // iva_doc is expected to be 0 in every case, while imponibile_doc stays 120.
        EXPECT_EQ(StatoStampa.iva_doc, 0) << caso;
        EXPECT_DOUBLE_EQ(StatoStampa.imponibile_doc, 120) << caso;
        if (c.p != 2) {
            // Where the summary is rebuilt, slot 1 keeps the header code's description but is
            // expected to have aliquota 0.
            EXPECT_EQ(s[1].descrizione, QStringLiteral("Aliquota 22%")) << caso;
            EXPECT_EQ(s[1].aliquota, 0) << caso;
        }
    }
    EXPECT_EQ(testiMessaggi(), QStringList());
}

TEST_P(Nominativo, FornitoreDiUnDocumentoComponenti)
{
    PREPARA();
    stampaPrecedente();
    Stato.iva_stampa[0] = {QStringLiteral("22"), 22, f(100), f(22)};
    // A summary and totals filled beforehand, to show that CaricaFornitore clears them instead of
    // keeping or rebuilding them.
    StatoStampa.castelletto_iva[1].codice = QStringLiteral("22");
    StatoStampa.imponibile_doc = 100;
    StatoStampa.iva_doc = 22;
    Stato.TestataStampa.cliente = 77;
    Stato.TestataStampa.destinazione_merce = 0;
    sellora::CaricaFornitore();
    EXPECT_EQ(testiMessaggi(), QStringList());
    const auto& n = Stato.Nominativo;
    EXPECT_EQ(n.Descrizione, QStringLiteral("Grossista Spa"));
    EXPECT_EQ(n.email, QStringLiteral("ordini@grossista.it"));
    EXPECT_EQ(n.saldo_finale, f(-45.5));
    EXPECT_EQ(n.dest1, QString());
    EXPECT_EQ(n.dest_base3, QStringLiteral("Rho"));
    EXPECT_EQ(StatoStampa.castelletto_iva[1].codice, QString());
    EXPECT_EQ(StatoStampa.imponibile_doc, 0);
    EXPECT_EQ(StatoStampa.iva_doc, 0);
    // The document total is still copied from the header, as in CaricaNominativo.
    EXPECT_DOUBLE_EQ(StatoStampa.totale_doc, 122);
    // A component document has no agents and no due dates of its own.
    EXPECT_EQ(StatoStampa.nome_agente1, QString());
    EXPECT_EQ(StatoStampa.scadenza_data[1], QString());

    // A supplier that is not there.
    stampaPrecedente();
    // 42 exists only as a customer, so loading it as a supplier gives the not-found message and a
    // fully cleared state.
    Stato.TestataStampa.cliente = 42;
    sellora::CaricaFornitore();
    EXPECT_EQ(testiMessaggi(), QStringList{Mancante});
    nienteDellaStampaPrecedente();
}

// The name generator puts the engine in each test's name, so a failure shows which database
// produced it.
INSTANTIATE_TEST_SUITE_P(Motori, Nominativo, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
