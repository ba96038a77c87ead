// The demo company from end to end: demo_installa's installation laid into a program
// folder, the counter's log-on on it as the log-on dialog does it (database preselected
// by www, server from serv.dat, any user on the embedded engine), and a sale entered in
// the counter window by bar code, by code and with a typed price, then posted.
#include "demo/installa.h"
#include "demo/installazione_demo.h"

#include "piattaforma/db/db.h"
#include "piattaforma/ui/campi.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/login.h"
#include "sellora/accesso/stato.h"
#include "piattaforma/stampa/motore_stampa.h"
#include "sellora/stampa/moduli.h"
#include "sellora/stampa/stampamodulo.h"
#include "sellora/vendita/docdoc.h"
#include "travix/console/form1.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <sys/resource.h>

namespace {

// A program folder as scripts/run.sh lays it out: serv.dat and the model database.
class Cartella {
public:
    explicit Cartella(bool conModello = true, const QByteArray& serv = "(locale)\r\n") {
        if (conModello) {
            const QString file = filePath(QStringLiteral("modello.mdf"));
            EXPECT_TRUE(QFile::copy(QStringLiteral(MODELLO_MDF), file));
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        }
        QFile f(filePath(QStringLiteral("serv.dat")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(serv);
    }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& nome) const { return QDir(dir_.path()).filePath(nome); }
    bool haDemo() const { return QFile::exists(filePath(demo::NomeDatabaseDemo + QStringLiteral(".mdf"))); }

    // A statement on a database file of the folder, outside the programs' layer.
    void sql(const QString& database, const QString& testo) const {
        const QString nome = QStringLiteral("prova_demo_sql");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
            db.setDatabaseName(filePath(database + QStringLiteral(".mdf")));
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(testo)) << testo.toStdString() << ": " << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(nome);
    }

private:
    QTemporaryDir dir_;
};

demo::EsitoInstallazione installa(const Cartella& c, QString* errore, QStringList* avvisi) {
    return demo::InstallaDemo(c.path(), errore, [avvisi](const QString& r) { avvisi->append(r); });
}

// An Italian VAT number: eleven digits whose last is the check digit of the first ten.
bool partitaIvaValida(const QString& piva) {
    if (piva.size() != 11)
        return false;
    int somma = 0;
    for (int i = 0; i < 11; ++i) {
        if (!piva[i].isDigit())
            return false;
        int c = piva[i].digitValue();
        if (i % 2 == 1) {
            c *= 2;
            if (c > 9)
                c -= 9;
        }
        somma += c;
    }
    return somma % 10 == 0;
}

QStringList testi() {
    QStringList t;
    for (const ui::Messaggio& m : ui::prova::messaggi())
        t << m.titolo + QStringLiteral(": ") + m.testo;
    return t;
}

class Demo : public ::testing::Test {
protected:
    void SetUp() override { sellora::azzeraStato(); }
    void TearDown() override {
        f.reset();
        controllo.reset();
        vendita::DOCDOC::impostaAccesso({});
        ui::prova::ferma();
        sellora::azzeraStato();
    }

    template <class T = QWidget>
    T* w(const char* nome) {
        T* x = f->findChild<T*>(QString::fromLatin1(nome));
        EXPECT_NE(x, nullptr) << nome;
        return x;
    }
    QLineEdit* codice() { return w<QLineEdit>("Codice"); }
    ui::CampoNumero* num(const char* nome) { return w<ui::CampoNumero>(nome); }
    QWidget* fuoco() { return QApplication::focusWidget(); }
    void scrivi(QLineEdit* campo, const QString& testo) {
        campo->setFocus();
        campo->selectAll();
        QTest::keyClicks(campo, testo);
    }
    void invio(QWidget* campo) { QTest::keyClick(campo, Qt::Key_Return); }

    // Checks on the program's database as its owner (on a server the importer's role, by
    // the server's own authentication): a clerk may not read all that is checked.
    db::Campo v(const QString& sql, const QVariantList& valori = {}) {
        if (!controllo) {
            db::ParametriConnessione p = sellora::Stato.Connessione->parametri();
            p.utente.clear();
            p.password.clear();
            p.autenticazioneServer = true;
            controllo = std::make_unique<db::Connessione>();
            EXPECT_TRUE(controllo->apri(p)) << controllo->ultimoErrore().toStdString();
        }
        bool ok = false;
        db::Campo c = controllo->valore(sql, valori, &ok);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << controllo->ultimoErrore().toStdString();
        return c;
    }

    // Logs on to the demo company as the counter window's load does, sells four rows (by
    // bar code, by code in small letters, a stamp, a typed price), posts them without
    // printing and checks the document, its VAT lines, the stock movements and the
    // counters; then prints the receipt as "&Stampa e registra" does.
    void vendi(const QString& database, const QString& server, const QString& utente, const QString& password) {
        ui::prova::avvia();
        // The counter window's load logs on as the dialog's "OK" does.
        vendita::DOCDOC::impostaAccesso([&] {
            return sellora::eseguiAccesso(database, server, utente, password) == sellora::EsitoAccesso::Riuscito;
        });
        f = std::make_unique<vendita::DOCDOC>();
        ASSERT_TRUE(f->Form_Load()) << testi().join(u'\n').toStdString();
        // The log-on reads the company, the counter and every parameter without a box.
        ASSERT_TRUE(ui::prova::messaggi().isEmpty()) << testi().join(u'\n').toStdString();
        // The company year is this year, so today's date passes the posting's date check.
        EXPECT_EQ(sellora::Stato.anno_esercizio, QString::number(QDate::currentDate().year()));
        EXPECT_EQ(sellora::Stato.DatiAzienda.Descrizione, QStringLiteral("Rossi Forniture srl"));
        EXPECT_EQ(w<QComboBox>("Combo2")->currentText(), QStringLiteral("Contanti"));
        EXPECT_EQ(num("Text1")->text(), QStringLiteral("1"));

        f->show();
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
        codice()->setFocus();
        QCoreApplication::processEvents();

        // By bar code: the code field shows the article's own code and its list-1 price.
        scrivi(codice(), QStringLiteral("8054123000012"));
        invio(codice());
        EXPECT_EQ(codice()->text(), QStringLiteral("PENNA-BLU"));
        EXPECT_EQ(num("text10")->text(), QStringLiteral("1,20"));
        auto quantita = [&](const char* q) {
            scrivi(num("Quantita"), QString::fromLatin1(q));
            invio(num("Quantita"));
        };
        auto riga = [&](const char* articolo, const char* q) {
            scrivi(codice(), QString::fromLatin1(articolo));
            invio(codice());
            quantita(q);
        };
        quantita("3");
        // By code, typed in small letters: codes compare without regard to case.
        riga("biscotti", "2");
        riga("MARCA-BOLLO", "1");
        // No list price: the clerk types it.
        riga("BUSTA-REGALO", "1");
        ASSERT_EQ(fuoco(), num("text10"));
        scrivi(num("text10"), QStringLiteral("3,50"));
        codice()->setFocus();

        ASSERT_EQ(w<QListWidget>("List1")->count(), 4) << testi().join(u'\n').toStdString();
        EXPECT_EQ(num("text50")->text(), QStringLiteral("13,80"));   // 3.60 + 4.70 + 2.00 + 3.50

        w<QPushButton>("Command2")->click();   // "Solo registrazione": posts without printing
        ASSERT_EQ(f->errore_registrazione, 0) << testi().join(u'\n').toStdString();
        EXPECT_TRUE(ui::prova::messaggi().isEmpty()) << testi().join(u'\n').toStdString();
        EXPECT_EQ(w<QListWidget>("List1")->count(), 0);

        const QString oggi = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        EXPECT_EQ(v(QStringLiteral("select count(*) from documenti")).intero(), 1);
        EXPECT_EQ(v(QStringLiteral("select RR from documenti")).testo(), QStringLiteral("100001"));
        EXPECT_EQ(v(QStringLiteral("select data_rr from documenti")).testo(), oggi);
        EXPECT_EQ(v(QStringLiteral("select pagamento from documenti")).testo(), QStringLiteral("Contanti"));
        EXPECT_EQ(v(QStringLiteral("select totale_fattura from documenti")).fisso(), comune::Fisso::daDouble(13.80));
        EXPECT_EQ(v(QStringLiteral("select count(*) from documenti_righe")).intero(), 4);
        EXPECT_EQ(v(QStringLiteral("select count(*) from Mov_magazzino")).intero(), 4);
        // One VAT line per code sold: 22, 10 and the exempt E15.
        EXPECT_EQ(v(QStringLiteral("select count(*) from documenti_iva")).intero(), 3);
        EXPECT_EQ(v(QStringLiteral("select imponibile from documenti_iva where Codice = 'E15'")).fisso(),
                  comune::Fisso::daDouble(2.00));
        EXPECT_EQ(v(QStringLiteral("select es_finale from magazvalori where codice = 'PENNA-BLU' and magazzino = 1")).intero(), 247);
        EXPECT_EQ(v(QStringLiteral("select es_finale from magazvalori where codice = 'BISCOTTI' and magazzino = 1")).intero(), 46);
        EXPECT_EQ(v(QStringLiteral("select data_ult_vend from magazvalori where codice = 'BUSTA-REGALO'")).testo(), oggi);
        EXPECT_EQ(v(QStringLiteral("select prnumero from prog where idprog = 'co1'")).intero(), 1);
        EXPECT_EQ(num("Text1")->text(), QStringLiteral("2"));

        // "&Stampa e registra" would print the receipt on the layout chosen for "rr": it loads.
        const QString modulo = sellora::stampa::nomeDaScelta(QStringLiteral("rr"));
        EXPECT_EQ(modulo, QStringLiteral("tipo 2 - Scontrino"));
        EXPECT_EQ(sellora::stampa::caricaModulo(modulo), sellora::stampa::Caricamento::Caricato);
        EXPECT_TRUE(ui::prova::messaggi().isEmpty()) << testi().join(u'\n').toStdString();

        // The posted receipt, printed as "&Stampa e registra" prints it, heads with the shop:
        // its name, address, town and a VAT number that passes the check digit.
        QList<::stampa::Documento> stampati;
        ::stampa::impostaInvioStampante([&stampati](const ::stampa::Documento& d, QPrinter&) {
            stampati << d;
            return true;
        });
        sellora::Stato.id_doc = static_cast<qint32>(v(QStringLiteral("select iddocumento from documenti")).intero());
        sellora::Stato.tipo_doc = QStringLiteral("rr");
        sellora::Stato.prefisso_modulo = 0;
        sellora::Stato.modo_anteprima = 0;
        sellora::stampamodulo();
        ::stampa::impostaInvioStampante({});
        EXPECT_TRUE(ui::prova::messaggi().isEmpty()) << testi().join(u'\n').toStdString();
        ASSERT_EQ(stampati.size(), 1);
        QStringList righe;
        for (const ::stampa::Pagina& p : stampati[0].pagine)
            righe << stampati[0].testi(p.numero);
        const QString ricevuta = righe.join(u'\n');
        const sellora::DatiAziendaRec& azienda = sellora::Stato.DatiAzienda;
        EXPECT_FALSE(azienda.indirizzo.isEmpty());
        EXPECT_FALSE(azienda.citta.isEmpty());
        EXPECT_TRUE(partitaIvaValida(azienda.Iva)) << azienda.Iva.toStdString();
        for (const QString& t : {azienda.Descrizione, azienda.indirizzo, azienda.citta, QStringLiteral("P.IVA ") + azienda.Iva})
            EXPECT_TRUE(ricevuta.contains(t)) << t.toStdString() << " non in:\n" << ricevuta.toStdString();
    }

    std::unique_ptr<vendita::DOCDOC> f;
    std::unique_ptr<db::Connessione> controllo;
};

TEST_F(Demo, CounterLogsOnToTheDemoCompanyAndPostsASale) {
    Cartella cartella;
    QString errore;
    QStringList avvisi;
    ASSERT_EQ(installa(cartella, &errore, &avvisi), demo::EsitoInstallazione::Installata)
        << errore.toStdString() << "\n" << avvisi.join(u'\n').toStdString();
    EXPECT_TRUE(avvisi.isEmpty()) << avvisi.join(u'\n').toStdString();

    // The log-on dialog's load: the demo company is listed and preselected by www.
    const sellora::CaricamentoAccesso caricamento = sellora::caricaAccesso(cartella.path());
    ASSERT_TRUE(caricamento.database.contains(demo::NomeDatabaseDemo)) << caricamento.database.join(u' ').toStdString();
    ASSERT_GE(caricamento.selezionato, 0);
    EXPECT_EQ(caricamento.database.at(caricamento.selezionato), demo::NomeDatabaseDemo);
    EXPECT_EQ(caricamento.server, QStringLiteral("(locale)"));

    vendi(caricamento.database.at(caricamento.selezionato), caricamento.server, QStringLiteral("cassiere"), QString());
    if (HasFatalFailure())
        return;

    // A second installation finds the company and leaves it, sale included, alone.
    f.reset();
    sellora::azzeraStato();
    avvisi.clear();
    EXPECT_EQ(installa(cartella, &errore, &avvisi), demo::EsitoInstallazione::GiaPresente);
    sellora::caricaAccesso(cartella.path());
    ASSERT_TRUE(sellora::eseguiAccesso(demo::NomeDatabaseDemo, QStringLiteral("(locale)"), QStringLiteral("sa"), QString()) ==
                sellora::EsitoAccesso::Riuscito)
        << testi().join(u'\n').toStdString();
    EXPECT_EQ(v(QStringLiteral("select count(*) from documenti")).intero(), 1);
}

// What the installation adds besides the import: every article can be sold at the counter.
TEST_F(Demo, EveryArticleHasItsVatCodeStockAndPrices) {
    Cartella cartella;
    QString errore;
    QStringList avvisi;
    ASSERT_EQ(installa(cartella, &errore, &avvisi), demo::EsitoInstallazione::Installata) << errore.toStdString();
    db::Connessione c;
    db::ParametriConnessione p;
    p.server = QString::fromLatin1(db::ServerLocale);
    p.cartella = cartella.path();
    p.database = demo::NomeDatabaseDemo;
    ASSERT_TRUE(c.apri(p)) << c.ultimoErrore().toStdString();

    int quanti = 0;
    const demo::ArticoloDemo* articoli = demo::ArticoliDemo(&quanti);
    ASSERT_GE(quanti, 12);
    EXPECT_EQ(c.valore(QStringLiteral("select count(*) from magazanag")).intero(), quanti);
    for (int i = 0; i < quanti; ++i) {
        const demo::ArticoloDemo& a = articoli[i];
        const QString codice = QString::fromUtf8(a.codice);
        SCOPED_TRACE(a.codice);
        EXPECT_LE(codice.size(), 13);
        EXPECT_LE(QString::fromUtf8(a.descrizione).size(), 30);
        // The lookup by bar code finds this article and no other.
        EXPECT_EQ(c.valore(QStringLiteral("select codice from magazanag where codice_barre = ?"),
                           {QString::fromUtf8(a.codice_barre)}).testo(), codice);
        const db::Campo aliquota = c.valore(QStringLiteral("select aliq_iva from codici_iva where codice_iva = "
                                                           "(select iva from magazanag where codice = ?)"), {codice});
        EXPECT_FALSE(aliquota.nullo());
        EXPECT_EQ(c.valore(QStringLiteral("select es_finale from magazvalori where codice = ? and magazzino = 1"), {codice}).numero(),
                  a.giacenza);
        for (int l = 0; l < 3; ++l) {
            const db::Campo prezzo = c.valore(QStringLiteral("select listino from magazlistini where codice = ? and numero = ?"),
                                              {codice, l + 1});
            EXPECT_EQ(prezzo.nullo(), a.listini[l] == 0) << "listino " << l + 1;
            if (a.listini[l] != 0) {
                EXPECT_DOUBLE_EQ(prezzo.numero(), a.listini[l]) << "listino " << l + 1;
            }
        }
    }
}

// An installation cut off (its process killed, the machine off) leaves a demo company
// whose import never completed, which the counter refuses: the next run makes it again.
TEST_F(Demo, AnInstallationCutOffIsMadeAgain) {
    Cartella cartella;
    db::ParametriConnessione p;
    p.server = QString::fromLatin1(db::ServerLocale);
    p.cartella = cartella.path();
    // As the import leaves it right after the database is made.
    QList<db::ErroreDb> errori;
    ASSERT_TRUE(db::amministrazione::creaDatabase(p, demo::NomeDatabaseDemo, &errori,
                                                  db::amministrazione::Creazione::Importazione));
    QString errore;
    QStringList avvisi;
    ASSERT_EQ(installa(cartella, &errore, &avvisi), demo::EsitoInstallazione::Installata)
        << errore.toStdString() << "\n" << avvisi.join(u'\n').toStdString();

    p.database = demo::NomeDatabaseDemo;
    db::Connessione c;
    ASSERT_TRUE(c.apri(p)) << c.ultimoErrore().toStdString();
    EXPECT_EQ(db::amministrazione::importazioneIncompleta(c), std::optional<bool>(false));
    int quanti = 0;
    demo::ArticoliDemo(&quanti);
    EXPECT_EQ(c.valore(QStringLiteral("select count(*) from magazanag")).intero(), quanti);
    c.chiudi();
    sellora::caricaAccesso(cartella.path());
    EXPECT_TRUE(sellora::eseguiAccesso(demo::NomeDatabaseDemo, QStringLiteral("(locale)"), QStringLiteral("sa"),
                                       QString()) == sellora::EsitoAccesso::Riuscito)
        << testi().join(u'\n').toStdString();
}

// A run that cannot finish cleanly fails, says why, and leaves no database behind, so
// the next run starts again.
TEST_F(Demo, FailedInstallationLeavesNoDatabase) {
    struct Caso {
        const char* nome;
        bool conModello;
        QByteArray serv;
        const char* guastaModello;   // a statement run on the model first
        const char* motivo;          // part of the reason given
    };
    const Caso casi[] = {
        {"no model database", false, "(locale)\r\n", nullptr, "modello.mdf"},
        {"server of serv.dat", true, "localhost:5432\r\n", nullptr, "localhost:5432"},
        {"seeding refuses a table", true, "(locale)\r\n", "drop table parnot", "errori"},
        {"no article table", true, "(locale)\r\n", "drop table magazanag", "articolo"},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        Cartella cartella(k.conModello, k.serv);
        if (k.guastaModello)
            cartella.sql(QStringLiteral("modello"), QString::fromLatin1(k.guastaModello));
        QString errore;
        QStringList avvisi;
        EXPECT_EQ(installa(cartella, &errore, &avvisi), demo::EsitoInstallazione::Fallita);
        EXPECT_TRUE(errore.contains(QString::fromLatin1(k.motivo))) << errore.toStdString();
        EXPECT_FALSE(cartella.haDemo());
        EXPECT_FALSE(QFile::exists(cartella.filePath(QStringLiteral("www"))));
    }
}

// The installer run as itself under a file size limit (ulimit -f), as on a disk that
// fills up: it is not killed by the limit's signal, says that the demo company was not
// made, and leaves none behind for the next run to take as made.
TEST_F(Demo, AFileSizeLimitFailsTheInstallationWithoutKillingIt) {
    Cartella cartella;
    QProcess installa;
    installa.setChildProcessModifier([] {
        rlimit r{};
        getrlimit(RLIMIT_FSIZE, &r);
        r.rlim_cur = 300 * 1024;
        setrlimit(RLIMIT_FSIZE, &r);
    });
    installa.start(QStringLiteral(DEMO_INSTALLA), {cartella.path()});
    ASSERT_TRUE(installa.waitForFinished(60000));
    const QString errori = QString::fromUtf8(installa.readAllStandardError());
    EXPECT_EQ(installa.exitStatus(), QProcess::NormalExit) << errori.toStdString();
    EXPECT_EQ(installa.exitCode(), 1) << errori.toStdString();
    EXPECT_TRUE(errori.contains(QStringLiteral("azienda dimostrativa non creata"))) << errori.toStdString();
    EXPECT_FALSE(cartella.haDemo());
}

// The README's server path, run by installazione_server.sh (not by ctest's discovery)
// after scripts/run.sh laid out a folder for the test server (CARTELLA_SERVER) with the
// demo company, the importer's role in PGUSER and its password file: a second import
// through Travix's window in the same folder, then a clerk's role that is no superuser
// (CASSIERE, PASSWORD_CASSIERE) logs on to both companies (the sale on the demo company
// is made from the second till's folder, DemoServerSecondaCassa).
TEST_F(Demo, DemoServerTravixEIlCassiere) {
    const QString cartella = qEnvironmentVariable("CARTELLA_SERVER");
    if (cartella.isEmpty())
        GTEST_SKIP() << "eseguito da installazione_server.sh";
    const QString seconda = qEnvironmentVariable("SECONDA");
    const QString cassiere = qEnvironmentVariable("CASSIERE");
    const QString password = qEnvironmentVariable("PASSWORD_CASSIERE");
    const sellora::CaricamentoAccesso caricamento = sellora::caricaAccesso(cartella);
    // The folder lists every company database of the server, those of other tests too.
    ASSERT_TRUE(caricamento.database.contains(demo::NomeDatabaseDemo)) << caricamento.database.join(' ').toStdString();
    ASSERT_TRUE(caricamento.database.contains(QStringLiteral("modello")));
    ASSERT_FALSE(caricamento.database.contains(seconda));

    {
        // Travix's own run: "demo" sorts first, the model is still "modello".
        ui::prova::avvia();
        travix::Form1 t(cartella);
        t.impostaSceltaCartella([&] { return QDir(cartella).filePath(demo::CartellaArchiviDemo); });
        t.impostaUscita([] { ADD_FAILURE() << "Travix è terminato"; });
        auto* modello = t.findChild<QComboBox*>(QStringLiteral("Combo1"));
        ASSERT_NE(modello, nullptr);
        EXPECT_EQ(modello->currentText(), QStringLiteral("modello"));
        t.Sfoglia();
        auto* aziende = t.findChild<QComboBox*>(QStringLiteral("Combo10"));
        aziende->setCurrentIndex(aziende->findText(demo::NomeAziendaDemo));
        t.SceltaAzienda();
        t.findChild<QLineEdit*>(QStringLiteral("text50"))->setText(seconda);
        ui::prova::pulisci();
        ui::prova::prossimaRisposta(6);
        t.Avvia();
        EXPECT_EQ(testi(), QStringList({QStringLiteral("Importazione da Brisca : Confermare l'operazione ?"),
                                        QStringLiteral("Importazione da Brisca : Operazione effettuata. L'utente deve "
                                                       "verificare l'importazione dei dati ed integrare tutte le voci "
                                                       "interessate in Corvale e non presenti in Brisca.")}));
        ui::prova::ferma();
    }

    // The clerk logs on to the company Travix has just made, and to the demo company.
    for (const QString& azienda : {seconda, demo::NomeDatabaseDemo}) {
        SCOPED_TRACE(azienda.toStdString());
        ui::prova::avvia();
        sellora::caricaAccesso(cartella);
        EXPECT_EQ(sellora::eseguiAccesso(azienda, caricamento.server, cassiere, password), sellora::EsitoAccesso::Riuscito)
            << testi().join(u'\n').toStdString();
        EXPECT_TRUE(ui::prova::messaggi().isEmpty()) << testi().join(u'\n').toStdString();
        ui::prova::ferma();
        sellora::azzeraStato();
    }
}

// A second till's folder for the same server (CARTELLA_SERVER), laid out by run.sh before
// Travix made SECONDA from the first folder and run again after: it lists both companies,
// preselects the demo company, and the clerk sells there.
TEST_F(Demo, DemoServerSecondaCassa) {
    const QString cartella = qEnvironmentVariable("CARTELLA_SERVER");
    if (cartella.isEmpty())
        GTEST_SKIP() << "eseguito da installazione_server.sh";
    const sellora::CaricamentoAccesso caricamento = sellora::caricaAccesso(cartella);
    EXPECT_TRUE(caricamento.database.contains(qEnvironmentVariable("SECONDA")))
        << caricamento.database.join(' ').toStdString();
    ASSERT_GE(caricamento.selezionato, 0);
    EXPECT_EQ(caricamento.database[caricamento.selezionato], demo::NomeDatabaseDemo);
    vendi(demo::NomeDatabaseDemo, caricamento.server, qEnvironmentVariable("CASSIERE"),
          qEnvironmentVariable("PASSWORD_CASSIERE"));
}

}  // namespace
