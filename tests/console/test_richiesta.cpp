// The request on the main window: what the load lists, the source selection, and the
// eight checks of "OK" with their messages; plus the run log's helpers and the report.
#include "impianto.h"

#include "travix/console/form1.h"
#include "travix/console/registro.h"
#include "travix/console/scann2.h"

#include "travix/archivi/installazione.h"
#include "travix/archivi/stato.h"

#include "piattaforma/db/db.h"
#include "piattaforma/isam/isam.h"
#include "piattaforma/ui/messaggi.h"
#include "tests/supporto/limite_file.h"
#include "tests/supporto/montaggio.h"
#include "tests/supporto/sqlite_grezzo.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>

using prova_console::Impianto;
using travix::Form1;

namespace {

template <class W>
W* controllo(QWidget& f, const char* nome) {
    W* w = f.findChild<W*>(QLatin1String(nome));
    EXPECT_NE(w, nullptr) << nome;
    return w;
}

QStringList voci(QComboBox* c) {
    QStringList r;
    for (int i = 0; i < c->count(); ++i)
        r.append(c->itemText(i));
    return r;
}

void scrivi(const QString& file, const QByteArray& contenuto = {}) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contenuto);
}

class Richiesta : public ::testing::Test {
protected:
    void SetUp() override { ui::prova::avvia(); }
    void TearDown() override { ui::prova::ferma(); }
    Impianto imp;
};

TEST_F(Richiesta, IlCaricamentoElencaIModelliInOrdineDiNomeELeggeIlServer) {
    scrivi(QDir(imp.programma).filePath("modello.mdf"));
    scrivi(QDir(imp.programma).filePath("azienda2024.MDF"));
    scrivi(QDir(imp.programma).filePath("note.txt"));
    imp.scriviServ("\"srv-contabile\",altro testo\r\nseconda riga\r\n");
    auto f = imp.finestra();
    // A database an earlier run created can come first; the model is still "modello".
    EXPECT_EQ(voci(controllo<QComboBox>(*f, "Combo1")), QStringList({"azienda2024", "modello"}));
    EXPECT_EQ(controllo<QComboBox>(*f, "Combo1")->currentText(), "modello");
    EXPECT_FALSE(controllo<QComboBox>(*f, "Combo1")->isVisibleTo(f.get()));
    EXPECT_EQ(controllo<QLineEdit>(*f, "text1")->text(), "srv-contabile");

    imp.scriviServ("127.0.0.1:5432,x\n");
    EXPECT_EQ(controllo<QLineEdit>(*imp.finestra(), "text1")->text(), "127.0.0.1:5432");
    QFile::remove(QDir(imp.programma).filePath("serv.dat"));
    EXPECT_EQ(controllo<QLineEdit>(*imp.finestra(), "text1")->text(), "");
    EXPECT_TRUE(ui::prova::messaggi().isEmpty());
}

// The model of a run for what the program folder holds: the database named "modello" in
// any letter case, else the first in name order. On the embedded engine every entry is a
// database file (copies of the model, each naming itself in its company row) and the run
// opens and checks the model it chose; on a server folder the entries are markers.
struct CasoModello {
    const char* descrizione;
    QStringList database;  // the *.mdf entries of the folder, in name order, without ".mdf"
    const char* modello;   // the model the run takes
};

class ModelloDellaCartella : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { ui::prova::avvia(); }
    void TearDown() override { ui::prova::ferma(); }
};

TEST_P(ModelloDellaCartella, IlModelloSiChiamaModelloInQualsiasiMaiuscolo) {
    const bool postgres = GetParam();
    if (postgres) {
        RICHIEDI_POSTGRES();
    }
    const CasoModello casi[] = {
        {"il modello da solo", {"modello"}, "modello"},
        {"un'azienda prima del modello", {"demo", "modello"}, "modello"},
        {"un'azienda dopo il modello", {"modello", "zeta2024"}, "modello"},
        {"il modello in maiuscolo", {"azienda", "MODELLO"}, "MODELLO"},
        {"nessun modello", {"Alfa", "beta"}, "Alfa"},
    };
    for (const CasoModello& c : casi) {
        SCOPED_TRACE(c.descrizione);
        Impianto imp;
        imp.preparaSorgente();
        imp.server = postgres ? prova_console::serverPg() : QString::fromLatin1(db::ServerLocale);
        imp.scriviServ(imp.server.toUtf8() + "\r\n");
        for (const QString& nome : c.database) {
            const QString file = QDir(imp.programma).filePath(nome + ".mdf");
            if (postgres) {
                scrivi(file, "Database \"" + nome.toUtf8() + "\" sul server " + imp.server.toUtf8() + "\n");
                continue;
            }
            ASSERT_TRUE(QFile::copy(QStringLiteral(MODELLO_MDF), file));
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
            db::Connessione c;
            ASSERT_TRUE(c.apri(imp.parametri(nome))) << c.ultimoErrore().toStdString();
            ASSERT_TRUE(c.esegui(QStringLiteral("update dati_azienda set archivio = ?"), {nome}));
        }
        auto f = imp.finestra();
        EXPECT_EQ(voci(controllo<QComboBox>(*f, "Combo1")), c.database);
        EXPECT_EQ(controllo<QComboBox>(*f, "Combo1")->currentText(), c.modello);
        if (postgres)
            continue;
        // The run opens the model it chose and finds its company row: it asks to confirm.
        imp.scegli(*f);
        controllo<QLineEdit>(*f, "text50")->setText(imp.nomeUnico());
        ui::prova::pulisci();
        ui::prova::prossimaRisposta(7);
        f->Avvia();
        EXPECT_EQ(archivi::stato.DatabaseModello, c.modello);
        ASSERT_EQ(ui::prova::messaggi().size(), 1);
        EXPECT_EQ(ui::prova::messaggi()[0].testo, "Confermare l'operazione ?");
    }
}

// A folder without "modello" takes its first database as the model: when that is a company
// whose import never completed, the run refuses it rather than seed a new company from a
// half-made one.
TEST_F(Richiesta, UnModelloDallImportazioneIncompletaERifiutato) {
    imp.preparaSorgente();
    imp.server = QString::fromLatin1(db::ServerLocale);
    imp.scriviServ("(locale)\r\n");
    QList<db::ErroreDb> errori;
    ASSERT_TRUE(db::amministrazione::creaDatabase(imp.parametri(QString()), QStringLiteral("Alfa"), &errori,
                                                  db::amministrazione::Creazione::Importazione));
    {
        db::ParametriConnessione pm = imp.parametri(QStringLiteral("modello"));
        pm.cartella = QFileInfo(QStringLiteral(MODELLO_MDF)).absolutePath();
        pm.soloLettura = true;
        db::Connessione modello, alfa;
        ASSERT_TRUE(modello.apri(pm)) << modello.ultimoErrore().toStdString();
        ASSERT_TRUE(alfa.apri(imp.parametri(QStringLiteral("Alfa")))) << alfa.ultimoErrore().toStdString();
        ASSERT_TRUE(db::amministrazione::copiaSchema(modello, alfa)) << alfa.ultimoErrore().toStdString();
        ASSERT_TRUE(alfa.esegui(QStringLiteral("insert into dati_azienda (archivio) values ('Alfa')")))
            << alfa.ultimoErrore().toStdString();
    }
    auto f = imp.finestra();
    ASSERT_EQ(controllo<QComboBox>(*f, "Combo1")->currentText(), "Alfa");
    imp.scegli(*f);
    controllo<QLineEdit>(*f, "text50")->setText(imp.nomeUnico());
    ui::prova::pulisci();
    ui::prova::prossimaRisposta(7);
    f->Avvia();
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    EXPECT_EQ(ui::prova::messaggi()[0].testo, db::amministrazione::testoImportazioneIncompleta("Alfa", imp.server));
    EXPECT_TRUE(controllo<QPushButton>(*f, "Command3")->isVisibleTo(f.get()));
}

INSTANTIATE_TEST_SUITE_P(Motori, ModelloDellaCartella, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "PostgreSQL" : "Sqlite"; });

TEST_F(Richiesta, LaFinestraHaICaptionDelProgramma) {
    auto f = imp.finestra();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Importazione da Brisca 6/7/8 Contabilità ordinaria ad Corvale 11"));
    EXPECT_EQ(controllo<QLabel>(*f, "Label28")->text(), "Cartella d'installazione di Brisca  cont. ordinaria:");
    EXPECT_EQ(controllo<QLabel>(*f, "Label6")->text(), "Nome Database (Non deve essere già creato)");
    EXPECT_EQ(controllo<QPushButton>(*f, "Command3")->text(), "Salva report");
    EXPECT_EQ(controllo<QPushButton>(*f, "Command2")->text(), "&Annulla");
    EXPECT_FALSE(controllo<QLabel>(*f, "Label100")->isVisibleTo(f.get()));
    EXPECT_FALSE(controllo<QLineEdit>(*f, "text3")->isVisibleTo(f.get()));
    EXPECT_TRUE(controllo<QPushButton>(*f, "Command3")->isVisibleTo(f.get()));
}

// Centred at the size it shows, which its layout sets after the window is built.
void verificaCentrata(QWidget& w) {
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect schermo = w.screen()->geometry();
    const QRect g = w.frameGeometry();
    EXPECT_EQ(g.left() - schermo.left(), (schermo.width() - g.width()) / 2) << g.width();
    EXPECT_EQ(g.top() - schermo.top(), (schermo.height() - g.height()) / 2) << g.height();
}

TEST_F(Richiesta, LaFinestraEIlSelettoreSiApronoAlCentroDelloSchermo) {
    {
        SCOPED_TRACE("Form1");
        auto f = imp.finestra();
        verificaCentrata(*f);
    }
    {
        SCOPED_TRACE("SCANN2");
        travix::SCANN2 s(imp.programma);
        verificaCentrata(s);
    }
}

// "Salva report" hides while the checks and the run go on: the fields beside it in the
// window's first column must not move left and back as it hides and shows again.
TEST_F(Richiesta, ICampiNonSiSpostanoQuandoSalvaReportSiNasconde) {
    auto f = imp.finestra();
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    auto* salva = controllo<QPushButton>(*f, "Command3");
    const QWidget* campi[] = {controllo<QComboBox>(*f, "Combo10"), controllo<QComboBox>(*f, "Combo2"),
                              controllo<QLineEdit>(*f, "text1"), controllo<QLabel>(*f, "Label7")};
    QList<QRect> prima;
    for (const QWidget* w : campi)
        prima << w->geometry();
    ui::prova::pulisci();
    QTest::mouseClick(controllo<QPushButton>(*f, "command1"), Qt::LeftButton);  // the checks refuse
    ASSERT_FALSE(salva->isVisibleTo(f.get()));
    QApplication::processEvents();
    for (int i = 0; i < int(std::size(campi)); ++i)
        EXPECT_EQ(campi[i]->geometry(), prima[i]) << campi[i]->objectName().toStdString();
}

TEST_F(Richiesta, SfogliaElencaLeAziendePerNomeEGliAnniDelCt) {
    imp.preparaSorgente();
    auto f = imp.finestra();
    auto* aziende = controllo<QComboBox>(*f, "Combo10");
    auto* anni = controllo<QComboBox>(*f, "Combo2");
    f->Sfoglia();
    EXPECT_EQ(controllo<QLabel>(*f, "Label1")->text(), imp.sorgente);
    EXPECT_EQ(archivi::stato.CartellaArchivi, imp.sorgente + "/");
    // The list follows the second index (the company name), not the code.
    EXPECT_EQ(voci(aziende), QStringList({"Bianchi snc", "Rossi Forniture srl"}));
    EXPECT_EQ(aziende->currentIndex(), 0);
    EXPECT_TRUE(voci(anni).isEmpty());  // Bianchi has no "ct"

    aziende->setCurrentIndex(1);
    f->SceltaAzienda();
    EXPECT_EQ(voci(anni), QStringList({"2023", "2024"}));
    EXPECT_EQ(anni->currentText(), "2024");  // the system date's year
    EXPECT_EQ(archivi::stato.ChiaveRecord, "001");

    f->impostaAnnoCorrente([] { return 2025; });
    f->SceltaAzienda();
    EXPECT_EQ(anni->currentIndex(), -1);
    EXPECT_EQ(isam::HandleAperti(), 0);
    EXPECT_TRUE(ui::prova::messaggi().isEmpty());
}

TEST_F(Richiesta, AziendaCheNonSiRileggeSegnalataEAnniCercatiComunque) {
    imp.preparaSorgente();
    auto f = imp.finestra();
    f->Sfoglia();
    auto* aziende = controllo<QComboBox>(*f, "Combo10");
    aziende->setCurrentIndex(aziende->findText("Rossi Forniture srl"));
    // The company leaves the archive between the list and the pick.
    QFile::remove(imp.sorgente + "/dataz.isd");
    archivi::Installazione(imp.sorgente).aziende({{QStringLiteral("009"), QStringLiteral("Altra ditta")}});
    archivi::stato.ChiaveRecord = "001";
    ui::prova::pulisci();
    f->SceltaAzienda();
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    const ui::Messaggio& m = ui::prova::messaggi()[0];
    EXPECT_EQ(m.titolo, "Errore durante operazione sugli archivi");
    EXPECT_TRUE(m.testo.contains("Operazione: lettura dati\rArchivio: azienda\rPosizione:  1294")) << m.testo.toStdString();
    const QStringList log = registro::Righe();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].endsWith(" Operazione: lettura dati Archivio: azienda")) << log[0].toStdString();
    // The probe runs with the code the key text still holds.
    EXPECT_EQ(voci(controllo<QComboBox>(*f, "Combo2")), QStringList({"2023", "2024"}));
    EXPECT_EQ(isam::HandleAperti(), 0);
}

TEST_F(Richiesta, CartellaSenzaArchiviOAnnullata) {
    imp.preparaSorgente();
    auto f = imp.finestra();
    f->Sfoglia();
    ASSERT_EQ(controllo<QComboBox>(*f, "Combo10")->count(), 2);

    // A folder without "dataz.isd": the box, and empty lists.
    const QString vuota = imp.programma;
    f->impostaSceltaCartella([&] { return vuota; });
    ui::prova::pulisci();
    f->Sfoglia();
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    EXPECT_EQ(ui::prova::messaggi()[0].testo, "Non esistono gli archivi della versione precedente");
    EXPECT_EQ(ui::prova::messaggi()[0].stile, 48);
    EXPECT_EQ(ui::prova::beep(), 2);  // the caller's beep and the box's own
    EXPECT_EQ(controllo<QComboBox>(*f, "Combo10")->count(), 0);
    EXPECT_EQ(archivi::stato.CartellaArchivi, vuota + "/");

    // Cancelled: the lists and the label empty, the source folder as it was.
    f->impostaSceltaCartella([] { return QString(); });
    f->Sfoglia();
    EXPECT_EQ(controllo<QLabel>(*f, "Label1")->text(), "");
    EXPECT_EQ(archivi::stato.CartellaArchivi, vuota + "/");
    EXPECT_EQ(ui::prova::messaggi().size(), 1);
}

// A company list that is there but cannot be read is named after "Sfoglia", with the
// reason, as the run names the other archives: never an empty list that says nothing.
TEST_F(Richiesta, UnElencoAziendeDanneggiatoENominatoConIlMotivo) {
    struct Danno {
        const char* come;
        std::function<bool(const QString& file)> fai;
        const char* stato;  // how the sentence goes on: "non aperto", "non letto per intero"
    };
    const Danno danni[] = {
        {"cut in half",
         [](const QString& file) {
             QFile f(file);
             return f.resize(f.size() / 2);
         },
         "non"},
        {"not an archive",
         [](const QString& file) {
             QFile f(file);
             return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write("guasto") == 6;
         },
         "non aperto"},
        {"a damaged record",
         [](const QString& file) {
             return prova_supporto::sqliteGrezzo(file, "UPDATE record SET dati = x'00'").isEmpty();
         },
         "non letto per intero"},
    };
    for (const Danno& d : danni) {
        SCOPED_TRACE(d.come);
        QFile::remove(imp.sorgente + "/dataz.isd");
        imp.preparaSorgente();
        ASSERT_TRUE(d.fai(imp.sorgente + "/dataz.isd"));
        auto f = imp.finestra();
        ui::prova::pulisci();
        f->Sfoglia();
        EXPECT_EQ(controllo<QComboBox>(*f, "Combo10")->count(), 0);
        ASSERT_EQ(ui::prova::messaggi().size(), 1);
        const ui::Messaggio& m = ui::prova::messaggi()[0];
        EXPECT_TRUE(m.testo.startsWith(QStringLiteral("Archivio dataz.isd %1").arg(QLatin1String(d.stato))))
            << m.testo.toStdString();
        EXPECT_GT(m.testo.section(QStringLiteral(": "), 1).size(), 10) << "no reason given: " << m.testo.toStdString();
        EXPECT_EQ(m.stile, 48);
        EXPECT_EQ(isam::HandleAperti(), 0);
    }
}

// The eight checks of "OK", one table: each case prepares the request and gives the one
// box it expects. The first failing check wins, so each case fills everything before it.
struct CasoControllo {
    const char* descrizione;
    bool sorgente;        // browse the installation
    const char* azienda;  // company to pick (nullptr: none)
    const char* server;   // serv.dat (nullptr: none)
    const char* nome;     // text50
    bool modello;         // a *.mdf file in the program folder
    bool rompiDataz;      // "dataz" replaced after browsing
    const char* testo;
    const char* titolo;
    int beep;
    bool fuocoNome;
};

TEST_F(Richiesta, GliOttoControlliConIlLoroMessaggio) {
    const char* const NessunModello =
        "Non risulta installato nessun database di Corvale 9. L'installazione di Corvale 9 non è stata eseguita "
        "correttamente. L'aggiornamento non può essere eseguito.";
    // Refused before anything is created, on both engines alike.
    const char* const TroppoLungo =
        "Il nome del database è troppo lungo: può contenere al massimo 63 byte (63 lettere senza accento; una "
        "lettera accentata conta per due). Inserire un nome più corto.";
    const QString vietati = QStringLiteral("Nel nome del database non è possibile utilizzare i seguenti caratteri:  . * ? ' < > / | \\\"");
    const CasoControllo casi[] = {
        {"nessuna azienda", false, nullptr, nullptr, "", false, false, "Non è stata selezionata l'azienda ", "", 2, false},
        {"azienda senza anni", true, "Bianchi snc", "(locale)", "nuova", true, false, "Non è stato selezionato l'anno", "", 2, false},
        {"server vuoto", true, "Rossi Forniture srl", nullptr, "nuova", true, false, "Non è stato inserito il server", "", 2, false},
        {"nome vuoto", true, "Rossi Forniture srl", "(locale)", "", true, false, "Non è stato inserito il nome del database", "", 2, true},
        {"nome di soli spazi", true, "Rossi Forniture srl", "(locale)", "   ", true, false, "Non è stato inserito il nome del database", "", 2, true},
        {"punto", true, "Rossi Forniture srl", "(locale)", "ditta.2024", true, false, nullptr, "", 2, false},
        {"apostrofo", true, "Rossi Forniture srl", "(locale)", "l'azienda", true, false, nullptr, "", 2, false},
        {"barra rovescia", true, "Rossi Forniture srl", "(locale)", "a\\b", true, false, nullptr, "", 2, false},
        {"virgolette", true, "Rossi Forniture srl", "(locale)", "a\"b", true, false, nullptr, "", 2, false},
        // 32 accented letters are 64 bytes; 63 plain letters pass on to the next check.
        {"nome di 64 byte", true, "Rossi Forniture srl", "(locale)",
         "àààààààààààààààààààààààààààààààà", true, false, TroppoLungo, "", 2, true},
        {"nome di 63 byte", true, "Rossi Forniture srl", "(locale)",
         "ditta_abcdefghijklmnopqrstuvwxyz_abcdefghijklmnopqrstuvwxyz_abc", false, false, NessunModello, "", 2, false},
        {"nome del modello", true, "Rossi Forniture srl", "(locale)", "MODELLO", true, false, "Esiste già un database con lo stesso nome", "", 2, false},
        {"nessun modello", true, "Rossi Forniture srl", "(locale)", "nuova", false, false, NessunModello, "", 2, false},
        {"azienda illeggibile", true, "Rossi Forniture srl", "(locale)", "nuova", true, true, "Archivi azienda non aperti", "Errore", 1, false},
    };
    for (const CasoControllo& c : casi) {
        SCOPED_TRACE(c.descrizione);
        Impianto imp;
        if (c.sorgente)
            imp.preparaSorgente();
        if (c.server)
            imp.scriviServ(QByteArray(c.server) + "\r\n");
        if (c.modello)
            scrivi(QDir(imp.programma).filePath("modello.mdf"));
        auto f = imp.finestra();
        if (c.sorgente)
            imp.scegli(*f, QString::fromUtf8(c.azienda));
        if (c.rompiDataz) {
            // The company is no longer in the archive when the run reads it again.
            QFile::remove(imp.sorgente + "/dataz.isd");
            archivi::Installazione(imp.sorgente).aziende({{QStringLiteral("009"), QStringLiteral("Altra ditta")}});
        }
        f->show();
        QApplication::setActiveWindow(f.get());
        auto* nome = controllo<QLineEdit>(*f, "text50");
        nome->setText(QString::fromUtf8(c.nome));
        controllo<QPushButton>(*f, "command1")->setFocus();
        auto* log = controllo<QListWidget>(*f, "list1");
        log->addItem(QStringLiteral("riga di prima"));
        const int handlePrima = isam::HandleAperti();

        ui::prova::pulisci();
        QTest::mouseClick(controllo<QPushButton>(*f, "command1"), Qt::LeftButton);

        ASSERT_EQ(ui::prova::messaggi().size(), 1);
        const ui::Messaggio& m = ui::prova::messaggi()[0];
        EXPECT_EQ(m.testo, c.testo ? QString::fromUtf8(c.testo) : vietati);
        EXPECT_EQ(m.stile, 48);
        EXPECT_EQ(m.titolo, *c.titolo ? QString::fromUtf8(c.titolo) : QStringLiteral("Importazione da Brisca "));
        EXPECT_EQ(ui::prova::beep(), c.beep);
        EXPECT_EQ(QApplication::focusWidget() == nome, c.fuocoNome);
        // The log is cleared and "Salva report" hidden; nothing runs; "dataz" is closed.
        EXPECT_EQ(log->count(), 0);
        EXPECT_FALSE(controllo<QPushButton>(*f, "Command3")->isVisibleTo(f.get()));
        EXPECT_EQ(isam::HandleAperti(), handlePrima);
        EXPECT_EQ(f->InCorso, 0);
        EXPECT_EQ(imp.uscite, 0);
    }
}

TEST_F(Richiesta, RegistroScorreEContaConUnoSpazioDavanti) {
    auto f = imp.finestra();
    auto* log = controllo<QListWidget>(*f, "list1");
    auto* conta = controllo<QLabel>(*f, "Label100");
    registro::AggiungiRiga("uno");
    registro::AggiungiRiga("due");
    EXPECT_EQ(log->currentRow(), -1);  // adding does not scroll
    registro::ScorriElenco();
    EXPECT_EQ(log->currentRow(), 1);
    EXPECT_EQ(registro::Righe(), QStringList({"uno", "due"}));

    registro::MostraContatore();
    EXPECT_TRUE(conta->isVisibleTo(f.get()));
    registro::ContatoreRecord = 24;
    EXPECT_TRUE(registro::ContaRecord());
    EXPECT_EQ(conta->text(), " 25");
    // Past the largest count the addition overflows: nothing changes.
    registro::ContatoreRecord = std::numeric_limits<qint32>::max();
    EXPECT_FALSE(registro::ContaRecord());
    EXPECT_EQ(registro::ContatoreRecord, std::numeric_limits<qint32>::max());
    EXPECT_EQ(conta->text(), " 25");
    EXPECT_EQ(registro::NumeroConSegno(-3), "-3");
    EXPECT_EQ(registro::NumeroConSegno(0), " 0");
    EXPECT_EQ(registro::NumeroConSegno(std::numeric_limits<qint64>::max()), " 9223372036854775807");
    EXPECT_EQ(registro::NumeroConSegno(std::numeric_limits<qint64>::min()), "-9223372036854775808");
}

TEST_F(Richiesta, SalvaReportPrimaDiOgniEsecuzioneEQuandoNonPuoScrivere) {
    auto f = imp.finestra();
    registro::AggiungiRiga("Creazione database");
    registro::AggiungiRiga("àccentata");
    QTest::mouseClick(controllo<QPushButton>(*f, "Command3"), Qt::LeftButton);
    const QString file = QDir(imp.programma).filePath("report .txt");
    QFile r(file);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.readAll(), QStringLiteral("Creazione database\r\nàccentata\r\n").toUtf8());
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    EXPECT_EQ(ui::prova::messaggi()[0].testo, "Il report è stato salvato in: " + file);
    EXPECT_EQ(ui::prova::messaggi()[0].stile, 64);

    // A report that cannot be written says so.
    r.close();
    QFile::remove(file);
    QDir(imp.programma).mkdir("report .txt");
    ui::prova::pulisci();
    f->SalvaReport();
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    // The system's reason follows.
    const QString motivo = ui::prova::messaggi()[0].testo.section(u'\n', 1);
    EXPECT_EQ(ui::prova::messaggi()[0].testo, "Non è stato possibile salvare il report in: " + file + "\n" + motivo);
    EXPECT_FALSE(motivo.trimmed().isEmpty());
    EXPECT_EQ(ui::prova::messaggi()[0].stile, 48);
}

// A report the disk cannot hold (a file size limit, as a full disk) says why, in the
// system's words, and leaves no empty or partial file: an earlier report of the same name
// stays as it was, and nothing else is left in the folder.
TEST_F(Richiesta, SalvaReportSuUnDiscoPienoDiceIlMotivoENonLasciaMezziFile) {
    auto f = imp.finestra();
    for (int i = 0; i < 200; ++i)
        registro::AggiungiRiga(QStringLiteral("Trasferimento riga %1").arg(i));
    const QString file = QDir(imp.programma).filePath("report .txt");
    for (const QByteArray& prima : {QByteArray(), QByteArray("report precedente\r\n")}) {
        SCOPED_TRACE(prima.isEmpty() ? "nessun report precedente" : "un report precedente");
        QFile::remove(file);
        if (!prima.isEmpty())
            scrivi(file, prima);
        const QStringList primaNellaCartella = QDir(imp.programma).entryList(QDir::Files | QDir::Hidden);
        ui::prova::pulisci();
        {
            prova_supporto::LimiteFile limite;
            ASSERT_TRUE(limite.imposta(1024));
            f->SalvaReport();
        }
        ASSERT_EQ(ui::prova::messaggi().size(), 1);
        const QString testo = ui::prova::messaggi()[0].testo;
        EXPECT_TRUE(testo.startsWith("Non è stato possibile salvare il report in: " + file + "\n")) << testo.toStdString();
        EXPECT_TRUE(testo.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << testo.toStdString();
        EXPECT_EQ(ui::prova::messaggi()[0].stile, 48);
        EXPECT_EQ(QFile::exists(file), !prima.isEmpty());
        QFile r(file);
        if (r.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(r.readAll(), prima);
        }
        EXPECT_EQ(QDir(imp.programma).entryList(QDir::Files | QDir::Hidden), primaNellaCartella);
    }
}

// A report over an earlier one, on a medium mounted read-only: the system's reason (a
// read-only file system), not a sentence that blames the file; the earlier report stays.
TEST_F(Richiesta, SalvaReportSuUnSupportoInSolaLetturaDiceIlMotivoDelSistema) {
    if (!prova_supporto::Montaggio::possibile())
        GTEST_SKIP() << "mounting a file system needs the superuser";
    auto f = imp.finestra();
    registro::AggiungiRiga("Creazione database");
    const QString file = QDir(imp.programma).filePath("report .txt");
    scrivi(file, "report precedente\r\n");
    prova_supporto::Montaggio montaggio(imp.programma);
    if (!montaggio.vista(imp.programma) || !montaggio.soloLettura())
        GTEST_SKIP() << "no file system could be mounted here";
    ui::prova::pulisci();
    f->SalvaReport();
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    const QString testo = ui::prova::messaggi()[0].testo;
    EXPECT_EQ(testo, "Non è stato possibile salvare il report in: " + file + "\n" +
                         QString::fromLocal8Bit(std::strerror(EROFS)));
    QFile r(file);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.readAll(), QByteArray("report precedente\r\n"));
}

TEST_F(Richiesta, AnnullaFuoriDaUnaEsecuzioneEsceSenzaDomandare) {
    auto f = imp.finestra();
    QTest::mouseClick(controllo<QPushButton>(*f, "Command2"), Qt::LeftButton);
    EXPECT_EQ(imp.uscite, 1);
    EXPECT_TRUE(ui::prova::messaggi().isEmpty());
}

TEST(Scann2, OkRestituisceLaCartellaAnnullaNiente) {
    QTemporaryDir d;
    const QString cartella = QDir(d.path()).filePath("brisca");
    QDir().mkpath(cartella);
    {
        travix::SCANN2 s(d.path());
        EXPECT_EQ(s.windowTitle(), "Selezione directory");
        ASSERT_TRUE(s.impostaCartella(cartella));
        EXPECT_FALSE(s.impostaCartella(cartella + "/manca"));
        EXPECT_EQ(s.cartellaCorrente(), cartella);
        s.command1_Click();
        EXPECT_EQ(travix::CartellaScelta, cartella);
    }
    {
        travix::SCANN2 s(d.path());
        s.impostaCartella(cartella);
        s.Command2_Click();
        EXPECT_EQ(travix::CartellaScelta, "");
    }
    {
        // The root keeps its separator, and the source folder then ends in two.
        travix::SCANN2 s(d.path());
        ASSERT_TRUE(s.impostaCartella("/"));
        s.command1_Click();
        EXPECT_EQ(travix::CartellaScelta, "/");
        ui::prova::avvia();
        Impianto imp;
        auto f = imp.finestra();
        f->impostaSceltaCartella([] { return travix::CartellaScelta; });
        f->Sfoglia();
        EXPECT_EQ(archivi::stato.CartellaArchivi, "//");
        ui::prova::ferma();
    }
}

}  // namespace
