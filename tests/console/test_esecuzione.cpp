// The import run on both engines: the new database with the model's schema and no rows
// before the seeding, the run log, the report; and every stop with its boxes.
#include "impianto.h"
#include "tests/supporto/montaggio.h"
#include "tests/supporto/messaggi_prova.h"

#include "travix/console/form1.h"
#include "travix/console/nuovo_database.h"
#include "travix/console/registro.h"

#include "travix/archivi/installazione.h"
#include "travix/archivi/stato.h"
#include "travix/trasferimento/record_trasferimento.h"

#include "modello/modello.h"
#include "piattaforma/db/db.h"
#include "piattaforma/ui/messaggi.h"
#include "tests/supporto/limite_file.h"
#include "tests/supporto/server_finto.h"
#include "tests/supporto/server_prova.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>


#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using prova_console::Impianto;
using travix::Form1;

namespace {

const QStringList PrimeCinque = {"Creazione database", "Inizializzazione", "Fine creazione database",
                                 "Inizio aggiornamento", "....."};
const QString Conferma = QStringLiteral("Confermare l'operazione ?");
const QString Finale = QStringLiteral(
    "Operazione effettuata. L'utente deve verificare l'importazione dei dati ed integrare tutte le voci "
    "interessate in Corvale e non presenti in Brisca.");

template <class W>
W* controllo(QWidget& f, const char* nome) {
    return f.findChild<W*>(QLatin1String(nome));
}

QStringList righe(Form1& f) {
    QStringList r;
    auto* l = controllo<QListWidget>(f, "list1");
    for (int i = 0; i < l->count(); ++i)
        r.append(l->item(i)->text());
    return r;
}

// Calls `azione` with each line as the run adds it, before the run goes on.
void allAggiunta(Form1& f, std::function<void(const QString&)> azione) {
    auto* l = controllo<QListWidget>(f, "list1");
    QObject::connect(l->model(), &QAbstractItemModel::rowsInserted, l,
                     [l, azione](const QModelIndex&, int primo, int) { azione(l->item(primo)->text()); });
}

int indiceDi(const QString& testo) {
    const auto& m = ui::prova::messaggi();
    for (int i = 0; i < m.size(); ++i)
        if (m[i].testo == testo)
            return i;
    return -1;
}

class Esecuzione : public prova_console::SuImpianto {
protected:
    // The request filled as the user fills it, and "OK" pressed.
    std::unique_ptr<Form1> prepara(const QString& nome) {
        auto f = imp.finestra();
        imp.scegli(*f);
        controllo<QLineEdit>(*f, "text50")->setText(nome);
        return f;
    }
    void premiOk(Form1& f) { QTest::mouseClick(controllo<QPushButton>(f, "command1"), Qt::LeftButton); }

    // The database exists with every table of the model, columns in the same order.
    void verificaSchema(const QString& nome, bool vuoto) {
        db::Connessione nuovo, modello;
        ASSERT_TRUE(nuovo.apri(imp.parametri(nome))) << nuovo.ultimoErrore().toStdString();
        db::ParametriConnessione pm = imp.parametri(imp.modello);
        pm.soloLettura = true;
        ASSERT_TRUE(modello.apri(pm)) << modello.ultimoErrore().toStdString();
        for (const QString& t : modello::tabelle()) {
            SCOPED_TRACE(t.toStdString());
            const QStringList colonne = modello.colonne(t);
            ASSERT_FALSE(colonne.isEmpty());
            EXPECT_EQ(nuovo.colonne(t), colonne);
            if (vuoto) {
                EXPECT_EQ(nuovo.valore("select count(*) from " + t).intero(), 0);
            }
        }
    }
};

// The bytes of a file and the companions (journal, write-ahead log, shared memory) that
// the embedded engine leaves beside a database it wrote to.
QByteArray contenuto(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
QStringList compagni(const QString& file) {
    QStringList r;
    for (const char* s : {"-journal", "-wal", "-shm"})
        if (QFile::exists(file + QLatin1String(s)))
            r << file + QLatin1String(s);
    return r;
}

TEST_P(Esecuzione, CreaIlDatabaseConLoSchemaDelModelloEScriveIlRegistro) {
    // On the server the name is an identifier in quotes: "-", ";" and "]" pass.
    const QString nome = GetParam() ? imp.nomeUnico("-a;b]") : imp.nomeUnico();
    imp.daEliminare(nome);
    // The run only reads the model: its file stays byte for byte as it was, its journal
    // mode included, and no companion file appears beside it.
    const QString fileModello = QDir(imp.programma).filePath("modello.mdf");
    const QByteArray modelloPrima = GetParam() ? QByteArray() : contenuto(fileModello);
    auto f = prepara(nome);
    f->show();

    bool schemaVerificato = false;
    bool contatoreVisibile = false;
    QStringList abilitati;
    allAggiunta(*f, [&](const QString& riga) {
        if (riga == "Creazione database") {
            for (QWidget* w : f->findChildren<QWidget*>())
                if (w->isEnabled() && qobject_cast<QAbstractButton*>(w) && w->isVisible())
                    abilitati.append(w->objectName());
            for (const char* n : {"Combo10", "Combo2", "text50", "text1"})
                if (controllo<QWidget>(*f, n)->isEnabled())
                    abilitati.append(n);
        }
        if (riga == "Fine aggiornamento") {
            // The transfer has shown the count label, which the end of the run hides.
            contatoreVisibile = controllo<QLabel>(*f, "Label100")->isVisible();
        }
        if (riga == "Inizio aggiornamento") {
            // Before the seeding: the model's tables, and not one row.
            EXPECT_TRUE(f->nuovoDatabase().ConnNuovo.aperta());
            verificaSchema(nome, true);
            schemaVerificato = true;
        }
    });
    ui::prova::prossimaRisposta(6);
    premiOk(*f);

    EXPECT_TRUE(schemaVerificato);
    // While the run works only "&Annulla" can be pressed.
    EXPECT_EQ(abilitati, QStringList({"Command2"}));

    // The run's own lines in order; the seeding's archive errors may follow "Inizio
    // aggiornamento", the transfer's lines follow ".....".
    const QStringList log = righe(*f);
    ASSERT_GE(log.size(), 6);
    EXPECT_EQ(log.mid(0, 4), PrimeCinque.mid(0, 4));
    EXPECT_GE(log.indexOf("....."), 4);
    EXPECT_EQ(log.count("....."), 1);
    EXPECT_EQ(log.last(), "Fine aggiornamento");
    EXPECT_EQ(log.count("Fine aggiornamento"), 1);
    // The transfer writes into the same log: its first step moved the one ledger group.
    const int mastri = log.indexOf("Trasferimento mastri");
    EXPECT_GT(mastri, log.indexOf("....."));
    EXPECT_EQ(log.indexOf("Trasferiti: 1", mastri), mastri + 1);
    EXPECT_TRUE(contatoreVisibile);
    EXPECT_EQ(controllo<QListWidget>(*f, "list1")->currentRow(), log.size() - 1);

    const auto& m = ui::prova::messaggi();
    ASSERT_GE(m.size(), 2);
    EXPECT_EQ(m.first().testo, Conferma);
    EXPECT_EQ(m.first().stile, 292);
    EXPECT_EQ(m.last().testo, Finale);
    EXPECT_EQ(m.last().stile, 64);
    EXPECT_EQ(m.last().titolo, "Importazione da Brisca ");

    // The new database and its file (or marker) in the program folder.
    EXPECT_TRUE(QFile::exists(QDir(imp.programma).filePath(nome + ".mdf")));
    EXPECT_EQ(archivi::stato.CodiceAzienda, "001");
    EXPECT_EQ(archivi::stato.AnnoArchivi, "2024");
    EXPECT_EQ(archivi::stato.DatabaseModello, imp.modello);
    EXPECT_FALSE(f->ConnModello().aperta());
    EXPECT_FALSE(f->nuovoDatabase().ConnNuovo.aperta());
    verificaSchema(nome, false);
    if (!GetParam()) {
        EXPECT_TRUE(contenuto(fileModello) == modelloPrima) << "modello.mdf changed";
        EXPECT_EQ(compagni(fileModello), QStringList());
        // A company database keeps the write-ahead log (header bytes 18 and 19 are 2).
        const QByteArray azienda = contenuto(QDir(imp.programma).filePath(nome + ".mdf"));
        ASSERT_GE(azienda.size(), 20);
        EXPECT_EQ(azienda[18], 2);
        EXPECT_EQ(azienda[19], 2);
    }

    // The window after a completed run.
    EXPECT_EQ(f->InCorso, 0);
    EXPECT_EQ(f->UltimoDatabase, nome);
    EXPECT_EQ(controllo<QLineEdit>(*f, "text50")->text(), "");
    EXPECT_FALSE(controllo<QLabel>(*f, "Label100")->isVisible());
    EXPECT_TRUE(controllo<QPushButton>(*f, "Command3")->isVisible());
    EXPECT_TRUE(controllo<QPushButton>(*f, "command1")->isEnabled());

    // The report: "report <name>.txt" in the program folder, lines ended by CR LF.
    ui::prova::pulisci();
    QTest::mouseClick(controllo<QPushButton>(*f, "Command3"), Qt::LeftButton);
    const QString file = QDir(imp.programma).filePath("report " + nome + ".txt");
    QFile r(file);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(r.readAll()), log.join("\r\n") + "\r\n");
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    EXPECT_EQ(ui::prova::messaggi()[0].testo, "Il report è stato salvato in: " + file);

    // The name now exists: a second request with it is refused by check 6.
    controllo<QLineEdit>(*f, "text50")->setText(nome.toUpper());
    ui::prova::pulisci();
    premiOk(*f);
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    EXPECT_EQ(ui::prova::messaggi()[0].testo, "Esiste già un database con lo stesso nome");
}

// A source archive that is there but cannot be opened is named in the log, and the end
// of the run says that the import completed with errors; the next run, on an
// installation without that archive, ends as the plain "Operazione effettuata" again.
TEST_P(Esecuzione, UnArchivioDanneggiatoCompletaLImportazioneConErrori) {
    const QString civa = QDir(imp.sorgente).filePath("civa.isd");
    {
        QFile f(civa);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(QByteArray(1000, '\x7f')), 1000);
    }
    const QString nome = imp.nomeUnico();
    imp.daEliminare(nome);
    auto f = prepara(nome);
    ui::prova::prossimaRisposta(6);
    premiOk(*f);
    const QStringList log = righe(*f);
    EXPECT_EQ(log.last(), "Fine aggiornamento");
    EXPECT_EQ(log.filter(QRegularExpression("^Archivio civa\\.isd non aperto: .+")).size(), 1) << log.join('\n').toStdString();
    ASSERT_FALSE(ui::prova::messaggi().isEmpty());
    EXPECT_EQ(ui::prova::messaggi().last().testo,
              Finale + "\nL'importazione è stata completata con errori, elencati nel report (Salva report).");
    EXPECT_EQ(ui::prova::messaggi().last().stile, 64);

    ASSERT_TRUE(QFile::remove(civa));
    const QString altro = imp.nomeUnico("b");
    imp.daEliminare(altro);
    controllo<QLineEdit>(*f, "text50")->setText(altro);
    ui::prova::pulisci();
    ui::prova::prossimaRisposta(6);
    premiOk(*f);
    EXPECT_EQ(righe(*f).last(), "Fine aggiornamento");
    ASSERT_FALSE(ui::prova::messaggi().isEmpty());
    EXPECT_EQ(ui::prova::messaggi().last().testo, Finale);
}

TEST_P(Esecuzione, RispostaNoNonCreaNulla) {
    const QString nome = imp.nomeUnico();
    imp.daEliminare(nome);
    auto f = prepara(nome);
    ui::prova::prossimaRisposta(7);
    premiOk(*f);
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    EXPECT_EQ(ui::prova::messaggi()[0].testo, Conferma);
    EXPECT_TRUE(righe(*f).isEmpty());
    EXPECT_FALSE(controllo<QPushButton>(*f, "Command3")->isVisibleTo(f.get()));
    EXPECT_FALSE(f->ConnModello().aperta());
    EXPECT_FALSE(QFile::exists(QDir(imp.programma).filePath(nome + ".mdf")));
}

TEST_P(Esecuzione, LaConnessioneAlNuovoDatabaseCheFallisceFermaLEsecuzione) {
    const QString nome = imp.nomeUnico();
    imp.daEliminare(nome);
    auto f = prepara(nome);
    allAggiunta(*f, [&](const QString& riga) {
        // The new database disappears between its copy and its connection.
        if (riga == "Fine creazione database") {
            QList<db::ErroreDb> errori;
            ASSERT_TRUE(db::amministrazione::eliminaDatabase(imp.parametri(QString()), nome, &errori));
        }
    });
    ui::prova::prossimaRisposta(6);
    premiOk(*f);

    EXPECT_EQ(righe(*f), PrimeCinque.mid(0, 3));
    const auto& m = ui::prova::messaggi();
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[1].titolo, "Errore connessione nuovo database");
    EXPECT_EQ(m[2].titolo, "Errore scrittura sul database");
    EXPECT_EQ(m[1].stile, 48);
    EXPECT_FALSE(m[1].testo.isEmpty());
    EXPECT_EQ(m[1].testo, m[2].testo);
    // A stop: "Salva report" back, the run still counted as in progress.
    EXPECT_EQ(f->InCorso, 1);
    EXPECT_TRUE(controllo<QPushButton>(*f, "Command3")->isVisibleTo(f.get()));
    EXPECT_TRUE(controllo<QPushButton>(*f, "command1")->isEnabled());
    EXPECT_EQ(controllo<QLineEdit>(*f, "text50")->text(), nome);

    // The report of a stopped run takes the name that run tried, and holds its log.
    f->SalvaReport();
    QFile r(QDir(imp.programma).filePath("report " + nome + ".txt"));
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.readAll(), "Creazione database\r\nInizializzazione\r\nFine creazione database\r\n");

    // "&Annulla" now asks first; NO keeps the program going.
    ui::prova::pulisci();
    ui::prova::prossimaRisposta(7);
    f->Annulla();
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    EXPECT_EQ(ui::prova::messaggi()[0].testo, "Terminare l'aggiornamento ed uscire dal programma?");
    EXPECT_EQ(ui::prova::messaggi()[0].stile, 292);
    EXPECT_EQ(imp.uscite, 0);
    ui::prova::prossimaRisposta(6);
    f->Annulla();
    EXPECT_EQ(imp.uscite, 1);
}

TEST_P(Esecuzione, LaCopiaCheNonTrovaIlNuovoDatabaseFermaLEsecuzione) {
    const QString nome = imp.nomeUnico();
    imp.daEliminare(nome);
    auto f = prepara(nome);
    allAggiunta(*f, [&](const QString& riga) {
        if (riga == "Inizializzazione") {
            QList<db::ErroreDb> errori;
            ASSERT_TRUE(db::amministrazione::eliminaDatabase(imp.parametri(QString()), nome, &errori));
        }
    });
    ui::prova::prossimaRisposta(6);
    premiOk(*f);
    EXPECT_EQ(righe(*f), PrimeCinque.mid(0, 2));
    const auto& m = ui::prova::messaggi();
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[1].testo, "Errore nella connessione nuovo database");
    EXPECT_EQ(m[1].titolo, "Errore copia database");
    EXPECT_EQ(m[1].stile, 48);
    // The confirmation's own beep, then the copy's beep and its box's.
    EXPECT_EQ(ui::prova::beep(), 3);
    EXPECT_EQ(f->InCorso, 1);
    EXPECT_TRUE(controllo<QPushButton>(*f, "Command3")->isVisibleTo(f.get()));
}

TEST_P(Esecuzione, AnnullaDuranteLEsecuzioneChiedeEdEsce) {
    const QString nome = imp.nomeUnico();
    imp.daEliminare(nome);
    auto f = prepara(nome);
    allAggiunta(*f, [&](const QString& riga) {
        // A click on "&Annulla" waits for the run's next yield.
        if (riga == "Creazione database")
            QMetaObject::invokeMethod(controllo<QPushButton>(*f, "Command2"), "click", Qt::QueuedConnection);
    });
    ui::prova::prossimaRisposta(6);  // confirm the run
    ui::prova::prossimaRisposta(6);  // and then quit it
    premiOk(*f);
    EXPECT_EQ(imp.uscite, 1);
    EXPECT_EQ(righe(*f), QStringList({"Creazione database"}));
    ASSERT_EQ(ui::prova::messaggi().size(), 2);
    EXPECT_EQ(ui::prova::messaggi()[1].testo, "Terminare l'aggiornamento ed uscire dal programma?");
    EXPECT_FALSE(QFile::exists(QDir(imp.programma).filePath(nome + ".mdf")));
    EXPECT_FALSE(f->ConnModello().aperta());
}

TEST_P(Esecuzione, ChiudereLaFinestraDuranteLEsecuzioneChiedeComeAnnulla) {
    const QString nome = imp.nomeUnico();
    imp.daEliminare(nome);
    auto f = prepara(nome);
    f->show();
    allAggiunta(*f, [&](const QString& riga) {
        if (riga == "Inizializzazione")
            QMetaObject::invokeMethod(f.get(), "close", Qt::QueuedConnection);
    });
    ui::prova::prossimaRisposta(6);  // confirm the run
    ui::prova::prossimaRisposta(7);  // keep it going
    premiOk(*f);
    ASSERT_GE(ui::prova::messaggi().size(), 2);
    EXPECT_EQ(ui::prova::messaggi()[1].testo, "Terminare l'aggiornamento ed uscire dal programma?");
    EXPECT_EQ(imp.uscite, 0);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(righe(*f).last(), "Fine aggiornamento");
}

TEST_P(Esecuzione, IlModelloSenzaLaSuaRigaAziendaTerminaIlProgramma) {
    {
        db::Connessione c;
        ASSERT_TRUE(c.apri(imp.parametri(imp.modello)));
        ASSERT_TRUE(c.esegui("update dati_azienda set archivio = ?", {QStringLiteral("altro")}));
    }
    auto f = prepara(imp.nomeUnico());
    premiOk(*f);
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    EXPECT_EQ(ui::prova::messaggi()[0].testo,
              "Non è stato possibile leggere il database dell'installazione di Corvale 9. Il programma verrà terminato");
    EXPECT_EQ(ui::prova::messaggi()[0].stile, 16);
    EXPECT_EQ(ui::prova::beep(), 2);
    EXPECT_EQ(imp.uscite, 1);
    EXPECT_TRUE(righe(*f).isEmpty());
}

TEST_P(Esecuzione, UnoStopSulServerRimostraSalvaReportConIlNomeTentato) {
    // A completed run leaves its report; a later run stopped by the server must not
    // write over it.
    const QString primo = imp.nomeUnico("_primo");
    imp.daEliminare(primo);
    auto f = prepara(primo);
    ui::prova::prossimaRisposta(6);
    premiOk(*f);
    ASSERT_EQ(f->UltimoDatabase, primo);
    f->SalvaReport();
    const QString reportPrimo = QDir(imp.programma).filePath("report " + primo + ".txt");
    QFile r(reportPrimo);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    const QByteArray contenutoPrimo = r.readAll();
    r.close();
    ASSERT_TRUE(contenutoPrimo.startsWith("Creazione database\r\n"));

    struct Caso {
        const char* descrizione;
        std::function<void()> rompi;
    };
    const Caso casi[] = {
        // The model cannot be opened at all.
        {"modello che non si trova",
         [&] {
             if (imp.postgres) {
                 QList<db::ErroreDb> errori;
                 ASSERT_TRUE(db::amministrazione::eliminaDatabase(imp.parametri(QString()), imp.modello, &errori));
             } else {
                 ASSERT_TRUE(QFile::remove(QDir(imp.programma).filePath(imp.modello + ".mdf")));
             }
         }},
        // The model opens but its company table cannot be read.
        {"modello senza la tabella dati_azienda",
         [&] {
             if (imp.postgres) {
                 QString errore;
                 ASSERT_TRUE(imp.preparaModello(true, &errore)) << errore.toStdString();
             } else {
                 QFile vuoto(QDir(imp.programma).filePath(imp.modello + ".mdf"));
                 ASSERT_TRUE(vuoto.open(QIODevice::WriteOnly));
             }
             db::Connessione c;
             ASSERT_TRUE(c.apri(imp.parametri(imp.modello))) << c.ultimoErrore().toStdString();
             c.esegui("drop table dati_azienda");
         }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.descrizione);
        c.rompi();
        const QString nome = imp.nomeUnico(QStringLiteral("_%1").arg(&c - casi));
        imp.daEliminare(nome);
        controllo<QLineEdit>(*f, "text50")->setText(nome);
        ui::prova::pulisci();
        premiOk(*f);
        ASSERT_FALSE(ui::prova::messaggi().isEmpty());
        EXPECT_EQ(indiceDi(Conferma), -1);
        EXPECT_TRUE(righe(*f).isEmpty());
        EXPECT_TRUE(controllo<QPushButton>(*f, "Command3")->isVisibleTo(f.get()));
        EXPECT_TRUE(controllo<QPushButton>(*f, "Command3")->isEnabled());
        EXPECT_EQ(imp.uscite, 0);

        // Its report takes the name this run tried, as a stopped run's does; the
        // completed run's report stays as it was.
        f->SalvaReport();
        EXPECT_TRUE(QFile::exists(QDir(imp.programma).filePath("report " + nome + ".txt")));
        ASSERT_TRUE(r.open(QIODevice::ReadOnly));
        EXPECT_EQ(r.readAll(), contenutoPrimo);
        r.close();
    }
}

// The run log seen by the test as well: the count label's running count is passed to
// `alConteggio` before the run goes on.
class SpiaRegistro : public registro::Destinazione {
public:
    explicit SpiaRegistro(Form1& f) : f_(f) { registro::installa(this); }
    ~SpiaRegistro() override { registro::installa(&f_); }
    std::function<void(int)> alConteggio;
    void aggiungi(const QString& riga) override { f_.aggiungi(riga); }
    void pulisci() override { f_.pulisci(); }
    int conteggio() const override { return f_.conteggio(); }
    QString riga(int i) const override { return f_.riga(i); }
    void seleziona(int indice) override { f_.seleziona(indice); }
    void mostraContatore(bool visibile) override { f_.mostraContatore(visibile); }
    void scriviContatore(const QString& testo) override {
        f_.scriviContatore(testo);
        if (alConteggio)
            alConteggio(testo.trimmed().toInt());
    }
    void elaboraEventi() override { f_.elaboraEventi(); }

private:
    Form1& f_;
};

using prova_supporto::LimiteFile;

// The database fails part way through a step of 2,500 records, stored in groups of a
// thousand: on the embedded engine its file can grow no more in the second group; on the
// server the connection is ended while the first group, already sent, awaits its commit.
// The run stops there: no further line, no further step, the log's last line names the
// step and the first record that is not stored, one box says the import did not complete,
// and "Salva report" is offered. The journal stores each record's row with the record;
// the agenda stores it at the next record, so its thousandth record's row goes with the
// second group.
TEST_P(Esecuzione, UnGuastoDelDatabaseFermaLImportazioneSenzaDarlaPerFatta) {
    std::vector<std::pair<QString, trasferimento::RecordMovimento>> mc;
    std::vector<std::pair<QString, trasferimento::RecordAgenda>> gg;
    for (int i = 1; i <= 2500; ++i) {
        const QString chiave = QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0'));
        trasferimento::RecordMovimento m;
        m.des = QStringLiteral("riga %1").arg(i);
        m.dare = i;
        mc.emplace_back(chiave, m);
        trasferimento::RecordAgenda a;
        a.testo = QStringLiteral("nota %1").arg(i);
        gg.emplace_back(chiave, a);
    }
    archivi::Installazione sorgente(imp.sorgente);
    sorgente.scrivi(archivi::Archivio::Mc, QStringLiteral("001"), QStringLiteral("2024"), mc);
    sorgente.scrivi(archivi::Archivio::Gg, QStringLiteral("001"), QStringLiteral("2024"), gg);
    db::Connessione amministra;
    if (imp.postgres) {
        ASSERT_TRUE(amministra.apri(imp.parametri(QStringLiteral("postgres")))) << amministra.ultimoErrore().toStdString();
    }

    struct Caso {
        const char* passo;
        const char* tabella;
        int primoNonRegistrato;  // on the embedded engine; on the server the first group's first
    };
    for (const Caso& caso : {Caso{"Trasferimento mov.cont.", "mov_contabili", 1001},
                             Caso{"Trasferimento agenda", "agenda", 1000}}) {
        SCOPED_TRACE(caso.passo);
        ui::prova::pulisci();
        const QString nome = imp.nomeUnico(QStringLiteral("_guasto_%1").arg(caso.tabella));
        imp.daEliminare(nome);
        auto f = prepara(nome);
        SpiaRegistro spia(*f);
        LimiteFile limite;
        const QString fileNuovo = QDir(imp.programma).filePath(nome + ".mdf");
        bool nelPasso = false, guastato = false;
        allAggiunta(*f, [&](const QString& riga) {
            nelPasso = riga == caso.passo;
            // The write-ahead log starts empty: what the step writes makes it grow.
            if (nelPasso && !imp.postgres) {
                ASSERT_TRUE(f->nuovoDatabase().ConnNuovo.esegui("PRAGMA wal_checkpoint(TRUNCATE)"))
                    << f->nuovoDatabase().ConnNuovo.ultimoErrore().toStdString();
            }
        });
        spia.alConteggio = [&](int n) {
            if (!nelPasso || n != 1500 || guastato)
                return;
            guastato = true;
            if (!imp.postgres) {
                ASSERT_TRUE(limite.imposta(QFileInfo(fileNuovo + "-wal").size() + 4096));
                return;
            }
            ASSERT_TRUE(amministra.esegui("select pg_terminate_backend(pid) from pg_stat_activity "
                                          "where datname = ? and pid <> pg_backend_pid()", {nome}))
                << amministra.ultimoErrore().toStdString();
            for (int i = 0; i < 250 && amministra.valore("select count(*) from pg_stat_activity where datname = ?", {nome}).intero() > 0; ++i)
                QThread::msleep(20);
        };
        ui::prova::prossimaRisposta(6);
        premiOk(*f);
        limite.imposta(RLIM_INFINITY);
        ASSERT_TRUE(guastato);

        // The stop line closes the log right after the step's own line: the first record
        // not stored is in the second group on the embedded engine, and on the server the
        // first group's first, whose commit was lost with the connection.
        const QStringList log = righe(*f);
        const qsizetype passo = log.indexOf(caso.passo);
        ASSERT_GE(passo, 0) << log.join('\n').toStdString();
        ASSERT_EQ(log.size(), passo + 2) << log.mid(passo).join('\n').toStdString();
        const QString fermata = log.last();
        const int primo = imp.postgres ? 1 : caso.primoNonRegistrato;
        EXPECT_TRUE(fermata.contains(QStringLiteral("\"%1\"").arg(caso.passo))) << fermata.toStdString();
        EXPECT_TRUE(fermata.contains(QStringLiteral("record %1 dell'archivio (chiave \"%2\")")
                                         .arg(primo)
                                         .arg(primo, 7, 10, QLatin1Char('0'))))
            << fermata.toStdString();
        EXPECT_TRUE(fermata.contains(imp.postgres ? "connessione" : "disco")) << fermata.toStdString();
        EXPECT_FALSE(log.contains("Fine aggiornamento"));

        // One box says so, the last one; never the completed run's.
        const auto& m = ui::prova::messaggi();
        const QString incompleta = "L'importazione non è stata completata";
        EXPECT_EQ(prova_supporto::testiMessaggi().filter(incompleta).size(), 1);
        EXPECT_EQ(indiceDi(Finale), -1);
        ASSERT_FALSE(m.isEmpty());
        EXPECT_TRUE(m.last().testo.startsWith(incompleta)) << m.last().testo.toStdString();
        EXPECT_TRUE(m.last().testo.contains(nome)) << m.last().testo.toStdString();
        EXPECT_EQ(m.last().stile, 16);

        // A stop: "Salva report" offered with the log, the name kept, the database let go.
        EXPECT_EQ(f->InCorso, 1);
        EXPECT_TRUE(controllo<QPushButton>(*f, "Command3")->isVisibleTo(f.get()));
        EXPECT_TRUE(controllo<QPushButton>(*f, "Command3")->isEnabled());
        EXPECT_EQ(controllo<QLineEdit>(*f, "text50")->text(), nome);
        EXPECT_FALSE(f->nuovoDatabase().ConnNuovo.aperta());
        f->SalvaReport();
        QFile r(QDir(imp.programma).filePath("report " + nome + ".txt"));
        ASSERT_TRUE(r.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(r.readAll()).endsWith(fermata + "\r\n"));

        // What the database holds is what the line says.
        db::Connessione c;
        ASSERT_TRUE(c.apri(imp.parametri(nome))) << c.ultimoErrore().toStdString();
        EXPECT_EQ(c.valore(QStringLiteral("select count(*) from %1").arg(caso.tabella)).intero(), primo - 1);
    }
}

// Paint events that reach a widget.
class ContaDisegni : public QObject {
public:
    explicit ContaDisegni(QWidget* w) { w->installEventFilter(this); }
    int disegni = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++disegni;
        return false;
    }
};

// The count label does not hold the import back: it is drawn as often as an eye can
// follow, not once for every record, and at each step's end it shows the step's exact
// count.
TEST_P(Esecuzione, IlContatoreNonTrattieneLImportazioneEChiudeOgniPassoAlConteggioEsatto) {
    const int quanti = 6000;
    std::vector<std::pair<QString, trasferimento::RecordMovimento>> mc;
    for (int i = 1; i <= quanti; ++i) {
        trasferimento::RecordMovimento m;
        m.des = QStringLiteral("riga %1").arg(i);
        m.dare = i;
        mc.emplace_back(QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0')), m);
    }
    archivi::Installazione(imp.sorgente).scrivi(archivi::Archivio::Mc, QStringLiteral("001"), QStringLiteral("2024"), mc);
    const QString nome = imp.nomeUnico(QStringLiteral("_contatore"));
    imp.daEliminare(nome);
    auto f = prepara(nome);
    f->show();
    auto* contatore = controllo<QLabel>(*f, "Label100");
    ContaDisegni spia(contatore);
    QStringList passi, fuoriConteggio;
    allAggiunta(*f, [&](const QString& riga) {
        if (!riga.startsWith(QStringLiteral("Trasferiti:")))
            return;
        // A step without records leaves the count of the step before it, as it always has.
        const QString conteggio = riga.mid(11);
        if (conteggio == QStringLiteral(" 0"))
            return;
        passi << riga;
        if (contatore->text() != conteggio)
            fuoriConteggio << riga + QStringLiteral(" / etichetta \"") + contatore->text() + '"';
    });
    ui::prova::prossimaRisposta(6);
    premiOk(*f);
    ASSERT_GE(indiceDi(Finale), 0) << righe(*f).join('\n').toStdString();
    EXPECT_TRUE(passi.contains(QStringLiteral("Trasferiti: %1").arg(quanti))) << passi.join('\n').toStdString();
    EXPECT_TRUE(fuoriConteggio.isEmpty()) << fuoriConteggio.join('\n').toStdString();
    EXPECT_LT(spia.disegni, quanti / 10);
}

// The files of a database name in the program folder, whatever the run made on the way
// (the database or its marker, the engine's companions, a hidden file not yet renamed).
QStringList fileDelNome(const QString& cartella, const QString& nome) {
    QStringList r;
    for (const QString& f : QDir(cartella).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (f.contains(nome, Qt::CaseInsensitive))
            r << f;
    return r;
}

// A failure of the database itself while the new database is made (its file cannot grow
// past a file size limit; on the server, a database that no longer accepts writes) is a
// stop like any other: after the step's own boxes the log's last line names the step, one
// box says the import did not complete, and what the run made is removed, so that the
// same name imports once the cause is gone.
TEST_P(Esecuzione, UnGuastoMentreSiCreaIlDatabaseFermaEToglieIlDatabaseCreato) {
    struct Caso {
        const char* passo;
        QStringList titoli;  // the step's own boxes
        bool sulServer;      // the failure can be made on the server too
    };
    const Caso casi[] = {
        {"Creazione database", {"Errore creazione DataBase"}, false},
        {"Inizializzazione", {"Errore copia database"}, true},
        {"Fine creazione database", {"Errore connessione nuovo database", "Errore scrittura sul database"}, false},
    };
    db::Connessione amministra;
    if (imp.postgres) {
        ASSERT_TRUE(amministra.apri(imp.parametri(QStringLiteral("postgres")))) << amministra.ultimoErrore().toStdString();
    }
    for (const Caso& caso : casi) {
        if (imp.postgres && !caso.sulServer)
            continue;
        SCOPED_TRACE(caso.passo);
        ui::prova::pulisci();
        const QString nome = imp.nomeUnico(QStringLiteral("_crea%1").arg(&caso - casi));
        imp.daEliminare(nome);
        auto f = prepara(nome);
        LimiteFile limite;
        bool guastato = false;
        allAggiunta(*f, [&](const QString& riga) {
            if (riga != QLatin1String(caso.passo) || guastato)
                return;
            guastato = true;
            if (imp.postgres) {
                ASSERT_TRUE(amministra.esegui(QStringLiteral("ALTER DATABASE \"%1\" SET default_transaction_read_only = on")
                                                  .arg(nome)))
                    << amministra.ultimoErrore().toStdString();
                return;
            }
            // Nothing more can be written: not the first page of a new file, not the
            // copy of the schema, not the shared index that an open of the file makes.
            ASSERT_TRUE(limite.imposta(1)) << std::strerror(errno);
        });
        ui::prova::prossimaRisposta(6);
        premiOk(*f);
        limite.imposta(RLIM_INFINITY);
        ASSERT_TRUE(guastato);

        const QStringList log = righe(*f);
        const qsizetype passo = log.indexOf(caso.passo);
        ASSERT_GE(passo, 0) << log.join('\n').toStdString();
        EXPECT_EQ(log.mid(0, passo + 1), PrimeCinque.mid(0, passo + 1));
        ASSERT_EQ(log.size(), passo + 2) << log.join('\n').toStdString() << '\n'
                                         << prova_supporto::testiMessaggi().join('\n').toStdString();
        EXPECT_TRUE(log.last().startsWith(QStringLiteral("Importazione interrotta al passo \"%1\"").arg(caso.passo)))
            << log.last().toStdString();
        EXPECT_TRUE(log.last().contains(imp.postgres ? "sola lettura" : "disco")) << log.last().toStdString();

        // The confirmation, the step's own boxes, then the one box of the stop.
        const auto& m = ui::prova::messaggi();
        ASSERT_EQ(m.size(), caso.titoli.size() + 2) << prova_supporto::testiMessaggi().join('\n').toStdString();
        for (qsizetype i = 0; i < caso.titoli.size(); ++i) {
            EXPECT_EQ(m[i + 1].titolo, caso.titoli[i]);
            EXPECT_EQ(m[i + 1].stile, 48);
        }
        EXPECT_TRUE(m.last().testo.startsWith("L'importazione non è stata completata")) << m.last().testo.toStdString();
        EXPECT_TRUE(m.last().testo.contains(nome)) << m.last().testo.toStdString();
        EXPECT_TRUE(m.last().testo.endsWith("si può ripetere l'importazione con lo stesso nome."))
            << m.last().testo.toStdString();
        EXPECT_EQ(m.last().stile, 16);
        EXPECT_EQ(indiceDi(Finale), -1);
        EXPECT_EQ(f->InCorso, 1);
        EXPECT_TRUE(controllo<QPushButton>(*f, "Command3")->isVisibleTo(f.get()));

        // Nothing of the name is left, in the folder or on the server.
        EXPECT_EQ(fileDelNome(imp.programma, nome), QStringList());
        if (imp.postgres) {
            EXPECT_EQ(amministra.valore("select count(*) from pg_database where datname = ?", {nome}).intero(), 0);
        }

        // The cause gone, the same name imports.
        ui::prova::pulisci();
        ui::prova::prossimaRisposta(6);
        premiOk(*f);
        EXPECT_EQ(righe(*f).last(), "Fine aggiornamento");
        EXPECT_NE(indiceDi(Finale), -1) << prova_supporto::testiMessaggi().join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Motori, Esecuzione, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "PostgreSQL" : "Sqlite"; });

// Stops that belong to one engine.
class Fermata : public ::testing::Test {
protected:
    void SetUp() override { ui::prova::avvia(); }
    void TearDown() override { ui::prova::ferma(); }
    std::unique_ptr<Form1> prepara(Impianto& imp, const QString& nome) {
        auto f = imp.finestra();
        imp.scegli(*f);
        controllo<QLineEdit>(*f, "text50")->setText(nome);
        return f;
    }
};

TEST_F(Fermata, UnDatabaseGiaSulServerFermaDopoLaCreazione) {
    RICHIEDI_POSTGRES();
    Impianto imp;
    QString errore;
    ASSERT_TRUE(imp.preparaModello(true, &errore)) << errore.toStdString();
    imp.preparaSorgente();
    const QString nome = imp.nomeUnico("_esiste");
    imp.daEliminare(nome);
    {
        // On the server, without its file in the program folder.
        QList<db::ErroreDb> errori;
        ASSERT_TRUE(db::amministrazione::creaDatabase(imp.parametri(QString()), nome, &errori));
        QFile::remove(QDir(imp.programma).filePath(nome + ".mdf"));
    }
    auto f = prepara(imp, nome);
    ui::prova::prossimaRisposta(6);
    QTest::mouseClick(controllo<QPushButton>(*f, "command1"), Qt::LeftButton);
    EXPECT_EQ(righe(*f), QStringList({"Creazione database"}));
    const auto& m = ui::prova::messaggi();
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[1].titolo, "Errore creazione DataBase");
    EXPECT_EQ(m[1].stile, 48);
    // What is wrong and what to do, in Italian, then the server's own text.
    EXPECT_TRUE(m[1].testo.startsWith(QStringLiteral("Il nome \"%1\" è già quello di un database del server %2")
                                          .arg(nome, imp.server)))
        << m[1].testo.toStdString();
    EXPECT_TRUE(m[1].testo.contains(QStringLiteral("scegliere un altro nome"))) << m[1].testo.toStdString();
    EXPECT_FALSE(m[1].testo.section(u'\n', 1).trimmed().isEmpty()) << m[1].testo.toStdString();
    EXPECT_FALSE(m[1].testo.contains(travix::ConsiglioAmministratore));
    EXPECT_EQ(f->InCorso, 1);
    EXPECT_TRUE(controllo<QPushButton>(*f, "Command3")->isVisibleTo(f.get()));
}

// The server stops while the company database is made: the run stops at that step. When
// the database was not made yet nothing is left; once it is, the run cannot remove it and
// says how to remove it by hand, and the company stays marked, so that once the server is
// back both programs refuse it.
TEST_F(Fermata, UnServerFermatoMentreSiCreaLasciaLAziendaSegnataEDiceComeToglierla) {
    RICHIEDI_POSTGRES();
    prova_supporto::ServerProprio server(true);
    ASSERT_TRUE(server.avviato()) << server.errore().toStdString();
    Impianto imp;
    QString errore;
    ASSERT_TRUE(imp.preparaModello(true, &errore)) << errore.toStdString();
    imp.preparaSorgente();
    struct Caso {
        const char* passo;
        QStringList titoli;  // the step's own boxes
        bool creato;         // the database was made before the server stopped
    };
    const Caso casi[] = {
        {"Creazione database", {"Errore creazione DataBase"}, false},
        {"Inizializzazione", {"Errore copia database"}, true},
        {"Fine creazione database", {"Errore connessione nuovo database", "Errore scrittura sul database"}, true},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.passo);
        ui::prova::pulisci();
        const QString nome = imp.nomeUnico(QStringLiteral("_fermato%1").arg(&caso - casi));
        imp.daEliminare(nome);
        auto f = prepara(imp, nome);
        allAggiunta(*f, [&](const QString& riga) {
            if (riga == QLatin1String(caso.passo))
                server.arresta();
        });
        ui::prova::prossimaRisposta(6);
        QTest::mouseClick(controllo<QPushButton>(*f, "command1"), Qt::LeftButton);

        const QStringList log = righe(*f);
        ASSERT_EQ(log.size(), PrimeCinque.indexOf(caso.passo) + 2) << log.join('\n').toStdString();
        EXPECT_TRUE(log.last().startsWith(QStringLiteral("Importazione interrotta al passo \"%1\"").arg(caso.passo)))
            << log.last().toStdString();
        EXPECT_EQ(log.last().contains(QStringLiteral("Il database \"%1\" non è stato eliminato").arg(nome)), caso.creato)
            << log.last().toStdString();
        const auto& m = ui::prova::messaggi();
        ASSERT_EQ(m.size(), caso.titoli.size() + 2) << prova_supporto::testiMessaggi().join('\n').toStdString();
        for (qsizetype i = 0; i < caso.titoli.size(); ++i)
            EXPECT_EQ(m[i + 1].titolo, caso.titoli[i]);
        EXPECT_TRUE(m.last().testo.startsWith("L'importazione non è stata completata")) << m.last().testo.toStdString();
        const QString comeToglierla = QStringLiteral("eliminare il file %1.mdf dalla cartella del programma e il "
                                                     "database \"%1\" dal server %2 (lo può eliminare il suo "
                                                     "proprietario)")
                                          .arg(nome, imp.server);
        EXPECT_EQ(m.last().testo.contains(comeToglierla), caso.creato) << m.last().testo.toStdString();
        EXPECT_EQ(QFile::exists(QDir(imp.programma).filePath(nome + ".mdf")), caso.creato);

        // The server back: a company that was made is refused as half made.
        server.riavvia();
        if (!caso.creato)
            continue;
        ui::prova::pulisci();
        EXPECT_TRUE(travix::NuovoDatabase::ImportazioneIncompleta(imp.server, imp.programma, nome));
        auto g = prepara(imp, nome);
        QTest::mouseClick(controllo<QPushButton>(*g, "command1"), Qt::LeftButton);
        ASSERT_EQ(m.size(), 1);
        EXPECT_EQ(m[0].testo, db::amministrazione::testoImportazioneIncompleta(nome, imp.server));
    }
}

// Makes a folder unwritable, for root too (the immutable flag) where the file system
// allows it; undone at the end.
class CartellaBloccata {
public:
    explicit CartellaBloccata(const QString& cartella) : cartella_(cartella) {
        if (geteuid() != 0) {
            ok_ = QFile::setPermissions(cartella_, QFile::ReadOwner | QFile::ExeOwner);
            return;
        }
        ok_ = imposta(true);
    }
    ~CartellaBloccata() {
        if (geteuid() != 0)
            QFile::setPermissions(cartella_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        else if (ok_)
            imposta(false);
    }
    bool ok() const { return ok_; }

private:
    bool imposta(bool attivo) {
        const int fd = ::open(QFile::encodeName(cartella_).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flag = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flag) == 0;
        if (ok) {
            flag = attivo ? (flag | FS_IMMUTABLE_FL) : (flag & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flag) == 0;
        }
        ::close(fd);
        return ok;
    }
    QString cartella_;
    bool ok_ = false;
};

// A program folder where the new company file cannot be made stops the run at "Creazione
// database" with the stop line in the log, as every creation stop, and one box: a
// read-only medium is said as such with what helps, and running as an administrator is
// advised only where another user could write there (never to the superuser, never for a
// read-only medium).
TEST_F(Fermata, UnaCartellaCheNonSiPuoScrivereFermaLaCreazioneConIlConsiglioGiusto) {
    struct Caso {
        const char* come;
        bool soloLettura;  // a read-only medium; otherwise a folder made unwritable
        const char* motivo;
    };
    const Caso casi[] = {
        {"supporto in sola lettura", true, "file system in sola lettura"},
        {"cartella bloccata", false, ""},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.come);
        Impianto imp;
        QString errore;
        ASSERT_TRUE(imp.preparaModello(false, &errore)) << errore.toStdString();
        imp.preparaSorgente();
        auto f = prepara(imp, "ditta");
        std::unique_ptr<CartellaBloccata> blocco;
        std::unique_ptr<prova_supporto::Montaggio> montaggio;
        if (caso.soloLettura) {
            if (!prova_supporto::Montaggio::possibile())
                GTEST_SKIP() << "mounting a file system needs the superuser";
            montaggio = std::make_unique<prova_supporto::Montaggio>(imp.programma);
            if (!montaggio->vista(imp.programma) || !montaggio->soloLettura())
                GTEST_SKIP() << "no file system could be mounted here";
        } else {
            blocco = std::make_unique<CartellaBloccata>(imp.programma);
            if (!blocco->ok())
                GTEST_SKIP() << "this file system cannot make a folder unwritable";
        }
        ui::prova::pulisci();
        ui::prova::prossimaRisposta(6);
        QTest::mouseClick(controllo<QPushButton>(*f, "command1"), Qt::LeftButton);
        const QStringList log = righe(*f);
        ASSERT_EQ(log.size(), 2) << log.join(u'\n').toStdString();
        EXPECT_EQ(log[0], "Creazione database");
        EXPECT_TRUE(log[1].startsWith("Importazione interrotta al passo \"Creazione database\": ")) << log[1].toStdString();
        const auto& m = ui::prova::messaggi();
        ASSERT_EQ(m.size(), 2);
        EXPECT_EQ(m[1].titolo, "Errore creazione DataBase");
        EXPECT_TRUE(m[1].testo.contains(QString::fromUtf8(caso.motivo))) << m[1].testo.toStdString();
        const QString consiglio = travix::NuovoDatabase::consiglioCartella(caso.soloLettura ? EROFS : EPERM, geteuid() == 0);
        EXPECT_TRUE(m[1].testo.endsWith(consiglio)) << m[1].testo.toStdString();
        EXPECT_EQ(m[1].testo.contains(travix::ConsiglioAmministratore), !caso.soloLettura && geteuid() != 0)
            << m[1].testo.toStdString();
        EXPECT_EQ(m[1].testo.contains(travix::ConsiglioSolaLettura), caso.soloLettura) << m[1].testo.toStdString();
        EXPECT_TRUE(controllo<QPushButton>(*f, "Command3")->isVisibleTo(f.get()));
    }
}

// The advice by what refused the folder and who runs the program: the administrator
// only where another user could write, never to the superuser; a read-only medium gets
// what helps there.
TEST(ConsiglioCartella, PerMotivoEUtente) {
    struct Caso {
        int errore;
        bool amministratore;
        QString atteso;
    };
    const Caso casi[] = {
        {EROFS, false, travix::ConsiglioSolaLettura}, {EROFS, true, travix::ConsiglioSolaLettura},
        {EACCES, false, travix::ConsiglioAmministratore}, {EPERM, false, travix::ConsiglioAmministratore},
        {EACCES, true, QString()}, {EPERM, true, QString()}, {ENOSPC, false, QString()}, {0, false, QString()},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(travix::NuovoDatabase::consiglioCartella(c.errore, c.amministratore), c.atteso)
            << c.errore << " " << c.amministratore;
}

// The process logs on to the server as another role for the length of a test.
class RuoloDiSistema {
public:
    RuoloDiSistema(const QString& ruolo, const QString& password, const QString& cartella)
        : utente_(qgetenv("PGUSER")), passfile_(qgetenv("PGPASSFILE")) {
        const QString server = prova_console::serverPg();
        const QString file = QDir(cartella).filePath("pgpass");
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(QStringLiteral("%1:%2:*:%3:%4\n").arg(server.section(':', 0, 0), server.section(':', 1, 1), ruolo, password).toUtf8());
        f.close();
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PGUSER", ruolo.toUtf8());
        qputenv("PGPASSFILE", file.toUtf8());
    }
    ~RuoloDiSistema() {
        ripristina("PGUSER", utente_);
        ripristina("PGPASSFILE", passfile_);
    }

private:
    static void ripristina(const char* nome, const QByteArray& valore) {
        if (valore.isNull())
            qunsetenv(nome);
        else
            qputenv(nome, valore);
    }
    QByteArray utente_, passfile_;
};

TEST_F(Fermata, UnRuoloSenzaDirittiHaIlConsiglioEIlBoxDelPermesso) {
    RICHIEDI_POSTGRES();
    Impianto imp;
    QString errore;
    ASSERT_TRUE(imp.preparaModello(true, &errore)) << errore.toStdString();
    imp.preparaSorgente();
    // A role that may read the model but not create databases.
    const QString ruolo = QStringLiteral("senzacrea_%1").arg(QCoreApplication::applicationPid());
    db::Connessione admin;
    db::ParametriConnessione pa = imp.parametri(imp.modello);
    pa.autenticazioneServer = false;
    pa.utente = qEnvironmentVariable("TEST_PG_USER");
    pa.password = qEnvironmentVariable("TEST_PG_PASSWORD");
    ASSERT_TRUE(admin.apri(pa)) << admin.ultimoErrore().toStdString();
    admin.esegui("DROP ROLE IF EXISTS " + ruolo);
    ASSERT_TRUE(admin.esegui("CREATE ROLE " + ruolo + " LOGIN NOCREATEDB PASSWORD 'prova'")) << admin.ultimoErrore().toStdString();
    ASSERT_TRUE(admin.esegui("GRANT SELECT ON dati_azienda TO " + ruolo)) << admin.ultimoErrore().toStdString();
    const QString nome = imp.nomeUnico("_negato");
    imp.daEliminare(nome);
    {
        RuoloDiSistema come(ruolo, "prova", imp.sorgente);
        auto f = prepara(imp, nome);
        ui::prova::prossimaRisposta(6);
        QTest::mouseClick(controllo<QPushButton>(*f, "command1"), Qt::LeftButton);
        EXPECT_EQ(righe(*f), QStringList({"Creazione database"}));
        const auto& m = ui::prova::messaggi();
        ASSERT_EQ(m.size(), 2);
        EXPECT_EQ(m[1].titolo, "Errore creazione DataBase");
        // On a server the advice is this system's: the role needs the right to create
        // databases; then the server's own text. No advice of another system.
        EXPECT_TRUE(m[1].testo.startsWith(QStringLiteral("Il ruolo \"%1\" non ha il permesso di creare database sul "
                                                         "server %2").arg(ruolo, imp.server)))
            << m[1].testo.toStdString();
        EXPECT_TRUE(m[1].testo.contains("CREATEDB")) << m[1].testo.toStdString();
        EXPECT_FALSE(m[1].testo.section(u'\n', 1).trimmed().isEmpty()) << m[1].testo.toStdString();
        EXPECT_FALSE(m[1].testo.contains(travix::ConsiglioAmministratore)) << m[1].testo.toStdString();

        // Without the right to read the model, the query's error is reported with the
        // permission's own box; the connection was open, so no summary follows.
        ASSERT_TRUE(admin.esegui("REVOKE ALL ON dati_azienda FROM " + ruolo));
        ui::prova::pulisci();
        controllo<QLineEdit>(*f, "text50")->setText(nome + "2");
        QTest::mouseClick(controllo<QPushButton>(*f, "command1"), Qt::LeftButton);
        EXPECT_TRUE(righe(*f).isEmpty());
        ASSERT_EQ(m.size(), 3);
        EXPECT_TRUE(m[0].testo.startsWith("Error Number: "));
        EXPECT_TRUE(m[0].testo.endsWith("  Native Error: 229")) << m[0].testo.toStdString();
        EXPECT_EQ(m[1].testo, "L'utente non ha il permesso di accesso");
        EXPECT_EQ(m[2].stile, 48);
        EXPECT_EQ(f->TipoErroreAdo, 1);
    }
    admin.esegui("REVOKE ALL ON dati_azienda FROM " + ruolo);
    admin.chiudi();
    db::Connessione pulizia;
    pa.database = "postgres";
    if (pulizia.apri(pa))
        pulizia.esegui("DROP ROLE IF EXISTS " + ruolo);
}

TEST_F(Fermata, UnModelloVuotoFermaLaRichiestaESiLasciaComEra) {
    Impianto imp;
    QString errore;
    ASSERT_TRUE(imp.preparaModello(false, &errore)) << errore.toStdString();
    imp.preparaSorgente();
    // An empty modello.mdf: the run finds no company row in it and reports the read.
    const QString file = QDir(imp.programma).filePath("modello.mdf");
    ASSERT_TRUE(QFile::resize(file, 0));
    auto f = prepara(imp, imp.nomeUnico());
    QTest::mouseClick(controllo<QPushButton>(*f, "command1"), Qt::LeftButton);
    EXPECT_EQ(indiceDi(Conferma), -1);
    EXPECT_FALSE(ui::prova::messaggi().isEmpty());
    EXPECT_EQ(QFileInfo(file).size(), 0);
    EXPECT_EQ(compagni(file), QStringList());
}

TEST_F(Fermata, UnSegnapostoSenzaIlSuoDatabaseSulServerLoDiceInItaliano) {
    RICHIEDI_POSTGRES();
    Impianto imp;
    imp.preparaSorgente();
    imp.server = prova_console::serverPg();
    imp.scriviServ(imp.server.toUtf8() + "\r\n");
    // The folder's only database is a marker whose database the server does not have.
    const QString nome = imp.nomeUnico(QStringLiteral("assente"));
    QFile marcatore(QDir(imp.programma).filePath(nome + ".mdf"));
    ASSERT_TRUE(marcatore.open(QIODevice::WriteOnly));
    marcatore.write(db::amministrazione::testoMarcatore(nome, imp.server));
    marcatore.close();
    auto f = prepara(imp, imp.nomeUnico());
    QTest::mouseClick(controllo<QPushButton>(*f, "command1"), Qt::LeftButton);
    EXPECT_EQ(indiceDi(Conferma), -1);
    const auto& m = ui::prova::messaggi();
    ASSERT_FALSE(m.isEmpty());
    EXPECT_TRUE(m[0].testo.contains(QStringLiteral("Il database \"%1\" non esiste sul server %2").arg(nome, imp.server)))
        << m[0].testo.toStdString();
    EXPECT_TRUE(m[0].testo.contains(nome + ".mdf"));
    EXPECT_TRUE(QFile::exists(marcatore.fileName()));
}

// A model the run cannot open: the connection's errors, then the summary, then the
// trapped error, each saying in Italian what happened before the engine's own words. A
// server that does not listen is said so once, with what to check; one starting up or
// shutting down (a server of the test's own) once, with what to do; one that
// answers with a refusal whose words are nobody's business here (a database closed to
// connections) refused the connection: it was not made, and nothing was lost.
TEST_F(Fermata, UnModelloCheNonSiApreMostraGliErroriDellaConnessione) {
    RICHIEDI_POSTGRES();
    struct Caso {
        const char* nome;
        bool chiuso;                  // the model refuses connections; else the server of serv.dat
        const char* stato;            // serv.dat names a server of the test's own that answers so; else nobody listens
        const char* detto;            // in every box (%1: the server of serv.dat)
        const char* finale;           // the trapped error begins so (is all of it, where the server is not had)
    };
    const Caso casi[] = {
        {"server che non ascolta", false, nullptr, "Il server del database \"%1\" non è in esecuzione",
         "Il server del database \"%1\" non è in esecuzione o non è raggiungibile. Verificare che il server "
         "PostgreSQL sia avviato e raggiungibile da questo computer, e che il file serv.dat della cartella del "
         "programma indichi il server giusto."},
        {"server che si avvia", false, "57P03", "Il server del database \"%1\" si sta avviando o arrestando",
         "Il server del database \"%1\" si sta avviando o arrestando e per ora non accetta connessioni: riprovare "
         "fra qualche istante."},
        {"database chiuso alle connessioni", true, nullptr, "",
         "La connessione con il database non è stata effettuata."},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        ui::prova::pulisci();
        Impianto imp;
        QString errore;
        ASSERT_TRUE(imp.preparaModello(true, &errore)) << errore.toStdString();
        imp.preparaSorgente();
        std::optional<prova_supporto::ServerFinto> finto;
        QString server = QStringLiteral("127.0.0.1:1");
        if (k.stato) {
            finto.emplace(k.stato);
            ASSERT_TRUE(finto->pronto());
            server = finto->server();
        }
        if (k.chiuso)
            ASSERT_TRUE(prova_supporto::eseguiSulServer(
                QStringLiteral("chiusura"), QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(imp.modello),
                &errore))
                << errore.toStdString();
        else
            imp.scriviServ((server + QStringLiteral("\r\n")).toUtf8());
        auto conServer = [&server](const char* testo) {
            const QString t = QString::fromUtf8(testo);
            return t.contains(QLatin1String("%1")) ? t.arg(server) : t;
        };
        auto f = prepara(imp, imp.nomeUnico());
        QTest::mouseClick(controllo<QPushButton>(*f, "command1"), Qt::LeftButton);
        EXPECT_TRUE(righe(*f).isEmpty());
        const auto& m = ui::prova::messaggi();
        ASSERT_GE(m.size(), 3);
        for (const ui::Messaggio& x : m) {
            EXPECT_TRUE(x.testo.contains(conServer(k.detto))) << x.testo.toStdString();
            EXPECT_FALSE(x.testo.contains(db::descrizioneGuasto(db::Guasto::ConnessionePersa))) << x.testo.toStdString();
            if (k.chiuso) {
                EXPECT_FALSE(x.testo.contains(QStringLiteral("non risponde"))) << x.testo.toStdString();
            }
        }
        EXPECT_TRUE(m[0].testo.startsWith("Error Number: ")) << m[0].testo.toStdString();
        EXPECT_TRUE(m[0].testo.contains("  Description: "));
        EXPECT_TRUE(m[0].testo.contains("  Native Error: "));
        EXPECT_EQ(m[0].stile, 48);
        // The summary in the platform's box, then the trapped error: the sentence, then
        // the engine's own text.
        const ui::Messaggio& riepilogo = m[m.size() - 2];
        EXPECT_TRUE(riepilogo.testo.startsWith("Connessione non effettuata ")) << riepilogo.testo.toStdString();
        EXPECT_EQ(riepilogo.stile, 0);
        EXPECT_EQ(riepilogo.titolo, "Importazione da Brisca ");
        const QString finale = conServer(k.finale);
        EXPECT_EQ(m.last().stile, 48);
        if (k.chiuso) {
            EXPECT_TRUE(m.last().testo.startsWith(finale + u'\n')) << m.last().testo.toStdString();
            EXPECT_FALSE(m.last().testo.mid(finale.size()).trimmed().isEmpty()) << m.last().testo.toStdString();
        } else {
            // The cause the program found, said once.
            EXPECT_EQ(m.last().testo.toStdString(), finale.toStdString());
        }
        EXPECT_EQ(indiceDi(Conferma), -1);
        EXPECT_EQ(imp.uscite, 0);
    }
}

}  // namespace
