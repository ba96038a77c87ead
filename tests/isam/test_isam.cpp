// The ISAM library on real archive files: reads by key and in index order on both
// indexes, positions, statuses of every failure, damaged files, stale handles and two
// handles on one archive.
#include "piattaforma/isam/isam.h"
#include "travix/archivi/installazione.h"
#include "travix/archivi/record.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

#include <sys/resource.h>

using namespace isam;
using archivi::RecordAzienda;
using archivi::RecordPianoConti;
using archivi::RecordProgressivo;

namespace {

// Each test gets its own temporary folder, removed with the fixture. TearDown then asks the
// library how many handles are still open. A test that stops on a failed ASSERT before its
// VmxClose therefore also fails there, instead of leaking a handle into the next test.
class Isam : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Archive names are passed to VmxOpen and VmxCreate without an extension. Tests that touch the
    // file on disk add ".isd" themselves.
    QString nome(const QString& n) const { return dir.path() + QLatin1Char('/') + n; }

    // "dataz" with three companies; two share a name, to show the order of duplicates.
    QString dataz() {
        archivi::Installazione inst(dir.path());
        // The companies are listed out of code order ("003" first). The scans below expect
        // "001".."004", so the order they read comes from the index and not from the order of
        // insertion.
        EXPECT_EQ(inst.aziende({{"003", "Bianchi snc"}, {"001", "Rossi srl"}, {"002", "Azzurra spa"},
                                {"004", "Bianchi snc"}}),
                  Fatto);
        return inst.nome(archivi::Archivio::Dataz);
    }

    // Access 3 is what these tests use to read and write; 1 opens for reading only, and VmxPut
    // then answers SolaLettura. On a failed open the EXPECT prints UltimoErrore and 0 is returned,
    // which the handle tests show is never a live handle.
    std::int32_t apri(const QString& n, std::int16_t accesso = 3) {
        std::int32_t h = 0;
        EXPECT_EQ(VmxOpen(n, 0, accesso, h, PasswordPredefinita), Fatto) << qPrintable(UltimoErrore());
        return h;
    }

    // Reads in mode 2 until a status other than 0; returns the primary keys and the status.
    template <class R>
    std::pair<QStringList, std::int16_t> scorri(std::int32_t h, std::int16_t indice, R& r, QStringList* indiceKeys = nullptr) {
        QStringList chiavi;
        QString ki, kp;
        std::int16_t e;
        // Each Fatto appends the primary key. The loop ends on the first other status, normally
        // FineArchivio, which is returned so callers can check that the scan ended cleanly.
        while ((e = VmxGet(h, indice, Successivo, {}, ki, kp, r)) == Fatto) {
            chiavi << kp;
            if (indiceKeys) *indiceKeys << ki;
            // This caps a scan that never ends, so a looping index fails the comparison instead of
            // hanging the test.
            if (chiavi.size() > 10000) break;
        }
        return {chiavi, e};
    }

    void TearDown() override { EXPECT_EQ(HandleAperti(), 0) << "a test left handles open"; }
};

TEST_F(Isam, ReadsByKeyAndInOrderOnBothIndexes) {
    const QString n = dataz();
    const std::int32_t h = apri(n);
    RecordAzienda r;
    QStringList nomi;
    // A freshly opened handle starts before the first key, so no VmxBOF is needed before this
    // scan.
    auto [chiavi, fine] = scorri(h, 0, r);
    EXPECT_EQ(chiavi, QStringList({"001", "002", "003", "004"}));
    EXPECT_EQ(fine, FineArchivio);

    // After the first scan the handle sits at the end. The rewind is needed here, on index 1,
    // before the scan by name.
    ASSERT_EQ(VmxBOF(h, 1), Fatto);
    auto [perNome, fine1] = scorri(h, 1, r, &nomi);
    // The two "Bianchi snc" entries come back in primary-key order, 003 before 004.
    EXPECT_EQ(perNome, QStringList({"002", "003", "004", "001"}));
    EXPECT_EQ(nomi, QStringList({"Azzurra spa", "Bianchi snc", "Bianchi snc", "Rossi srl"}));
    EXPECT_EQ(fine1, FineArchivio);

    // Mode 1 on index 1 returns the company code, as the company check reads it; the
    // first of two equal names in key order.
    QString ki, kp;
    ASSERT_EQ(VmxGet(h, 1, PerChiave, QStringLiteral("Bianchi snc"), ki, kp, r), Fatto);
    EXPECT_EQ(kp, "003");
    EXPECT_EQ(ki, "Bianchi snc");
    EXPECT_EQ(r.dato1, "Bianchi snc");
    // ... and the next read in mode 2 goes on from there in that index.
    ASSERT_EQ(VmxGet(h, 1, Successivo, {}, ki, kp, r), Fatto);
    // The read by name on index 1 set the position, so Successivo continues along the name order
    // from the first duplicate to the second.
    EXPECT_EQ(kp, "004");

    // A read by key on index 0 moves the position into code order, so the following Successivo
    // gives "003" rather than the next name.
    ASSERT_EQ(VmxGet(h, 0, PerChiave, QStringLiteral("002"), ki, kp, r), Fatto);
    EXPECT_EQ(r.dato1, "Azzurra spa");
    EXPECT_EQ(ki, "002");
    ASSERT_EQ(VmxGet(h, 0, Successivo, {}, ki, kp, r), Fatto);
    EXPECT_EQ(kp, "003");
    EXPECT_EQ(VmxClose(h), Fatto);
}

TEST_F(Isam, EndOfArchiveStaysAndBofStartsAgain) {
    const std::int32_t h = apri(dataz());
    RecordAzienda r;
    scorri(h, 0, r);
    QString ki, kp;
    // Past the end, another Successivo still answers FineArchivio; it does not wrap to the first
    // record.
    EXPECT_EQ(VmxGet(h, 0, Successivo, {}, ki, kp, r), FineArchivio);
    // The rewind is given on index 1 but the next read on index 0 starts again at "001", so
    // rewinding resets the handle's position for either index.
    EXPECT_EQ(VmxBOF(h, 1), Fatto);
    ASSERT_EQ(VmxGet(h, 0, Successivo, {}, ki, kp, r), Fatto);
    EXPECT_EQ(kp, "001");
    VmxClose(h);

    // An empty archive ends at once.
    ASSERT_EQ(VmxCreate(nome("vuoto"), 8, 0, 0, 0, tracciatoDi<RecordProgressivo>()), Fatto);
    // The archive was created with no records, so the first Successivo already reports the end.
    const std::int32_t v = apri(nome("vuoto"));
    RecordProgressivo p;
    EXPECT_EQ(VmxGet(v, 0, Successivo, {}, ki, kp, p), FineArchivio);
    VmxClose(v);
}

TEST_F(Isam, FailedReadLeavesRecordKeysAndPositionAlone) {
    const std::int32_t h = apri(dataz());
    RecordAzienda r;
    QString ki = "prima", kp = "prima";
    ASSERT_EQ(VmxGet(h, 0, Successivo, {}, ki, kp, r), Fatto);  // on "001"
    const RecordAzienda letto = r;
    // Both keys are set to marker values so the checks below can show that failed reads write
    // nothing into them.
    ki = kp = QStringLiteral("invariata");
    EXPECT_EQ(VmxGet(h, 0, PerChiave, QStringLiteral("999"), ki, kp, r), ChiaveNonTrovata);
    EXPECT_EQ(VmxGet(h, 1, PerChiave, QStringLiteral("Nessuna"), ki, kp, r), ChiaveNonTrovata);
    EXPECT_EQ(r, letto);
    EXPECT_EQ(ki, "invariata");
    EXPECT_EQ(kp, "invariata");
    // The failed reads left the position on "001", so the scan resumes with "002".
    ASSERT_EQ(VmxGet(h, 0, Successivo, {}, ki, kp, r), Fatto);
    EXPECT_EQ(kp, "002");
    VmxClose(h);
}

TEST_F(Isam, StatusesOfRefusedCalls) {
    const QString n = dataz();
    // A nonzero value is put in h so the next check shows that a refused open writes 0 into it.
    std::int32_t h = 12345;
    // A wrong password is refused with its own status, distinct from a missing archive.
    EXPECT_EQ(VmxOpen(n, 0, 3, h, QStringLiteral("KR54LUERIUT6282672W")), PasswordErrata);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(VmxOpen(nome("manca"), 0, 3, h, PasswordPredefinita), ArchivioMancante);
    EXPECT_EQ(VmxOpen(QString(), 0, 3, h, PasswordPredefinita), ArgomentoNonValido);
    // A folder where the file should be is there but refused: not "missing".
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("cartella.isd")));
    EXPECT_EQ(VmxOpen(nome("cartella"), 0, 3, h, PasswordPredefinita), AccessoNegato);
    EXPECT_EQ(VmxCreate(n, 8, 0, 0, 0, QStringLiteral("$")), ArchivioEsistente);
    // A missing parent folder makes creation report ArchivioMancante.
    EXPECT_EQ(VmxCreate(nome("nessuna/cartella/x"), 8, 0, 0, 0, QStringLiteral("$")), ArchivioMancante);
    // An unacceptable layout is refused before anything is written; the next line checks that no
    // file was left behind.
    EXPECT_EQ(VmxCreate(nome("y"), 8, 0, 0, 0, QStringLiteral("$,?")), ArgomentoNonValido);
    EXPECT_FALSE(QFile::exists(nome("y.isd")));

    h = apri(n);
    RecordAzienda r;
    RecordProgressivo p;
    QString ki, kp;
    EXPECT_EQ(VmxGet(h, 2, Successivo, {}, ki, kp, r), ArgomentoNonValido);  // "dataz" has index 1 only
    EXPECT_EQ(VmxBOF(h, 2), ArgomentoNonValido);
    EXPECT_EQ(VmxGet(h, 0, 3, {}, ki, kp, r), ArgomentoNonValido);
    // A record type whose layout differs from the archive's is refused, not read into the wrong
    // fields; the same holds for writing it or raw bytes of the wrong length.
    EXPECT_EQ(VmxGet(h, 0, Successivo, {}, ki, kp, p), TracciatoDiverso);
    EXPECT_EQ(VmxPut(h, QStringLiteral("005"), p, 0), TracciatoDiverso);
    EXPECT_EQ(VmxPut(h, QStringLiteral("005"), QByteArray("corto"), 0), TracciatoDiverso);
    EXPECT_EQ(VmxPut(h, QString(), r, 0), ArgomentoNonValido);
    EXPECT_EQ(VmxPut(h, QStringLiteral("Łódź"), r, 0), ArgomentoNonValido);  // outside the code page
    r.dato1 = QStringLiteral("Verdi");
    // SoloNuovo refuses an existing key. Sostituisci overwrites it and also updates index 1, so
    // the new name is found and the old one no longer is.
    EXPECT_EQ(VmxPut(h, QStringLiteral("001"), r, SoloNuovo), ChiaveDuplicata);
    EXPECT_EQ(VmxPut(h, QStringLiteral("001"), r, Sostituisci), Fatto);
    ASSERT_EQ(VmxGet(h, 1, PerChiave, QStringLiteral("Verdi"), ki, kp, r), Fatto);
    EXPECT_EQ(kp, "001");
    EXPECT_EQ(VmxGet(h, 1, PerChiave, QStringLiteral("Rossi srl"), ki, kp, r), ChiaveNonTrovata);
    VmxClose(h);

    // A handle opened for reading does not write.
    h = apri(n, 1);
    EXPECT_EQ(VmxPut(h, QStringLiteral("009"), r, 0), SolaLettura);
    VmxClose(h);
}

TEST_F(Isam, StaleAndUnknownHandlesActOnNothing) {
    const QString n = dataz();
    const std::int32_t vecchio = apri(n);
    ASSERT_EQ(VmxClose(vecchio), Fatto);
    const std::int32_t nuovo = apri(n);
    // Reopening yields a different number, so the closed handle cannot reach the archive now open.
    EXPECT_NE(nuovo, vecchio);

    RecordAzienda r;
    QString ki, kp;
    // The closed handle, 0, -1 and a number never issued must all be refused by every call that
    // takes a handle.
    for (std::int32_t h : {vecchio, std::int32_t(0), std::int32_t(-1), nuovo + 1000}) {
        EXPECT_EQ(VmxClose(h), HandleNonValido);
        EXPECT_EQ(VmxGet(h, 0, Successivo, {}, ki, kp, r), HandleNonValido);
        EXPECT_EQ(VmxPut(h, QStringLiteral("009"), r, 0), HandleNonValido);
        EXPECT_EQ(VmxBOF(h, 0), HandleNonValido);
    }
    // The archive open under the new handle is untouched and still positioned.
    ASSERT_EQ(VmxGet(nuovo, 0, Successivo, {}, ki, kp, r), Fatto);
    EXPECT_EQ(kp, "001");
    EXPECT_EQ(VmxGet(nuovo, 0, PerChiave, QStringLiteral("009"), ki, kp, r), ChiaveNonTrovata);
    EXPECT_EQ(VmxClose(nuovo), Fatto);

    // Handles are never given twice.
    std::set<std::int32_t> visti;
    // Fifty open-and-close cycles must yield fifty distinct handles, so a freed number is not
    // reused.
    for (int i = 0; i < 50; ++i) {
        const std::int32_t h = apri(n);
        EXPECT_TRUE(visti.insert(h).second);
        VmxClose(h);
    }
}

TEST_F(Isam, TwoHandlesOnOneArchive) {
    const QString n = dataz();
    const std::int32_t a = apri(n), b = apri(n);
    RecordAzienda r;
    QString ki, kp;
    ASSERT_EQ(VmxGet(a, 0, Successivo, {}, ki, kp, r), Fatto);
    ASSERT_EQ(VmxGet(a, 0, Successivo, {}, ki, kp, r), Fatto);
    // Two reads on a leave it on "002".
    EXPECT_EQ(kp, "002");
    // b has a position of its own.
    ASSERT_EQ(VmxGet(b, 0, Successivo, {}, ki, kp, r), Fatto);
    // b's first read returns "001", so b keeps a position separate from a's.
    EXPECT_EQ(kp, "001");
    // What b writes ahead of a's position, a reads next, in the middle of its scan.
    r.dato1 = QStringLiteral("Nuova");
    // As strings, "0025" sorts between "002" and "003", ahead of where a stands.
    ASSERT_EQ(VmxPut(b, QStringLiteral("0025"), r, SoloNuovo), Fatto);
    ASSERT_EQ(VmxGet(a, 0, Successivo, {}, ki, kp, r), Fatto);
    EXPECT_EQ(kp, "0025");
    ASSERT_EQ(VmxGet(a, 0, Successivo, {}, ki, kp, r), Fatto);
    EXPECT_EQ(kp, "003");
    // Closing one leaves the other working.
    EXPECT_EQ(VmxClose(b), Fatto);
    ASSERT_EQ(VmxGet(a, 0, Successivo, {}, ki, kp, r), Fatto);
    // After b is closed, a continues from "003" to "004".
    EXPECT_EQ(kp, "004");
    EXPECT_EQ(VmxClose(a), Fatto);

    // And it is on disk: a fresh open reads it.
    const std::int32_t c = apri(n);
    // The name written through b is found through index 1 by a new handle, so the write reached
    // the file and the name index.
    ASSERT_EQ(VmxGet(c, 1, PerChiave, QStringLiteral("Nuova"), ki, kp, r), Fatto);
    EXPECT_EQ(kp, "0025");
    VmxClose(c);
}

TEST_F(Isam, GroupedWritesCommitAtTheEndOrAtTheClose) {
    ASSERT_EQ(VmxCreate(nome("pr"), 8, 0, 0, 0, tracciatoDi<RecordProgressivo>()), Fatto);
    std::int32_t h = apri(nome("pr"));
    // The group's writes are visible to another handle at once and survive a close without
    // VmxFineGruppo.
    ASSERT_EQ(VmxIniziaGruppo(h), Fatto);
    RecordProgressivo p;
    for (int i = 1; i <= 3; ++i) {
        p.prnumero = i;
        ASSERT_EQ(VmxPut(h, QStringLiteral("k%1").arg(i), p, SoloNuovo), Fatto);
    }
    // A second handle on the archive reads the group's writes at once.
    const std::int32_t altro = apri(nome("pr"));
    QString ki, kp;
    ASSERT_EQ(VmxGet(altro, 0, PerChiave, QStringLiteral("k3"), ki, kp, p), Fatto);
    EXPECT_EQ(p.prnumero, 3);
    VmxClose(altro);
    // Closed without VmxFineGruppo: the writes are kept.
    ASSERT_EQ(VmxClose(h), Fatto);
    h = apri(nome("pr"));
    RecordProgressivo r;
    auto [chiavi, fine] = scorri(h, 0, r);
    EXPECT_EQ(chiavi, QStringList({"k1", "k2", "k3"}));
    // With no group open, VmxFineGruppo still returns Fatto.
    EXPECT_EQ(VmxFineGruppo(h), Fatto);  // no group open: nothing to do
    VmxClose(h);
}

TEST_F(Isam, NamesWithBackslashesAndTexts1252) {
    archivi::Installazione inst(dir.path());
    // The text mixes Latin-1 letters with characters found only in Windows-1252 (€, ‰, –).
    RecordPianoConti r = archivi::Mastro(QStringLiteral("Crediti verso clienti è € ‰"));
    r.dest2[7] = QStringLiteral("Via Roma, 1 – Forlì");
    // A byte in the reserved area must come back unchanged through the layout.
    r.riservato5.b[3] = 0xAB;
    ASSERT_EQ(inst.scrivi<RecordPianoConti>(archivi::Archivio::Pc, "001", "2024", {{"00051", r}}), Fatto);
    QString n = inst.nome(archivi::Archivio::Pc, "001", "2024");
    // Backslashes in the name must open the same file as slashes.
    n.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const std::int32_t h = apri(n);
    RecordPianoConti letto;
    QString ki, kp;
    ASSERT_EQ(VmxGet(h, 0, PerChiave, QStringLiteral("00051"), ki, kp, letto), Fatto);
    EXPECT_EQ(letto, r);
    // Stored as 8-bit text: "€" is one byte 0x80 in the record bytes.
    QByteArray grezzo;
    ASSERT_EQ(VmxGet(h, 0, PerChiave, QStringLiteral("00051"), ki, kp, grezzo), Fatto);
    // In Windows-1252, è is 0xE8, € is 0x80 and ‰ is 0x89, each one byte in the record.
    EXPECT_TRUE(grezzo.contains("Crediti verso clienti \xE8 \x80 \x89"));
    VmxClose(h);
}

TEST_F(Isam, TooManyOpenFilesHasItsOwnStatus) {
    // The library's own limit of handles...
    const QString n = dataz();
    std::vector<std::int32_t> aperti;
    std::int16_t e = Fatto;
    // The loop is bounded at 2000 so a library without a limit cannot run away.
    while (aperti.size() < 2000) {
        std::int32_t h = 0;
        if ((e = VmxOpen(n, 0, 3, h, PasswordPredefinita)) != Fatto) break;
        aperti.push_back(h);
    }
    EXPECT_EQ(e, TroppiFileAperti);
    // The 1001st open is refused, and closing one handle frees a slot for a new open.
    EXPECT_EQ(aperti.size(), 1000u);
    ASSERT_EQ(VmxClose(aperti.back()), Fatto);
    aperti.pop_back();
    std::int32_t h = 0;
    EXPECT_EQ(VmxOpen(n, 0, 3, h, PasswordPredefinita), Fatto);
    aperti.push_back(h);
    for (std::int32_t a : aperti) VmxClose(a);

    // ... and the system's limit of open files, met by archives of their own.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(VmxCreate(nome(QStringLiteral("a%1").arg(i)), 8, 0, 0, 0, QStringLiteral("$")), Fatto);
    rlimit prima{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &prima), 0);
    // This counts descriptors already open through /proc/self/fd, so the lowered limit leaves room
    // for only about ten more files.
    const auto giaAperti = rlim_t(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
    rlimit basso = prima;
    basso.rlim_cur = giaAperti + 10;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &basso), 0);
    aperti.clear();
    e = Fatto;
    for (int i = 0; i < 40 && e == Fatto; ++i) {
        e = VmxOpen(nome(QStringLiteral("a%1").arg(i)), 0, 3, h, PasswordPredefinita);
        if (e == Fatto) aperti.push_back(h);
    }
    // The limit is restored before the checks so later tests run with the normal number of files.
    setrlimit(RLIMIT_NOFILE, &prima);
    EXPECT_EQ(e, TroppiFileAperti);
    // At least one of the 40 separate archives must fail with TroppiFileAperti, not with
    // ErroreDisco or a crash.
    EXPECT_LT(aperti.size(), 40u);
    for (std::int32_t a : aperti) EXPECT_EQ(VmxClose(a), Fatto);
}

// ---- damaged files ----

class IsamDanneggiato : public Isam {
protected:
    // A "pc" of 300 records spread over many pages, closed.
    QString pcGrande() {
        archivi::Installazione inst(dir.path());
        std::vector<std::pair<QString, RecordPianoConti>> righe;
        for (int i = 1; i <= 300; ++i) {
            // Filling 30 destinations per record makes the 300 records large enough to span many
            // pages.
            RecordPianoConti r = archivi::Nominativo("c", QStringLiteral("Cliente %1").arg(i), "Via Lunga", "Forlì", "01234567890");
            for (int d = 1; d <= 30; ++d) r.dest1[d] = QStringLiteral("Destinazione %1").arg(d);
            // Keys are zero-padded to five digits, e.g. 7 gives "00007", so string order matches
            // numeric order.
            righe.emplace_back(QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), r);
        }
        EXPECT_EQ(inst.scrivi(archivi::Archivio::Pc, "001", "2024", righe), Fatto);
        return inst.nome(archivi::Archivio::Pc, "001", "2024");
    }

    // Opens and reads everything: the statuses met, never a crash.
    std::vector<std::int16_t> leggiTutto(const QString& n) {
        std::vector<std::int16_t> esiti;
        std::int32_t h = 0;
        esiti.push_back(VmxOpen(n, 0, 3, h, PasswordPredefinita));
        if (esiti.back() != Fatto) return esiti;
        RecordPianoConti r;
        QString ki, kp;
        for (int i = 0; i < 1000; ++i) {
            const std::int16_t e = VmxGet(h, 0, Successivo, {}, ki, kp, r);
            if (e != Fatto) esiti.push_back(e);
            // ErroreDisco lets the scan continue, as a damaged record is skipped. Any other status
            // ends it, and 1000 reads bound a loop that never ends.
            if (e != Fatto && e != ErroreDisco) break;
        }
        // A read by key, a write and a close on the damaged archive must each answer with a
        // status.
        esiti.push_back(VmxGet(h, 0, PerChiave, QStringLiteral("00150"), ki, kp, r));
        esiti.push_back(VmxPut(h, QStringLiteral("00999"), r, Sostituisci));
        esiti.push_back(VmxClose(h));
        return esiti;
    }
    static bool contiene(const std::vector<std::int16_t>& v, std::int16_t e) {
        return std::find(v.begin(), v.end(), e) != v.end();
    }
};

TEST_F(IsamDanneggiato, TruncatedFileGivesDiskErrorNotEnd) {
    const QString n = pcGrande();
    QFile f(n + ".isd");
    // Halving the file cuts pages off the end; the archive must report ErroreDisco, not a clean
    // FineArchivio after fewer records.
    ASSERT_TRUE(f.resize(f.size() / 2));
    const auto esiti = leggiTutto(n);
    EXPECT_TRUE(contiene(esiti, ErroreDisco)) << "a half file must not read as a shorter archive";
    EXPECT_EQ(HandleAperti(), 0);
}

TEST_F(IsamDanneggiato, RandomBytesAndForeignFilesAreRefused) {
    const QString n = pcGrande();
    {
        QFile f(n + ".isd");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Everything after the first 8192 bytes is overwritten with noise from the fixed seed 42,
        // so each run damages the file identically.
        const qint64 dimensione = f.size();
        QByteArray rumore(int(dimensione - 8192), '\0');
        QRandomGenerator rng(42);
        for (auto& c : rumore) c = char(rng.generate());
        f.seek(8192);
        f.write(rumore);
    }
    EXPECT_TRUE(contiene(leggiTutto(n), ErroreDisco));

    struct Caso {
        const char* nome;
        QByteArray contenuto;
    };
    const Caso casi[] = {
        {"vuoto", QByteArray()},
        {"testo", QByteArray("questo non è un archivio\n")},
        {"intestazione", QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\xff')},
    };
    for (const Caso& c : casi) {
        QFile f(nome(c.nome) + ".isd");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.contenuto);
        f.close();
        std::int32_t h = 0;
        // An empty file, plain text and a header followed by junk all exist, so each must give
        // ErroreDisco rather than ArchivioMancante.
        EXPECT_EQ(VmxOpen(nome(c.nome), 0, 3, h, PasswordPredefinita), ErroreDisco) << c.nome;
    }

    // A SQLite file of another program, even with tables of our names but other columns.
    for (const char* sql : {"CREATE TABLE t(x); INSERT INTO t VALUES(1);",
                            "CREATE TABLE archivio(a); CREATE TABLE record(b); INSERT INTO archivio VALUES(1);"}) {
        const QString n2 = nome("estraneo");
        // The previous iteration's file is removed so sqlite3_open creates a new database holding
        // only this statement's tables.
        QFile::remove(n2 + ".isd");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(n2 + ".isd").constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        std::int32_t h = 0;
        EXPECT_EQ(VmxOpen(n2, 0, 3, h, PasswordPredefinita), ErroreDisco) << sql;
    }
}

TEST_F(IsamDanneggiato, DamagedRecordIsReportedAndTheScanGoesOn) {
    const QString n = pcGrande();
    {
        // Trigger-free edit of one record's bytes: its text lengths no longer add up.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(n + ".isd").constData(), &db), SQLITE_OK);
        // The record table is edited directly, and only the row for "00002" is cut to 700 bytes.
        ASSERT_EQ(sqlite3_exec(db, "UPDATE record SET dati = substr(dati, 1, 700) WHERE chiave = CAST('00002' AS BLOB)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Exactly one changed row confirms that the damage hit the intended record.
        ASSERT_EQ(sqlite3_changes(db), 1);
        sqlite3_close(db);
    }
    const std::int32_t h = apri(n);
    RecordPianoConti r;
    QString ki, kp;
    ASSERT_EQ(VmxGet(h, 0, Successivo, {}, ki, kp, r), Fatto);
    EXPECT_EQ(kp, "00001");
    const RecordPianoConti primo = r;
    // On ErroreDisco the record and keys still hold what was read for "00001".
    EXPECT_EQ(VmxGet(h, 0, Successivo, {}, ki, kp, r), ErroreDisco);
    EXPECT_EQ(r, primo);
    EXPECT_EQ(kp, "00001");
    // The position has still moved past "00002", so the scan goes on with "00003"; a read by that
    // key reports the damage again.
    ASSERT_EQ(VmxGet(h, 0, Successivo, {}, ki, kp, r), Fatto);
    EXPECT_EQ(kp, "00003");
    EXPECT_EQ(VmxGet(h, 0, PerChiave, QStringLiteral("00002"), ki, kp, r), ErroreDisco);
    VmxClose(h);
}

}  // namespace
