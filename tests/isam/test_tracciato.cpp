// Records and their field tables: exchanged sizes and offsets as the archives lay them
// out, the stored bytes, layout strings and the code page of the texts.
#include "piattaforma/isam/tracciato.h"
#include "travix/archivi/archivi.h"
#include "travix/archivi/record.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

using namespace isam;
using namespace archivi;

namespace {

// Each exchanged size covers only the fixed part of a record; the texts follow it, as the
// stored-bytes test shows with the first text starting at byte 644 of the chart-of-accounts
// record.
TEST(Record, ExchangedSizesAreThoseOfTheLayouts) {
    EXPECT_EQ(dimensioneScambio<RecordAzienda>(), 24);
    EXPECT_EQ(dimensioneScambio<RecordPianoConti>(), 644);
    EXPECT_EQ(dimensioneScambio<RecordProgressivo>(), 8);
    EXPECT_EQ(dimensioneScambio<RecordIvaSospesa>(), 84);
    // The layout strings the types give have the same width.
    EXPECT_EQ(tracciatoLetto<RecordPianoConti>().dimensione, 644);
    EXPECT_EQ(tracciatoLetto<RecordIvaSospesa>().dimensione, 84);
}

TEST(Record, OffsetsOfTheChartOfAccounts) {
    // The members after each gap and each run of Integers, and the arrays.
    struct Caso {
        const char* membro;
        int offset;
    };
    // The dest arrays lie 124 bytes apart (272, 396, 520), which is 31 slots of 4 bytes. Then 520
    // + 124 = 644, which is the record's exchanged size.
    const Caso pc[] = {{"genere", 24},          {"saldo_iniz", 32},  {"descrizione2", 64}, {"riservato2", 124},
                       {"provv1", 128},         {"test_provv1", 136}, {"riservato3", 148}, {"data_ult_fatt", 152},
                       {"fido", 156},           {"sconto_cassa", 172}, {"esente_iva", 180}, {"cod_iva", 184},
                       {"iva_sospensione", 204}, {"agente2", 208},    {"test_provv2", 220}, {"riservato4", 224},
                       {"spese_bollo", 232},    {"data_nascita", 236}, {"riservato5", 248}, {"ricerca1", 264},
                       {"dest1", 272},          {"dest2", 396},      {"dest3", 520}};
    // The member name is streamed with each failure, so a wrong offset names its member.
    for (const Caso& c : pc) EXPECT_EQ(offsetDi<RecordPianoConti>(c.membro), c.offset) << c.membro;
    const Caso is[] = {{"imponibile", 24}, {"riservato1", 48}, {"riservato2", 52}, {"prot", 60}, {"riservato4", 76}};
    for (const Caso& c : is) EXPECT_EQ(offsetDi<RecordIvaSospesa>(c.membro), c.offset) << c.membro;
    EXPECT_EQ(offsetDi<RecordAzienda>("dato5"), 16);
    EXPECT_EQ(offsetDi<RecordProgressivo>("prdata"), 4);
    // A name the record does not have gives -1 rather than an offset.
    EXPECT_EQ(offsetDi<RecordProgressivo>("manca"), -1);
}

TEST(Record, TheDeferredVatRecordHasTheLayoutItsArchivesAreCreatedWith) {
    EXPECT_EQ(tracciatoDi<RecordIvaSospesa>(), TracciatoIs);
    // The signature drops the index prefixes (see the layout-string test), so this layout may key
    // other indexes but must list the same field kinds in the same order.
    EXPECT_EQ(leggiTracciato(TracciatoIf).firma, tracciatoLetto<RecordIvaSospesa>().firma);
}

// Fills the record with edge values: accented and euro characters the code page holds, a huge
// double, a negative and the largest 16-bit number, a fraction that binary cannot hold exactly,
// and every dest3 line.
RecordPianoConti pieno() {
    RecordPianoConti r;
    r.descrizione = QStringLiteral("Società Più € srl");
    r.genere = QStringLiteral("c");
    r.saldo_iniz = -1234.5;
    r.prog_dare = 1e300;
    r.listino = -3;
    r.riservato3 = 32767;
    r.fido = 0.1;
    r.spese_bollo = 1;
    r.riservato5.b = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    r.ricerca2 = QStringLiteral("ssSocietà");
    // The index runs from 0 to 30, which is the 31 slots between offsets 520 and 644.
    for (int i = 0; i <= 30; ++i) r.dest3[std::size_t(i)] = QStringLiteral("riga %1").arg(i);
    return r;
}

TEST(Record, StoredBytesFixedPartThenTexts) {
    const RecordPianoConti r = pieno();
    const QByteArray b = codifica(r);
    const char* p = b.constData();
    // Numbers little-endian at their offsets.
    double saldo;
    // The double is read as a little-endian 64-bit pattern and copied bit for bit into a double,
    // so the comparison is exact.
    quint64 bit = qFromLittleEndian<quint64>(p + 32);
    std::memcpy(&saldo, &bit, 8);
    EXPECT_EQ(saldo, -1234.5);
    EXPECT_EQ(qFromLittleEndian<qint16>(p + 146), -3);
    EXPECT_EQ(qFromLittleEndian<qint16>(p + 148), 32767);
    EXPECT_EQ(std::memcmp(p + 248, r.riservato5.b.data(), 16), 0);
    // A String slot holds its text's length in bytes of the code page; the texts follow
    // the fixed part in slot order, the first being the description's.
    EXPECT_EQ(qFromLittleEndian<quint32>(p + 0), 17u);
    EXPECT_EQ(b.mid(644, 17), QByteArray("Societ\xE0 Pi\xF9 \x80 srl"));
    // The gaps hold nothing.
    EXPECT_EQ(qFromLittleEndian<quint16>(p + 150), 0);

    RecordPianoConti letto;
    ASSERT_TRUE(decodifica(b, letto));
    // Decoding the encoded bytes must give back an equal record, texts included.
    EXPECT_EQ(letto, r);
}

TEST(Record, MalformedBytesAreRefusedAndTheRecordKept) {
    const QByteArray buoni = codifica(pieno());
    QByteArray lunghezzaEnorme = buoni;
    // Offset 4 is the second String slot, so its stated length runs far past the end of the
    // buffer.
    qToLittleEndian<quint32>(0xFFFFFFF0u, lunghezzaEnorme.data() + 4);
    QByteArray tuttiEnormi = buoni;
    // Every 4-byte word of the fixed part gets a length with the top bit set.
    for (int o = 0; o < 644; o += 4) qToLittleEndian<quint32>(0x80000000u, tuttiEnormi.data() + o);
    // The cases are: empty, one byte short of the fixed part, the last text byte missing, one
    // stray byte at the end, and the two bad lengths.
    const QByteArray casi[] = {QByteArray(), buoni.left(643), buoni.left(buoni.size() - 1), buoni + "x",
                               lunghezzaEnorme, tuttiEnormi};
    for (const QByteArray& c : casi) {
        RecordPianoConti r;
        r.descrizione = QStringLiteral("intatto");
        // A refused decode must leave the target as it was, so nothing is written until the whole
        // buffer checks out.
        EXPECT_FALSE(decodifica(c, r)) << c.size();
        EXPECT_EQ(r.descrizione, "intatto");
    }
}

TEST(Tracciato, LayoutStrings) {
    struct Caso {
        const char* testo;
        bool valido;
        int dimensione;
        int indici;
    };
    // Widths follow from the cases: $ and & are 4 bytes, # is 8, % is 2, and Bn is n bytes. For
    // example, 9 $ plus 6 # gives 36 + 48 = 84.
    const Caso casi[] = {
        {"X20$,$,X8$,$,$,$,#,#,#,$,#,$,$,#,#", true, 84, 2},
        {"$", true, 4, 0},
        {"&,%,B2,#", true, 16, 0},
        {"X40$,$,$,$,&,$", true, 24, 1},
        {"", false, 0, 0},
        {"$,", false, 0, 0},
        {",$", false, 0, 0},
        {"X20#", false, 0, 0},   // only a text keys an index
        {"X0$", false, 0, 0},
        {"B0", false, 0, 0},
        {"B99999999", false, 0, 0},
        {"$;$", false, 0, 0},
        {"$ ,$", false, 0, 0},
        {"X1$,X1$,X1$,X1$,X1$,X1$,X1$,X1$,X1$,X1$", false, 0, 0},  // ten further indexes
    };
    for (const Caso& c : casi) {
        const Tracciato t = leggiTracciato(QString::fromLatin1(c.testo));
        EXPECT_EQ(t.valido, c.valido) << c.testo;
        if (!c.valido) continue;
        EXPECT_EQ(t.dimensione, c.dimensione) << c.testo;
        EXPECT_EQ(t.indici(), c.indici) << c.testo;
    }
    // The signature keeps the field kinds and drops the X prefixes that key the indexes.
    EXPECT_EQ(leggiTracciato(QStringLiteral("X20$,$,X8$,#")).firma, "$,$,$,#");
}

TEST(Testo1252, EveryByteComesBackAndTheSpecialsAreUnicode) {
    QByteArray tutti;
    for (int i = 0; i < 256; ++i) tutti += char(i);
    bool perso = false;
    // All 256 byte values survive a decode and re-encode, and nothing is flagged as lost.
    EXPECT_EQ(inAnsi(daAnsi(tutti), &perso), tutti);
    EXPECT_FALSE(perso);
    EXPECT_EQ(daAnsi(QByteArray("\x80\x8A\x9F\xE8\xA0")), QStringLiteral("€ŠŸè\u00A0"));
    // Characters outside the code page become '?' and set the loss flag; ó is kept as its single
    // byte.
    EXPECT_EQ(inAnsi(QStringLiteral("Łódź ✓"), &perso), QByteArray("?\xF3""d? ?"));
    EXPECT_TRUE(perso);
    // A decode into a string that had a longer text leaves just the new one.
    QString s = QStringLiteral("una descrizione lunga");
    // This overload decodes a given count of bytes into an existing string and replaces all of its
    // old content.
    daAnsi("abc", 3, s);
    EXPECT_EQ(s, "abc");
}

}  // namespace
