// The log-on dialog driven through its controls, on the embedded engine and on the
// PostgreSQL test server.
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSqlError>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "comune_prova.h"
#include "piattaforma/db/dialetto.h"
#include "sellora/accesso/aspetto.h"
#include "sellora/accesso/login.h"
#include "tests/supporto/montaggio.h"
#include "tests/supporto/server_finto.h"
#include "tests/supporto/staffetta.h"

namespace {

using prova_accesso::Azienda;
using prova_accesso::ProvaAccesso;
using sellora::Stato;

// The dialog of a program folder, shown as the counter window shows it.
struct Dialogo {
    explicit Dialogo(const QString& cartella) : d(cartella)
    {
        d.show();
        Combo1 = d.findChild<QComboBox*>(QStringLiteral("Combo1"));
        Text1 = d.findChild<QLineEdit*>(QStringLiteral("Text1"));
        text2 = d.findChild<QLineEdit*>(QStringLiteral("text2"));
        text3 = d.findChild<QLineEdit*>(QStringLiteral("text3"));
        command1 = d.findChild<QPushButton*>(QStringLiteral("command1"));
        Command2 = d.findChild<QPushButton*>(QStringLiteral("Command2"));
    }
    void scrivi(QLineEdit* campo, const QString& testo)
    {
        campo->clear();
        QTest::keyClicks(campo, testo);
    }
    void ok() { QTest::mouseClick(command1, Qt::LeftButton); }
    // Logs on to the company a with its own server, user and password.
    void accedi(const Azienda& a)
    {
        if (Text1->text() != a.server()) {
            QTest::mouseDClick(Text1, Qt::LeftButton);
            scrivi(Text1, a.server());
        }
        scrivi(text2, a.utente());
        scrivi(text3, a.password());
        ok();
    }
    QColor sfondoServer() const { return Text1->palette().color(QPalette::Base); }

    sellora::LOGIN d;
    QComboBox* Combo1;
    QLineEdit* Text1;
    QLineEdit* text2;
    QLineEdit* text3;
    QPushButton* command1;
    QPushButton* Command2;
};

class Accesso : public ProvaAccesso {};

TEST_F(Accesso, AperturaCaptionControlliEServerBloccato)
{
    QTemporaryDir dir;
    Dialogo g(dir.path());
    EXPECT_EQ(g.d.windowTitle(), QStringLiteral(" Connessione al Database"));
    ASSERT_TRUE(g.Combo1 && g.Text1 && g.text2 && g.text3 && g.command1 && g.Command2);
    EXPECT_EQ(g.command1->text(), QStringLiteral("OK"));
    EXPECT_EQ(g.Command2->text(), QStringLiteral("&Termina"));
    EXPECT_EQ(g.text2->text(), QStringLiteral("sa"));
    EXPECT_EQ(g.text3->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(g.Text1->isReadOnly());
    EXPECT_EQ(g.sfondoServer(), sellora::aspetto::SfondoBloccato);
    EXPECT_EQ(g.d.palette().color(QPalette::Window), sellora::aspetto::SfondoFinestra);
    EXPECT_FALSE(g.d.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(Stato.cartella_app, dir.path() + QLatin1Char('/'));

    QTest::mouseDClick(g.Text1, Qt::LeftButton);
    EXPECT_FALSE(g.Text1->isReadOnly());
    EXPECT_EQ(g.sfondoServer(), sellora::aspetto::SfondoBianco);
}

// The database list of the program folder, and the name of www preselected.
struct CasoLista {
    const char* nome;
    const char* www;   // nullptr: no www file
    const char* scelto;
};

class AccessoLista : public Accesso, public ::testing::WithParamInterface<CasoLista> {};

TEST_P(AccessoLista, PreselezioneDaWww)
{
    QTemporaryDir dir;
    for (const char* f : {"carta.mdf", "banco.mdf", "arte.mdf", "note.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(f)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    if (GetParam().www) {
        QFile file(dir.filePath(QStringLiteral("www")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().www);
    }
    Dialogo g(dir.path());
    ASSERT_EQ(g.Combo1->count(), 3);
    EXPECT_EQ(g.Combo1->itemText(0), QStringLiteral("arte"));
    EXPECT_EQ(g.Combo1->itemText(2), QStringLiteral("carta"));
    EXPECT_EQ(g.Combo1->currentText(), QString::fromLatin1(GetParam().scelto));
}

INSTANTIATE_TEST_SUITE_P(Casi, AccessoLista,
                         ::testing::Values(CasoLista{"Citato", "banco\r\n", "banco"},
                                           CasoLista{"TraVirgolette", "  \"carta\",altro\n", "carta"},
                                           CasoLista{"NonInElenco", "altro", "arte"},
                                           CasoLista{"MaiuscoleDiverse", "BANCO", "arte"},
                                           CasoLista{"SenzaWww", nullptr, "arte"}),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST_F(Accesso, NessunDatabaseNellaCartella)
{
    QTemporaryDir dir;
    QFile serv(dir.filePath(QStringLiteral("serv.dat")));
    ASSERT_TRUE(serv.open(QIODevice::WriteOnly));
    serv.write("(locale)\n");
    serv.close();
    Dialogo g(dir.path());
    EXPECT_EQ(g.Combo1->count(), 0);
    EXPECT_EQ(g.Text1->text(), QStringLiteral("(locale)"));
    g.ok();
    EXPECT_EQ(testi(), QStringList{QStringLiteral("Non è stato selezionato il database")});
    EXPECT_EQ(ui::prova::messaggi().front().stile, ui::Stile::Esclamazione);
    EXPECT_EQ(ui::prova::beep(), 1);
    EXPECT_TRUE(g.d.isVisible());
    EXPECT_FALSE(Stato.Connessione);
}

// Without serv.dat the server must be typed: the box opens, and the log-on then works.
TEST_F(Accesso, SenzaServDatIlServerSiScrive)
{
    Azienda a(false);
    RICHIEDE_AZIENDA(a);
    Dialogo g(a.cartella());
    EXPECT_TRUE(g.Text1->text().isEmpty());
    g.ok();
    EXPECT_EQ(testi(), QStringList{QStringLiteral("Non è stato inserito il server")});
    EXPECT_FALSE(g.Text1->isReadOnly());
    EXPECT_EQ(g.sfondoServer(), sellora::aspetto::SfondoBianco);

    QTest::keyClicks(g.Text1, QStringLiteral("(locale)"));
    g.ok();
    EXPECT_EQ(g.d.result(), QDialog::Accepted);
    EXPECT_EQ(Stato.nome_database, a.nome());
}

TEST_F(Accesso, SenzaUtente)
{
    Azienda a(false);
    RICHIEDE_AZIENDA(a);
    a.scriviFile(QStringLiteral("serv.dat"), "(locale)");
    Dialogo g(a.cartella());
    g.text2->clear();
    g.ok();
    EXPECT_EQ(testi(), QStringList{QStringLiteral("Non è stato inserito l'utente")});
    EXPECT_EQ(g.d.focusWidget(), g.text2);
    EXPECT_TRUE(g.d.isVisible());
}

// The paths after the connection, on both engines.
class AccessoMotore : public Accesso, public ::testing::WithParamInterface<bool> {};

TEST_P(AccessoMotore, RiuscitoRiempieLoStato)
{
    Azienda a(GetParam());
    RICHIEDE_AZIENDA(a);
    a.scriviFile(QStringLiteral("serv.dat"), a.server().toUtf8() + ",altro\r\n");
    a.scriviFile(QStringLiteral("www"), a.nome().toUtf8());
    Dialogo g(a.cartella());
    EXPECT_EQ(g.Combo1->currentText(), a.nome());
    g.accedi(a);

    EXPECT_TRUE(testi().isEmpty()) << testi().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(g.d.result(), QDialog::Accepted);
    EXPECT_FALSE(g.d.isVisible());
    ASSERT_TRUE(Stato.Connessione);
    EXPECT_TRUE(Stato.Connessione->aperta());
    EXPECT_EQ(Stato.DatiAzienda.Descrizione, QStringLiteral("Ditta di prova"));
    EXPECT_EQ(Stato.anno_esercizio, QStringLiteral("2014"));
    EXPECT_EQ(Stato.maschera_data, QStringLiteral("__/__/2014"));
    EXPECT_EQ(Stato.magazzino_corrente, 1);
    EXPECT_EQ(Stato.nome_database, a.nome());
    EXPECT_EQ(Stato.Parametri.max_ricerca, 100);
    EXPECT_TRUE(terminazioni.empty());
}

TEST_P(AccessoMotore, SenzaRigaAziendaIlProgrammaFinisce)
{
    Azienda a(GetParam());
    RICHIEDE_AZIENDA(a);
    a.sql(QStringLiteral("delete from dati_azienda"));
    a.scriviFile(QStringLiteral("serv.dat"), a.server().toUtf8());
    Dialogo g(a.cartella());
    g.accedi(a);

    ASSERT_EQ(testi(), QStringList{QStringLiteral("Non è stato possibile leggere i dati aziendali. Il programma verrà terminato")});
    EXPECT_EQ(ui::prova::messaggi().front().stile, ui::Stile::Critico);
    EXPECT_EQ(ui::prova::beep(), 1);
    EXPECT_EQ(terminazioni.size(), 1u);
    EXPECT_EQ(g.d.result(), QDialog::Rejected);
}

TEST_P(AccessoMotore, SenzaMagazIlDialogoResta)
{
    Azienda a(GetParam());
    RICHIEDE_AZIENDA(a);
    a.sql(QStringLiteral("delete from prog"));
    a.scriviFile(QStringLiteral("serv.dat"), a.server().toUtf8());
    Dialogo g(a.cartella());
    g.accedi(a);

    const QList<ui::Messaggio>& m = ui::prova::messaggi();
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[0].testo, QStringLiteral("Non è stato trovato il riferimento nei prog (magaz)"));
    EXPECT_EQ(m[0].titolo, QStringLiteral("Errore"));
    EXPECT_EQ(m[1].titolo, QStringLiteral("Errore"));
    EXPECT_EQ(m[1].stile, ui::Stile::Esclamazione);
    EXPECT_TRUE(g.d.isVisible());
    EXPECT_FALSE(g.Text1->isReadOnly());
    EXPECT_TRUE(terminazioni.empty());
    // What was read before the failure stays.
    EXPECT_EQ(Stato.anno_esercizio, QStringLiteral("2014"));
    EXPECT_EQ(Stato.Parametri.max_ricerca, 0);

    // The row put back, a second press gets through.
    a.sql(QStringLiteral("insert into prog (idprog, prnumero, prdata) values ('magaz', 0, '')"));
    ui::prova::pulisci();
    g.ok();
    EXPECT_EQ(g.d.result(), QDialog::Accepted);
}

TEST_P(AccessoMotore, NullInUnaColonnaAziendale)
{
    Azienda a(GetParam());
    RICHIEDE_AZIENDA(a);
    a.sql(QStringLiteral("update dati_azienda set iban1 = NULL"));
    a.scriviFile(QStringLiteral("serv.dat"), a.server().toUtf8());
    Dialogo g(a.cartella());
    g.accedi(a);

    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    EXPECT_EQ(ui::prova::messaggi().front().titolo, QStringLiteral("Errore"));
    EXPECT_TRUE(g.d.isVisible());
    EXPECT_EQ(Stato.anno_esercizio, QStringLiteral("2014"));   // read before iban1
    EXPECT_TRUE(Stato.maschera_data.isEmpty());
}

// A database without the company table (not a company database, or one whose creation
// stopped half-way): the clerk reads so in Italian, with the engine's text after it.
TEST_P(AccessoMotore, SenzaTabellaAziendaLoDiceInItaliano)
{
    Azienda a(GetParam());
    RICHIEDE_AZIENDA(a);
    {
        db::Connessione c;
        ASSERT_TRUE(c.apri(a.parametri())) << c.ultimoErrore().toStdString();
        ASSERT_TRUE(c.esegui(QStringLiteral("drop table dati_azienda"))) << c.ultimoErrore().toStdString();
    }
    a.scriviFile(QStringLiteral("serv.dat"), a.server().toUtf8());
    Dialogo g(a.cartella());
    g.accedi(a);

    ASSERT_EQ(ui::prova::messaggi().size(), 1) << testi().join(u'\n').toStdString();
    const QString t = ui::prova::messaggi().front().testo;
    EXPECT_TRUE(t.startsWith(QStringLiteral("Il database non contiene la tabella dati_azienda: non è un database "
                                            "aziendale, oppure la sua creazione non è stata completata.\n")))
        << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("dati_azienda"), Qt::CaseInsensitive));
    EXPECT_TRUE(g.d.isVisible());
    EXPECT_TRUE(terminazioni.empty());
}

INSTANTIATE_TEST_SUITE_P(Motori, AccessoMotore, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "PostgreSQL" : "SQLite"; });

TEST_F(Accesso, PasswordErrataSulServer)
{
    Azienda a(true);
    RICHIEDE_AZIENDA(a);
    a.scriviFile(QStringLiteral("serv.dat"), a.server().toUtf8());
    Dialogo g(a.cartella());
    g.scrivi(g.text2, a.utente());
    g.scrivi(g.text3, a.password() + QStringLiteral("-errata"));
    g.ok();

    const QList<ui::Messaggio>& m = ui::prova::messaggi();
    ASSERT_GE(m.size(), 2);
    EXPECT_TRUE(m.front().testo.startsWith(QStringLiteral("Error Number: "))) << m.front().testo.toStdString();
    EXPECT_TRUE(m.front().testo.contains(QStringLiteral("  Native Error: 18456")));
    EXPECT_EQ(m.front().stile, ui::Stile::Esclamazione);
    EXPECT_EQ(m.back().testo,
              QStringLiteral("Connessione non effettuata. Nome utente o password errata. Per la password "
                             "predefinita dell'installazione consultare il manuale. "));
    EXPECT_EQ(m.back().stile, ui::Stile::Informazione);
    EXPECT_TRUE(g.d.isVisible());
    ASSERT_TRUE(Stato.Connessione);
    EXPECT_TRUE(Stato.Connessione->errori().isEmpty());
}

// On the server the log-on waits for few answers once its connection is open: the company
// row, its counter and the parameters are read together, not each after the other with a
// statement prepared and its table looked up apart (round trips counted by a relay).
TEST_F(Accesso, SulServerLeLettureDellAccessoInsieme)
{
    Azienda a(true);
    RICHIEDE_AZIENDA(a);
    prova_supporto::Staffetta staffetta;
    ASSERT_TRUE(staffetta.pronta());
    sellora::caricaAccesso(a.cartella());
    db::Connessione c;
    staffetta.azzera();
    ASSERT_TRUE(c.apri(sellora::parametriCassa(a.nome(), staffetta.server(), a.utente(), a.password())))
        << c.ultimoErrore().toStdString();
    const int apertura = staffetta.giri();
    staffetta.azzera();
    ASSERT_EQ(sellora::eseguiAccesso(a.nome(), staffetta.server(), a.utente(), a.password()),
              sellora::EsitoAccesso::Riuscito)
        << testi().join(QLatin1Char('|')).toStdString();
    // The mark of an import that did not complete, then everything else at once.
    EXPECT_LE(staffetta.giri() - apertura, 3);
    EXPECT_EQ(Stato.DatiAzienda.Descrizione, QStringLiteral("Ditta di prova"));
    EXPECT_EQ(Stato.Parametri.max_ricerca, 100);
}

// On a server only the password typed at the log-on lets a clerk in: not the password
// file of the system user who runs the program, and not a server that asks for none
// (peer authentication on the socket, or a trust line).
TEST_F(Accesso, SulServerDecideLaPasswordDigitata)
{
    Azienda a(true);
    RICHIEDE_AZIENDA(a);
    a.scriviFile(QStringLiteral("serv.dat"), a.server().toUtf8());
    const QString ruolo = QStringLiteral("cassa_%1").arg(QCoreApplication::applicationPid());
    db::Connessione admin;
    ASSERT_TRUE(admin.apri(a.parametri())) << admin.ultimoErrore().toStdString();
    for (const char* s : {"DROP ROLE IF EXISTS %1", "CREATE ROLE %1 LOGIN PASSWORD 'giusta'",
                          "GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1"})
        ASSERT_TRUE(admin.esegui(QString::fromLatin1(s).arg(ruolo))) << admin.ultimoErrore().toStdString();
    // The role's password in the password file, as the importer's is in the README.
    QTemporaryDir casa;
    const QString passfile = casa.filePath(QStringLiteral("pgpass"));
    {
        QFile f(passfile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("*:*:*:%1:giusta\n").arg(ruolo).toUtf8());
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    const QByteArray primaPassfile = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", passfile.toUtf8());
    const QString socket = qEnvironmentVariable("TEST_PG_SOCKET");
    const QString porta = a.server().section(QLatin1Char(':'), -1);

    struct Caso {
        const char* nome;
        QString server, utente, password;
        bool entra;
        const char* messaggio;   // part of a box of a refusal
    };
    const Caso casi[] = {
        {"password file, nothing typed", a.server(), ruolo, QString(), false, "Nome utente o password errata"},
        {"password typed", a.server(), ruolo, QStringLiteral("giusta"), true, ""},
        {"peer on the socket", socket + QLatin1Char(':') + porta, db::utenteSistema(), QString(), false,
         "pg_hba.conf"},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        if (k.server.startsWith(QLatin1Char(':')))
            continue;   // no socket folder in this run
        ui::prova::pulisci();
        sellora::caricaAccesso(a.cartella());
        const sellora::EsitoAccesso esito = sellora::eseguiAccesso(a.nome(), k.server, k.utente, k.password);
        const QString tutti = testi().join(QLatin1Char('|'));
        if (k.entra) {
            EXPECT_EQ(esito, sellora::EsitoAccesso::Riuscito) << tutti.toStdString();
            continue;
        }
        EXPECT_EQ(esito, sellora::EsitoAccesso::ErroreConnessione) << tutti.toStdString();
        ASSERT_TRUE(Stato.Connessione);
        EXPECT_FALSE(Stato.Connessione->aperta());
        EXPECT_TRUE(tutti.contains(QString::fromUtf8(k.messaggio))) << tutti.toStdString();
    }
    Stato.Connessione.reset();
    if (primaPassfile.isNull())
        qunsetenv("PGPASSFILE");
    else
        qputenv("PGPASSFILE", primaPassfile);
    EXPECT_TRUE(admin.esegui(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %1").arg(ruolo)));
    EXPECT_TRUE(admin.esegui(QStringLiteral("DROP ROLE %1").arg(ruolo))) << admin.ultimoErrore().toStdString();
}

// The server's refusals of a log-on, each said as it is, in whatever language the client
// library and the server speak: a role the server does not have is a wrong name or
// password, as the server tells it; a role or a rule that refuses the user says so and
// what the technician checks. The summary after the error's line gives the error's
// description once, and a failure to open is never a lost connection nor a server that
// does not run when the server answered.
TEST_F(Accesso, IRifiutiDelServerSonoDettiComeSono)
{
    Azienda a(true);
    RICHIEDE_AZIENDA(a);
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString senzaLogin = QStringLiteral("senza_login_") + pid;
    const QString limitato = QStringLiteral("limitato_") + pid;
    const QString escluso = QStringLiteral("escluso_") + pid;
    const QString chiuso = QStringLiteral("chiuso_") + pid;
    db::Connessione admin;
    ASSERT_TRUE(admin.apri(a.parametri())) << admin.ultimoErrore().toStdString();
    for (const QString& s : {QStringLiteral("CREATE ROLE %1 NOLOGIN PASSWORD 'giusta'").arg(senzaLogin),
                             QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'giusta' CONNECTION LIMIT 0").arg(limitato),
                             QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'giusta'").arg(escluso),
                             QStringLiteral("CREATE DATABASE %1").arg(chiuso),
                             QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC").arg(chiuso),
                             QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(chiuso, senzaLogin),
                             QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(chiuso, limitato)})
        ASSERT_TRUE(admin.esegui(s)) << admin.ultimoErrore().toStdString();
    const QString socket = qEnvironmentVariable("TEST_PG_SOCKET");
    const QString porta = a.server().section(QLatin1Char(':'), -1);

    struct Caso {
        const char* nome;
        QString database, server, utente;
        const char* detto;   // "": the summary is the failed log-on's
        bool chiudi = false; // the database refuses every connection
    };
    const Caso casi[] = {
        {"ruolo inesistente", chiuso, a.server(), QStringLiteral("nessuno_") + pid, ""},
        {"ruolo senza LOGIN", chiuso, a.server(), senzaLogin, "non accetta l'utente"},
        {"troppe connessioni", chiuso, a.server(), limitato, ""},
        {"senza permesso sul database", chiuso, a.server(), escluso, "L'utente non ha il permesso di accesso"},
        {"database inesistente", QStringLiteral("non_esiste_") + pid, a.server(), escluso, ""},
        {"entrato senza password", chiuso, socket + QLatin1Char(':') + porta, db::utenteSistema(),
         "senza chiedere la password"},
        {"database chiuso alle connessioni", chiuso, a.server(), senzaLogin, "", true},
    };
    const QString passwordErrata = QStringLiteral("Nome utente o password errata");
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        if (k.server.startsWith(QLatin1Char(':')))
            continue;   // no socket folder in this run
        if (k.chiudi) {
            ASSERT_TRUE(admin.esegui(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(chiuso)));
            ASSERT_TRUE(admin.esegui(QStringLiteral("ALTER ROLE %1 LOGIN").arg(senzaLogin)));
        }
        ui::prova::pulisci();
        sellora::caricaAccesso(a.cartella());
        EXPECT_EQ(sellora::eseguiAccesso(k.database, k.server, k.utente, QStringLiteral("giusta")),
                  sellora::EsitoAccesso::ErroreConnessione);
        const QList<ui::Messaggio>& m = ui::prova::messaggi();
        const QString tutti = testi().join(QLatin1Char('|'));
        ASSERT_GE(m.size(), 2) << tutti.toStdString();
        const QString& sommario = m.last().testo;
        EXPECT_EQ(m.last().stile, ui::Stile::Informazione);
        EXPECT_TRUE(tutti.contains(QString::fromUtf8(k.detto))) << tutti.toStdString();
        EXPECT_EQ(sommario.contains(passwordErrata), k.nome == std::string("ruolo inesistente")) << tutti.toStdString();
        EXPECT_FALSE(tutti.contains(QStringLiteral("non è in esecuzione o non è raggiungibile"))) << tutti.toStdString();
        EXPECT_FALSE(tutti.contains(db::descrizioneGuasto(db::Guasto::ConnessionePersa))) << tutti.toStdString();
        if (!sommario.contains(passwordErrata)) {
            // The description the error's line gave, once in the summary.
            const QString& riga = m.first().testo;
            const qsizetype da = riga.indexOf(QStringLiteral("  Description: ")) + 15;
            const QString descrizione = riga.mid(da, riga.indexOf(QStringLiteral("  Source: ")) - da);
            ASSERT_FALSE(descrizione.isEmpty()) << riga.toStdString();
            EXPECT_TRUE(sommario.startsWith(QStringLiteral("Connessione non effettuata "))) << sommario.toStdString();
            EXPECT_EQ(sommario.count(descrizione), 1) << sommario.toStdString();
        }
    }
    Stato.Connessione.reset();
    EXPECT_TRUE(admin.esegui(QStringLiteral("DROP DATABASE %1").arg(chiuso))) << admin.ultimoErrore().toStdString();
    for (const QString& r : {senzaLogin, limitato, escluso})
        EXPECT_TRUE(admin.esegui(QStringLiteral("DROP ROLE %1").arg(r))) << admin.ultimoErrore().toStdString();
}

// A company database that grants the clerks' group nothing (made before the group was
// granted): a role the server lets in that is not a member of the group reads that it must
// be one; a member reads that this company's database lacks the clerks' grants and where
// the README gives them. Either way in Italian, with the server's text after it.
TEST_F(Accesso, PermessiMancantiDelGruppoCassa)
{
    Azienda a(true);
    RICHIEDE_AZIENDA(a);
    a.scriviFile(QStringLiteral("serv.dat"), a.server().toUtf8());
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString fuori = QStringLiteral("fuori_") + pid;
    const QString dentro = QStringLiteral("dentro_") + pid;
    db::Connessione admin;
    ASSERT_TRUE(admin.apri(a.parametri())) << admin.ultimoErrore().toStdString();
    for (const QString& s :
         {QStringLiteral("do $$ begin create role cassa nologin; "
                         "exception when duplicate_object or unique_violation then null; end $$"),
          QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM cassa"),
          QStringLiteral("DROP ROLE IF EXISTS %1").arg(fuori), QStringLiteral("DROP ROLE IF EXISTS %1").arg(dentro),
          QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'giusta'").arg(fuori),
          QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'giusta' IN ROLE cassa").arg(dentro)})
        ASSERT_TRUE(admin.esegui(s)) << s.toStdString() << ": " << admin.ultimoErrore().toStdString();

    struct Caso {
        QString ruolo;
        QString inizio;
        const char* nome;
    };
    const Caso casi[] = {
        {fuori, QStringLiteral("L'utente non ha il permesso di usare la tabella dati_azienda del database: sul server, "
                               "il ruolo di ogni cassiere deve essere membro del gruppo cassa, e il proprietario del "
                               "database deve concedere al gruppo cassa SELECT su dati_azienda.\n"),
         "not a member"},
        {dentro,
         QStringLiteral("Il database di questa azienda non concede al gruppo cassa, di cui l'utente '%1' è membro, i "
                        "permessi dei cassieri (la tabella dati_azienda non si può leggere): è un database creato "
                        "prima che il gruppo cassa li ricevesse. Il proprietario del database deve concederli con i "
                        "comandi GRANT del README (sezione \"On a PostgreSQL server\", passo 2, per un database "
                        "creato prima di cassa).\n")
             .arg(dentro),
         "a member"},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        ui::prova::pulisci();
        sellora::caricaAccesso(a.cartella());
        EXPECT_EQ(sellora::eseguiAccesso(a.nome(), a.server(), k.ruolo, QStringLiteral("giusta")),
                  sellora::EsitoAccesso::ErroreLettura);
        Stato.Connessione.reset();
        ASSERT_EQ(ui::prova::messaggi().size(), 1) << testi().join(u'\n').toStdString();
        const QString t = ui::prova::messaggi().front().testo;
        EXPECT_TRUE(t.startsWith(k.inizio)) << t.toStdString();
        EXPECT_GT(t.size(), k.inizio.size()) << "the server's text follows";
    }
    for (const QString& r : {fuori, dentro})
        EXPECT_TRUE(admin.esegui(QStringLiteral("DROP ROLE %1").arg(r))) << admin.ultimoErrore().toStdString();
    EXPECT_TRUE(terminazioni.empty());
}

TEST_F(Accesso, DatabaseInesistenteDelMotoreLocale)
{
    QTemporaryDir dir;
    Dialogo g(dir.path());
    g.Combo1->setEditText(QStringLiteral("assente"));
    QTest::mouseDClick(g.Text1, Qt::LeftButton);
    QTest::keyClicks(g.Text1, QStringLiteral("(locale)"));
    g.ok();
    ASSERT_GE(ui::prova::messaggi().size(), 1);
    EXPECT_TRUE(ui::prova::messaggi().back().testo.startsWith(QStringLiteral("Connessione non effettuata")));
    EXPECT_EQ(ui::prova::messaggi().back().stile, ui::Stile::Informazione);
    EXPECT_TRUE(g.d.isVisible());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("assente.mdf"))));
}

// The program folder seen through a mount that is read-only (a share or a disc mounted
// so): the log-on says that the file system is read-only, and no box says that the user
// lacks the permission to log on.
TEST_F(Accesso, UnFileSystemInSolaLetturaNonEUnPermessoNegato)
{
    if (!prova_supporto::Montaggio::possibile())
        GTEST_SKIP() << "mounting a folder read-only needs the superuser";
    Azienda a(false);
    RICHIEDE_AZIENDA(a);
    a.scriviFile(QStringLiteral("serv.dat"), a.server().toUtf8() + "\r\n");
    a.scriviFile(QStringLiteral("www"), a.nome().toUtf8());
    QTemporaryDir vista;
    prova_supporto::Montaggio montaggio(vista.path());
    if (!montaggio.vista(a.cartella()))
        GTEST_SKIP() << "no folder could be mounted here";
    ASSERT_TRUE(montaggio.soloLettura());

    Dialogo g(vista.path());
    ASSERT_EQ(g.Combo1->currentText(), a.nome());
    g.accedi(a);
    EXPECT_TRUE(g.d.isVisible());
    const QStringList t = testi();
    EXPECT_FALSE(t.contains(QStringLiteral("L'utente non ha il permesso di accesso"))) << t.join(u'|').toStdString();
    EXPECT_TRUE(t.join(u'|').contains(QStringLiteral("è in un file system in sola lettura"))) << t.join(u'|').toStdString();
    EXPECT_FALSE(t.join(u'|').contains(QStringLiteral("permesso negato"))) << t.join(u'|').toStdString();
}

// The model is listed with the companies and refused when chosen, by its name in any
// letter case, on both engines, before anything is written: its file stays byte for
// byte as the build made it, without companion files, and the server's model database
// is dumped the same before and after.
TEST_F(Accesso, IlModelloSiVedeMaNonSiApre)
{
    const QString frase = QStringLiteral("è il modello da cui si creano le aziende, non un'azienda");
    for (const char* scelto : {"modello", "MODELLO"}) {
        SCOPED_TRACE(scelto);
        ui::prova::pulisci();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("modello.mdf"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(MODELLO_MDF), file));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray prima = f.readAll();
        f.close();
        QFile serv(dir.filePath(QStringLiteral("serv.dat")));
        ASSERT_TRUE(serv.open(QIODevice::WriteOnly));
        serv.write("(locale)\r\n");
        serv.close();
        {
            Dialogo g(dir.path());
            ASSERT_EQ(g.Combo1->findText(QStringLiteral("modello")), 0);
            g.Combo1->setEditText(QString::fromLatin1(scelto));
            g.ok();
            EXPECT_TRUE(g.d.isVisible());
            ASSERT_EQ(testi().size(), 1) << testi().join(u'|').toStdString();
            EXPECT_TRUE(testi().front().contains(frase)) << testi().front().toStdString();
            EXPECT_EQ(ui::prova::messaggi().front().stile, ui::Stile::Esclamazione);
            EXPECT_EQ(ui::prova::beep(), 1);
        }
        Stato.Connessione.reset();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == prima) << "modello.mdf changed";
        EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")));
        EXPECT_FALSE(QFile::exists(file + QStringLiteral("-shm")));
    }

    // On a server of the test's own, whose model database is "Modello".
    if (prova_supporto::serverPg().isEmpty()) {
        if (prova_supporto::pgObbligatorio())
            FAIL() << "TEST_PG_SERVER non impostato";
        return;
    }
    prova_supporto::ServerProprio server;
    ASSERT_TRUE(server.avviato()) << server.errore().toStdString();
    Azienda a(true, QStringLiteral("Modello"));
    RICHIEDE_AZIENDA(a);
    a.scriviFile(QStringLiteral("serv.dat"), a.server().toUtf8());
    QStringList versioni = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(versioni.isEmpty());
    std::sort(versioni.begin(), versioni.end(), [](const QString& x, const QString& y) { return x.toInt() < y.toInt(); });
    const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin/pg_dump").arg(versioni.last());
    auto dump = [&] {
        QProcess p;
        p.start(bin, {QStringLiteral("-h"), server.socket(), QStringLiteral("-p"), a.server().section(u':', -1),
                      QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("Modello")});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // Without the key each dump draws at random for its own restore.
        QByteArrayList righe = p.readAllStandardOutput().split('\n');
        righe.removeIf([](const QByteArray& r) { return r.startsWith("\\restrict") || r.startsWith("\\unrestrict"); });
        return righe.join('\n');
    };
    const QByteArray prima = dump();
    ASSERT_FALSE(prima.isEmpty());
    ui::prova::pulisci();
    sellora::caricaAccesso(a.cartella());
    EXPECT_NE(sellora::eseguiAccesso(a.nome(), a.server(), a.utente(), a.password()),
              sellora::EsitoAccesso::Riuscito);
    ASSERT_EQ(testi().size(), 1) << testi().join(u'|').toStdString();
    EXPECT_TRUE(testi().front().contains(frase)) << testi().front().toStdString();
    EXPECT_TRUE(dump() == prima) << "the server's model changed";
}

// A quote in the database name is a character like any other.
TEST_F(Accesso, ApostrofoNelNomeDelDatabase)
{
    Azienda a(false, QStringLiteral("l'azienda"));
    RICHIEDE_AZIENDA(a);
    a.scriviFile(QStringLiteral("serv.dat"), "(locale)");
    Dialogo g(a.cartella());
    g.ok();
    EXPECT_TRUE(testi().isEmpty()) << testi().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(g.d.result(), QDialog::Accepted);
    EXPECT_EQ(Stato.nome_database, QStringLiteral("l'azienda"));
}

// "&Termina", and the window closed by the window manager, end the program.
class AccessoTermina : public Accesso, public ::testing::WithParamInterface<bool> {};

TEST_P(AccessoTermina, IlProgrammaFinisce)
{
    QTemporaryDir dir;
    Dialogo g(dir.path());
    if (GetParam())
        QTest::mouseClick(g.Command2, Qt::LeftButton);
    else
        g.d.close();
    EXPECT_EQ(terminazioni, std::vector<int>{0});
    EXPECT_EQ(g.d.result(), QDialog::Rejected);
    EXPECT_FALSE(g.d.isVisible());
    EXPECT_FALSE(Stato.Connessione);
}

INSTANTIATE_TEST_SUITE_P(Modi, AccessoTermina, ::testing::Values(true, false),
                         [](const auto& i) { return i.param ? "Termina" : "ChiusoDalSistema"; });

TEST_F(Accesso, EscNonChiude)
{
    QTemporaryDir dir;
    Dialogo g(dir.path());
    QTest::keyClick(&g.d, Qt::Key_Escape);
    EXPECT_TRUE(g.d.isVisible());
    EXPECT_TRUE(terminazioni.empty());
}

}  // namespace

namespace {

// The report of a failed connection, from the error list the layer leaves.
struct CasoErrori {
    const char* nome;
    int tipo_errore;
    QList<db::ErroreDb> errori;
    QList<std::pair<QString, int>> attesi;   // text and style of each box, in order
    int beep;
};

const QString Riga1 = QStringLiteral(
    "Error Number: -5  Description: Accesso non riuscito per l'utente 'x'  Source: QPSQL  SQL State: 28P01  "
    "Native Error: 18456");
const QString Riga2 = QStringLiteral(
    "Error Number: 7  Description: permesso negato  Source: QPSQL  SQL State: 42501  Native Error: 229");
const db::ErroreDb Accesso18456{-5, QStringLiteral("Accesso non riuscito per l'utente 'x'"), QStringLiteral("QPSQL"),
                                QStringLiteral("28P01"), 18456, db::FamigliaCodici::Postgres};
const db::ErroreDb Permesso229{7, QStringLiteral("permesso negato"), QStringLiteral("QPSQL"), QStringLiteral("42501"), 229,
                               db::FamigliaCodici::Postgres};
const QString NonRaggiungibile =
    QStringLiteral("Il server del database \"srv:5432\" non è in esecuzione o non è raggiungibile.");
const db::ErroreDb Spento6{2, NonRaggiungibile, QStringLiteral("QPSQL"), QStringLiteral("08001"), 6,
                          db::FamigliaCodici::Postgres};
const QString PasswordErrata = QStringLiteral(
    "Connessione non effettuata. Nome utente o password errata. Per la password predefinita dell'installazione "
    "consultare il manuale. ");

class ErroriConnessione : public ProvaAccesso, public ::testing::WithParamInterface<CasoErrori> {};

TEST_P(ErroriConnessione, MessaggiNellOrdine)
{
    const CasoErrori& c = GetParam();
    db::Connessione conn;
    for (const db::ErroreDb& e : c.errori)
        conn.aggiungiErrore(e);
    sellora::MostraErroriConnessione(conn, c.tipo_errore);

    const QList<ui::Messaggio>& m = ui::prova::messaggi();
    ASSERT_EQ(m.size(), c.attesi.size());
    for (int i = 0; i < m.size(); ++i) {
        EXPECT_EQ(m[i].testo, c.attesi[i].first) << i;
        EXPECT_EQ(m[i].stile, c.attesi[i].second) << i;
        EXPECT_EQ(m[i].titolo, QStringLiteral("Sellora")) << i;   // no title of its own
    }
    EXPECT_EQ(ui::prova::beep(), c.beep);
}

const int Escl = ui::Stile::Esclamazione;
const int Info = ui::Stile::Informazione;

INSTANTIATE_TEST_SUITE_P(
    Casi, ErroriConnessione,
    ::testing::Values(
        CasoErrori{"ApertaSenzaErrori", 1, {}, {}, 0},
        CasoErrori{"ApertaConErrori", 1, {Permesso229}, {{Riga2, Escl}, {QStringLiteral("L'utente non ha il permesso di accesso"), Escl}}, 1},
        CasoErrori{"ChiusaSenzaErrori", 2, {}, {{QStringLiteral("Connessione non effettuata"), Info}}, 0},
        CasoErrori{"PasswordErrata", 2, {Accesso18456}, {{Riga1, Escl}, {PasswordErrata, Info}}, 1},
        CasoErrori{"Permesso", 2, {Permesso229},
                   {{Riga2, Escl},
                    {QStringLiteral("L'utente non ha il permesso di accesso"), Escl},
                    {QStringLiteral("Connessione non effettuata permesso negato"), Info}},
                   1},
        CasoErrori{"ServerSpento", 2, {Spento6, Permesso229}, {{NonRaggiungibile, Escl}}, 1}),
    [](const auto& i) { return std::string(i.param.nome); });

// A server that cannot be had at the log-on: one box, with the exclamation and no title
// of its own, names the server as serv.dat does and says the cause in the program's words,
// decided by the connection's state and the code the server sent: nothing listens there,
// or something takes the connection and closes it (a relay in front of a stopped server,
// a server of the test's own that closes at once); a server starting up or shutting down;
// one that ends the session; a link that froze, given up at the log-on's bound; a name
// that no address answers to, named as serv.dat has it. The report ends there.
TEST_F(Accesso, ServerCheNonRisponde)
{
    Azienda a(false);
    RICHIEDE_AZIENDA(a);
    enum class Davanti { Niente, ServerFinto, StaffettaSenzaServer, StaffettaCongelata, ServerInArresto, NomeIgnoto };
    struct Caso {
        const char* nome;
        Davanti davanti;
        QByteArray stato;   // the code the server of the test's own answers the start-up with
        const char* causa;
    };
    const char* const nonRaggiungibile = "non è in esecuzione o non è raggiungibile.";
    const Caso casi[] = {
        {"nothing listens", Davanti::Niente, {}, nonRaggiungibile},
        {"taken and closed", Davanti::ServerFinto, {}, nonRaggiungibile},
        {"relay before a stopped server", Davanti::StaffettaSenzaServer, {}, nonRaggiungibile},
        {"starting up or shutting down", Davanti::ServerFinto, "57P03",
         "si sta avviando o arrestando e per ora non accetta connessioni: riprovare fra qualche istante."},
        {"a real server shutting down", Davanti::ServerInArresto, {},
         "si sta avviando o arrestando e per ora non accetta connessioni: riprovare fra qualche istante."},
        {"session ended by the administrator", Davanti::ServerFinto, "57P01",
         "ha chiuso la connessione (su comando dell'amministratore, o perché si è arrestato)."},
        {"connection exception", Davanti::ServerFinto, "08006", nonRaggiungibile},
        {"link frozen", Davanti::StaffettaCongelata, {}, "non ha risposto entro 10 secondi."},
        {"name not found", Davanti::NomeIgnoto, {},
         "non è stato trovato: il nome \"hk-nessuno.invalid\", come lo indica il file serv.dat, non corrisponde a "
         "nessun indirizzo della rete. Controllare il nome scritto in serv.dat."},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        std::optional<prova_supporto::Staffetta> staffetta;
        std::optional<prova_supporto::ServerFinto> finto;
        std::optional<prova_supporto::ServerProprio> proprio;
        QSqlDatabase sessione;
        QString server = QStringLiteral("127.0.0.1:%1").arg(prova_supporto::portaLibera());
        switch (k.davanti) {
        case Davanti::Niente:
            break;
        case Davanti::NomeIgnoto:
            server = QStringLiteral("hk-nessuno.invalid");
            break;
        case Davanti::ServerFinto:
            finto.emplace(k.stato);
            ASSERT_TRUE(finto->pronto());
            server = finto->server();
            break;
        case Davanti::ServerInArresto:
        case Davanti::StaffettaSenzaServer:
        case Davanti::StaffettaCongelata:
            if (prova_supporto::serverPg().isEmpty()) {
                if (prova_supporto::pgObbligatorio())
                    FAIL() << "TEST_PG_SERVER non impostato";
                continue;
            }
            if (k.davanti == Davanti::ServerInArresto) {
                // Asked to stop while a session of its own is open: it waits for that
                // session to end, and meanwhile refuses the log-on as shutting down.
                proprio.emplace();
                ASSERT_TRUE(proprio->avviato()) << proprio->errore().toStdString();
                sessione = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("sessione_aperta"));
                prova_supporto::indirizzoServer(sessione, QStringLiteral("postgres"));
                ASSERT_TRUE(sessione.open()) << sessione.lastError().text().toStdString();
                ASSERT_TRUE(proprio->chiudiDopoLeSessioni()) << proprio->errore().toStdString();
                server = proprio->server();
                break;
            }
            staffetta.emplace();
            ASSERT_TRUE(staffetta->pronta());
            if (k.davanti == Davanti::StaffettaCongelata)
                staffetta->congela(true);
            else
                staffetta->inoltraA(prova_supporto::portaLibera());
            server = staffetta->server();
            break;
        }
        a.scriviFile(QStringLiteral("serv.dat"), server.toUtf8());
        ui::prova::pulisci();
        Dialogo g(a.cartella());
        QElapsedTimer orologio;
        orologio.start();
        g.ok();
        EXPECT_LT(orologio.elapsed(), 13000);
        EXPECT_EQ(testi(), QStringList{QStringLiteral("Il server del database \"%1\" ").arg(server)
                                       + QString::fromUtf8(k.causa)});
        ASSERT_EQ(ui::prova::messaggi().size(), 1);
        EXPECT_EQ(ui::prova::messaggi().front().stile, ui::Stile::Esclamazione);
        EXPECT_EQ(ui::prova::messaggi().front().titolo, QStringLiteral("Sellora"));
        EXPECT_EQ(ui::prova::beep(), 1);
        EXPECT_TRUE(g.d.isVisible());
        if (finto) {
            EXPECT_GT(finto->connessioni(), 0);
        }
        Stato.Connessione.reset();
        if (sessione.isValid()) {
            sessione.close();
            sessione = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("sessione_aperta"));
        }
    }
}

}  // namespace

