// A clerk's role on a server, a member of the group cassa, can do what the counter does
// and no more: with the grants a company made by the programs gives the group, and with
// those the README's statements give a company made earlier, the counter's whole path
// works as the clerk (the log-on, a sale printed and previewed, the article search, a
// kept sale settled by another clerk at the same till, the exit), while the server
// refuses the clerk every change of a posted receipt and of what no program writes; a
// clerk whose group lacks a grant is told which.
#include "vendita_prova.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <thread>

#include "banco_prova.h"
#include "piattaforma/db/permessi_cassa.h"
#include "piattaforma/stampa/motore_stampa.h"
#include "sellora/accesso/login.h"
#include "sellora/ricerca/ricerca.h"
#include "sellora/stampa/antep.h"
#include "sellora/stampa/stampamodulo.h"
#include "sellora/stampa/stato_stampa.h"
#include "sellora/vendita/docdoc.h"
#include "sellora/vendita/registrazione.h"
#include "server_cassa.h"

using namespace prova_vendita;
using vendita::DOCDOC;

namespace {

// How the company's database came by the clerks' grants.
enum class Azienda {
    Nuova,    // as the programs make a company
    DiPrima,  // made earlier, with the grants of every table, then the README's statements
};

const char* nomeAzienda(Azienda a)
{
    return a == Azienda::Nuova ? "a company made now" : "a company made earlier, after the README's statements";
}

// The statements the README gives the owner of a company made earlier: its indented lines
// from the creation of the marks' table to the blank line after them, one statement per ';'
// outside a body between $$.
QStringList istruzioniDelReadme()
{
    QFile f(QStringLiteral(SORGENTI "/README.md"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList righe;
    bool dentro = false;
    for (const QString& riga : QString::fromUtf8(f.readAll()).split(u'\n')) {
        if (!dentro && riga.trimmed().startsWith(QStringLiteral("CREATE TABLE IF NOT EXISTS marche_registrazione")))
            dentro = true;
        if (!dentro)
            continue;
        if (riga.trimmed().isEmpty())
            break;
        righe << riga;
    }
    QStringList istruzioni;
    QString una;
    bool corpo = false;
    const QString tutto = righe.join(u' ');
    for (qsizetype i = 0; i < tutto.size(); ++i) {
        if (tutto.mid(i, 2) == QLatin1String("$$"))
            corpo = !corpo;
        if (tutto[i] == u';' && !corpo) {
            if (const QString t = una.simplified(); !t.isEmpty())
                istruzioni << t;
            una.clear();
        } else {
            una += tutto[i];
        }
    }
    if (const QString t = una.simplified(); !t.isEmpty())
        istruzioni << t;
    return istruzioni;
}

// Every grant the group cassa has on the database's tables, columns and functions, one a
// row, and what every role may do with the functions and in the schema public.
const QString PermessiDiCassa = QStringLiteral(
    "select c.relname || ' ' || x.privilege_type from pg_class c cross join aclexplode(c.relacl) x "
    "where x.grantee = 'cassa'::regrole "
    "union all select c.relname || '.' || a.attname || ' ' || x.privilege_type from pg_attribute a "
    "join pg_class c on c.oid = a.attrelid cross join aclexplode(a.attacl) x "
    "where x.grantee = 'cassa'::regrole "
    "union all select p.proname || '() ' || x.privilege_type || case x.grantee when 0 then ' a tutti' else '' end "
    "from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
    "cross join aclexplode(coalesce(p.proacl, acldefault('f', p.proowner))) x "
    "where n.nspname = 'public' and x.grantee in (0::oid, 'cassa'::regrole::oid) and p.proname like '%marc%' "
    "union all select 'public ' || x.privilege_type || ' a tutti' from pg_namespace n "
    "cross join aclexplode(coalesce(n.nspacl, acldefault('n', n.nspowner))) x "
    "where n.nspname = 'public' and x.grantee = 0 order by 1");

// The shop with two clerks' roles, and its grants as a gives them.
struct Cassieri {
    QString anna;
    QString bruno;
};
Cassieri preparaNegozio(Negozio& n, Azienda a)
{
    n.sql(QStringLiteral("update dati_azienda set archivio = ?, anno = ?"),
          {n.nome(), QString::number(QDate::currentDate().year())});
    // As servers before 15 have it: every role may create objects in the schema public.
    definisci(n, QStringLiteral("grant create on schema public to public"));
    Cassieri c{cassiere(n), cassiere(n)};
    if (a == Azienda::DiPrima) {
        // What a company made earlier had (no functions of the marks, no told nor role column), then
        // what its owner runs.
        definisci(n, QStringLiteral("drop function if exists leggi_marca_registrazione(text), "
                                    "togli_marche_registrazione(text[]), segna_marche_dette(text[])"));
        definisci(n, QStringLiteral("alter table marche_registrazione drop column detta, drop column ruolo"));
        definisci(n, QStringLiteral("grant select, insert, update, delete on all tables in schema public to cassa"));
        definisci(n, QStringLiteral("grant usage, select, update on all sequences in schema public to cassa"));
        const QStringList readme = istruzioniDelReadme();
        EXPECT_EQ(readme.join(u'\n').toStdString(),
                  db::amministrazione::istruzioniAziendaPrecedente().join(u'\n').toStdString());
        for (const QString& s : readme)
            definisci(n, s);
    }
    return c;
}

class PermessiCassa : public ::testing::Test {
protected:
    void SetUp() override
    {
        RICHIEDE_SERVER();
        sellora::azzeraStato();
        sellora::azzeraStatoStampa();
        ui::prova::avvia();
        ::stampa::impostaInvioStampante([this](const ::stampa::Documento& d, QPrinter&) {
            stampati_ << d;
            return true;
        });
    }
    void TearDown() override
    {
        if (taglio_.joinable())
            taglio_.join();
        f.reset();
        DOCDOC::impostaAccesso({});
        ::stampa::impostaInvioStampante({});
        ui::prova::ferma();
        sellora::azzeraStato();
        sellora::azzeraStatoStampa();
    }

    // The clerk ruolo logs on at the shop's till as the log-on dialog does, and the
    // counter opens.
    void accedi(Negozio& n, const QString& ruolo)
    {
        sellora::caricaAccesso(n.cartella());
        ASSERT_EQ(sellora::eseguiAccesso(n.nome(), n.parametri().server, ruolo, QStringLiteral("giusta")),
                  sellora::EsitoAccesso::Riuscito)
            << testiMessaggi().join(u'\n').toStdString();
        apriBanco(f);
    }
    void vendi(const QString& codice, const QString& quantita) { vendiAlBanco(*f, codice, quantita); }
    void premi(const char* pulsante) { f->findChild<QPushButton*>(QString::fromLatin1(pulsante))->click(); }

    std::unique_ptr<DOCDOC> f;
    QList<::stampa::Documento> stampati_;
    std::thread taglio_;
};

QString testi(const ::stampa::Documento& d)
{
    QStringList t;
    for (const ::stampa::Pagina& p : d.pagine)
        t << d.testi(p.numero);
    return t.join(u'\n');
}

TEST_F(PermessiCassa, IlCassiereFaTuttoCioCheFaIlBanco)
{
    for (const Azienda azienda : {Azienda::Nuova, Azienda::DiPrima}) {
        SCOPED_TRACE(nomeAzienda(azienda));
        Negozio n(true);
        RICHIEDE_NEGOZIO(n);
        definisciGuasto(n);
        const Cassieri c = preparaNegozio(n, azienda);
        ui::prova::pulisci();
        stampati_.clear();

        // Anna logs on and sells: the sale's preview, then the sale posted and printed.
        accedi(n, c.anna);
        EXPECT_TRUE(testiMessaggi().isEmpty()) << testiMessaggi().join(u'\n').toStdString();
        vendi(QStringLiteral("A100"), QStringLiteral("2"));
        bool vista = false;
        QTimer::singleShot(0, [&] {
            sellora::ANTEP* a = sellora::ANTEP::esistente();
            ASSERT_TRUE(a && a->isVisible());
            vista = testi(a->motore().documento()).contains(QStringLiteral("PENNA BLU"));
            a->command3->click();
        });
        premi("Command5");
        EXPECT_TRUE(vista);
        premi("command1");
        EXPECT_TRUE(testiMessaggi().isEmpty()) << testiMessaggi().join(u'\n').toStdString();
        ASSERT_EQ(stampati_.size(), 1);
        EXPECT_TRUE(testi(stampati_[0]).contains(QStringLiteral("PENNA BLU")));
        EXPECT_TRUE(testi(stampati_[0]).contains(QStringLiteral("Ricevuta n. 1"))) << testi(stampati_[0]).toStdString();

        // The article search, with prices and stock.
        QString errore;
        const ricerca::Preparata p = ricerca::preparaRicerca(QStringLiteral("penna"), ricerca::Impostazioni().campi);
        const QList<ricerca::RigaRisultato> trovati =
            ricerca::leggiRighe(*sellora::Stato.Connessione, p.query, ricerca::OpzioniRighe(), &errore);
        EXPECT_TRUE(errore.isEmpty()) << errore.toStdString();
        ASSERT_EQ(trovati.size(), 1);
        EXPECT_EQ(trovati[0][0], QStringLiteral("A100"));
        EXPECT_TRUE(std::any_of(trovati[0].cbegin() + 1, trovati[0].cend(),
                                [](const QString& s) { return s == QStringLiteral("1,20"); }));

        // A second sale whose COMMIT's answer is lost: the till keeps it, and stops.
        vendi(QStringLiteral("B200"), QStringLiteral("1"));
        definisci(n, QStringLiteral("update guasto_prova set modo = 'attendi'"));
        taglio_ = tagliaAlCommit(n, true);
        ui::prova::pulisci();
        premi("Command2");
        taglio_.join();
        ASSERT_TRUE(f->venditaSospesa()) << testiMessaggi().join(u'\n').toStdString();
        definisci(n, QStringLiteral("update guasto_prova set modo = ''"));
        ammetti(n, true);
        f.reset();
        sellora::Stato.Connessione.reset();

        // Meanwhile Bruno, with a session of his own, tries to list the marks and to remove
        // them: the server refuses both, and the kept sale's mark stays.
        {
            db::ParametriConnessione p = n.parametri();
            p.utente = c.bruno;
            p.password = QStringLiteral("giusta");
            db::Connessione bruno;
            ASSERT_TRUE(bruno.apri(p)) << bruno.ultimoErrore().toStdString();
            const QString marche = QStringLiteral("select count(*) from marche_registrazione");
            const qint64 prima = n.intero(marche);
            EXPECT_GE(prima, 1);
            for (const char* sql : {"select marca from marche_registrazione", "delete from marche_registrazione"}) {
                SCOPED_TRACE(sql);
                EXPECT_FALSE(bruno.esegui(QString::fromLatin1(sql)));
                ASSERT_FALSE(bruno.errori().isEmpty());
                EXPECT_EQ(bruno.errori().last().statoSql, QStringLiteral("42501"));
                bruno.pulisciErrori();
            }
            EXPECT_EQ(n.intero(marche), prima);
        }

        // Bruno logs on at the same till: told the kept sale was registered.
        ui::prova::pulisci();
        accedi(n, c.bruno);
        const QStringList detto = testiMessaggi();
        ASSERT_EQ(detto.size(), 1) << detto.join(u'\n').toStdString();
        EXPECT_TRUE(detto[0].contains(QStringLiteral("rimasta in sospeso è stata registrata con il numero 2")))
            << detto[0].toStdString();
        EXPECT_FALSE(f->venditaSospesa());

        // The exit removes the marks of the sales whose fates were told, those of Bruno's
        // role: the kept sale's is Anna's, and stays.
        f.reset();
        sellora::azzeraStato();
        EXPECT_EQ(n.righe(QStringLiteral("select ruolo from marche_registrazione")), QStringList{c.anna});
        controllaNumerazione(n, 2);
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from Mov_magazzino")), 2);
        chiudiDefinizioni(n);
    }
}

// A company whose marks' table is there without the owner's functions that reach it (the
// README's statements not run yet): the clerk is told once, at the log-on, what the owner
// must run; three sales at a fresh till are then posted as in a company without marks,
// with nothing more to tell, no mark written nor noted, and nothing for the exit to say.
TEST_F(PermessiCassa, UnaAziendaSenzaLeFunzioniDelleMarcheLoDiceUnaVoltaEVende)
{
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    const Cassieri c = preparaNegozio(n, Azienda::Nuova);
    definisci(n, QStringLiteral("drop function leggi_marca_registrazione(text), togli_marche_registrazione(text[])"));
    ui::prova::pulisci();
    accedi(n, c.anna);
    const QStringList detto = testiMessaggi();
    ASSERT_EQ(detto.size(), 1) << detto.join(u'\n').toStdString();
    EXPECT_TRUE(detto[0].startsWith(db::amministrazione::funzioniMarcheMancanti())) << detto[0].toStdString();
    for (int vendita = 1; vendita <= 3; ++vendita) {
        SCOPED_TRACE(vendita);
        ui::prova::pulisci();
        vendi(QStringLiteral("A100"), QStringLiteral("1"));
        premi("Command2");
        EXPECT_TRUE(testiMessaggi().isEmpty()) << testiMessaggi().join(u'\n').toStdString();
        EXPECT_FALSE(f->venditaSospesa());
    }
    controllaNumerazione(n, 3);
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from marche_registrazione")), 0);
    f.reset();
    testing::internal::CaptureStderr();
    sellora::azzeraStato();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sellora: chiusura della connessione con il database\n");
    EXPECT_EQ(QDir(n.cartella()).entryList({QStringLiteral("vendita_sospesa-*")}, QDir::Files), QStringList());
    chiudiDefinizioni(n);
}

// As the clerk, after a sale: every change of the posted receipt (header, rows, VAT lines,
// stock movements), of the stock rows beyond a sale's discharge, and every write of what
// no program writes is refused by the server, and changes nothing.
TEST_F(PermessiCassa, IlServerRifiutaAlCassiereCioCheIlBancoNonFa)
{
    const char* const casi[] = {
        "delete from documenti",
        "update documenti set totale_fattura = 0",
        "delete from documenti_righe",
        "update documenti_righe set importo = 0",
        "delete from documenti_iva",
        "update documenti_iva set imponibile = 0",
        "delete from mov_magazzino",
        "update mov_magazzino set quantita = 0",
        "delete from magazvalori",
        "insert into magazvalori (codice, magazzino, es_finale) values ('C300', 2, 1000)",
        "update magazvalori set ordinato = 50",
        "update magazanag set descrizione = 'GOMMA'",
        "insert into magazanag (codice, descrizione) values ('Z900', 'NUOVO')",
        "delete from magazanag",
        "update magazlistini set listino = 0.01",
        "insert into magazlistini (codice, numero, listino) values ('B200', 2, 0.01)",
        "update parametri set numero_copie = 5",
        "update moduli set nome = nome",
        "delete from modulo_campi",
        "update scelta_moduli set nome = ''",
        "update dati_azienda set descrizione = 'ALTRA'",
        "update prog set idprog = 'zz' where idprog = 'co1'",
        "delete from prog",
        "update marche_registrazione set iddocumento = 0",
        "delete from marche_registrazione",
        "select * from marche_registrazione",
        "truncate marche_registrazione",
        "create table intrusa (a int)",
        "create function intrusa() returns int language sql as 'select 1'",
        "create temporary table intrusa (a int)",
        "create temporary view intrusa as select 1",
        "create function pg_temp.intrusa() returns int language sql as 'select 1'",
        "truncate documenti",
        "select * from mov_contabili",
    };
    for (const Azienda azienda : {Azienda::Nuova, Azienda::DiPrima}) {
        SCOPED_TRACE(nomeAzienda(azienda));
        Negozio n(true);
        RICHIEDE_NEGOZIO(n);
        const Cassieri c = preparaNegozio(n, azienda);
        db::ParametriConnessione p = n.parametri();
        p.utente = c.anna;
        p.password = QStringLiteral("giusta");
        db::Connessione anna;
        ASSERT_TRUE(anna.apri(p)) << anna.ultimoErrore().toStdString();
        vendita::Documento doc;
        ASSERT_TRUE(prova_vendita::caricaCodiciIva(doc, anna, nullptr));
        vendita::DatiRegistrazione d;
        d.numero = 1;
        d.data = oggi();
        ASSERT_TRUE(vendita::registra(anna, doc, vendita_({{"A100", "PENNA BLU", 2, 1.20}}), d, nullptr))
            << testiMessaggi().join(u'\n').toStdString();
        const auto tutto = [&n] {
            QStringList s = istantanea(n);
            for (const char* t : {"magazanag", "magazlistini", "parametri", "moduli", "modulo_campi", "scelta_moduli",
                                  "dati_azienda", "marche_registrazione"})
                s << n.righe(QStringLiteral("select * from %1 order by 1").arg(QLatin1String(t)));
            return s;
        };
        const QStringList prima = tutto();
        for (const char* sql : casi) {
            SCOPED_TRACE(sql);
            anna.pulisciErrori();
            EXPECT_FALSE(anna.esegui(QString::fromLatin1(sql)));
            ASSERT_FALSE(anna.errori().isEmpty());
            EXPECT_EQ(anna.errori().last().statoSql, QStringLiteral("42501")) << anna.ultimoErrore().toStdString();
        }
        EXPECT_EQ(tutto(), prima);
        // The catalogue says the same, whatever the server's version.
        EXPECT_EQ(anna.valore(QStringLiteral("select count(*) from pg_namespace where nspname = 'public' and "
                                             "has_schema_privilege(nspname, 'CREATE')"))
                      .intero(),
                  0);
        chiudiDefinizioni(n);
    }
}

// A company the programs make (the importer's copy of the model) grants the group exactly
// what the README's statements give a company made earlier.
TEST_F(PermessiCassa, LaCopiaDelModelloConcedeCioCheDiceIlReadme)
{
    Negozio modello(true);
    RICHIEDE_NEGOZIO(modello);
    preparaNegozio(modello, Azienda::DiPrima);
    const QStringList attesi = modello.righe(PermessiDiCassa);
    EXPECT_TRUE(attesi.contains(QStringLiteral("magazvalori.scarico UPDATE"))) << attesi.join(u'\n').toStdString();

    const QString nome = QStringLiteral("copia_%1").arg(QCoreApplication::applicationPid());
    QString errore;
    ASSERT_TRUE(prova_supporto::eseguiSulServer(QStringLiteral("crea_copia"),
                                                QStringLiteral("CREATE DATABASE \"%1\"").arg(nome), &errore))
        << errore.toStdString();
    {
        db::Connessione da;
        ASSERT_TRUE(da.apri(modello.parametri())) << da.ultimoErrore().toStdString();
        db::ParametriConnessione p = modello.parametri();
        p.database = nome;
        db::Connessione a;
        ASSERT_TRUE(a.apri(p)) << a.ultimoErrore().toStdString();
        EXPECT_TRUE(db::amministrazione::copiaSchema(da, a)) << a.ultimoErrore().toStdString();
        QStringList copiati;
        for (db::Lettura l = a.leggi(PermessiDiCassa); l.valida() && !l.fine(); l.prossima())
            copiati << l.campo(0).testo();
        EXPECT_EQ(copiati.join(u'\n').toStdString(), attesi.join(u'\n').toStdString())
            << a.ultimoErrore().toStdString();
    }
    EXPECT_TRUE(prova_supporto::eseguiSulServer(
        QStringLiteral("elimina_copia"), QStringLiteral("DROP DATABASE \"%1\" WITH (FORCE)").arg(nome), &errore))
        << errore.toStdString();
    chiudiDefinizioni(modello);
}

// A clerk's role whose group lacks a grant the counter needs (revoked by hand) is told, in
// the program's words, which table the refused statement uses and what the group needs
// on it: at the log-on, at a posting, at the search, at the print of a posted receipt.
TEST_F(PermessiCassa, UnPermessoMancanteENominato)
{
    enum class Dove { Accesso, Registrazione, Ricerca, Stampa };
    struct Caso {
        const char* revoca;
        Dove dove;
        const char* detto;
    };
    const Caso casi[] = {
        {"revoke select on parametri from cassa", Dove::Accesso, "SELECT su parametri"},
        {"revoke insert on documenti_iva from cassa", Dove::Registrazione, "SELECT e INSERT su documenti_iva"},
        {"revoke update (disponibilita) on magazvalori from cassa", Dove::Registrazione,
         "SELECT e UPDATE delle colonne scarico, val_scarico, data_ult_vend, es_finale e disponibilita su magazvalori"},
        {"revoke update on prog from cassa", Dove::Registrazione,
         "SELECT e UPDATE delle colonne prnumero e prdata su prog"},
        {"revoke select on magazanag from cassa", Dove::Ricerca, "SELECT su magazanag"},
        {"revoke select on documenti_righe from cassa", Dove::Stampa, "SELECT e INSERT su documenti_righe"},
    };
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    const Cassieri c = preparaNegozio(n, Azienda::Nuova);
    db::Connessione proprietario;
    ASSERT_TRUE(proprietario.apri(n.parametri())) << proprietario.ultimoErrore().toStdString();
    const QString inizio = QStringLiteral("L'utente non ha il permesso di usare ");
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.revoca);
        definisci(n, QString::fromLatin1(k.revoca));
        ui::prova::pulisci();
        QString detto;
        if (k.dove == Dove::Accesso) {
            sellora::caricaAccesso(n.cartella());
            sellora::eseguiAccesso(n.nome(), n.parametri().server, c.anna, QStringLiteral("giusta"));
            detto = testiMessaggi().join(u'\n');
        } else {
            db::ParametriConnessione p = n.parametri();
            p.utente = c.anna;
            p.password = QStringLiteral("giusta");
            sellora::Stato.Connessione = std::make_unique<db::Connessione>();
            db::Connessione& anna = *sellora::Stato.Connessione;
            ASSERT_TRUE(anna.apri(p)) << anna.ultimoErrore().toStdString();
            if (k.dove != Dove::Ricerca) {
                vendita::Documento doc;
                ASSERT_TRUE(prova_vendita::caricaCodiciIva(doc, anna, nullptr));
                vendita::DatiRegistrazione d;
                d.numero = 1;
                d.data = oggi();
                QString id;
                const bool registrata =
                    vendita::registra(anna, doc, vendita_({{"A100", "PENNA BLU", 2, 1.20}}), d, &id);
                EXPECT_EQ(registrata, k.dove == Dove::Stampa);
                if (k.dove == Dove::Stampa) {
                    // The database road of "&Stampa e registra".
                    sellora::Stato.id_doc = id.toInt();
                    sellora::Stato.tipo_doc = QStringLiteral("rr");
                    sellora::Stato.modo_anteprima = 0;
                    sellora::Stato.stampa_da_video = 0;
                    EXPECT_FALSE(sellora::stampamodulo());
                    EXPECT_TRUE(stampati_.isEmpty());
                    n.sql(QStringLiteral("delete from documenti_righe"));
                    n.sql(QStringLiteral("delete from documenti_iva"));
                    n.sql(QStringLiteral("delete from documenti"));
                }
                detto = testiMessaggi().join(u'\n');
                if (k.dove == Dove::Registrazione) {
                    EXPECT_TRUE(detto.contains(vendita::VenditaNonRegistrata)) << detto.toStdString();
                }
            } else {
                const ricerca::Preparata r =
                    ricerca::preparaRicerca(QStringLiteral("penna"), ricerca::Impostazioni().campi);
                EXPECT_TRUE(ricerca::leggiRighe(anna, r.query, ricerca::OpzioniRighe(), &detto).isEmpty());
            }
        }
        // The search says first that it was not made, then why.
        EXPECT_TRUE(detto.startsWith(k.dove == Dove::Ricerca ? QStringLiteral("La ricerca non è stata eseguita.\n") + inizio
                                                              : inizio))
            << detto.toStdString();
        EXPECT_TRUE(detto.contains(QStringLiteral("il proprietario del database deve concedere al gruppo cassa ")
                                   + QString::fromUtf8(k.detto)))
            << detto.toStdString();
        sellora::azzeraStato();
        ASSERT_TRUE(db::amministrazione::concediCassa(proprietario)) << proprietario.ultimoErrore().toStdString();
    }
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 0);
    chiudiDefinizioni(n);
}

}  // namespace
