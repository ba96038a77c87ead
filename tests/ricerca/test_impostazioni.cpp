// The search text's cleaning and the settings files, without a database.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "sellora/ricerca/ricerca.h"

using namespace ricerca;

namespace {

const std::array<int, NumeroCampi> TuttiCampi{1, 1, 1, 1, 1, 1};

struct CasoTesto {
    const char* scritto;
    const char* pulito;
    Richiesta richiesta;
};

// Blanks at both ends go; runs of up to eight blanks become one, longer runs leave more
// (and so an empty middle word); more than three words are refused.
TEST(TestoRicerca, PuliziaEConteggioParole)
{
    const CasoTesto casi[] = {
        {"   penna   blu  ", "penna blu", Richiesta::Cerca},
        {"a        b", "a b", Richiesta::Cerca},            // eight blanks
        {"a         b", "a  b", Richiesta::Cerca},          // nine: an empty middle word
        {"        ", "", Richiesta::Cerca},                 // blanks only: an empty single word
        {"uno due tre", "uno due tre", Richiesta::Cerca},
        {"uno due tre quattro", "uno due tre quattro", Richiesta::TroppeParole},
        {"a          b", "a  b", Richiesta::Cerca},         // ten
        {"a                 b", "a   b", Richiesta::TroppeParole},  // seventeen leave three
        {"\tpenna\t", "\tpenna\t", Richiesta::Cerca},       // only blanks are trimmed
    };
    for (const CasoTesto& c : casi) {
        const QString pulito = pulisciTesto(QString::fromUtf8(c.scritto));
        EXPECT_EQ(pulito, QString::fromUtf8(c.pulito)) << c.scritto;
        EXPECT_EQ(preparaRicerca(pulito, TuttiCampi).richiesta, c.richiesta) << c.scritto;
    }
    // One word with every field box off asks for nothing; two words always search the description.
    EXPECT_EQ(preparaRicerca(QStringLiteral("penna"), {}).richiesta, Richiesta::NienteDaCercare);
    EXPECT_EQ(preparaRicerca(QStringLiteral("penna blu"), {}).richiesta, Richiesta::Cerca);
}

TEST(TestoRicerca, CodiceDellaRigaPresa)
{
    EXPECT_EQ(codiceDellaCella(raddoppiaE(QStringLiteral("A&B&&C"))), QStringLiteral("A&B&&C"));
    EXPECT_EQ(codiceDellaCella(QStringLiteral("  R&&S  ")), QStringLiteral("R&S"));
}

class FileImpostazioni : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString cartella() const { return dir.path() + QLatin1Char('/'); }
    void scrivi(const char* nome, const QByteArray& contenuto)
    {
        QFile f(dir.filePath(QLatin1String(nome)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenuto);
    }
    QByteArray leggi(const char* nome)
    {
        QFile f(dir.filePath(QLatin1String(nome)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<mancante>");
    }
    static QString caselle(const Impostazioni& imp)
    {
        QString s;
        for (int v : imp.campi)
            s += QString::number(v);
        s += QLatin1Char('|');
        for (int v : imp.colonne)
            s += QString::number(v);
        for (int v : imp.listini)
            s += QLatin1Char('|') + QString::number(v);
        return s;
    }
};

struct CasoFile {
    const char* ricm;    // nullptr: no file
    const char* ricm2;
    const char* atteso;  // field boxes | column boxes | the three lists
};

TEST_F(FileImpostazioni, LetturaDiFileBuoniDanneggiatiOMancanti)
{
    const QByteArray binario("\x00\xff\x80\x01\r\x00\x02", 7);
    const CasoFile casi[] = {
        {nullptr, nullptr, "111111|1000001001111|1|2|3"},
        {"000000\r\n", "0110000000000\r\n7\r\n50\r\n9\r\n", "000000|0110000000000|7|50|9"},
        // The sixth field box takes the last character; boxes beyond a short line are off.
        {"11\r\n", "1\r\n", "110001|1000000000000|1|2|3"},
        {"1x1y0z1\r\n", "1a1\r\n", "101001|1010000000000|1|2|3"},
        // A digit other than 0 or 1 leaves its box off.
        {"212121\r\n", "2111111111111\r\n", "010101|0111111111111|1|2|3"},
        // An empty first line keeps the boxes; the list lines are still read.
        {"\r\n", "\r\n4\r\n5\r\n6\r\n", "111111|1000001001111|4|5|6"},
        // List lines that are no list number keep their default.
        {"", "1111111111111\r\n0\r\n51\r\nabc\r\n", "111111|1111111111111|1|2|3"},
        {nullptr, "0000000000000\r\n  7\r\n-3\r\n1e1\r\n", "111111|0000000000000|7|2|10"},
        // Half a position rounds to the even neighbour: 2.5 is position 1.5, item "3";
        // 50.5 is position 49.5, which rounds out of the list.
        {nullptr, "\r\n2.5\r\n1.5\r\n50.5\r\n", "111111|1000001001111|3|1|3"},
        // Only a first line: the lists keep their defaults. Lone LF and CR end lines too.
        {"101010", "0000000000001", "101010|0000000000001|1|2|3"},
        {"010101\n", "1111111111111\r8\r9\r10", "010101|1111111111111|8|9|10"},
        {binario.constData(), binario.constData(), "000000|0000000000000|1|2|3"},
    };
    for (const CasoFile& c : casi) {
        QFile::remove(dir.filePath(QLatin1String(FileCampi)));
        QFile::remove(dir.filePath(QLatin1String(FileColonne)));
        const bool binari = c.ricm == binario.constData();
        if (c.ricm)
            scrivi(FileCampi, binari ? binario : QByteArray(c.ricm));
        if (c.ricm2)
            scrivi(FileColonne, binari ? binario : QByteArray(c.ricm2));
        Impostazioni imp;
        leggiImpostazioni(cartella(), imp);
        EXPECT_EQ(caselle(imp), QString::fromLatin1(c.atteso)) << (c.ricm ? c.ricm : "-") << " / "
                                                                << (c.ricm2 ? c.ricm2 : "-");
    }
}

TEST_F(FileImpostazioni, UnaCartellaAlPostoDelFileNonSiLegge)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QLatin1String(FileCampi)));
    Impostazioni imp;
    imp.campi = {0, 1, 0, 1, 0, 1};
    leggiImpostazioni(cartella(), imp);
    EXPECT_EQ(caselle(imp), QStringLiteral("010101|1000001001111|1|2|3"));
}

TEST_F(FileImpostazioni, ScritturaERiletturaAllaChiusura)
{
    ASSERT_TRUE(scriviImpostazioni(cartella(), Impostazioni{}));
    EXPECT_EQ(leggi(FileCampi), QByteArray("111111\r\n"));
    EXPECT_EQ(leggi(FileColonne), QByteArray("1000001001111\r\n1\r\n2\r\n3\r\n"));

    Impostazioni scelte;
    scelte.campi = {0, 1, 0, 0, 1, 0};
    scelte.colonne = {0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1};
    scelte.listini = {7, 50, 12};
    ASSERT_TRUE(scriviImpostazioni(cartella(), scelte));
    Impostazioni riletta;
    leggiImpostazioni(cartella(), riletta);
    EXPECT_EQ(caselle(riletta), caselle(scelte));
}

// A file that cannot be written (a folder stands in its place) fails alone: the other
// is still written.
TEST_F(FileImpostazioni, FileNonScrivibile)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QLatin1String(FileCampi)));
    EXPECT_FALSE(scriviImpostazioni(cartella(), Impostazioni{}));
    EXPECT_EQ(leggi(FileColonne), QByteArray("1000001001111\r\n1\r\n2\r\n3\r\n"));
}

}  // namespace
