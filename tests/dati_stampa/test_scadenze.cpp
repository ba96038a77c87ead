// The payment schedule on a real company database, on both engines: the instalments'
// amounts, the due-day rules, the August rules, the leap years, and the terms that give
// no schedule.
#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>

#include "comune/fisso.h"
#include "tests/vendita/negozio.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/stato.h"
#include "sellora/dati_stampa/dati_stampa.h"
#include "sellora/stampa/stato_stampa.h"

// Prints a QStringList as one bracketed line joined by "; ", so a mismatched schedule reads as
// four slots side by side.
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[' << l.join(QStringLiteral("; ")).toStdString() << ']';
}

namespace {

using comune::Fisso;
using prova_vendita::Negozio;
using sellora::Stato;
using sellora::StatoStampa;

// Fields follow the codicepag columns pag_tipo, pag_rate, pag_salto, pag_scadenza, pag_agosto_fm
// and pag_agosto_salta, in the order termine binds them.
struct Termine {
    const char* tipo;
    int rate, salto, scadenza, agostoFm, agostoSalta;
};

// nome is both the term's pag_des and the header's pagamento, so calcola finds exactly the term
// inserted for this case.
struct Caso {
    const char* nome;
    const char* data;
    double totale;
    Termine termine;
    QStringList date;        // slots 1 to 4
    QStringList importi;     // slots 1 to 4, as fixed-point texts
};

// Slots 1 to 4 are the ones compared. Slot 0 is never checked.
QStringList date()
{
    QStringList l;
    for (int i = 1; i <= 4; ++i)
        l << StatoStampa.scadenza_data[static_cast<std::size_t>(i)];
    return l;
}

// Amounts are compared as Fisso::testo, which has four decimals, for example "33.3400".
QStringList importi()
{
    QStringList l;
    for (int i = 1; i <= 4; ++i)
        l << StatoStampa.scadenza_importo[static_cast<std::size_t>(i)].testo();
    return l;
}

class Scadenze : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        sellora::azzeraStato();
        sellora::azzeraStatoStampa();
        ui::prova::avvia();
        n_ = std::make_unique<Negozio>(GetParam());
        // A database that is not ready leaves the state unopened. RICHIEDE in each test decides
        // whether to skip.
        if (!n_->pronto())
            return;
        n_->apriStato();
        // "fv" is the default document kind. The missing-term test switches to "rr" to show that
        // no message appears there.
        Stato.tipo_doc = QStringLiteral("fv");
    }
    void TearDown() override
    {
        ui::prova::ferma();
        n_.reset();
        sellora::azzeraStato();
        sellora::azzeraStatoStampa();
    }

    void termine(const QString& nome, const Termine& t)
    {
        // Values are bound rather than spliced into the SQL, so a name with an apostrophe needs no
        // escaping.
        n_->sql(QStringLiteral("insert into codicepag (pag_des, pag_tipo, pag_rate, pag_salto, pag_scadenza, "
                               "pag_agosto_fm, pag_agosto_salta) values (?, ?, ?, ?, ?, ?, ?)"),
                {nome, QString::fromLatin1(t.tipo), t.rate, t.salto, t.scadenza, t.agostoFm, t.agostoSalta});
    }

    // Leaves junk in the slots, as an earlier print would, then computes.
    void calcola(const QString& pagamento, const char* data, double totale)
    {
        for (int i = 1; i <= 4; ++i) {
            // Filling "xx" and 9 beforehand means the expected "" and "0.0000" prove that every
            // slot left unused is actively cleared.
            StatoStampa.scadenza_data[static_cast<std::size_t>(i)] = QStringLiteral("xx");
            StatoStampa.scadenza_importo[static_cast<std::size_t>(i)] = Fisso::daIntero(9);
        }
        Stato.TestataStampa.pagamento = pagamento;
        // data_testo is the date the schedule starts from, and totale_doc is the amount split into
        // instalments.
        StatoStampa.data_testo = QString::fromLatin1(data);
        StatoStampa.totale_doc = totale;
        sellora::CalcolaScadenze();
    }

    std::unique_ptr<Negozio> n_;
};

#define RICHIEDE() RICHIEDE_NEGOZIO(*n_)

// Expected when no schedule is made: four empty dates and four zero amounts.
const QStringList Vuote = {"", "", "", ""};
const QStringList Zeri = {"0.0000", "0.0000", "0.0000", "0.0000"};

TEST_P(Scadenze, DateEImportiDelleRate)
{
    RICHIEDE();
    // Worked amounts: 100 in three instalments gives 33.34 + 33.33 + 33.33, the remainder going to
    // the first. For -100, the later ones take -33.34 and the first -33.32, so the sum is still
    // -100. Type "pp" gives no schedule. "rd" with 0 instalments puts "a vista" and the whole
    // total in slot 1.
    const Caso casi[] = {
        {"pp", "10/06/2009", 100, {"pp", 3, 1, 0, 0, 0}, Vuote, Zeri},
        {"a vista", "10/06/2009", 50, {"rd", 0, 0, 0, 0, 0}, {"a vista", "", "", ""},
         {"50.0000", "0.0000", "0.0000", "0.0000"}},
        {"tre rate", "10/06/2009", 100, {"rd", 3, 0, 0, 0, 0}, {"10/06/2009", "10/07/2009", "10/08/2009", ""},
         {"33.3400", "33.3300", "33.3300", "0.0000"}},
        {"tre rate negative", "10/06/2009", -100, {"rd", 3, 0, 0, 0, 0},
         {"10/06/2009", "10/07/2009", "10/08/2009", ""}, {"-33.3200", "-33.3400", "-33.3400", "0.0000"}},
        {"fine febbraio 2008", "31/01/2008", 90, {"rd", 3, 1, 0, 0, 0}, {"29/02/2008", "31/03/2008", "30/04/2008", ""},
         {"30.0000", "30.0000", "30.0000", "0.0000"}},
        {"fine febbraio 2009", "31/01/2009", 90, {"rd", 3, 1, 0, 0, 0}, {"28/02/2009", "31/03/2009", "30/04/2009", ""},
         {"30.0000", "30.0000", "30.0000", "0.0000"}},
        // Every Gregorian leap year has its 29 February, the centuries only every 400 years.
        {"fine febbraio 2024", "31/01/2024", 90, {"rd", 1, 1, 0, 0, 0}, {"29/02/2024", "", "", ""},
         {"90.0000", "0.0000", "0.0000", "0.0000"}},
        {"fine mese febbraio 2024", "05/01/2024", 90, {"rd", 1, 1, 30, 0, 0}, {"29/02/2024", "", "", ""},
         {"90.0000", "0.0000", "0.0000", "0.0000"}},
        {"fine febbraio 2100", "31/01/2100", 90, {"rd", 1, 1, 0, 0, 0}, {"28/02/2100", "", "", ""},
         {"90.0000", "0.0000", "0.0000", "0.0000"}},
        {"fine febbraio 2000", "31/01/2000", 90, {"rd", 1, 1, 0, 0, 0}, {"29/02/2000", "", "", ""},
         {"90.0000", "0.0000", "0.0000", "0.0000"}},
        {"agosto saltato", "10/06/2009", 100, {"rd", 4, 1, 0, 0, 1},
         {"10/07/2009", "10/09/2009", "10/10/2009", "10/11/2009"}, {"25.0000", "25.0000", "25.0000", "25.0000"}},
        {"agosto a fine mese", "10/06/2009", 90, {"rd", 3, 1, 0, 1, 0}, {"10/07/2009", "31/08/2009", "30/09/2009", ""},
         {"30.0000", "30.0000", "30.0000", "0.0000"}},
        {"agosto al 15 settembre", "10/07/2009", 90, {"rd", 3, 1, 0, 2, 0},
         {"15/09/2009", "10/09/2009", "10/10/2009", ""}, {"30.0000", "30.0000", "30.0000", "0.0000"}},
        {"dicembre al 15 gennaio", "16/11/2009", 100, {"rd", 2, 0, 15, 2, 0}, {"15/01/2010", "15/01/2010", "", ""},
         {"50.0000", "50.0000", "0.0000", "0.0000"}},
        {"fine mese", "05/11/2009", 100, {"rd", 2, 0, 30, 0, 0}, {"30/11/2009", "31/12/2009", "", ""},
         {"50.0000", "50.0000", "0.0000", "0.0000"}},
        {"il 10 del mese dopo", "25/11/2009", 100, {"rd", 2, 0, 10, 0, 0}, {"10/12/2009", "10/01/2010", "", ""},
         {"50.0000", "50.0000", "0.0000", "0.0000"}},
        {"salto oltre l'anno", "10/06/2009", 100, {"rd", 1, 20, 0, 0, 0}, {"10/02/2011", "", "", ""},
         {"100.0000", "0.0000", "0.0000", "0.0000"}},
    };
    // All terms are inserted before any is computed, so each lookup must pick its own name out of
    // many.
    for (const Caso& c : casi)
        termine(QString::fromUtf8(c.nome), c.termine);
    for (const Caso& c : casi) {
        calcola(QString::fromUtf8(c.nome), c.data, c.totale);
        EXPECT_EQ(date(), c.date) << c.nome;
        EXPECT_EQ(importi(), c.importi) << c.nome;
    }
    EXPECT_TRUE(ui::prova::messaggi().isEmpty());
}

TEST_P(Scadenze, CondizioneAssenteOVuota)
{
    RICHIEDE();
    // An empty payment name gives no message and leaves the slots cleared.
    calcola(QString(), "10/06/2009", 100);
    EXPECT_EQ(date(), Vuote);
    EXPECT_EQ(importi(), Zeri);
    EXPECT_TRUE(ui::prova::messaggi().isEmpty());

    // A term that is not registered: a message, except on counter receipts.
    Stato.tipo_doc = QStringLiteral("rr");
    // On "rr" an unknown term is skipped silently. On "fv" the same term raises one warning naming
    // it.
    calcola(QStringLiteral("RB 60 gg d'f.m."), "10/06/2009", 100);
    EXPECT_TRUE(ui::prova::messaggi().isEmpty());
    Stato.tipo_doc = QStringLiteral("fv");
    calcola(QStringLiteral("RB 60 gg d'f.m."), "10/06/2009", 100);
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    EXPECT_EQ(ui::prova::messaggi().at(0).testo,
              QStringLiteral("La condizione di pagamento RB 60 gg d'f.m. non risulta più registrata"));
    EXPECT_EQ(ui::prova::messaggi().at(0).titolo, QStringLiteral("Attenzione"));
    EXPECT_EQ(ui::prova::messaggi().at(0).stile, ui::Stile::Esclamazione);
    EXPECT_EQ(date(), Vuote);
    EXPECT_EQ(importi(), Zeri);
}

TEST_P(Scadenze, UnApostrofoNelNomeTrovaLaSuaCondizione)
{
    RICHIEDE();
    termine(QStringLiteral("30 gg d'f.m."), {"rd", 1, 1, 30, 0, 0});
    calcola(QStringLiteral("30 gg d'f.m."), "10/06/2009", 100);
    EXPECT_EQ(date(), QStringList({"31/07/2009", "", "", ""}));
}

TEST_P(Scadenze, ErroriPassatiAlChiamante)
{
    RICHIEDE();
    termine(QStringLiteral("sei rate"), {"rd", 6, 1, 0, 0, 0});
    // A NULL pag_salto is expected to fail just as six instalments do, since six is more than the
    // four slots.
    n_->sql(QStringLiteral("insert into codicepag (pag_des, pag_tipo, pag_rate, pag_salto) values ('nullo', 'rd', 2, NULL)"));
    for (const char* nome : {"sei rate", "nullo"}) {
        bool errore = false;
        // If nothing is thrown, errore stays false and the case fails. Even when an exception is
        // thrown, the slots are expected cleared, not left at the junk values calcola put there.
        try {
            calcola(QString::fromLatin1(nome), "10/06/2009", 100);
        } catch (const sellora::ErroreScadenze& e) {
            errore = !e.descrizione.isEmpty();
        }
        EXPECT_TRUE(errore) << nome;
        EXPECT_EQ(date(), Vuote) << nome;
        EXPECT_EQ(importi(), Zeri) << nome;
    }
}

INSTANTIATE_TEST_SUITE_P(Motori, Scadenze, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
