// The access layer on real archives: names, open and close operations with their
// reports, and the creation of the deferred-VAT archives with their initialisation.
#include "piattaforma/isam/isam.h"
#include "travix/archivi/archivi.h"
#include "travix/archivi/errore.h"
#include "travix/archivi/installazione.h"
#include "travix/console/registro.h"

#include "tests/supporto/sqlite_grezzo.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace archivi;

namespace {

struct Box {
    QString testo;
    int stile;
    QString titolo;
};

class StratoArchivi : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::vector<Box> box;
    Installazione* inst = nullptr;

    void SetUp() override {
        AzzeraStato();
        registro::PulisciElenco();
        ImpostaMessaggio([this](const QString& t, int s, const QString& ti) {
            box.push_back({t, s, ti});
            return 1;
        });
        inst = new Installazione(dir.path());
        stato.CartellaArchivi = inst->cartella();
        stato.CodiceAzienda = QStringLiteral("001");
        stato.AnnoArchivi = QStringLiteral("2024");
    }
    void TearDown() override {
        ImpostaMessaggio(nullptr);
        delete inst;
        EXPECT_EQ(isam::HandleAperti(), 0) << "a test left handles open";
    }

    // Every record of an archive, key -> record bytes.
    std::vector<std::pair<QString, QByteArray>> contenuto(Archivio a) {
        std::vector<std::pair<QString, QByteArray>> r;
        std::int32_t h = 0;
        if (isam::VmxOpen(NomeArchivio(a), 0, 3, h, PasswordArchivi) != isam::Fatto) return r;
        QString ki, kp;
        QByteArray dati;
        while (isam::VmxGet(h, 0, isam::Successivo, {}, ki, kp, dati) == isam::Fatto) r.emplace_back(kp, dati);
        isam::VmxClose(h);
        return r;
    }

    // "pr" and "pc" of company 001, year 2024, as the run finds them before step 16.
    void prePc() {
        RecordProgressivo conto;
        conto.prnumero = 41;
        conto.prdata = QStringLiteral("20240115");
        ASSERT_EQ(inst->scrivi<RecordProgressivo>(Archivio::Pr, "001", "2024", {{"conto", conto}}), isam::Fatto);
        ASSERT_EQ(inst->scrivi<RecordPianoConti>(Archivio::Pc, "001", "2024",
                                                 {{"00002", Mastro("Attività")},
                                                  {"00008", Conto("Erario", "00002")},
                                                  {"00051", Mastro("Immobilizzazioni")}}),
                  isam::Fatto);
    }
};

TEST_F(StratoArchivi, NamesFollowTheirPattern) {
    stato.CartellaArchivi = QStringLiteral("C:\\BRISCA\\");
    EXPECT_EQ(NomeArchivio(Archivio::Dataz), "C:\\BRISCA\\dataz");
    EXPECT_EQ(NomeArchivio(Archivio::Gg), "C:\\BRISCA\\gg");
    EXPECT_EQ(NomeArchivio(Archivio::Is), "C:\\BRISCA\\001is");
    EXPECT_EQ(NomeArchivio(Archivio::Ba), "C:\\BRISCA\\001ba");
    EXPECT_EQ(NomeArchivio(Archivio::Pc), "C:\\BRISCA\\2024001pc");
    EXPECT_EQ(NomeArchivio(Archivio::Ct), "C:\\BRISCA\\2024001ct");
    // The table holds every archive once, in the enum's order.
    ASSERT_EQ(Archivi().size(), 24u);
    for (std::size_t i = 0; i < Archivi().size(); ++i) EXPECT_EQ(std::size_t(Archivi()[i].archivio), i);
}

TEST_F(StratoArchivi, OpenAndCloseStoreTheStatusAndReportFailures) {
    // A failed open of "ct" (missing: 13) names "componente" and 3003, and logs a line.
    ApriCt();
    EXPECT_EQ(stato.EsitoIsam, isam::ArchivioMancante);
    EXPECT_EQ(stato.hCt, 0);
    ASSERT_EQ(box.size(), 2u);
    EXPECT_EQ(box[0].testo, "ERRORE DOS");
    EXPECT_EQ(box[1].testo, "Errore:  13\rOperazione: apertura file\rArchivio: componente\rPosizione:  3003");
    EXPECT_EQ(registro::Righe(), QStringList({"Errore:  13 Operazione: apertura file Archivio: componente"}));

    // "ba", "bp", "ra" and the plain opens ("civa", "pr") only store the status.
    box.clear();
    registro::PulisciElenco();
    for (Archivio a : {Archivio::Ba, Archivio::Bp, Archivio::Ra, Archivio::Civa, Archivio::Pr}) {
        Apri(a);
        EXPECT_EQ(stato.EsitoIsam, isam::ArchivioMancante);
    }
    EXPECT_TRUE(box.empty());
    EXPECT_TRUE(registro::Righe().isEmpty());

    // A close that fails with an ordinary status shows nothing ("pc" stores it only,
    // "cpag" reports it as a close).
    ChiudiPc();
    EXPECT_EQ(stato.EsitoIsam, isam::HandleNonValido);
    ChiudiCpag();
    EXPECT_EQ(stato.EsitoIsam, isam::HandleNonValido);
    EXPECT_TRUE(box.empty());
    EXPECT_TRUE(registro::Righe().isEmpty());

    // An archive that is there opens silently; its close leaves the handle in place.
    prePc();
    ApriPc();
    EXPECT_EQ(stato.EsitoIsam, 0);
    const std::int32_t h = stato.hPc;
    EXPECT_GT(h, 0);
    QString ki;
    ASSERT_EQ(isam::VmxGet(stato.hPc, 0, isam::Successivo, {}, ki, stato.ChiaveRecord, stato.RecPc), 0);
    EXPECT_EQ(stato.ChiaveRecord, "00002");
    EXPECT_EQ(stato.RecPc.descrizione, "Attività");
    ChiudiPc();
    EXPECT_EQ(stato.EsitoIsam, 0);
    EXPECT_EQ(stato.hPc, h);
    // A second close of the same handle touches nothing and says so.
    ChiudiPc();
    EXPECT_EQ(stato.EsitoIsam, isam::HandleNonValido);
    EXPECT_TRUE(box.empty());
}

TEST_F(StratoArchivi, ApriIsCreatesTheArchiveAndInitialisesOnce) {
    prePc();
    ApriIs();
    EXPECT_EQ(stato.EsitoIsam, 0);
    EXPECT_TRUE(QFile::exists(NomeArchivio(Archivio::Is) + ".isd"));
    EXPECT_GT(stato.hIs, 0);
    EXPECT_TRUE(box.empty());
    // The run's handles of "pc" and "pr" were not used: they are still 0.
    EXPECT_EQ(stato.hPc, 0);
    EXPECT_EQ(stato.hPr, 0);

    // The new archive is empty and reads with the deferred-VAT record.
    RecordIvaSospesa r;
    QString ki;
    EXPECT_EQ(isam::VmxGet(stato.hIs, 0, isam::Successivo, {}, ki, stato.ChiaveRecord, r), isam::FineArchivio);
    ChiudiIs();
    EXPECT_EQ(stato.EsitoIsam, 0);

    const auto pr = contenuto(Archivio::Pr);
    ASSERT_EQ(pr.size(), 2u);
    EXPECT_EQ(pr[1].first, "is");
    RecordProgressivo contatore;
    ASSERT_TRUE(isam::decodifica(pr[1].second, contatore));
    EXPECT_EQ(contatore, RecordProgressivo{});

    const auto pc = contenuto(Archivio::Pc);
    ASSERT_EQ(pc.size(), 4u);
    EXPECT_EQ(pc[2].first, "00025");
    RecordPianoConti s;
    ASSERT_TRUE(isam::decodifica(pc[2].second, s));
    RecordPianoConti atteso;
    atteso.descrizione = QStringLiteral("Iva ad esigibilità differita");
    atteso.genere = QStringLiteral("s");
    atteso.tipo = QStringLiteral("p");
    atteso.idmastro = QStringLiteral("00002");
    atteso.idconto = QStringLiteral("00008");
    atteso.codice_struttura = QStringLiteral("000020000800025");
    atteso.ricerca1 = QStringLiteral("sIva ad esigibilità differita");
    atteso.ricerca2 = QStringLiteral("ssIva ad esigibilità differita");
    EXPECT_EQ(s, atteso);

    // A second run finds the archive and writes nothing.
    ApriIs();
    EXPECT_EQ(stato.EsitoIsam, 0);
    ChiudiIs();
    EXPECT_EQ(contenuto(Archivio::Pr), pr);
    EXPECT_EQ(contenuto(Archivio::Pc), pc);
    EXPECT_TRUE(box.empty());
    EXPECT_TRUE(registro::Righe().isEmpty());
}

TEST_F(StratoArchivi, ApriIfWritesOnlyWhatIsMissing) {
    prePc();
    RecordProgressivo isf;
    isf.prnumero = 9;
    isf.prdata = QStringLiteral("20240301");
    ASSERT_EQ(inst->scrivi<RecordProgressivo>(Archivio::Pr, "001", "2024", {{"isf", isf}}), isam::Fatto);
    ApriIf();
    ChiudiIf();
    const auto pr = contenuto(Archivio::Pr);
    ASSERT_EQ(pr.size(), 2u);
    RecordProgressivo letto;
    ASSERT_TRUE(isam::decodifica(pr[1].second, letto));
    EXPECT_EQ(letto, isf);  // found, so not rewritten
    const auto pc = contenuto(Archivio::Pc);
    ASSERT_EQ(pc.size(), 4u);
    EXPECT_EQ(pc[2].first, "00026");
    RecordPianoConti s;
    ASSERT_TRUE(isam::decodifica(pc[2].second, s));
    EXPECT_EQ(s.descrizione, "Iva a detraibilità differita");
    EXPECT_EQ(s.codice_struttura, "000020000800026");
    EXPECT_EQ(s.ricerca2, "ssIva a detraibilità differita");
    EXPECT_TRUE(box.empty());
}

TEST_F(StratoArchivi, ApriIsReportsWhatFails) {
    // No "pr" nor "pc" for the year: the archive is still created, and the failed opens
    // of the two archives it initialises are reported, not lost; nothing is written
    // through a handle that was never opened.
    ApriIs();
    ChiudiIs();
    ASSERT_EQ(box.size(), 4u);
    EXPECT_EQ(box[0].testo, "ERRORE DOS");
    EXPECT_EQ(box[1].testo, "Errore:  13\rOperazione: apertura file\rArchivio: progressivi\rPosizione:  22690");
    EXPECT_EQ(box[2].testo, "ERRORE DOS");
    EXPECT_EQ(box[3].testo, "Errore:  13\rOperazione: apertura file\rArchivio: piano conti\rPosizione:  22691");
    EXPECT_EQ(registro::Righe(), QStringList({"Errore:  13 Operazione: apertura file Archivio: progressivi",
                                              "Errore:  13 Operazione: apertura file Archivio: piano conti"}));

    // An "is" that exists but cannot be opened (damaged) is reported with an empty
    // archive name and 9720, and nothing is created or written.
    box.clear();
    registro::PulisciElenco();
    AzzeraStato();
    stato.CartellaArchivi = inst->cartella();
    stato.CodiceAzienda = QStringLiteral("002");
    stato.AnnoArchivi = QStringLiteral("2024");
    {
        QFile f(NomeArchivio(Archivio::Is) + ".isd");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("guasto");
    }
    ApriIs();
    EXPECT_EQ(stato.EsitoIsam, isam::ErroreDisco);
    ASSERT_EQ(box.size(), 2u);
    EXPECT_EQ(box[0].testo, "ERRORE DISCO");
    EXPECT_EQ(box[1].testo, "Errore:  14\rOperazione: apertura file\rArchivio: \rPosizione:  9720");
    EXPECT_FALSE(QFile::exists(NomeArchivio(Archivio::Pr) + ".isd"));
}

// The initialisation of a new "is" or "if" opens "pr" and "pc" of the company itself: one
// that is there but cannot be opened is named in the run log with the reason, and the
// other is still initialised.
TEST_F(StratoArchivi, LInizializzazioneNominaUnProgressivoOUnPianoContiGuasto) {
    for (Archivio guasto : {Archivio::Pr, Archivio::Pc}) {
        const QString file = NomeArchivio(guasto) + ".isd";
        SCOPED_TRACE(QFileInfo(file).fileName().toStdString());
        QFile::remove(NomeArchivio(Archivio::Is) + ".isd");
        QFile::remove(NomeArchivio(Archivio::Pr) + ".isd");
        QFile::remove(NomeArchivio(Archivio::Pc) + ".isd");
        prePc();
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("guasto");
        }
        box.clear();
        registro::PulisciElenco();
        stato.SegnalazioniArchivi = 0;
        ApriIs();
        ChiudiIs();
        const QStringList righe = registro::Righe();
        EXPECT_EQ(righe.filter(QRegularExpression("^Archivio " + QRegularExpression::escape(QFileInfo(file).fileName()) +
                                                  " non aperto: .{10,}"))
                      .size(),
                  1)
            << righe.join(u'\n').toStdString();
        EXPECT_GT(stato.SegnalazioniArchivi, 0);
        EXPECT_EQ(righe.filter("registrazione dati").size(), 0) << righe.join(u'\n').toStdString();
        // The archive that opens gets its record.
        const Archivio sano = guasto == Archivio::Pr ? Archivio::Pc : Archivio::Pr;
        const QString chiave = sano == Archivio::Pr ? "is" : "00025";
        const auto letti = contenuto(sano);
        EXPECT_TRUE(std::any_of(letti.begin(), letti.end(), [&](const auto& r) { return r.first == chiave; }));
    }
}

// An archive whose file is there but cannot be opened is named in the run log with the
// reason, whichever its open operation (plain, status only, or reported), while one that
// is not there stays unsaid (above).
TEST_F(StratoArchivi, AnArchiveThereButUnreadableIsNamedInTheLog) {
    auto tronca = [](qint64 byte) {
        return [byte](const QString& file) {
            QFile f(file);
            return f.size() > byte && f.resize(byte);
        };
    };
    struct Danno {
        const char* come;
        std::function<bool(const QString& file)> fai;
    };
    const Danno danni[] = {
        {"cut to 0 bytes", tronca(0)},
        {"cut to 1000 bytes", tronca(1000)},
        {"cut to 4096 bytes", tronca(4096)},
        {"cut to 8192 bytes", tronca(8192)},
        {"layout string damaged",
         [](const QString& file) {
             return prova_supporto::sqliteGrezzo(file, "UPDATE archivio SET tracciato = '#?,$$X'").isEmpty();
         }},
        {"not an archive",
         [](const QString& file) {
             QFile f(file);
             return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write("guasto") == 6;
         }},
    };
    // Enough records for a file of several pages.
    std::vector<std::pair<QString, RecordProgressivo>> record;
    for (int i = 0; i < 800; ++i) {
        RecordProgressivo r;
        r.prnumero = i;
        r.prdata = QStringLiteral("20240101");
        record.emplace_back(QStringLiteral("contatore%1").arg(i, 4, 10, QLatin1Char('0')), r);
    }
    for (Archivio a : {Archivio::Civa, Archivio::Ba, Archivio::Pr, Archivio::Ct}) {
        const QString file = NomeArchivio(a) + ".isd";
        const QString prefisso = "Archivio " + QFileInfo(file).fileName() + " non aperto: ";
        for (const Danno& d : danni) {
            SCOPED_TRACE(QFileInfo(file).fileName().toStdString() + ", " + d.come);
            QFile::remove(file);
            ASSERT_EQ(inst->scrivi<RecordProgressivo>(NomeArchivio(a), record), isam::Fatto);
            ASSERT_GT(QFileInfo(file).size(), 3 * 4096);
            ASSERT_TRUE(d.fai(file));
            registro::PulisciElenco();
            Apri(a);
            EXPECT_NE(stato.EsitoIsam, isam::Fatto);
            ASSERT_FALSE(registro::Righe().isEmpty());
            const QString riga = registro::Righe().last();
            EXPECT_TRUE(riga.startsWith(prefisso)) << riga.toStdString();
            EXPECT_GT(riga.size(), prefisso.size() + 10) << "no reason given: " << riga.toStdString();
        }
    }
    // A file made with another password is there too, and is not opened.
    const QString nome = NomeArchivio(Archivio::Civa);
    QFile::remove(nome + ".isd");
    ASSERT_EQ(isam::VmxCreate(nome, 8, 0, 0, 0, isam::tracciatoDi<RecordProgressivo>(), "un'altra"), isam::Fatto);
    registro::PulisciElenco();
    Apri(Archivio::Civa);
    EXPECT_EQ(stato.EsitoIsam, isam::PasswordErrata);
    ASSERT_EQ(registro::Righe().size(), 1);
    EXPECT_TRUE(registro::Righe()[0].startsWith("Archivio civa.isd non aperto: ")) << registro::Righe()[0].toStdString();
}

}  // namespace
