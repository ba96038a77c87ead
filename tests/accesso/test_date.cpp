// The date check of the company year and the date reversal.
#include <ostream>

#include "comune_prova.h"
#include "sellora/accesso/date.h"

namespace {

using prova_accesso::ProvaAccesso;

// One case: the company year set in Stato before the check, the typed date, whether ControllaData
// accepts it, and the text expected in the field afterwards, because the check may empty it.
struct CasoData {
    const char* anno;
    const char* testo;
    bool valida;
    const char* dopo;   // the text after the check
};

// Lets gtest name a failing case by year and quoted text, e.g. 2014 "31/04/2014", instead of
// printing raw bytes.
void PrintTo(const CasoData& c, std::ostream* os)
{
    *os << c.anno << " \"" << c.testo << "\"";
}

class ControllaDataProva : public ProvaAccesso, public ::testing::WithParamInterface<CasoData> {};

// An accepted date gives -1 with no box and no beep; a refused one gives 0 with exactly one
// exclamation box titled "Errore" and one beep.
TEST_P(ControllaDataProva, EsitoMessaggioETesto)
{
    const CasoData& c = GetParam();
    // The year goes into Stato first because the check refuses any date outside the company year:
    // "01/02/2015" fails under "2014", and so does every date under "abcd".
    sellora::Stato.anno_esercizio = QString::fromLatin1(c.anno);
    QString testo = QString::fromLatin1(c.testo);

    // The text is passed so that ControllaData can rewrite it; comparing it with c.dopo afterwards
    // shows whether it was emptied.
    const qint16 esito = sellora::ControllaData(testo);

    EXPECT_EQ(esito, c.valida ? -1 : 0);
    EXPECT_EQ(testo, QString::fromLatin1(c.dopo));
    if (c.valida) {
        EXPECT_TRUE(ui::prova::messaggi().isEmpty());
        EXPECT_EQ(ui::prova::beep(), 0);
    } else {
        ASSERT_EQ(ui::prova::messaggi().size(), 1);
        const ui::Messaggio& m = ui::prova::messaggi().front();
        EXPECT_EQ(m.testo, QStringLiteral("La data inserita non è valida"));
        EXPECT_EQ(m.stile, ui::Stile::Esclamazione);
        EXPECT_EQ(m.titolo, QStringLiteral("Errore"));
        EXPECT_EQ(ui::prova::beep(), 1);
    }
}

// Leap years follow the Gregorian rule: 2000 is divisible by 400 and keeps 29 February, while 2100
// is divisible by 100 but not 400 and loses it.
INSTANTIATE_TEST_SUITE_P(
    Date, ControllaDataProva,
    ::testing::Values(
        // 29 February in every Gregorian leap year, and only there.
        CasoData{"2016", "29/02/2016", true, "29/02/2016"},
        CasoData{"2020", "29/02/2020", true, "29/02/2020"},
        CasoData{"2024", "29/02/2024", true, "29/02/2024"},
        CasoData{"2000", "29/02/2000", true, "29/02/2000"},
        CasoData{"2100", "29/02/2100", false, "29/02/2100"},
        CasoData{"2014", "29/02/2014", false, "29/02/2014"},
        CasoData{"2014", "28/02/2014", true, "28/02/2014"},
        CasoData{"2024", "30/02/2024", false, "30/02/2024"},
        // Months of 30 days.
        CasoData{"2014", "31/04/2014", false, "31/04/2014"},
        CasoData{"2014", "31/11/2014", false, "31/11/2014"},
        CasoData{"2014", "31/05/2014", true, "31/05/2014"},
        CasoData{"2014", "31/12/2014", true, "31/12/2014"},
        CasoData{"2014", "32/01/2014", false, "32/01/2014"},
        CasoData{"2014", "15/13/2014", false, "15/13/2014"},
        // Separators are not examined; single digits with a blank in front count.
        CasoData{"2014", "01-02-2014", true, "01-02-2014"},
        CasoData{"2014", "01.02.2014", true, "01.02.2014"},
        CasoData{"2014", " 1/ 2/2014", true, " 1/ 2/2014"},
        CasoData{"2014", "1/2/2014", false, "1/2/2014"},
        CasoData{"2014", "01/0_/2014", false, "01/0_/2014"},
        // Only the company year.
        CasoData{"2014", "01/02/2015", false, "01/02/2015"},
        CasoData{"abcd", "01/02/2014", false, "01/02/2014"},
        // Empty dates and texts worth 0 are emptied.
        CasoData{"2014", "00/05/2014", false, ""},
        CasoData{"2014", "", false, ""},
        CasoData{"2014", "0", false, ""},
        CasoData{"2014", "__/__/____", false, ""},
        CasoData{"2014", "__/__/__", false, ""},
        CasoData{"2014", "__/__/2014", false, ""}));

// The date comes back as year, month and day run together: "25/12/2014" gives "20141225". The
// argument stays as it was, and an empty date gives an empty result.
TEST(DataInvertita, AnnoMeseGiornoSenzaToccareLArgomento)
{
    const QString data = QStringLiteral("25/12/2014");
    EXPECT_EQ(sellora::DataInvertita(data), QStringLiteral("20141225"));
    EXPECT_EQ(data, QStringLiteral("25/12/2014"));
    EXPECT_EQ(sellora::DataInvertita(QString()), QString());
}

}  // namespace
