// The database layer on both backends: one suite, run on the embedded engine and on the
// test server.
#include "ambiente.h"

#include "comune/fisso.h"
#include "piattaforma/db/sessione.h"
#include "piattaforma/db/dialetto.h"
#include "tests/supporto/sqlite_grezzo.h"
#include "tests/supporto/limite_file.h"
#include "tests/supporto/montaggio.h"
#include "tests/supporto/righe_prova.h"
#include "tests/supporto/server_prova.h"
#include "tests/supporto/staffetta.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSqlError>
#include <QSqlQuery>

#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <libpq-fe.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <netinet/in.h>
#include <sys/wait.h>
#include <unistd.h>

// Texts in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using db::Campo;
using db::Connessione;
using db::Lettura;
using db::Motore;
using comune::Fisso;
using prova_supporto::leggiBloccando;

namespace {

// A small model: case-insensitive text keys, fixed point, defaults, an index and a view.
QStringList schemaProva(Motore m)
{
    if (m == Motore::Sqlite)
        return {
            QStringLiteral("CREATE TABLE articoli (codice TEXT COLLATE NOCASE PRIMARY KEY, "
                           "descrizione TEXT NOT NULL DEFAULT '', prezzo NUMERIC(19,4) NOT NULL DEFAULT 0, "
                           "quantita REAL DEFAULT 1, note TEXT)"),
            QStringLiteral("CREATE INDEX ix_articoli_descrizione ON articoli (descrizione)"),
            QStringLiteral("CREATE TABLE prog (IDprog TEXT COLLATE NOCASE PRIMARY KEY, "
                           "prnumero INTEGER NOT NULL DEFAULT 0, prdata TEXT DEFAULT '')"),
            QStringLiteral("CREATE VIEW listino AS SELECT codice, prezzo FROM articoli"),
        };
    return {
        QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"),
        QStringLiteral("CREATE TABLE articoli (codice citext PRIMARY KEY, "
                       "descrizione text NOT NULL DEFAULT '', prezzo numeric(19,4) NOT NULL DEFAULT 0, "
                       "quantita double precision DEFAULT 1, note text)"),
        QStringLiteral("CREATE INDEX ix_articoli_descrizione ON articoli (descrizione)"),
        QStringLiteral("CREATE TABLE prog (idprog citext PRIMARY KEY, "
                       "prnumero integer NOT NULL DEFAULT 0, prdata text DEFAULT '')"),
        QStringLiteral("CREATE VIEW listino AS SELECT codice, prezzo FROM articoli"),
    };
}

class DbTest : public ::testing::TestWithParam<Motore> {
protected:
    void SetUp() override
    {
        RICHIEDI_MOTORE(GetParam());
        ASSERT_TRUE(cartella_.isValid());
        database_ = std::make_unique<prova::Database>(GetParam(), cartella_.path());
        ASSERT_TRUE(database_->creato()) << database_->errori().toStdString();
        ASSERT_TRUE(apri(c_)) << prova::testo(c_.errori()).toStdString();
        for (const QString& s : schemaProva(GetParam()))
            ASSERT_TRUE(c_.esegui(s)) << s.toStdString() << "\n" << prova::testo(c_.errori()).toStdString();
        ASSERT_TRUE(c_.esegui(QStringLiteral("insert into prog (IDprog, prnumero) values (?, ?)"),
                              {QStringLiteral("xx"), 0}));
    }

    bool apri(Connessione& c, int timeoutComando = 30)
    {
        db::ParametriConnessione p = database_->parametri();
        p.timeoutComando = timeoutComando;
        return c.apri(p);
    }

    std::string errori(const Connessione& c) const { return prova::testo(c.errori()).toStdString(); }

    qint64 conta(const QString& tabella)
    {
        bool ok = false;
        const Campo n = c_.valore(QStringLiteral("select count(*) from ") + tabella, {}, &ok);
        EXPECT_TRUE(ok) << errori(c_);
        return n.intero();
    }

    QTemporaryDir cartella_;
    std::unique_ptr<prova::Database> database_;
    Connessione c_;
};

// The cases of what one engine alone has (a server connection, the embedded engine's
// files), instantiated for that engine only.
class DbServerTest : public DbTest {};
class DbFileTest : public DbTest {};

std::string nomeMotore(const ::testing::TestParamInfo<Motore>& i)
{
    return i.param == Motore::Sqlite ? "Sqlite" : "Postgres";
}

TEST_P(DbTest, ValoriConApiciEdEspressioniRestanoValori)
{
    // Characters that would break a concatenated text, or look like placeholders.
    const QStringList codici = {QStringLiteral("O'Neil"), QStringLiteral("a''b"), QStringLiteral("x?y"),
                                QStringLiteral(":nome"), QStringLiteral("'; drop table articoli; --"),
                                QStringLiteral("àèìòù €")};
    for (const QString& codice : codici) {
        ASSERT_TRUE(c_.aggiungiPerNome(QStringLiteral("articoli"),
                                {{QStringLiteral("codice"), codice}, {QStringLiteral("descrizione"), codice}}))
            << codice.toStdString() << errori(c_);
        Lettura l = c_.leggi(QStringLiteral("select descrizione from articoli where codice = ?"), {codice});
        ASSERT_TRUE(l.valida()) << errori(c_);
        ASSERT_FALSE(l.fine()) << codice.toStdString();
        EXPECT_EQ(l.campo(QStringLiteral("descrizione")).testo(), codice);
    }
    int righe = 0;
    ASSERT_TRUE(c_.esegui(QStringLiteral("update articoli set note = ? where codice = ?"),
                          {QStringLiteral("l'ultimo"), QStringLiteral("O'Neil")}, &righe));
    EXPECT_EQ(righe, 1);
    EXPECT_EQ(conta(QStringLiteral("articoli")), codici.size());
    EXPECT_TRUE(c_.errori().isEmpty()) << errori(c_);
}

TEST_P(DbTest, NullRestaNullEIDefaultValgonoPerIlResto)
{
    ASSERT_TRUE(c_.aggiungiPerNome(QStringLiteral("articoli"),
                            {{QStringLiteral("CODICE"), QStringLiteral("A")}, {QStringLiteral("note"), QVariant()}}))
        << errori(c_);
    // An empty text is a text, not Null, even when the QString holds no data.
    ASSERT_TRUE(c_.aggiungiPerNome(QStringLiteral("articoli"),
                            {{QStringLiteral("codice"), QStringLiteral("C")}, {QStringLiteral("note"), QString()}}))
        << errori(c_);
    EXPECT_FALSE(c_.valore(QStringLiteral("select note from articoli where codice = ?"), {QStringLiteral("C")}).nullo());
    EXPECT_EQ(c_.valore(QStringLiteral("select count(*) from articoli where note = ?"), {QString()}).intero(), 1);
    ASSERT_TRUE(c_.esegui(QStringLiteral("delete from articoli where codice = 'C'")));
    // By position: 0 codice, 3 quantita (Null given), 4 note; descrizione and prezzo default.
    ASSERT_TRUE(c_.aggiungiPerPosizione(QStringLiteral("articoli"),
                                        {{0, QStringLiteral("B")}, {3, QVariant()}, {4, QStringLiteral("n")}}))
        << errori(c_);
    Lettura l = c_.leggi(QStringLiteral("select * from articoli order by codice"));
    ASSERT_TRUE(l.valida()) << errori(c_);
    ASSERT_FALSE(l.fine());
    EXPECT_TRUE(l.campo(QStringLiteral("note")).nullo());
    EXPECT_EQ(l.campo(QStringLiteral("note")).testo(), QString());
    EXPECT_FALSE(l.campo(QStringLiteral("Descrizione")).nullo());
    EXPECT_EQ(l.campo(QStringLiteral("quantita")).numero(), 1.0);
    ASSERT_TRUE(l.prossima());
    EXPECT_EQ(l.campo(QStringLiteral("codice")).testo(), QStringLiteral("B"));
    EXPECT_TRUE(l.campo(QStringLiteral("QUANTITA")).nullo());
    EXPECT_EQ(l.campo(QStringLiteral("prezzo")).fisso(), Fisso());
    EXPECT_EQ(l.campo(QStringLiteral("note")).testo(), QStringLiteral("n"));
    EXPECT_FALSE(l.prossima());
    EXPECT_TRUE(l.fine());
    EXPECT_EQ(l.numeroCampi(), 5) << "the hidden row address must not show";
    EXPECT_TRUE(c_.errori().isEmpty()) << errori(c_);
}

TEST_P(DbTest, PuntoFissoSenzaPassareDalDouble)
{
    struct Caso {
        const char* testo;
        std::int64_t decimillesimi;
        const char* letto;
    };
    const Caso casi[] = {{"1234567.8901", 12345678901, "1234567.8901"},
                         {"-0.0001", -1, "-0.0001"},
                         {"123456789.0123", 1234567890123, "123456789.0123"},
                         {"12.3400", 123400, "12.34"},
                         {"5", 50000, "5"}};
    int i = 0;
    for (const Caso& k : casi) {
        Fisso f;
        ASSERT_TRUE(Fisso::daTesto(QString::fromLatin1(k.testo), &f));
        ASSERT_TRUE(c_.aggiungiPerNome(QStringLiteral("articoli"),
                                {{QStringLiteral("codice"), QString::number(++i)}, {QStringLiteral("prezzo"), db::valore(f)}}))
            << errori(c_);
        const Campo p = c_.valore(QStringLiteral("select prezzo from articoli where codice = ?"), {QString::number(i)});
        EXPECT_EQ(p.fisso().decimillesimi(), k.decimillesimi) << k.testo;
        EXPECT_EQ(p.testo(), QString::fromLatin1(k.letto)) << k.testo;
    }
    // A sum done by the database stays exact too.
    const Campo somma = c_.valore(QStringLiteral("select sum(prezzo) from articoli where codice in ('1', '4')"));
    EXPECT_EQ(somma.fisso().decimillesimi(), 12345678901 + 123400);
}

TEST_P(DbTest, UnaTransazioneAnnullataNonLasciaNulla)
{
    {
        db::Transazione t(c_);
        ASSERT_TRUE(t.iniziata()) << errori(c_);
        ASSERT_TRUE(c_.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QStringLiteral("A")}}));
        ASSERT_TRUE(c_.esegui(QStringLiteral("update prog set prnumero = ? where IDprog = ?"), {7, QStringLiteral("xx")}));
        // Leaving the scope without the commit.
    }
    EXPECT_FALSE(c_.inTransazione());
    EXPECT_EQ(conta(QStringLiteral("articoli")), 0);
    EXPECT_EQ(c_.valore(QStringLiteral("select prnumero from prog where IDprog = 'xx'")).intero(), 0);

    // The commit works while a read of the transaction is still open (the posting keeps its
    // lock row read until the end).
    db::Transazione t(c_);
    ASSERT_TRUE(t.iniziata());
    Lettura blocco = leggiBloccando(c_, QStringLiteral("select * from prog where IDprog = ?"), {QStringLiteral("xx")});
    ASSERT_TRUE(blocco.valida()) << errori(c_);
    ASSERT_FALSE(blocco.fine());
    ASSERT_TRUE(c_.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QStringLiteral("B")}}));
    EXPECT_TRUE(t.conferma()) << errori(c_);
    EXPECT_EQ(conta(QStringLiteral("articoli")), 1);
}

TEST_P(DbTest, UnaIstruzioneFallitaNonConfermaInSilenzio)
{
    ASSERT_TRUE(c_.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QStringLiteral("A")}}));
    // With a savepoint the failing row fails alone.
    ASSERT_TRUE(c_.iniziaTransazione());
    ASSERT_TRUE(c_.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QStringLiteral("B")}}));
    ASSERT_TRUE(c_.puntoSalvataggio(QStringLiteral("riga")));
    EXPECT_FALSE(c_.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QStringLiteral("a")}}))
        << "a duplicate key in another letter case";
    ASSERT_TRUE(c_.tornaAlPunto(QStringLiteral("riga"))) << errori(c_);
    ASSERT_TRUE(c_.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QStringLiteral("C")}}));
    ASSERT_TRUE(c_.confermaTransazione()) << errori(c_);
    EXPECT_EQ(conta(QStringLiteral("articoli")), 3);

    // Without one, the server spoils the whole transaction: the commit must say so.
    c_.pulisciErrori();
    ASSERT_TRUE(c_.iniziaTransazione());
    ASSERT_TRUE(c_.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QStringLiteral("D")}}));
    EXPECT_FALSE(c_.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QStringLiteral("d")}}));
    const bool confermata = c_.confermaTransazione();
    EXPECT_FALSE(c_.inTransazione());
    if (GetParam() == Motore::Postgres) {
        EXPECT_FALSE(confermata);
        EXPECT_EQ(conta(QStringLiteral("articoli")), 3);
    } else {
        EXPECT_TRUE(confermata) << "the embedded engine fails the statement alone";
        EXPECT_EQ(conta(QStringLiteral("articoli")), 4);
    }
}

TEST_P(DbTest, LaSecondaCassaAttendeIlBloccoPerUnTempoLimitato)
{
    Connessione prima, seconda;
    ASSERT_TRUE(apri(prima, 1)) << errori(prima);
    ASSERT_TRUE(apri(seconda, 1)) << errori(seconda);
    ASSERT_TRUE(prima.iniziaTransazione()) << errori(prima);
    Lettura l1 = leggiBloccando(prima, QStringLiteral("select * from prog where IDprog = ?"), {QStringLiteral("xx")});
    ASSERT_TRUE(l1.valida()) << errori(prima);
    ASSERT_FALSE(l1.fine());

    QElapsedTimer orologio;
    orologio.start();
    bool bloccata = false;
    if (seconda.iniziaTransazione()) {
        Lettura l2 =
            leggiBloccando(seconda, QStringLiteral("select * from prog where IDprog = ?"), {QStringLiteral("XX")});
        bloccata = !l2.valida();
        seconda.annullaTransazione();
    } else {
        bloccata = true;  // the embedded engine takes the lock at the transaction's start
    }
    const qint64 ms = orologio.elapsed();
    EXPECT_TRUE(bloccata);
    EXPECT_TRUE(prova::haNativo(seconda.errori(), db::Nativo::AttesaBloccoScaduta)) << errori(seconda);
    // Said in Italian first (a log-on or a search may meet it too), the engine's text after.
    const QString testo = db::testoErrori(seconda.errori());
    EXPECT_TRUE(testo.startsWith(QStringLiteral("Il database è occupato da un'altra sessione"))) << testo.toStdString();
    EXPECT_TRUE(testo.endsWith(seconda.errori().last().descrizione)) << testo.toStdString();
    EXPECT_GE(ms, 800);
    EXPECT_LT(ms, 5000);

    // Once the first lets go, the second gets the row.
    ASSERT_TRUE(prima.annullaTransazione());
    seconda.pulisciErrori();
    ASSERT_TRUE(seconda.iniziaTransazione()) << errori(seconda);
    Lettura l3 = leggiBloccando(seconda, QStringLiteral("select * from prog where IDprog = ?"), {QStringLiteral("xx")});
    EXPECT_TRUE(l3.valida()) << errori(seconda);
    EXPECT_TRUE(seconda.confermaTransazione()) << errori(seconda);
}

TEST_P(DbTest, LaRigaCorrenteCambiaSulPosto)
{
    ASSERT_TRUE(c_.iniziaTransazione());
    {
        Lettura l = leggiBloccando(c_, QStringLiteral("select * from prog where IDprog = ?"), {QStringLiteral("XX")});
        ASSERT_FALSE(l.fine()) << errori(c_);
        const qint64 n = l.campo(QStringLiteral("prnumero")).intero();
        ASSERT_TRUE(l.aggiorna({{QStringLiteral("prnumero"), n + 1}})) << errori(c_);
        EXPECT_EQ(l.campo(QStringLiteral("PRNUMERO")).intero(), n + 1);
        // A second change of the same row finds it again (the server moves it on update).
        ASSERT_TRUE(l.aggiorna({{QStringLiteral("prnumero"), n + 2}, {QStringLiteral("prdata"), QStringLiteral("01/02/2024")}}))
            << errori(c_);
    }
    ASSERT_TRUE(c_.confermaTransazione());
    Lettura l = c_.leggi(QStringLiteral("select prnumero, prdata from prog where idprog = 'xx'"));
    ASSERT_FALSE(l.fine());
    EXPECT_EQ(l.campo(0).intero(), 2);
    EXPECT_EQ(l.campo(1).testo(), QStringLiteral("01/02/2024"));

    // A read of more than one table cannot be changed in place; an unknown column neither.
    Lettura unione = c_.leggi(QStringLiteral("select p.prnumero from prog p, articoli a"));
    ASSERT_TRUE(unione.valida()) << errori(c_);
    Lettura p = c_.leggi(QStringLiteral("select * from prog"));
    ASSERT_FALSE(p.fine());
    c_.pulisciErrori();
    EXPECT_FALSE(p.aggiorna({{QStringLiteral("inesistente"), 1}}));
    EXPECT_EQ(c_.errori().size(), 1);
    Lettura v = c_.leggi(QStringLiteral("select codice from listino"));
    ASSERT_TRUE(v.valida()) << errori(c_);
}

TEST_P(DbTest, ITestiChiaveNonDistinguonoMaiuscole)
{
    ASSERT_TRUE(c_.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QStringLiteral("Abc01")}}));
    const Campo trovato = c_.valore(QStringLiteral("select codice from articoli where codice = ?"), {QStringLiteral("ABC01")});
    EXPECT_EQ(trovato.testo(), QStringLiteral("Abc01"));
    EXPECT_EQ(c_.valore(QStringLiteral("select count(*) from articoli where codice like ?"), {QStringLiteral("abc%")}).intero(), 1);
    EXPECT_FALSE(c_.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QStringLiteral("aBC01")}}));
    EXPECT_FALSE(c_.errori().isEmpty());
    // Table and column names in any letter case.
    EXPECT_EQ(c_.colonne(QStringLiteral("PROG")),
              (QStringList{GetParam() == Motore::Sqlite ? QStringLiteral("IDprog") : QStringLiteral("idprog"),
                           QStringLiteral("prnumero"), QStringLiteral("prdata")}));
}

// Accented letters in either case. LIKE folds every letter on both engines; a key does
// on the server (citext), while the embedded engine's own comparison, which orders what
// its indexes keep, folds A to Z only: there a key stored in one case is found, and
// refused as a duplicate, in the other only when no other letter differs by case. An
// accent is not a case on either engine.
TEST_P(DbTest, LeLettereAccentateNonDistinguonoMaiuscole)
{
    struct Caso {
        const char* salvato;
        const char* cercato;
        bool uguali;         // LIKE, and keys on the server
        bool chiaveSqlite;   // keys on the embedded engine
    };
    const Caso casi[] = {
        {"Città", "CITTÀ", true, false},   {"ÈPOCA", "època", true, false},    {"perché", "PERCHÉ", true, false},
        {"ùLTIMO", "Ùltimo", true, false}, {"ÒRA-1", "òra-1", true, false},    {"Ìndice", "ìNDICE", true, false},
        {"ÇA", "ça", true, false},         {"ÆRE", "ære", true, false},        {"caffè2", "CAFFè2", true, true},
        {"straße", "STRASSE", false, false}, {"caffè", "caffe", false, false}, {"CAFFÉ1", "caffè1", false, false},
        {"È2", "E2", false, false},
    };
    for (const Caso& k : casi) {
        const QString salvato = QString::fromUtf8(k.salvato);
        const QString cercato = QString::fromUtf8(k.cercato);
        const bool chiaveUguale = GetParam() == Motore::Sqlite ? k.chiaveSqlite : k.uguali;
        SCOPED_TRACE(k.salvato);
        ASSERT_TRUE(c_.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), salvato}})) << errori(c_);
        EXPECT_EQ(c_.valore(QStringLiteral("select codice from articoli where codice = ?"), {cercato}).testo(),
                  chiaveUguale ? salvato : QString());
        EXPECT_EQ(c_.valore(QStringLiteral("select count(*) from articoli where codice like ?"),
                            {cercato + QStringLiteral("%")}).intero(), k.uguali ? 1 : 0);
        EXPECT_EQ(c_.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), cercato}}), !chiaveUguale);
        c_.pulisciErrori();
        EXPECT_EQ(c_.valore(QStringLiteral("select count(*) from articoli where codice like ?"),
                            {salvato}).intero(), chiaveUguale || !k.uguali ? 1 : 2);
    }
    if (GetParam() == Motore::Sqlite) {
        const QString file = db::fileDatabaseLocale(database_->parametri().cartella, database_->nome());
        EXPECT_EQ(c_.valore(QStringLiteral("pragma integrity_check")).testo(), QStringLiteral("ok"));
        EXPECT_EQ(prova_supporto::sqliteGrezzo(file, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    }
}

TEST_P(DbTest, LaCopiaDellaStrutturaTieneOrdineDefaultIndiciEViste)
{
    ASSERT_TRUE(c_.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QStringLiteral("A")}}));
    prova::Database nuovoDb(GetParam(), cartella_.path(), "copia");
    ASSERT_TRUE(nuovoDb.creato()) << nuovoDb.errori().toStdString();
    Connessione nuovo;
    ASSERT_TRUE(nuovo.apri(nuovoDb.parametri())) << errori(nuovo);
    ASSERT_TRUE(db::amministrazione::copiaSchema(c_, nuovo)) << errori(nuovo);

    EXPECT_EQ(nuovo.colonne(QStringLiteral("articoli")), c_.colonne(QStringLiteral("articoli")));
    EXPECT_EQ(nuovo.colonne(QStringLiteral("prog")), c_.colonne(QStringLiteral("prog")));
    bool ok = false;
    EXPECT_EQ(nuovo.valore(QStringLiteral("select count(*) from articoli"), {}, &ok).intero(), 0) << "no data";
    EXPECT_TRUE(ok);

    ASSERT_TRUE(nuovo.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QStringLiteral("Z")}})) << errori(nuovo);
    Lettura l = nuovo.leggi(QStringLiteral("select * from articoli"));
    ASSERT_FALSE(l.fine()) << errori(nuovo);
    EXPECT_FALSE(l.campo(QStringLiteral("descrizione")).nullo());
    EXPECT_EQ(l.campo(QStringLiteral("descrizione")).testo(), QString());
    EXPECT_EQ(l.campo(QStringLiteral("prezzo")).fisso(), Fisso());
    EXPECT_EQ(l.campo(QStringLiteral("quantita")).numero(), 1.0);
    // Key and case-insensitivity came along.
    EXPECT_FALSE(nuovo.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QStringLiteral("z")}}));
    const QString indice = GetParam() == Motore::Sqlite
                               ? QStringLiteral("select count(*) from sqlite_master where type = 'index' and name = ?")
                               : QStringLiteral("select count(*) from pg_indexes where indexname = ?");
    EXPECT_EQ(nuovo.valore(indice, {QStringLiteral("ix_articoli_descrizione")}).intero(), 1);
    EXPECT_EQ(nuovo.valore(QStringLiteral("select count(*) from listino")).intero(), 1) << errori(nuovo);
}

TEST_P(DbTest, TabelleEColonneMancantiFinisconoNellElencoErrori)
{
    struct Caso {
        const char* nome;
        std::function<bool(Connessione&)> prova;
    };
    const Caso casi[] = {
        {"lettura di una tabella mancante",
         [](Connessione& c) { return c.leggi(QStringLiteral("select * from inesistente")).valida(); }},
        {"colonna mancante nella lettura",
         [](Connessione& c) { return c.leggi(QStringLiteral("select nessuna from articoli")).valida(); }},
        {"aggiunta a una tabella mancante",
         [](Connessione& c) { return c.aggiungiPerNome(QStringLiteral("inesistente"), {{QStringLiteral("a"), 1}}); }},
        {"aggiunta a una colonna mancante",
         [](Connessione& c) { return c.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("nessuna"), 1}}); }},
        {"posizione oltre l'ultima colonna",
         [](Connessione& c) { return c.aggiungiPerPosizione(QStringLiteral("prog"), {{3, 1}}); }},
        {"campo non letto",
         [](Connessione& c) {
             Lettura l = c.leggi(QStringLiteral("select * from prog"));
             bool ok = true;
             l.campo(QStringLiteral("nessuno"), &ok);
             return ok;
         }},
        {"colonne di una tabella mancante",
         [](Connessione& c) { return !c.colonne(QStringLiteral("inesistente")).isEmpty(); }},
    };
    for (const Caso& k : casi) {
        c_.pulisciErrori();
        EXPECT_FALSE(k.prova(c_)) << k.nome;
        EXPECT_FALSE(c_.errori().isEmpty()) << k.nome;
        EXPECT_FALSE(c_.ultimoErrore().isEmpty()) << k.nome;
    }
    // The connection is still usable afterwards.
    c_.pulisciErrori();
    EXPECT_EQ(conta(QStringLiteral("prog")), 1);
    EXPECT_FALSE(c_.esisteTabella(QStringLiteral("inesistente")));
    EXPECT_TRUE(c_.esisteTabella(QStringLiteral("ARTICOLI")));
    EXPECT_TRUE(c_.errori().isEmpty()) << errori(c_);
}

// A read gone through row by row (scorri) gives the rows and values of leggi, kind by
// kind, with Null, empty and whole-number values bound and a '?' inside a literal left as
// it is; a read that cannot run says why as leggi does, and leaves the connection usable.
TEST_P(DbTest, LeRigheScorseSonoQuelleDellaLettura)
{
    const QString articolo =
        QStringLiteral("insert into articoli (codice, descrizione, prezzo, quantita, note) values (?, ?, ?, ?, ?)");
    ASSERT_TRUE(c_.esegui(articolo, {QStringLiteral("A1"), QString::fromUtf8("Caffè d'orzo"), db::valore(Fisso::daDecimillesimi(123400)), 2.5, QVariant()})) << errori(c_);
    ASSERT_TRUE(c_.esegui(articolo, {QStringLiteral("b2"), QString(), db::valore(Fisso::daDecimillesimi(-1)), 1e-7, QStringLiteral("x")})) << errori(c_);
    ASSERT_TRUE(c_.esegui(articolo, {QStringLiteral("C3"), QStringLiteral("?"), db::valore(Fisso::daIntero(1000000)), QVariant(), QString()})) << errori(c_);
    const QString sql = QStringLiteral(
        "select a.codice, a.descrizione, a.prezzo, a.quantita, a.note, p.prnumero, '?' as segno, ? as valore "
        "from articoli a, prog p where (a.note is null or a.note <> ? or a.descrizione like ?) and p.prnumero = ? "
        "order by a.codice");
    const QVariantList valori{QVariant(), QString(), QStringLiteral("%"), 0};

    auto descrivi = [](const Campo& k) {
        return QStringLiteral("%1|%2|%3|%4").arg(k.nullo() ? QStringLiteral("N") : k.testo()).arg(k.numero(), 0, 'g', 17)
            .arg(k.fisso().testo()).arg(QString::fromLatin1(k.valore().metaType().name()));
    };
    QStringList attese;
    for (Lettura l = c_.leggi(sql, valori); !l.fine(); l.prossima()) {
        QStringList riga;
        for (int i = 0; i < l.numeroCampi(); ++i)
            riga << descrivi(l.campo(i));
        attese << riga.join(QLatin1String(" ; "));
    }
    ASSERT_EQ(attese.size(), 3) << errori(c_);
    QStringList scorse;
    EXPECT_TRUE(c_.scorri(sql, valori, [&](const db::Riga& r) {
        QStringList riga;
        for (int i = 0; i < r.numeroCampi(); ++i)
            riga << descrivi(r.campo(i));
        scorse << riga.join(QLatin1String(" ; "));
    })) << errori(c_);
    EXPECT_EQ(scorse, attese);
    // Statements sent together right after it read their rows whole all the same.
    {
        db::Lotto lotto(c_);
        const int i = lotto.leggi(sql, valori);
        EXPECT_TRUE(lotto.invia()) << errori(c_);
        QStringList lette;
        for (const QList<Campo>& r : lotto.righe(i).righe) {
            QStringList riga;
            for (const Campo& k : r)
                riga << descrivi(k);
            lette << riga.join(QLatin1String(" ; "));
        }
        EXPECT_EQ(lette, attese);
        EXPECT_EQ(lotto.righe(i).nomi.size(), 8);
    }
    EXPECT_TRUE(c_.errori().isEmpty()) << errori(c_);

    int righe = 0;
    EXPECT_FALSE(c_.scorri(QStringLiteral("select codice from inesistente where codice = ?"), {QStringLiteral("A1")},
                           [&](const db::Riga&) { ++righe; }));
    EXPECT_EQ(righe, 0);
    ASSERT_FALSE(c_.errori().isEmpty());
    EXPECT_EQ(db::tabellaMancante(c_.errori().last()), QStringLiteral("inesistente")) << errori(c_);
    c_.pulisciErrori();
    EXPECT_EQ(conta(QStringLiteral("articoli")), 3);
}

// Statements sent together: run in order, reads give the rows and values a read of the
// connection gives, the first refusal stops the rest and is said; a collecting Lotto holds
// the connection's statements until a read needs them or the COMMIT, and a refused one
// among them is the commit's failure, with nothing written.
TEST_P(DbTest, UnLottoEseguePerOrdineESiFermaAlPrimoRifiuto)
{
    const QString articolo =
        QStringLiteral("insert into articoli (codice, descrizione, prezzo, quantita, note) values (?, ?, ?, ?, ?)");
    const QString leggi = QStringLiteral("select codice, descrizione, prezzo, quantita, note from articoli order by codice");
    auto descrivi = [](Lettura& l) {
        QStringList righe;
        for (; !l.fine(); l.prossima()) {
            QStringList riga;
            for (int i = 0; i < l.numeroCampi(); ++i) {
                const Campo k = l.campo(i);
                riga << (k.nullo() ? QStringLiteral("N") : k.testo()) + QLatin1Char('|')
                            + QString::fromLatin1(k.valore().metaType().name()) + QLatin1Char('|') + k.fisso().testo();
            }
            righe << riga.join(QLatin1String(" ; "));
        }
        return righe;
    };
    {
        db::Transazione t(c_);
        ASSERT_TRUE(t.iniziata()) << errori(c_);
        db::Lotto lotto(c_);
        lotto.esegui(articolo, {QStringLiteral("A1"), QString::fromUtf8("Caffè d'orzo"),
                                db::valore(Fisso::daDecimillesimi(123400)), 2.5, QVariant()});
        lotto.esegui(articolo, {QStringLiteral("b2"), QString(), db::valore(Fisso::daDecimillesimi(-1)), 1e-7,
                                QStringLiteral("x")});
        const int letti = lotto.leggi(leggi);
        ASSERT_TRUE(lotto.invia()) << errori(c_);
        Lettura nelLotto = lotto.lettura(letti);
        Lettura diretta = c_.leggi(leggi);
        const QStringList righe = descrivi(nelLotto);
        EXPECT_EQ(righe.size(), 2);
        EXPECT_EQ(righe, descrivi(diretta));
        ASSERT_TRUE(t.conferma()) << errori(c_);
    }
    {
        db::Transazione t(c_);
        db::Lotto lotto(c_);
        lotto.esegui(articolo, {QStringLiteral("C3"), QStringLiteral("c"), db::valore(Fisso()), 1.0, QVariant()});
        lotto.esegui(articolo, {QStringLiteral("a1"), QStringLiteral("doppio"), db::valore(Fisso()), 1.0, QVariant()});
        lotto.esegui(articolo, {QStringLiteral("D4"), QStringLiteral("d"), db::valore(Fisso()), 1.0, QVariant()});
        EXPECT_FALSE(lotto.invia()) << "a duplicate key in another letter case";
        ASSERT_FALSE(c_.errori().isEmpty());
        EXPECT_EQ(c_.errori().last().tabelle, QStringList{QStringLiteral("articoli")}) << errori(c_);
        c_.pulisciErrori();
    }
    EXPECT_EQ(conta(QStringLiteral("articoli")), 2);
    EXPECT_EQ(c_.valore(QStringLiteral("select count(*) from articoli where codice = 'D4'")).intero(), 0)
        << "nothing runs after the refusal";

    {
        db::Transazione t(c_);
        db::Lotto raccolta(c_, true);
        EXPECT_TRUE(c_.esegui(articolo, {QStringLiteral("E5"), QStringLiteral("e"), db::valore(Fisso()), 1.0, QVariant()}));
        EXPECT_EQ(conta(QStringLiteral("articoli")), 3) << "a read sees what was held before it";
    }
    EXPECT_EQ(conta(QStringLiteral("articoli")), 2);
    {
        db::Transazione t(c_);
        db::Lotto raccolta(c_, true);
        EXPECT_TRUE(c_.esegui(QStringLiteral("update prog set prnumero = ? where IDprog = ?"), {5, QStringLiteral("xx")}));
        EXPECT_TRUE(c_.esegui(articolo, {QStringLiteral("a1"), QStringLiteral("doppio"), db::valore(Fisso()), 1.0, QVariant()}));
        EXPECT_FALSE(t.conferma());
        ASSERT_FALSE(c_.errori().isEmpty());
        EXPECT_EQ(c_.errori().last().tabelle, QStringList{QStringLiteral("articoli")}) << errori(c_);
        c_.pulisciErrori();
    }
    EXPECT_FALSE(c_.inTransazione());
    EXPECT_EQ(c_.valore(QStringLiteral("select prnumero from prog where IDprog = 'xx'")).intero(), 0);
    EXPECT_EQ(conta(QStringLiteral("articoli")), 2);
}

// A statement the connection keeps by name on the server, which the server refuses
// because its table changed under it (another program changed the type of a column it
// reads) or no longer knows (every name let go on the connection): read again as new, in
// the same call, nothing told; through a Lotto, in a transaction a Lotto begins, and
// through a read of the connection.
TEST_P(DbServerTest, UnIstruzioneTenutaCheIlServerRifiutaSiMandaDiNuovo)
{
    struct Caso {
        const char* nome;
        bool altraConnessione;
        const char* sql;
    };
    const QString numero = QStringLiteral("select prnumero from prog where IDprog = ?");
    Connessione altra;
    ASSERT_TRUE(apri(altra)) << errori(altra);
    int tipo = 0;
    for (const Caso& k : {Caso{"a column's type changed by another connection", true, ""},
                          Caso{"every name let go on the connection", false, "deallocate all"}}) {
        SCOPED_TRACE(k.nome);
        auto letto = [&](int modo) -> qint64 {
            if (modo == 2) {
                bool ok = false;
                const Campo v = c_.valore(numero, {QStringLiteral("xx")}, &ok);
                EXPECT_TRUE(ok) << errori(c_);
                return v.intero();
            }
            std::optional<db::Transazione> t;
            db::Lotto lotto(c_);
            if (modo == 1)
                t.emplace(c_, 1000, lotto);
            const int i = lotto.leggi(numero, {QStringLiteral("xx")});
            EXPECT_TRUE(lotto.invia()) << errori(c_);
            if (t) {
                EXPECT_TRUE(t->conferma()) << errori(c_);
            }
            const db::Righe& r = lotto.righe(i);
            return r.righe.isEmpty() ? -1 : r.righe.front().front().intero();
        };
        for (int modo = 0; modo < 3; ++modo) {
            SCOPED_TRACE(modo);
            EXPECT_EQ(letto(modo), 0);
            if (k.altraConnessione)
                ASSERT_TRUE(altra.esegui(QStringLiteral("alter table prog alter column prnumero type %1")
                                             .arg(++tipo % 2 ? QStringLiteral("bigint") : QStringLiteral("integer"))))
                    << errori(altra);
            else
                ASSERT_TRUE(c_.esegui(QString::fromLatin1(k.sql))) << errori(c_);
            EXPECT_EQ(letto(modo), 0);
            EXPECT_TRUE(c_.errori().isEmpty()) << errori(c_);
            c_.pulisciErrori();
        }
    }
}

// A server that would compile costly statements to machine code (its own settings, or the
// database's) compiles none of a program's: they are short, and compiling a search over many
// articles took longer than running it.
TEST_P(DbServerTest, LeIstruzioniDeiProgrammiNonSiCompilano)
{
    ASSERT_TRUE(c_.esegui(QStringLiteral("alter database %1 set jit = on")
                              .arg(db::virgolette(database_->parametri().database))))
        << errori(c_);
    Connessione altra;
    ASSERT_TRUE(apri(altra)) << errori(altra);
    EXPECT_EQ(altra.valore(QStringLiteral("select current_setting('jit')")).testo(), QStringLiteral("off"))
        << errori(altra);
}

// What the layer looks up of a table (its spelling and its columns) the server answers in
// one round trip, once per connection; named in another letter case than the catalogue's,
// the columns are asked again by the catalogue's name (round trips counted by a relay).
TEST_P(DbServerTest, UnaTabellaSiCercaInUnGiro)
{
    prova_supporto::Staffetta staffetta;
    ASSERT_TRUE(staffetta.pronta());
    db::ParametriConnessione p = database_->parametri();
    p.server = staffetta.server();
    Connessione c;
    ASSERT_TRUE(c.apri(p)) << errori(c);
    staffetta.azzera();
    EXPECT_TRUE(c.esisteTabella(QStringLiteral("articoli"))) << errori(c);
    EXPECT_EQ(c.colonne(QStringLiteral("articoli")), c_.colonne(QStringLiteral("articoli")));
    EXPECT_EQ(staffetta.giri(), 1);
    staffetta.azzera();
    EXPECT_EQ(c.colonne(QStringLiteral("PROG")),
              (QStringList{QStringLiteral("idprog"), QStringLiteral("prnumero"), QStringLiteral("prdata")}))
        << errori(c);
    EXPECT_EQ(staffetta.giri(), 2);
    EXPECT_FALSE(c.esisteTabella(QStringLiteral("inesistente")));
    EXPECT_TRUE(c.errori().isEmpty()) << errori(c);
}

// A table the server does not have is said in Italian naming the one table the layer's
// statement names, whatever language the server speaks; a statement that names several
// leaves the name out rather than guess it from the server's words.
TEST_P(DbServerTest, LaTabellaMancanteENominataDallIstruzione)
{
    const std::pair<const char*, const char*> casi[] = {
        {"select * from inesistente where codice = ?", "la tabella inesistente"},
        {"select * from articoli a join inesistente i on i.codice = a.codice where a.codice = ?",
         "una tabella del programma"},
    };
    for (const auto& [sql, detta] : casi) {
        SCOPED_TRACE(sql);
        c_.pulisciErrori();
        EXPECT_FALSE(c_.leggi(QString::fromLatin1(sql), {QStringLiteral("A")}).valida());
        const QString testo = db::testoErrori(c_.errori());
        EXPECT_TRUE(testo.startsWith(QStringLiteral("Il database non contiene %1: non è un database aziendale")
                                         .arg(QString::fromLatin1(detta))))
            << testo.toStdString();
    }
}

TEST_P(DbTest, UnNomeEsistenteNonSiCreaDueVolte)
{
    const db::ParametriConnessione p = prova::parametri(GetParam(), cartella_.path());
    QList<db::ErroreDb> e;
    EXPECT_FALSE(db::amministrazione::creaDatabase(p, database_->nome(), &e));
    EXPECT_TRUE(prova::haNativo(e, db::Nativo::DatabaseEsistente)) << prova::testo(e).toStdString();
    // Also in another letter case of the file name.
    e.clear();
    EXPECT_FALSE(db::amministrazione::creaDatabase(p, database_->nome().toUpper(), &e));
    EXPECT_TRUE(prova::haNativo(e, db::Nativo::DatabaseEsistente)) << prova::testo(e).toStdString();
    // Names that are not safe as a file or server name are refused before anything.
    for (const QString& nome : {QString(), QStringLiteral("   "), QStringLiteral("a/b"), QStringLiteral("a\"b"),
                                QString(64, QLatin1Char('n'))}) {
        e.clear();
        EXPECT_FALSE(db::amministrazione::creaDatabase(p, nome, &e)) << nome.toStdString();
        ASSERT_FALSE(e.isEmpty());
        EXPECT_EQ(e.first().numero, db::Codice::Uso);
    }
    EXPECT_TRUE(QDir(cartella_.path()).entryList({QStringLiteral("*.mdf")}).size() == 1);
}

TEST_P(DbTest, UnaCreazioneCheNonPuoScrivereIlFileNonLasciaNulla)
{
    db::ParametriConnessione p = prova::parametri(GetParam(), cartella_.filePath(QStringLiteral("manca/ancora")));
    const QString nome = prova::nomeUnico("senzafile");
    QList<db::ErroreDb> e;
    EXPECT_FALSE(db::amministrazione::creaDatabase(p, nome, &e));
    ASSERT_FALSE(e.isEmpty());
    EXPECT_EQ(e.last().numero, db::Codice::FileDatabase) << prova::testo(e).toStdString();
    if (GetParam() == Motore::Postgres) {
        // The server database made before the marker failed is dropped again.
        EXPECT_EQ(c_.valore(QStringLiteral("select count(*) from pg_database where datname = ?"), {nome}).intero(), 0)
            << errori(c_);
    }
}

// Failures of the database itself, made for real on each engine, are told apart from a
// row the database refuses, and reach the user as an Italian sentence before the engine's
// own text.
TEST_P(DbTest, IGuastiDelDatabaseSonoDistintiDalleRigheRifiutate)
{
    const bool server = GetParam() == Motore::Postgres;
    auto ultimo = [](const Connessione& c) { return c.errori().isEmpty() ? db::ErroreDb{} : c.errori().last(); };

    // A duplicate key is a refused row, not a failure of the database.
    ASSERT_TRUE(c_.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QStringLiteral("A")}}));
    c_.pulisciErrori();
    EXPECT_FALSE(c_.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QStringLiteral("A")}}));
    EXPECT_EQ(db::guastoDi(c_.errori()), db::Guasto::Nessuno) << errori(c_);
    EXPECT_EQ(db::testoErrore(ultimo(c_)), ultimo(c_).descrizione);

    // A database that cannot be written.
    Connessione lettura;
    db::ParametriConnessione p = database_->parametri();
    p.soloLettura = true;
    ASSERT_TRUE(lettura.apri(p)) << errori(lettura);
    EXPECT_FALSE(lettura.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QStringLiteral("B")}}));
    EXPECT_EQ(db::guastoDi(lettura.errori()), db::Guasto::SoloLettura) << errori(lettura);
    const QString testo = db::testoErrore(ultimo(lettura));
    EXPECT_TRUE(testo.startsWith(QStringLiteral("Il database non può essere scritto"))) << testo.toStdString();
    EXPECT_TRUE(testo.endsWith(ultimo(lettura).descrizione)) << "the engine's text follows for the technician";

    // A full disk: the file's page limit on the embedded engine (the same error as a full
    // file system); on the server, a statement cut at its time limit and a lost connection.
    c_.pulisciErrori();
    if (!server) {
        ASSERT_TRUE(c_.esegui(QStringLiteral("pragma max_page_count = ") + QString::number(
                                  c_.valore(QStringLiteral("pragma page_count")).intero())));
        bool riuscito = true;
        for (int i = 0; i < 200 && riuscito; ++i)
            riuscito = c_.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QStringLiteral("P%1").arg(i)},
                                                               {QStringLiteral("note"), QString(500, QLatin1Char('x'))}});
        ASSERT_FALSE(riuscito);
        EXPECT_EQ(db::guastoDi(c_.errori()), db::Guasto::DiscoPieno) << errori(c_);
        return;
    }
    ASSERT_TRUE(c_.esegui(QStringLiteral("set statement_timeout = 50")));
    EXPECT_FALSE(c_.esegui(QStringLiteral("select pg_sleep(2)")));
    EXPECT_EQ(db::guastoDi(c_.errori()), db::Guasto::TempoScaduto) << errori(c_);
    ASSERT_TRUE(c_.esegui(QStringLiteral("set statement_timeout = 0")));
    c_.pulisciErrori();
    EXPECT_FALSE(c_.esegui(QStringLiteral("select pg_terminate_backend(pg_backend_pid())")));
    EXPECT_EQ(db::guastoDi(c_.errori()), db::Guasto::ConnessionePersa) << errori(c_);
    for (const db::ErroreDb& e : c_.errori())
        EXPECT_EQ(db::guastoDi(e), db::Guasto::ConnessionePersa) << e.descrizione.toStdString();
    // The next operation opens the connection again, with the same parameters.
    c_.pulisciErrori();
    EXPECT_TRUE(c_.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QStringLiteral("C")}}))
        << errori(c_);
}

// A connection the server closed while idle (a restart, its process ended) is found lost
// before the next operation sends anything, which then goes on on a new connection; a row
// read before that is not changed on the new connection: the change fails in words.
TEST_P(DbServerTest, UnaConnessioneChiusaDalServerSiRiapreAllaProssimaOperazione)
{
    Connessione altra;
    ASSERT_TRUE(apri(altra)) << errori(altra);
    auto termina = [&] {
        const qint64 processo = c_.valore(QStringLiteral("select pg_backend_pid()")).intero();
        ASSERT_TRUE(altra.esegui(QStringLiteral("select pg_terminate_backend(?)"), {processo})) << errori(altra);
        QThread::msleep(200);
        c_.pulisciErrori();
    };
    termina();
    EXPECT_TRUE(c_.esegui(QStringLiteral("update prog set prnumero = 1"))) << errori(c_);

    {
        Lettura l = c_.leggi(QStringLiteral("select * from prog where IDprog = ?"), {QStringLiteral("xx")});
        ASSERT_FALSE(l.fine()) << errori(c_);
        termina();
        EXPECT_FALSE(l.aggiorna({{QStringLiteral("prnumero"), 7}}));
        EXPECT_EQ(db::guastoDi(c_.errori()), db::Guasto::ConnessionePersa) << errori(c_);
        EXPECT_EQ(altra.valore(QStringLiteral("select prnumero from prog")).intero(), 1);
    }
    c_.pulisciErrori();
    EXPECT_EQ(c_.valore(QStringLiteral("select prnumero from prog")).intero(), 1) << errori(c_);
}

// A read still being gone through is part of an operation: a connection lost meanwhile
// is not opened again under it by another statement (which would end the read as if its
// rows were all there); that statement fails in words, the read gives all its rows, and
// the operation after it goes on on a new connection.
TEST_P(DbServerTest, UnaLetturaInCorsoNonFinisceInSilenzioConLaConnessione)
{
    for (const char* k : {"A", "B", "C"})
        ASSERT_TRUE(c_.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QString::fromLatin1(k)}}))
            << errori(c_);
    Connessione altra;
    ASSERT_TRUE(apri(altra)) << errori(altra);
    const qint64 processo = c_.valore(QStringLiteral("select pg_backend_pid()")).intero();
    {
        Lettura l = c_.leggi(QStringLiteral("select codice from articoli order by codice"));
        ASSERT_FALSE(l.fine()) << errori(c_);
        ASSERT_TRUE(altra.esegui(QStringLiteral("select pg_terminate_backend(?)"), {processo})) << errori(altra);
        QThread::msleep(200);
        c_.pulisciErrori();
        bool ok = true;
        c_.valore(QStringLiteral("select count(*) from prog"), {}, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(db::guastoDi(c_.errori()), db::Guasto::ConnessionePersa) << errori(c_);
        QStringList codici{l.campo(0).testo()};
        while (l.prossima())
            codici << l.campo(0).testo();
        EXPECT_EQ(codici, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    }
    c_.pulisciErrori();
    EXPECT_EQ(c_.valore(QStringLiteral("select count(*) from articoli")).intero(), 3) << errori(c_);
    EXPECT_NE(c_.valore(QStringLiteral("select pg_backend_pid()")).intero(), processo);
}

// A caller that runs statements of its own on the Qt connection (qtPerIstruzioniProprie)
// holds them on that connection: once it is lost, the layer does not open another one
// under them, where they would fail as anything but a lost connection. The loss is said as such to the layer's
// statements and to the caller's, and nothing the caller sends is stored.
TEST_P(DbServerTest, UnaConnessioneUsataDirettamenteNonSiRiapreSottoLeSueIstruzioni)
{
    Connessione altra;
    ASSERT_TRUE(apri(altra)) << errori(altra);
    QSqlQuery q(c_.qtPerIstruzioniProprie());
    ASSERT_TRUE(q.prepare(QStringLiteral("update prog set prnumero = prnumero + 1")));
    const qint64 processo = c_.valore(QStringLiteral("select pg_backend_pid()")).intero();
    ASSERT_TRUE(altra.esegui(QStringLiteral("select pg_terminate_backend(?)"), {processo})) << errori(altra);
    QThread::msleep(200);
    c_.pulisciErrori();
    bool ok = true;
    c_.valore(QStringLiteral("select count(*) from prog"), {}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(db::guastoDi(c_.errori()), db::Guasto::ConnessionePersa) << errori(c_);
    EXPECT_FALSE(q.exec());
    EXPECT_EQ(db::guastoDi(c_.erroreDi(q.lastError())), db::Guasto::ConnessionePersa)
        << q.lastError().text().toStdString();
    EXPECT_EQ(altra.valore(QStringLiteral("select prnumero from prog")).intero(), 0);
}

// How long fai takes (ms) while the server process processo is stopped (SIGSTOP): it
// does not answer at all, as on a machine that hung. The process is resumed after 15 s
// in any case, so that a wait without bound ends too, and fails its test. -1 when the
// process cannot be stopped (the server is on another machine).
qint64 durataConProcessoFermo(qint64 processo, const std::function<void()>& fai)
{
    const auto pid = static_cast<pid_t>(processo);
    if (::kill(pid, SIGSTOP) != 0)
        return -1;
    std::atomic<bool> fatto{false};
    std::thread riprendi([&] {
        for (int i = 0; i < 150 && !fatto; ++i)
            QThread::msleep(100);
        ::kill(pid, SIGCONT);
    });
    QElapsedTimer orologio;
    orologio.start();
    fai();
    const qint64 durata = orologio.elapsed();
    fatto = true;
    riprendi.join();
    return durata;
}

// The client side of a server connection cut (its socket shut, as a network that fails)
// once the server process processo sleeps in a statement: from a thread of its own, with
// a connection of the client library of its own.
std::thread tagliaQuandoDorme(qint64 processo, int socket)
{
    return std::thread([processo, socket] {
        QString host;
        int porta = -1;
        db::dividiServer(prova_supporto::serverPg(), &host, &porta);
        const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=postgres user=%3 password=%4")
                                    .arg(host)
                                    .arg(porta)
                                    .arg(qEnvironmentVariable("TEST_PG_USER"), qEnvironmentVariable("TEST_PG_PASSWORD"))
                                    .toUtf8();
        PGconn* pg = PQconnectdb(info.constData());
        const QByteArray dorme = QStringLiteral("select 1 from pg_stat_activity where pid = %1 and wait_event = 'PgSleep'")
                                     .arg(processo)
                                     .toUtf8();
        for (int i = 0; i < 500 && PQstatus(pg) == CONNECTION_OK; ++i) {
            PGresult* r = PQexec(pg, dorme.constData());
            const bool si = PQntuples(r) == 1;
            PQclear(r);
            if (si) {
                ::shutdown(socket, SHUT_RDWR);
                break;
            }
            QThread::msleep(10);
        }
        PQfinish(pg);
    });
}

// A connection cut under a statement is a lost connection, known by the connection's
// state whatever language the client library speaks (it gives no condition code then):
// said with the Italian sentence, the library's text after it whole; at the COMMIT the
// transaction's fate is not known here. The next operation goes on on a new connection.
// The same for a statement a caller runs on the Qt connection itself (the import's).
TEST_P(DbServerTest, UnaConnessioneTagliataSottoUnIstruzioneEPersa)
{
    // Every COMMIT that stores an article held a second, long enough to cut it.
    for (const char* s : {"create function trattieni() returns trigger language plpgsql as "
                          "$$ begin perform pg_sleep(1); return null; end $$",
                          "create constraint trigger trattieni after insert on articoli deferrable initially "
                          "deferred for each row execute function trattieni()"})
        ASSERT_TRUE(c_.esegui(QString::fromLatin1(s))) << errori(c_);
    enum class Dove { Istruzione, Commit, QtDiretta };
    const std::pair<const char*, Dove> casi[] = {
        {"a statement of the layer", Dove::Istruzione},
        {"the COMMIT", Dove::Commit},
        {"a statement on the Qt connection", Dove::QtDiretta},   // last: the layer reopens no more
    };
    for (const auto& [nome, dove] : casi) {
        SCOPED_TRACE(nome);
        c_.pulisciErrori();
        bool ok = false;
        const qint64 processo = c_.valore(QStringLiteral("select pg_backend_pid()"), {}, &ok).intero();
        ASSERT_TRUE(ok) << errori(c_);
        QSqlDatabase qt = std::as_const(c_).qt();
        std::thread taglio = tagliaQuandoDorme(processo, PQsocket(db::connessioneServer(qt)));
        switch (dove) {
        case Dove::Istruzione:
            EXPECT_FALSE(c_.esegui(QStringLiteral("select pg_sleep(5)")));
            break;
        case Dove::Commit:
            ASSERT_TRUE(c_.iniziaTransazione()) << errori(c_);
            ASSERT_TRUE(c_.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QStringLiteral("T")}}));
            EXPECT_FALSE(c_.confermaTransazione());
            EXPECT_TRUE(c_.confermaIncerta());
            break;
        case Dove::QtDiretta: {
            QSqlQuery q(c_.qtPerIstruzioniProprie());
            EXPECT_FALSE(q.exec(QStringLiteral("select pg_sleep(5)")));
            c_.aggiungiErrore(c_.erroreDi(q.lastError()));
            break;
        }
        }
        taglio.join();
        ASSERT_FALSE(c_.errori().isEmpty());
        for (const db::ErroreDb& e : c_.errori()) {
            EXPECT_EQ(db::guastoDi(e), db::Guasto::ConnessionePersa) << e.descrizione.toStdString();
            EXPECT_FALSE(e.descrizione.isEmpty());
            EXPECT_FALSE(e.descrizione.endsWith(QStringLiteral("()"))) << e.descrizione.toStdString();
        }
        const QString testo = db::testoErrori(c_.errori());
        EXPECT_TRUE(testo.startsWith(db::descrizioneGuasto(db::Guasto::ConnessionePersa) + u'\n')) << testo.toStdString();
        // Closed without a word of the server: the network is among the causes, the
        // server named as the connection names it; no administrator was involved.
        EXPECT_TRUE(testo.contains(QStringLiteral("Il server del database \"%1\" non risponde più: la connessione si "
                                                  "è chiusa senza un motivo detto dal server (si è interrotta la rete "
                                                  "fra questo computer e il server, oppure il server si è arrestato).")
                                       .arg(c_.parametri().server.trimmed())))
            << testo.toStdString();
        EXPECT_FALSE(testo.contains(QStringLiteral("amministratore"))) << testo.toStdString();
        c_.pulisciErrori();
        if (dove != Dove::QtDiretta) {
            EXPECT_NE(c_.valore(QStringLiteral("select pg_backend_pid()")).intero(), processo) << errori(c_);
        }
    }
}

// One connection to the test server relayed through a port of this machine, which counts
// what the client still sends once the server has closed its side: the server's end of
// the stream reaches the client, which may still write.
class Inoltro {
public:
    Inoltro()
    {
        ascolto_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (ascolto_ < 0 || ::bind(ascolto_, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(ascolto_, 1) != 0
            || ::getsockname(ascolto_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        porta_ = ntohs(a.sin_port);
        filo_ = std::thread([this] { inoltra(); });
    }
    ~Inoltro()
    {
        fine_ = true;
        if (filo_.joinable())
            filo_.join();
        ::close(ascolto_);
    }
    int porta() const { return porta_; }
    bool serverChiuso() const { return serverChiuso_; }
    qint64 inviatiDopo() const { return inviatiDopo_; }

private:
    static int alServer()
    {
        QString host;
        int porta = -1;
        db::dividiServer(prova_supporto::serverPg(), &host, &porta);
        porta = porta > 0 ? porta : 5432;
        if (host.startsWith(u'/')) {
            const QByteArray percorso = (host + QStringLiteral("/.s.PGSQL.%1").arg(porta)).toLocal8Bit();
            sockaddr_un un{};
            un.sun_family = AF_UNIX;
            std::memcpy(un.sun_path, percorso.constData(), std::min(sizeof un.sun_path - 1, size_t(percorso.size())));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&un), sizeof un) == 0)
                return fd;
            ::close(fd);
            return -1;
        }
        addrinfo suggerimenti{};
        suggerimenti.ai_socktype = SOCK_STREAM;
        addrinfo* elenco = nullptr;
        if (::getaddrinfo(host.toLocal8Bit().constData(), QByteArray::number(porta).constData(), &suggerimenti,
                          &elenco) != 0)
            return -1;
        int fd = -1;
        for (addrinfo* a = elenco; a && fd < 0; a = a->ai_next) {
            fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
                ::close(fd);
                fd = -1;
            }
        }
        ::freeaddrinfo(elenco);
        return fd;
    }
    // One connection after another (the log-on's own try ends before the connection it
    // opens); what it counts is the last one's.
    void inoltra()
    {
        while (!fine_)
            if (!inoltraUna())
                return;
    }
    bool inoltraUna()
    {
        int cliente = -1;
        for (int i = 0; i < 300 && cliente < 0 && !fine_; ++i) {
            pollfd pf{ascolto_, POLLIN, 0};
            if (::poll(&pf, 1, 100) == 1)
                cliente = ::accept4(ascolto_, nullptr, nullptr, SOCK_CLOEXEC);
        }
        serverChiuso_ = false;
        inviatiDopo_ = 0;
        int server = cliente < 0 ? -1 : alServer();
        char b[16384];
        while (cliente >= 0 && !fine_) {
            pollfd pf[2] = {{cliente, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(pf, server >= 0 ? 2 : 1, 100) <= 0)
                continue;
            if (pf[0].revents) {
                const ssize_t n = ::recv(cliente, b, sizeof b, 0);
                if (n <= 0)
                    break;
                if (server >= 0)
                    ::send(server, b, size_t(n), MSG_NOSIGNAL);
                else
                    inviatiDopo_ += n;
            }
            if (server >= 0 && pf[1].revents) {
                const ssize_t n = ::recv(server, b, sizeof b, 0);
                if (n > 0) {
                    ::send(cliente, b, size_t(n), MSG_NOSIGNAL);
                } else {
                    ::close(server);
                    server = -1;
                    ::shutdown(cliente, SHUT_WR);
                    serverChiuso_ = true;
                }
            }
        }
        if (server >= 0)
            ::close(server);
        if (cliente >= 0)
            ::close(cliente);
        return cliente >= 0;
    }

    int ascolto_ = -1;
    int porta_ = 0;
    std::atomic<bool> fine_{false};
    std::atomic<bool> serverChiuso_{false};
    std::atomic<qint64> inviatiDopo_{0};
    std::thread filo_;
};

// A connection that the server closed under a transaction is closed without a word more
// to it: the server has let its statements go and rolled the transaction back with it,
// and neither would be sent but into a stream that has ended.
TEST_P(DbServerTest, UnaConnessioneChiusaDalServerSiChiudeSenzaMandargliAltro)
{
    Inoltro inoltro;
    ASSERT_GT(inoltro.porta(), 0);
    db::ParametriConnessione p = database_->parametri();
    p.server = QStringLiteral("127.0.0.1:%1").arg(inoltro.porta());
    Connessione c;
    ASSERT_TRUE(c.apri(p)) << errori(c);
    ASSERT_TRUE(c.iniziaTransazione()) << errori(c);
    const qint64 processo = c.valore(QStringLiteral("select pg_backend_pid()")).intero();
    ASSERT_TRUE(c_.esegui(QStringLiteral("select pg_terminate_backend(?)"), {processo})) << errori(c_);
    for (int i = 0; i < 100 && !inoltro.serverChiuso(); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(inoltro.serverChiuso());
    c.chiudi();
    QThread::msleep(200);
    EXPECT_EQ(inoltro.inviatiDopo(), 0);
}

// A server that does not answer at all (its process stopped): the wait ends past the
// statement limit with the connection given up, said in Italian, and the next operation
// goes on on a new connection.
TEST_P(DbServerTest, UnServerCheNonRispondeNonTrattieneOltreIlLimite)
{
    Connessione c;
    ASSERT_TRUE(apri(c, 1)) << errori(c);   // statements end at 2 s, the wait at 4 s
    const qint64 processo = c.valore(QStringLiteral("select pg_backend_pid()")).intero();
    const qint64 attesa = durataConProcessoFermo(
        processo, [&] { EXPECT_FALSE(c.esegui(QStringLiteral("update prog set prnumero = prnumero + 1"))); });
    if (attesa < 0)
        GTEST_SKIP() << "the test server's processes are not on this machine";
    EXPECT_GE(attesa, 3000);
    EXPECT_LT(attesa, 8000);
    EXPECT_EQ(db::guastoDi(c.errori()), db::Guasto::ConnessionePersa) << errori(c);
    EXPECT_TRUE(db::testoErrori(c.errori()).startsWith(db::descrizioneGuasto(db::Guasto::ConnessionePersa)))
        << db::testoErrori(c.errori()).toStdString();
    // The program gave the connection up: its own sentence is the one error, in place of
    // what the client library made of the cut.
    ASSERT_EQ(c.errori().size(), 1) << errori(c);
    EXPECT_EQ(c.errori().first().descrizione,
              QStringLiteral("Il server del database \"%1\" non ha risposto entro 4 secondi: il programma ha chiuso "
                             "la connessione.")
                  .arg(c.parametri().server.trimmed()));
    EXPECT_EQ(c.errori().first().erroreNativo, db::Nativo::ServerNonAttivo);

    c.pulisciErrori();
    EXPECT_TRUE(c.esegui(QStringLiteral("update prog set prnumero = prnumero + 1"))) << errori(c);
    EXPECT_NE(c.valore(QStringLiteral("select pg_backend_pid()")).intero(), processo);
    // (The stopped process, once resumed, may still run the first statement it was sent.)
    EXPECT_GE(c.valore(QStringLiteral("select prnumero from prog")).intero(), 1);
}

// A connection the program gave up at its bound: that is the one cause its errors give,
// whatever else failed on it afterwards (a read gone through row by row, whose failed
// answer is read past the bound, would add the client library's guess of a server that
// closed the connection), so that a box listing them tells one cause.
TEST_P(DbServerTest, UnaConnessioneLasciataDalProgrammaDaUnaSolaCausa)
{
    Connessione c;
    ASSERT_TRUE(apri(c, 1)) << errori(c);   // the wait ends at 4 s
    ASSERT_TRUE(c.esegui(QStringLiteral("insert into articoli (codice) values (?)"), {QStringLiteral("A")}))
        << errori(c);
    const qint64 processo = c.valore(QStringLiteral("select pg_backend_pid()")).intero();
    const qint64 attesa = durataConProcessoFermo(processo, [&] {
        EXPECT_FALSE(c.scorri(QStringLiteral("select codice from articoli where codice <> ?"), {QStringLiteral("x")},
                              [](const db::Riga&) {}));
    });
    if (attesa < 0)
        GTEST_SKIP() << "the test server's processes are not on this machine";
    QStringList cause;
    for (const db::ErroreDb& e : c.errori())
        if (!cause.contains(e.descrizione))
            cause << e.descrizione;
    EXPECT_EQ(cause.join(u'\n').toStdString(),
              QStringLiteral("Il server del database \"%1\" non ha risposto entro 4 secondi: il programma ha chiuso "
                             "la connessione.")
                  .arg(c.parametri().server.trimmed())
                  .toStdString());
}

// A batch whose sending fails midway leaves no connection in the middle of it: cut by the
// relay after some bytes of the batch, or with a statement the client library refuses to
// send after others went. The batch fails, nothing of it is written (the statements sent
// went without the point that would commit them), and the next statement works, on a new
// connection.
TEST_P(DbServerTest, UnLottoInterrottoNellInvioNonLasciaLaConnessioneAMeta)
{
    enum class Guasto { Taglio, Rifiuto };
    const std::pair<const char*, Guasto> casi[] = {
        {"link cut by the relay", Guasto::Taglio},
        {"a statement the library does not send", Guasto::Rifiuto},
    };
    for (const auto& [nome, guasto] : casi) {
        SCOPED_TRACE(nome);
        prova_supporto::Staffetta staffetta;
        ASSERT_TRUE(staffetta.pronta());
        db::ParametriConnessione p = database_->parametri();
        p.server = staffetta.server();
        Connessione c;
        ASSERT_TRUE(c.apri(p)) << errori(c);
        const qint64 processo = c.valore(QStringLiteral("select pg_backend_pid()")).intero();
        db::Lotto lotto(c);
        lotto.esegui(QStringLiteral("insert into articoli (codice) values (?)"), {QStringLiteral("A")});
        if (guasto == Guasto::Taglio) {
            // Answers of some hundreds of kilobytes, against a cut after twenty.
            const QString lungo(200, u'x');
            for (int i = 0; i < 3000; ++i)
                lotto.leggi(QStringLiteral("select cast(? as text)"), {lungo});
            staffetta.tagliaDopo(20000, 1);
        } else {
            // More values than the protocol counts: never sent.
            QVariantList valori;
            for (int i = 0; i < 65536; ++i)
                valori << i;
            lotto.leggi(QStringLiteral("select ") + db::segni(valori.size()), valori);
        }
        lotto.esegui(QStringLiteral("insert into articoli (codice) values (?)"), {QStringLiteral("B")});
        EXPECT_FALSE(lotto.invia());
        EXPECT_FALSE(c.errori().isEmpty());
        staffetta.tagliaDopo(-1, 0);
        c.pulisciErrori();
        bool ok = false;
        const qint64 dopo = c.valore(QStringLiteral("select pg_backend_pid()"), {}, &ok).intero();
        EXPECT_TRUE(ok) << errori(c);
        EXPECT_NE(dopo, processo);
        EXPECT_EQ(c.valore(QStringLiteral("select count(*) from articoli")).intero(), 0) << errori(c);
        EXPECT_TRUE(c.errori().isEmpty()) << errori(c);
    }
}

// What lets a connection's statements go also waits on the server (it tells the server
// to free each prepared statement): on a server that does not answer it ends within the
// same bound as a statement, the closing of the connection (at the program's end) as
// well as the end of a read whose statement was prepared for it alone (another read of
// the same text holding the shared one).
TEST_P(DbServerTest, SuUnServerCheNonRispondeLeIstruzioniSiLascianoEntroIlLimite)
{
    const QString lettura = QStringLiteral("select codice from articoli where codice <> ? order by codice");
    struct Caso {
        const char* nome;
        // Done on the server stopped; c or the reads held go.
        std::function<void(std::unique_ptr<Connessione>&, std::optional<Lettura>&)> fine;
    };
    const Caso casi[] = {
        {"chiusura", [](std::unique_ptr<Connessione>& c, std::optional<Lettura>&) { c.reset(); }},
        {"lettura", [](std::unique_ptr<Connessione>&, std::optional<Lettura>& l) { l.reset(); }},
    };
    for (const char* k : {"A", "B"})
        ASSERT_TRUE(c_.aggiungiPerNome(QStringLiteral("articoli"), {{QStringLiteral("codice"), QString::fromLatin1(k)}}))
            << errori(c_);
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        auto c = std::make_unique<Connessione>();
        ASSERT_TRUE(apri(*c, 1)) << errori(*c);   // the wait ends at 4 s
        ASSERT_TRUE(c->esegui(QStringLiteral("update prog set prnumero = ?"), {1})) << errori(*c);
        Lettura prima = c->leggi(lettura, {QStringLiteral("x")});
        std::optional<Lettura> seconda = c->leggi(lettura, {QStringLiteral("y")});
        ASSERT_FALSE(prima.fine()) << errori(*c);
        ASSERT_FALSE(seconda->fine()) << errori(*c);
        const qint64 processo = c->valore(QStringLiteral("select pg_backend_pid()")).intero();
        const qint64 attesa = durataConProcessoFermo(processo, [&] { caso.fine(c, seconda); });
        if (attesa < 0)
            GTEST_SKIP() << "the test server's processes are not on this machine";
        EXPECT_LT(attesa, 8000);
    }
}

// The bound of an operation ends a wait on a server that does not answer by shutting
// the connection's socket down. The client library closes that socket itself when it
// finds the connection gone, and its number goes to the next descriptor opened (another
// connection, the display's): a bound that runs out afterwards shuts down what was the
// connection's, never what now has its number.
TEST_P(DbServerTest, IlLimiteDellAttesaNonToccaIlDescrittoreCheHaPresoIlNumeroDellaConnessione)
{
    Connessione c;
    ASSERT_TRUE(apri(c, 1)) << errori(c);   // the wait ends at 4 s
    const qint64 processo = c.valore(QStringLiteral("select pg_backend_pid()")).intero();
    QSqlDatabase qt = std::as_const(c).qt();
    const int presa = PQsocket(db::connessioneServer(qt));
    ASSERT_GE(presa, 0);
    std::vector<int> aperti;
    int coppia[2] = {-1, -1};
    {
        Connessione::Attesa attesa(c, QStringLiteral("prova"));
        ASSERT_TRUE(c_.esegui(QStringLiteral("select pg_terminate_backend(?)"), {processo})) << errori(c_);
        QThread::msleep(200);
        bool ok = true;
        c.valore(QStringLiteral("select 1"), {}, &ok);
        ASSERT_FALSE(ok);
        ASSERT_EQ(::fcntl(presa, F_GETFD), -1) << "the client library kept its socket";
        // Descriptors until one takes the socket's number.
        while (coppia[0] != presa && coppia[1] != presa && aperti.size() < 64) {
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, coppia), 0);
            aperti.insert(aperti.end(), {coppia[0], coppia[1]});
        }
        ASSERT_TRUE(coppia[0] == presa || coppia[1] == presa);
        QThread::msleep(5000);   // past the bound, still armed
    }
    // The bound did run out while armed, and said so.
    const QString detto = prova::testo(c.errori());
    EXPECT_TRUE(detto.contains(QStringLiteral("non ha risposto entro"))) << detto.toStdString();
    const int altra = coppia[0] == presa ? coppia[1] : coppia[0];
    char b = 0;
    EXPECT_EQ(::send(presa, "x", 1, MSG_NOSIGNAL), 1) << std::strerror(errno);
    EXPECT_EQ(::recv(altra, &b, 1, MSG_DONTWAIT), 1);
    EXPECT_EQ(::send(altra, "y", 1, MSG_NOSIGNAL), 1) << std::strerror(errno);
    EXPECT_EQ(::recv(presa, &b, 1, MSG_DONTWAIT), 1);
    for (int d : aperti)
        ::close(d);
}

// The bound holds a descriptor of its own on the connection's socket while the connection
// is open: a closed connection (the object kept, to be opened again) holds none, so that
// the socket goes with the connection.
TEST_P(DbServerTest, UnaConnessioneChiusaNonTrattieneIlSuoSocket)
{
    auto descrittori = [] {
        return QDir(QStringLiteral("/proc/self/fd"))
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
            .size();
    };
    const qsizetype prima = descrittori();
    Connessione c;
    ASSERT_TRUE(apri(c)) << errori(c);
    bool ok = false;
    c.valore(QStringLiteral("select 1"), {}, &ok);
    ASSERT_TRUE(ok) << errori(c);
    c.chiudi();
    EXPECT_EQ(descrittori(), prima);
}

// The settling rule, whatever the id's status: a mark that is there means committed; one
// that is not there means rolled back only once the transaction has ended (its lock had);
// a database without the table of marks leaves it never to be known; nothing read is not
// known yet.
TEST(EsitoTransazione, LaMarcaDecideQuandoLaTransazioneNonPuoPiuConfermare)
{
    using E = db::EsitoTransazione;
    using S = db::StatoTransazione;
    using M = db::Marca;
    const std::optional<S> stati[] = {std::nullopt, S::InCorso, S::Conclusa};
    const std::optional<M> marche[] = {std::nullopt, M::Presente, M::Assente, M::TabellaMancante};
    // Rows: the state of the transaction as above; columns: the marks as above.
    const E attesi[3][4] = {
        {E::Ignoto, E::Confermata, E::Ignoto, E::Indeterminabile},
        {E::Ignoto, E::Confermata, E::Ignoto, E::Indeterminabile},
        {E::Ignoto, E::Confermata, E::Annullata, E::Indeterminabile},
    };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(db::decidiEsito(stati[i], marche[j]), attesi[i][j]) << "stato " << i << ", marca " << j;
}

// On the server: a mark that is there decides at once; one that is not there is read again
// only once the transaction that holds its mark's lock has ended, and a transaction still
// open past the bound is not known yet, its process left alone; a COMMIT that ends while the
// settling waits is found committed; the lock the settling took is let go.
TEST_P(DbServerTest, IlBloccoDellaMarcaDiceQuandoLeggerlaDiNuovo)
{
    using E = db::EsitoTransazione;
    using M = db::Marca;
    ASSERT_TRUE(c_.esegui(QStringLiteral("create table marche_prova (marca text primary key)"))) << errori(c_);
    Connessione c;
    ASSERT_TRUE(apri(c, 1)) << errori(c);   // a transaction still open is waited for half a second
    const QString marca = QStringLiteral("cassa1.\u00e8'una marca");
    auto leggi = [&](Connessione& cc) -> std::optional<M> {
        bool ok = false;
        const Campo n = cc.valore(QStringLiteral("select count(*) from marche_prova where marca = ?"), {marca}, &ok);
        if (!ok)
            return std::nullopt;
        return n.intero() > 0 ? M::Presente : M::Assente;
    };

    // Still open, its mark written but not committed: not known yet, and it commits after.
    Connessione t;
    ASSERT_TRUE(apri(t)) << errori(t);
    ASSERT_TRUE(t.iniziaTransazione()) << errori(t);
    ASSERT_TRUE(t.segnaTransazione(marca)) << errori(t);
    ASSERT_TRUE(t.esegui(QStringLiteral("insert into marche_prova values (?)"), {marca})) << errori(t);
    int letture = 0;
    QElapsedTimer orologio;
    orologio.start();
    EXPECT_EQ(db::esitoTransazione(c, marca, [&](Connessione& cc) { ++letture; return leggi(cc); }), E::Ignoto);
    EXPECT_LT(orologio.elapsed(), 3000);
    EXPECT_EQ(letture, 1) << "the mark was read again while the transaction could still commit";
    EXPECT_TRUE(c.errori().isEmpty()) << errori(c);
    EXPECT_TRUE(t.inTransazione());

    // Rolled back: not there once its lock is had.
    ASSERT_TRUE(t.annullaTransazione()) << errori(t);
    letture = 0;
    EXPECT_EQ(db::esitoTransazione(c, marca, [&](Connessione& cc) { ++letture; return leggi(cc); }), E::Annullata);
    EXPECT_EQ(letture, 2);

    // Its COMMIT held (here by the transaction itself, which commits a moment later in
    // another thread) while the settling waits: committed.
    std::atomic<bool> segnata{false};
    std::thread posta([&] {
        Connessione p;
        if (!apri(p) || !p.iniziaTransazione() || !p.segnaTransazione(marca)
            || !p.esegui(QStringLiteral("insert into marche_prova values (?)"), {marca})) {
            segnata = true;
            return;
        }
        segnata = true;
        QThread::msleep(300);
        p.confermaTransazione();
    });
    while (!segnata)
        QThread::msleep(5);
    Connessione lenta;
    ASSERT_TRUE(apri(lenta)) << errori(lenta);
    orologio.restart();
    EXPECT_EQ(db::esitoTransazione(lenta, marca, leggi), E::Confermata) << errori(lenta);
    EXPECT_GE(orologio.elapsed(), 200);
    posta.join();

    // The lock goes with the settling: a posting with the same mark takes it at once.
    ASSERT_TRUE(t.iniziaTransazione(200)) << errori(t);
    EXPECT_TRUE(t.segnaTransazione(marca)) << errori(t);
    t.annullaTransazione();

    // A mark that is there, or no table of marks, or nothing read, needs no lock.
    for (const std::optional<M> m : {std::optional<M>(M::Presente), std::optional<M>(M::TabellaMancante),
                                     std::optional<M>()}) {
        letture = 0;
        const E esito = db::esitoTransazione(c, marca, [&](Connessione&) {
            ++letture;
            return m;
        });
        EXPECT_EQ(esito, m == M::Presente ? E::Confermata : m == M::TabellaMancante ? E::Indeterminabile : E::Ignoto);
        EXPECT_EQ(letture, 1);
    }
}

// A read that the embedded engine's driver keeps prepared, of every column of a table to
// which another connection adds a column between two runs, and one prepared anew after
// it: each reads the table as it is now, the new column too. In a process of its own, for
// enough rounds that a read which wrote past its row one time in five would not go unseen.
TEST_P(DbFileTest, UnaLetturaDelDriverDopoUnaColonnaAggiuntaDaUnAltraConnessione)
{
    ASSERT_TRUE(c_.esegui(QStringLiteral("insert into articoli (codice, descrizione) values (?, ?)"),
                          {QStringLiteral("A1"), QStringLiteral("penna")}));
    Connessione altra;
    ASSERT_TRUE(apri(altra)) << errori(altra);
    const QString tutte = QStringLiteral("select * from articoli where codice = ?");
    auto colonne = [&](const QString& sql) {
        Lettura l = c_.leggi(sql, {QStringLiteral("A1")});
        return l.valida() && !l.fine() && l.campo(QStringLiteral("descrizione")).testo() == QLatin1String("penna")
                   ? l.numeroCampi()
                   : -1;
    };
    std::fflush(nullptr);
    const pid_t figlio = ::fork();
    if (figlio == 0) {
        int prima = colonne(tutte);
        for (int g = 0; g < 30; ++g) {
            if (!altra.esegui(QStringLiteral("alter table articoli add column aggiunta_%1 integer").arg(g)))
                ::_exit(2);
            const QString nuova = tutte + QStringLiteral(" and %1 = %1").arg(g);
            if (colonne(tutte) != prima + 1 || colonne(nuova) != prima + 1)
                ::_exit(3);
            ++prima;
        }
        ::_exit(0);
    }
    ASSERT_GT(figlio, 0);
    int stato = -1;
    ASSERT_EQ(::waitpid(figlio, &stato, 0), figlio);
    EXPECT_FALSE(WIFSIGNALED(stato)) << "segnale " << WTERMSIG(stato);
    EXPECT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0) << WEXITSTATUS(stato);
}

// A company file, or its folder, that the user cannot write is said when the database is
// opened, not at the first posting. Tried as an ordinary user (a child process that gives
// up the test's rights), since the superuser writes whatever the permissions say.
TEST_P(DbFileTest, UnFileOUnaCartellaSenzaScritturaSonoDettiAllApertura)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the test gives up the superuser's rights";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const db::ParametriConnessione p = database_->parametri();
    const QString file = db::fileDatabaseLocale(p.cartella, p.database);
    struct Caso {
        QFile::Permissions cartella;
        QFile::Permissions file;
        const char* detto;
    };
    const QFile::Permissions tutti = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther | QFile::ExeOwner
                                     | QFile::ExeGroup | QFile::ExeOther;
    const QFile::Permissions scrivibile = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    const Caso casi[] = {
        {tutti, tutti | scrivibile, "la cartella .* non pu"},
        {tutti | scrivibile, tutti, "permesso negato sul file"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.detto);
        ASSERT_TRUE(QFile::setPermissions(p.cartella, c.cartella));
        ASSERT_TRUE(QFile::setPermissions(file, c.file));
        EXPECT_EXIT(
            {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    std::_Exit(3);
                Connessione ordinaria;
                const bool aperta = ordinaria.apri(p);
                std::fprintf(stderr, "%s\n", ordinaria.ultimoErrore().toUtf8().constData());
                std::_Exit(aperta ? 1 : db::guastoDi(ordinaria.errori()) == db::Guasto::Nessuno ? 0 : 2);
            },
            ::testing::ExitedWithCode(0), c.detto);
        QFile::setPermissions(p.cartella, tutti | QFile::WriteOwner);
        QFile::setPermissions(file, tutti | QFile::WriteOwner);
    }
}

// A database made for an import says so from the moment it exists until the import is
// concluded; one made otherwise never does, nor does a copy of a marked database's schema.
TEST_P(DbTest, LImportazioneSegnaIlDatabaseFinoAllaSuaConclusione)
{
    namespace amm = db::amministrazione;
    auto incompleta = [this](const QString& nome) -> std::optional<bool> {
        Connessione c;
        if (!c.apri(prova::parametri(GetParam(), cartella_.path(), nome))) {
            ADD_FAILURE() << errori(c);
            return std::nullopt;
        }
        return amm::importazioneIncompleta(c);
    };
    EXPECT_EQ(amm::importazioneIncompleta(c_), std::optional<bool>(false)) << errori(c_);

    const db::ParametriConnessione p = prova::parametri(GetParam(), cartella_.path());
    const QString nome = prova::nomeUnico("importa'ta");
    QList<db::ErroreDb> e;
    ASSERT_TRUE(amm::creaDatabase(p, nome, &e, amm::Creazione::Importazione)) << prova::testo(e).toStdString();
    EXPECT_EQ(incompleta(nome), std::optional<bool>(true));
    // Only the database itself is left in the folder, whatever the engine wrote on the way.
    EXPECT_EQ(QDir(cartella_.path()).entryList(QDir::Files | QDir::Hidden).filter(nome), QStringList{nome + ".mdf"});
    // Never over an existing name, marked or not.
    e.clear();
    EXPECT_FALSE(amm::creaDatabase(p, nome, &e, amm::Creazione::Importazione));
    EXPECT_TRUE(prova::haNativo(e, db::Nativo::DatabaseEsistente)) << prova::testo(e).toStdString();
    e.clear();
    EXPECT_FALSE(amm::creaDatabase(p, database_->nome(), &e, amm::Creazione::Importazione));
    EXPECT_TRUE(prova::haNativo(e, db::Nativo::DatabaseEsistente)) << prova::testo(e).toStdString();
    EXPECT_EQ(incompleta(database_->nome()), std::optional<bool>(false));

    {
        // The schema copy keeps the mark of its target and does not carry its source's.
        Connessione marcato;
        ASSERT_TRUE(marcato.apri(prova::parametri(GetParam(), cartella_.path(), nome))) << errori(marcato);
        ASSERT_TRUE(amm::copiaSchema(c_, marcato)) << errori(marcato);
        EXPECT_EQ(amm::importazioneIncompleta(marcato), std::optional<bool>(true));
        prova::Database copia(GetParam(), cartella_.path(), "dalmarcato");
        ASSERT_TRUE(copia.creato()) << copia.errori().toStdString();
        Connessione c;
        ASSERT_TRUE(c.apri(copia.parametri())) << errori(c);
        ASSERT_TRUE(amm::copiaSchema(marcato, c)) << errori(c);
        EXPECT_EQ(amm::importazioneIncompleta(c), std::optional<bool>(false));
    }

    e.clear();
    ASSERT_TRUE(amm::concludiImportazione(p, nome, &e)) << prova::testo(e).toStdString();
    EXPECT_EQ(incompleta(nome), std::optional<bool>(false));
    e.clear();
    EXPECT_TRUE(amm::eliminaDatabase(p, nome, &e)) << prova::testo(e).toStdString();
    // A database that is not there cannot be concluded.
    e.clear();
    EXPECT_FALSE(amm::concludiImportazione(p, nome, &e));
    EXPECT_FALSE(e.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Motori, DbTest, ::testing::Values(Motore::Sqlite, Motore::Postgres), nomeMotore);
INSTANTIATE_TEST_SUITE_P(Motori, DbServerTest, ::testing::Values(Motore::Postgres), nomeMotore);
INSTANTIATE_TEST_SUITE_P(Motori, DbFileTest, ::testing::Values(Motore::Sqlite), nomeMotore);

// ---------------------------------------------------------------- opening and its errors

// A write past the process's file size limit (ulimit -f, with SIGXFSZ ignored as the
// programs do) is refused like a write to a full disk: the engine's full-database error,
// not a generic I/O error; nothing of the statement is written.
TEST(ApriSqlite, UnLimiteDellaDimensioneDeiFileComeUnDiscoPieno)
{
    QTemporaryDir cartella;
    prova::Database d(Motore::Sqlite, cartella.path());
    ASSERT_TRUE(d.creato()) << d.errori().toStdString();
    Connessione c;
    ASSERT_TRUE(c.apri(d.parametri())) << prova::testo(c.errori()).toStdString();
    ASSERT_TRUE(c.esegui(QStringLiteral("create table t (x text)")));
    const QString grande(200000, QLatin1Char('x'));

    bool scritto = false;
    {
        prova_supporto::LimiteFile limite;
        ASSERT_TRUE(limite.imposta(64 * 1024));
        scritto = c.esegui(QStringLiteral("insert into t (x) values (?)"), {grande});
    }

    EXPECT_FALSE(scritto);
    ASSERT_FALSE(c.errori().isEmpty());
    // The engine's full-database code (SQLITE_FULL), with what it says of a full disk.
    EXPECT_EQ(c.errori().last().erroreNativo, 13) << prova::testo(c.errori()).toStdString();
    EXPECT_FALSE(c.errori().last().descrizione.contains(QStringLiteral("I/O"))) << prova::testo(c.errori()).toStdString();
    c.pulisciErrori();
    EXPECT_EQ(c.valore(QStringLiteral("select count(*) from t")).intero(), 0) << prova::testo(c.errori()).toStdString();
}

// A company file in the write-ahead log is read through the log's shared index, which the
// engine makes beside it at the first open: with no room for it (a full disk, a file size
// limit) the open fails, and says so in Italian before the engine's text; the file is
// whole and opens as usual once there is room again.
TEST(ApriSqlite, SenzaSpazioPerIFileDiAppoggioLAperturaLoDiceInItaliano)
{
    QTemporaryDir cartella;
    prova::Database d(Motore::Sqlite, cartella.path());
    ASSERT_TRUE(d.creato()) << d.errori().toStdString();
    {
        Connessione c;
        ASSERT_TRUE(c.apri(d.parametri())) << prova::testo(c.errori()).toStdString();
        ASSERT_TRUE(c.esegui(QStringLiteral("create table t (x text)")));
    }
    const QString file = db::fileDatabaseLocale(d.parametri().cartella, d.parametri().database);
    ASSERT_EQ(prova_supporto::sqliteGrezzo(file, QStringLiteral("pragma journal_mode")), QStringLiteral("wal"));
    ASSERT_FALSE(QFile::exists(file + QStringLiteral("-shm")));

    Connessione c;
    bool aperta = false;
    {
        prova_supporto::LimiteFile limite;
        ASSERT_TRUE(limite.imposta(16 * 1024));   // less than the shared index's first 32 KiB
        aperta = c.apri(d.parametri());
    }

    EXPECT_FALSE(aperta);
    const QString t = c.ultimoErrore();
    EXPECT_TRUE(t.startsWith(QStringLiteral("Impossibile aprire il database \"%1\": Il disco del database è pieno")
                                 .arg(d.nome())))
        << t.toStdString();

    Connessione dopo;
    ASSERT_TRUE(dopo.apri(d.parametri())) << prova::testo(dopo.errori()).toStdString();
    EXPECT_EQ(dopo.valore(QStringLiteral("pragma integrity_check")).testo(), QStringLiteral("ok"));
}

// The same open on a file system that is really full: the engine's I/O error for the
// shared index it could not make is the want of room it is, said as a full disk. Tried on
// a small file system of its own, which only the superuser can mount.
TEST(ApriSqlite, SuUnDiscoPienoLAperturaDiceCheIlDiscoEPieno)
{
    if (!prova_supporto::Montaggio::possibile())
        GTEST_SKIP() << "mounting a small file system needs the superuser";
    QTemporaryDir cartella;
    prova_supporto::Montaggio montaggio(cartella.path());
    if (!montaggio.piccolo(QStringLiteral("1m")))
        GTEST_SKIP() << "no small file system could be mounted here";
    {
        prova::Database d(Motore::Sqlite, cartella.path());
        ASSERT_TRUE(d.creato()) << d.errori().toStdString();
        Connessione c;
        ASSERT_TRUE(c.apri(d.parametri())) << prova::testo(c.errori()).toStdString();
        ASSERT_TRUE(c.esegui(QStringLiteral("create table t (x text)")));
        c.chiudi();
        // Every block left taken.
        QFile pieno(cartella.filePath(QStringLiteral("pieno")));
        ASSERT_TRUE(pieno.open(QIODevice::WriteOnly));
        const QByteArray blocco(4096, 'x');
        while (pieno.write(blocco) == blocco.size() && pieno.flush()) {
        }
        pieno.close();
        ASSERT_FALSE(QFile::exists(db::fileDatabaseLocale(cartella.path(), d.nome()) + QStringLiteral("-shm")));

        Connessione piena;
        EXPECT_FALSE(piena.apri(d.parametri()));
        EXPECT_TRUE(piena.ultimoErrore().startsWith(
            QStringLiteral("Impossibile aprire il database \"%1\": Il disco del database è pieno").arg(d.nome())))
            << piena.ultimoErrore().toStdString();
    }
}

// A company file keeps the write-ahead log, which the engine reads only through its
// companion files (NOME.mdf-wal, NOME.mdf-shm), made beside the file at the first open.
// An open that only reads it, by a user who may write neither the file nor its folder,
// cannot make them: it says that, not that the database cannot be written. Tried as an
// ordinary user (a child process that gives up the test's rights).
TEST(ApriSqlite, UnFileNelRegistroInUnaCartellaDaNonScrivereSoloDaLeggere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the test gives up the superuser's rights to be an ordinary user";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir cartella;
    prova::Database d(Motore::Sqlite, cartella.path());
    ASSERT_TRUE(d.creato()) << d.errori().toStdString();
    {
        Connessione c;
        ASSERT_TRUE(c.apri(d.parametri())) << prova::testo(c.errori()).toStdString();
        ASSERT_TRUE(c.esegui(QStringLiteral("create table t (x text)")));
    }
    const QString file = db::fileDatabaseLocale(cartella.path(), d.nome());
    ASSERT_EQ(prova_supporto::sqliteGrezzo(file, QStringLiteral("pragma journal_mode")), QStringLiteral("wal"));
    ASSERT_FALSE(QFile::exists(file + QStringLiteral("-shm")));
    const QFile::Permissions lettura = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions entrata = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(cartella.path(), lettura | entrata));
    ASSERT_TRUE(QFile::setPermissions(file, lettura));
    db::ParametriConnessione p = d.parametri();
    p.soloLettura = true;
    const QString cartellaBloccata = QStringLiteral("la cartella %1 è in sola lettura").arg(cartella.path());
    const QString compagno = QFileInfo(file).fileName() + QStringLiteral("-shm");
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                std::_Exit(3);
            Connessione ordinaria;
            const bool aperta = ordinaria.apri(p);
            const QString t = ordinaria.ultimoErrore();
            std::fprintf(stderr, "%s\n", t.toUtf8().constData());
            std::_Exit(!aperta && t.contains(cartellaBloccata) && t.contains(compagno)
                               && !t.contains(QStringLiteral("non può essere scritto"))
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode(0), "");

    // With a till at work on the file its companion files are there, and the same open
    // reads what the till has just posted, from the log: never the older state that the
    // file alone still holds.
    Connessione cassa;
    ASSERT_TRUE(cassa.apri(d.parametri())) << prova::testo(cassa.errori()).toStdString();
    ASSERT_TRUE(cassa.esegui(QStringLiteral("insert into t values ('scontrino')")));
    ASSERT_TRUE(QFile::exists(file + QStringLiteral("-wal")));
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                std::_Exit(3);
            Connessione ordinaria;
            const bool aperta = ordinaria.apri(p);
            const qint64 n = aperta ? ordinaria.valore(QStringLiteral("select count(*) from t")).intero() : -1;
            std::fprintf(stderr, "%lld %s\n", static_cast<long long>(n), ordinaria.ultimoErrore().toUtf8().constData());
            std::_Exit(n == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    cassa.chiudi();
    QFile::setPermissions(cartella.path(), lettura | entrata | QFile::WriteOwner);
    QFile::setPermissions(file, lettura | QFile::WriteOwner);
}

// A company file on a file system mounted read-only (a disc, a share mounted so): the
// log-on's open says that the file system is read-only, not that the user lacks the
// permission; an open that only reads says it of a file in the write-ahead log, whose
// companion files cannot be made there; a file without the log is read as it is.
TEST(ApriSqlite, SuUnFileSystemInSolaLetturaLAperturaLoDice)
{
    if (!prova_supporto::Montaggio::possibile())
        GTEST_SKIP() << "mounting a file system needs the superuser";
    QTemporaryDir cartella;
    prova_supporto::Montaggio montaggio(cartella.path());
    if (!montaggio.piccolo(QStringLiteral("4m")))
        GTEST_SKIP() << "no file system could be mounted here";
    prova::Database registro(Motore::Sqlite, cartella.path(), "wal");
    prova::Database semplice(Motore::Sqlite, cartella.path(), "semplice");
    ASSERT_TRUE(registro.creato() && semplice.creato()) << registro.errori().toStdString() << semplice.errori().toStdString();
    for (const prova::Database* d : {&registro, &semplice}) {
        Connessione c;
        ASSERT_TRUE(c.apri(d->parametri())) << prova::testo(c.errori()).toStdString();
        ASSERT_TRUE(c.esegui(QStringLiteral("create table t (x text)")));
        ASSERT_TRUE(c.esegui(QStringLiteral("insert into t values ('uno')")));
    }
    const QString fileSemplice = db::fileDatabaseLocale(cartella.path(), semplice.nome());
    ASSERT_EQ(prova_supporto::sqliteGrezzo(fileSemplice, QStringLiteral("pragma journal_mode = delete")), QStringLiteral("delete"));
    ASSERT_TRUE(montaggio.soloLettura());

    {
        Connessione c;
        EXPECT_FALSE(c.apri(registro.parametri()));
        EXPECT_TRUE(c.ultimoErrore().contains(QStringLiteral("è in un file system in sola lettura"))) << c.ultimoErrore().toStdString();
        EXPECT_FALSE(prova::haNativo(c.errori(), db::Nativo::PermessoNegato)) << prova::testo(c.errori()).toStdString();
    }
    {
        db::ParametriConnessione p = registro.parametri();
        p.soloLettura = true;
        Connessione c;
        EXPECT_FALSE(c.apri(p));
        const QString t = c.ultimoErrore();
        EXPECT_TRUE(t.contains(QStringLiteral("in un file system in sola lettura"))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral(".mdf-shm"))) << t.toStdString();
        EXPECT_FALSE(t.contains(QStringLiteral("non può essere scritto"))) << t.toStdString();
    }
    {
        db::ParametriConnessione p = semplice.parametri();
        p.soloLettura = true;
        Connessione c;
        ASSERT_TRUE(c.apri(p)) << prova::testo(c.errori()).toStdString();
        EXPECT_EQ(c.valore(QStringLiteral("select x from t")).testo(), QStringLiteral("uno"));
    }
    // Nor is a new company refused there for want of the user's rights (which would send
    // the user to run the program as an administrator).
    QList<db::ErroreDb> errori;
    EXPECT_FALSE(db::amministrazione::creaDatabase(prova::parametri(Motore::Sqlite, cartella.path()), QStringLiteral("nuova"),
                                                   &errori, db::amministrazione::Creazione::Importazione));
    EXPECT_TRUE(prova::testo(errori).contains(QStringLiteral("file system in sola lettura"))) << prova::testo(errori).toStdString();
    EXPECT_FALSE(prova::haNativo(errori, db::Nativo::PermessoNegato)) << prova::testo(errori).toStdString();
}

// The embedded engine serves the tills of one machine: a folder on a file system of
// another machine is known by its kind (statfs f_type, and a FUSE mount's type in the
// mount table) and refused by name; one of this machine is not.
TEST(ApriSqlite, UnaCartellaSuUnFileSystemDiReteERifiutata)
{
    struct Caso {
        unsigned long tipo;
        const char* montaggio;
        const char* rete;  // "" for a file system of this machine
    };
    const Caso casi[] = {
        {0xEF53, "ext4", ""},
        {0x58465342, "xfs", ""},
        {0x9123683E, "btrfs", ""},
        {0x01021994, "tmpfs", ""},
        {0x794C7630, "overlay", ""},
        {0x6969, "nfs4", "NFS"},
        {0x517B, "smbfs", "SMB"},
        {0xFF534D42, "cifs", "SMB/CIFS"},
        {0xFE534D42, "smb3", "SMB/CIFS"},
        {0x01021997, "9p", "9P"},
        {0x65735546, "fuse.sshfs", "FUSE sshfs"},
        {0x65735546, "fuse.rclone", "FUSE rclone"},
        {0x65735546, "fuse.gocryptfs", ""},
        {0x65735546, "fuseblk", ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.montaggio);
        EXPECT_EQ(db::fileSystemDiRete(c.tipo, QString::fromLatin1(c.montaggio)), QString::fromLatin1(c.rete));
    }
    // Read from the system: a folder of this machine, and a memory file system mounted on
    // one, are no share; a company file there opens.
    QTemporaryDir cartella;
    EXPECT_EQ(db::fileSystemDiReteDellaCartella(cartella.path()), QString());
    prova::Database locale(Motore::Sqlite, cartella.path(), "locale");
    ASSERT_TRUE(locale.creato()) << locale.errori().toStdString();
    Connessione c;
    ASSERT_TRUE(c.apri(locale.parametri())) << prova::testo(c.errori()).toStdString();
    EXPECT_TRUE(c.esegui(QStringLiteral("create table t (x text)"))) << c.ultimoErrore().toStdString();
    if (prova_supporto::Montaggio::possibile()) {
        QTemporaryDir memoria;
        prova_supporto::Montaggio montaggio(memoria.path());
        if (montaggio.piccolo(QStringLiteral("1m"))) {
            EXPECT_EQ(db::fileSystemDiReteDellaCartella(memoria.path()), QString());
        }
    }
    // The sentence a refused folder gets says why and what to do.
    const QString t = db::testoCartellaDiRete(QStringLiteral("/mnt/negozio"), QStringLiteral("NFS"));
    EXPECT_TRUE(t.startsWith(QStringLiteral("la cartella /mnt/negozio è in un file system di rete (NFS). Il motore "
                                            "incorporato serve le casse di una sola macchina")))
        << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("per più macchine usare un server PostgreSQL"))) << t.toStdString();
}

TEST(ApriSqlite, UnFileMancanteNonVieneCreato)
{
    QTemporaryDir cartella;
    Connessione c;
    EXPECT_FALSE(c.apri(prova::parametri(Motore::Sqlite, cartella.path(), QStringLiteral("manca"))));
    EXPECT_FALSE(c.aperta());
    ASSERT_FALSE(c.errori().isEmpty());
    EXPECT_EQ(c.errori().first().erroreNativo, db::Nativo::DatabaseInesistente);
    EXPECT_FALSE(QFile::exists(cartella.filePath(QStringLiteral("manca.mdf"))));
    // Nothing works on it, and nothing crashes.
    EXPECT_FALSE(c.esegui(QStringLiteral("select 1")));
    EXPECT_FALSE(c.leggi(QStringLiteral("select 1")).valida());
    EXPECT_FALSE(c.iniziaTransazione());
}

TEST(ApriSqlite, UnFileCheNonEUnDatabaseEUnErrore)
{
    QTemporaryDir cartella;
    QFile f(cartella.filePath(QStringLiteral("rotto.mdf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    Connessione c;
    EXPECT_FALSE(c.apri(prova::parametri(Motore::Sqlite, cartella.path(), QStringLiteral("rotto"))));
    ASSERT_FALSE(c.errori().isEmpty());
    EXPECT_EQ(c.errori().first().erroreNativo, db::Nativo::DatabaseInesistente);
    EXPECT_TRUE(c.ultimoErrore().startsWith(
        QStringLiteral("Impossibile aprire il database \"rotto\": Il file del database è danneggiato.")))
        << c.ultimoErrore().toStdString();
}

TEST(ApriSqlite, IlNomeDelFileInAltreMaiuscoleEInCartelleConSpaziECancelletti)
{
    QTemporaryDir radice;
    const QString cartella = radice.filePath(QStringLiteral("Programma #1 di prova?"));
    ASSERT_TRUE(QDir().mkpath(cartella));
    QList<db::ErroreDb> e;
    ASSERT_TRUE(db::amministrazione::creaDatabase(prova::parametri(Motore::Sqlite, cartella),
                                                  QStringLiteral("Azienda 2024"), &e))
        << prova::testo(e).toStdString();
    ASSERT_TRUE(QFile::rename(QDir(cartella).filePath(QStringLiteral("Azienda 2024.mdf")),
                              QDir(cartella).filePath(QStringLiteral("Azienda 2024.MDF"))));
    Connessione c;
    ASSERT_TRUE(c.apri(prova::parametri(Motore::Sqlite, cartella, QStringLiteral("Azienda 2024"))))
        << prova::testo(c.errori()).toStdString();
    EXPECT_TRUE(c.esegui(QStringLiteral("create table t (a integer)")));
    // Nothing was created beside it under another name.
    EXPECT_EQ(QDir(cartella).entryList({QStringLiteral("*.mdf")}, QDir::Files),
              QStringList{QStringLiteral("Azienda 2024.MDF")});
}

// The order of the builds that gave NOCASE every letter (their files carry the mark 1):
// texts in small letters, compared character by character.
int confrontoOgniLettera(void*, int n1, const void* p1, int n2, const void* p2)
{
    const QString a = QString::fromUtf8(static_cast<const char*>(p1), n1).toLower();
    const QString b = QString::fromUtf8(static_cast<const char*>(p2), n2).toLower();
    return QString::compare(a, b);
}

// A company-like file (a text key with its index and an indexed text) written by a
// connection of the engine's own library, as such a build left it (ogniLettera: its
// comparison under the engine's name, the mark 1, the write-ahead log) or as any other
// SQLite tool writes it.
void scriviFile(const QString& file, const QStringList& chiavi, bool ogniLettera)
{
    QFile vuoto(file);
    ASSERT_TRUE(vuoto.open(QIODevice::WriteOnly));
    vuoto.close();
    prova_supporto::SqliteGrezzo g(file);
    ASSERT_TRUE(g.aperto());
    if (ogniLettera) {
        ASSERT_EQ(sqlite3_create_collation(g.maniglia(), "NOCASE", SQLITE_UTF8, nullptr, confrontoOgniLettera),
                  SQLITE_OK);
    }
    QStringList righe;
    for (const QString& c : chiavi)
        righe << QStringLiteral("('%1', '%1')").arg(c);
    ASSERT_EQ(g.esegui(QStringLiteral("pragma journal_mode = wal; pragma user_version = %1; "
                                      "create table t (codice TEXT COLLATE NOCASE PRIMARY KEY, "
                                      "descrizione TEXT COLLATE NOCASE); create index ix_t on t (descrizione); "
                                      "insert into t values %2;")
                          .arg(ogniLettera ? 1 : 0)
                          .arg(righe.join(QLatin1Char(',')))),
              QStringLiteral("wal"));
}

// Keys whose order differs between the two comparisons: accented capitals among others.
QStringList chiaviAccentate()
{
    const QString lettere = QString::fromUtf8("ÀàÈèÉéÙùÒòÌìaz");
    QStringList molte;
    for (int i = 0; i < 300; ++i)
        molte << lettere[i % lettere.size()] + QString::number(i);
    return molte;
}

// Each key found as the engine compares keys: itself, through the key's index and the
// description's; and a key that starts with an accented letter is not what its other
// case finds (that is another key, or none).
int trovateComeIlMotore(Connessione& c, const QStringList& chiavi)
{
    int trovate = 0;
    for (const QString& chiave : chiavi) {
        const QString altra = chiave.isUpper() ? chiave.toLower() : chiave.toUpper();
        trovate += c.valore(QStringLiteral("select count(*) from t where codice = ?"), {chiave}).intero() == 1
                   && c.valore(QStringLiteral("select count(*) from t where descrizione = ?"), {chiave}).intero() == 1
                   && (chiave.at(0).unicode() < 0x80
                       || c.valore(QStringLiteral("select codice from t where codice = ?"), {altra}).testo() != chiave);
    }
    return trovate;
}

// A file in the every-letter order of the earlier builds is put back in the engine's own
// order at its first writable open, under the write lock (while another holds it the open
// fails, saying why, and leaves the file as it was), and marked so that it is done once:
// afterwards any SQLite tool finds it whole, and an open while another connection holds
// the write lock (a till posting) writes nothing. A file already in the engine's order,
// even with two keys that differ only in an accented letter's case, is never reindexed.
TEST(ApriSqlite, UnFileNellOrdineDiOgniLetteraVieneRiordinatoUnaVolta)
{
    struct Caso {
        const char* nome;
        QStringList chiavi;
        bool ogniLettera;
        int versione;   // the file's mark after the open
    };
    const Caso casi[] = {
        {"ordine di ogni lettera", chiaviAccentate(), true, 2},
        {"ordine del motore", {QString::fromUtf8("CITTÀ"), QString::fromUtf8("città"), QStringLiteral("Roma")}, false, 0},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        QTemporaryDir cartella;
        const QString file = cartella.filePath(QStringLiteral("vecchio.mdf"));
        scriviFile(file, k.chiavi, k.ogniLettera);
        EXPECT_EQ(prova_supporto::sqliteGrezzo(file, QStringLiteral("pragma integrity_check")) == QStringLiteral("ok"),
                  !k.ogniLettera);
        db::ParametriConnessione p = prova::parametri(Motore::Sqlite, cartella.path(), QStringLiteral("vecchio"));
        p.timeoutComando = 1;

        for (int volta = 0; volta < 3; ++volta) {
            SCOPED_TRACE(volta);
            prova_supporto::SqliteGrezzo cassa(file);
            const bool bloccato = volta != 1;
            if (bloccato) {
                ASSERT_EQ(cassa.esegui(QStringLiteral("begin immediate")), QString());
            }
            Connessione c;
            QElapsedTimer t;
            t.start();
            const bool aperta = c.apri(p);
            EXPECT_LT(t.elapsed(), 5000);
            if (volta == 0 && k.ogniLettera) {
                EXPECT_FALSE(aperta);
                EXPECT_TRUE(prova::haNativo(c.errori(), db::Nativo::AttesaBloccoScaduta)) << prova::testo(c.errori()).toStdString();
                EXPECT_TRUE(prova::testo(c.errori()).contains(QString::fromUtf8("ordine"))) << prova::testo(c.errori()).toStdString();
                EXPECT_EQ(cassa.esegui(QStringLiteral("rollback; pragma user_version")), QStringLiteral("1"));
                continue;
            }
            ASSERT_TRUE(aperta) << prova::testo(c.errori()).toStdString();
            if (bloccato) {
                EXPECT_EQ(cassa.esegui(QStringLiteral("rollback")), QString());
            }
            EXPECT_EQ(c.valore(QStringLiteral("pragma user_version")).intero(), k.versione);
            EXPECT_EQ(c.valore(QStringLiteral("pragma integrity_check")).testo(), QStringLiteral("ok"));
            EXPECT_EQ(cassa.esegui(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
            EXPECT_EQ(c.valore(QStringLiteral("select count(*) from t")).intero(), k.chiavi.size());
            EXPECT_EQ(trovateComeIlMotore(c, k.chiavi), k.chiavi.size());
            EXPECT_TRUE(c.errori().isEmpty()) << prova::testo(c.errori()).toStdString();
        }
    }
}

// A file of the every-letter order that another tool wrote before the programs put it
// back in order can hold two keys the engine takes as one: the index it wrote was out of
// its order, so its check for a duplicate missed. Such a file is not opened as if whole:
// the open says why, and the file keeps its rows, its order and its mark.
TEST(ApriSqlite, ChiaviDoppieNonSiRiordinanoInSilenzio)
{
    QTemporaryDir cartella;
    const QString file = cartella.filePath(QStringLiteral("vecchio.mdf"));
    scriviFile(file, {QString::fromUtf8("àm"), QString::fromUtf8("ÁA")}, true);
    ASSERT_EQ(prova_supporto::sqliteGrezzo(file, QString::fromUtf8("insert into t values ('Áa', 'Áa')")), QString());

    Connessione c;
    EXPECT_FALSE(c.apri(prova::parametri(Motore::Sqlite, cartella.path(), QStringLiteral("vecchio"))));
    ASSERT_EQ(c.errori().size(), 1);
    EXPECT_EQ(c.errori().first().descrizione,
              QStringLiteral("Impossibile rimettere gli indici del database nell'ordine del motore "
                             "(UNIQUE constraint failed: t.codice)."));
    EXPECT_EQ(prova_supporto::sqliteGrezzo(file, QStringLiteral("pragma user_version; select count(*) from t")),
              QStringLiteral("1\n3"));
}

// With no room to put a file of the every-letter order back in order (a full disk, a file
// size limit) the open says so in Italian, and the file keeps its order and its mark.
TEST(ApriSqlite, SenzaSpazioPerRiordinareLAperturaLoDice)
{
    QTemporaryDir cartella;
    const QString file = cartella.filePath(QStringLiteral("vecchio.mdf"));
    QStringList chiavi;
    for (int volta = 0; volta < 20; ++volta)
        for (const QString& k : chiaviAccentate())
            chiavi << k + QLatin1Char('_') + QString::number(volta);
    scriviFile(file, chiavi, true);
    ASSERT_EQ(prova_supporto::sqliteGrezzo(file, QStringLiteral("pragma wal_checkpoint(truncate)")),
              QStringLiteral("0|0|0"));

    Connessione c;
    bool aperta = false;
    {
        prova_supporto::LimiteFile limite;
        ASSERT_TRUE(limite.imposta(64 * 1024));   // the shared index, not the log of the rebuilt indexes
        aperta = c.apri(prova::parametri(Motore::Sqlite, cartella.path(), QStringLiteral("vecchio")));
    }

    EXPECT_FALSE(aperta);
    EXPECT_TRUE(c.ultimoErrore().startsWith(
        QStringLiteral("Impossibile aprire il database \"vecchio\": Il disco del database è pieno")))
        << c.ultimoErrore().toStdString();
    EXPECT_EQ(prova_supporto::sqliteGrezzo(file, QStringLiteral("pragma user_version; select count(*) from t")),
              QStringLiteral("1\n%1").arg(chiavi.size()));
}

// A file in the every-letter order opened only to be read (the model of an earlier
// build, copied into a new company) stays byte for byte as it was, and is still read
// whole: every key found through its index as the engine compares it.
TEST(ApriSqlite, UnFileNellOrdineDiOgniLetteraSoloDaLeggere)
{
    QTemporaryDir cartella;
    const QString file = cartella.filePath(QStringLiteral("modello.mdf"));
    const QStringList chiavi = chiaviAccentate();
    scriviFile(file, chiavi, true);
    // As the build made the model: without the write-ahead log.
    ASSERT_EQ(prova_supporto::sqliteGrezzo(file, QStringLiteral("pragma journal_mode = delete")), QStringLiteral("delete"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray prima = f.readAll();
    f.close();

    {
        db::ParametriConnessione p = prova::parametri(Motore::Sqlite, cartella.path(), QStringLiteral("modello"));
        p.soloLettura = true;
        Connessione c;
        ASSERT_TRUE(c.apri(p)) << prova::testo(c.errori()).toStdString();
        EXPECT_EQ(c.valore(QStringLiteral("pragma integrity_check")).testo(), QStringLiteral("ok"));
        EXPECT_EQ(c.valore(QStringLiteral("select count(*) from t")).intero(), chiavi.size());
        EXPECT_EQ(trovateComeIlMotore(c, chiavi), chiavi.size());
        EXPECT_EQ(c.valore(QStringLiteral("select count(*) from t where descrizione like ?"), {QString::fromUtf8("à1%")})
                      .intero(),
                  17);
        EXPECT_TRUE(c.errori().isEmpty()) << prova::testo(c.errori()).toStdString();
        // Read only as before: a write is refused, not kept somewhere and lost.
        EXPECT_FALSE(c.esegui(QStringLiteral("insert into t values ('nuova', 'nuova')")));
        EXPECT_TRUE(prova::haNativo(c.errori(), db::Nativo::PermessoNegato)) << prova::testo(c.errori()).toStdString();
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == prima);
    EXPECT_EQ(QDir(cartella.path()).entryList(QDir::Files), QStringList{QStringLiteral("modello.mdf")});
}

// The engine's own shell reads and writes a company file as it is, with nothing loaded;
// with the programs' extension loaded (libtesti_sqlite) its LIKE also folds every letter,
// as the article search does, while keys still compare as the engine does.
TEST(ApriSqlite, LaShellDelMotoreConLeComparazioniDeiProgrammi)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    ASSERT_FALSE(shell.isEmpty()) << "manca il programma sqlite3";
    QTemporaryDir cartella;
    const QString file = cartella.filePath(QStringLiteral("vecchio.mdf"));
    scriviFile(file, chiaviAccentate(), true);
    {
        Connessione c;
        ASSERT_TRUE(c.apri(prova::parametri(Motore::Sqlite, cartella.path(), QStringLiteral("vecchio"))));
    }
    auto esegui = [&](bool conEstensione, const QString& sql) {
        QStringList argomenti{file};
        if (conEstensione)
            argomenti << QStringLiteral("-cmd") << QStringLiteral(".load %1").arg(QStringLiteral(TESTI_SQLITE));
        argomenti << sql;
        QProcess p;
        p.start(shell, argomenti);
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    };
    EXPECT_EQ(esegui(false, QString::fromUtf8("insert into t values ('ÈZZ', 'Èzz'), ('èzz', 'èzz'); "
                                              "select count(*) from t where descrizione like 'À1%'; "
                                              "pragma integrity_check;")),
              QStringLiteral("8\nok"));
    EXPECT_EQ(esegui(true, QString::fromUtf8("select count(*) from t where codice = 'à0'; "
                                             "select count(*) from t where descrizione like 'À1%'; "
                                             "insert into t values ('ÀZZ', 'Àzz'); pragma integrity_check;")),
              QStringLiteral("0\n17\nok"));
    Connessione c;
    ASSERT_TRUE(c.apri(prova::parametri(Motore::Sqlite, cartella.path(), QStringLiteral("vecchio"))));
    EXPECT_EQ(c.valore(QStringLiteral("pragma integrity_check")).testo(), QStringLiteral("ok"));
    EXPECT_EQ(c.valore(QStringLiteral("select descrizione from t where codice = ?"), {QString::fromUtf8("èzz")}).testo(),
              QString::fromUtf8("èzz"));
    EXPECT_EQ(c.valore(QStringLiteral("select count(*) from t where codice like ?"), {QString::fromUtf8("èzz")}).intero(),
              2);
}

// A failed log-on has no condition code through the client library: each kind is told
// alike whatever language the client library and the server speak (the run's). The
// server is one of the test's own, whose log-on messages are in that language too. A
// wrong password and a role the server does not have are one kind (the server says
// nothing more), a rule or a role that refuses the user another. A server that refuses
// with a reason of its own (a rule, a connection it let in without asking the password,
// too many connections, a database closed to connections) is there: that is no lost
// connection, and no failure to open is ever told as one.
TEST(ApriPostgres, GliErroriDiAccessoSonoDistinti)
{
    RICHIEDI_MOTORE(Motore::Postgres);
    prova_supporto::ServerProprio server;
    ASSERT_TRUE(server.errore().isEmpty()) << server.errore().toStdString();
    ASSERT_TRUE(server.aggiungiRegola(QStringLiteral("host all respinto 127.0.0.1/32 reject")))
        << server.errore().toStdString();
    QTemporaryDir cartella;
    auto parametri = [&] {
        db::ParametriConnessione p = prova::parametri(Motore::Postgres, cartella.path(), QStringLiteral("postgres"));
        p.server = server.server();
        return p;
    };
    {
        Connessione admin;
        ASSERT_TRUE(admin.apri(parametri())) << prova::testo(admin.errori()).toStdString();
        for (const char* s : {"CREATE ROLE limitato LOGIN PASSWORD 'pw' CONNECTION LIMIT 0",
                              "CREATE ROLE senza_login NOLOGIN PASSWORD 'pw'", "CREATE ROLE respinto LOGIN PASSWORD 'pw'",
                              "CREATE DATABASE chiuso ALLOW_CONNECTIONS false"})
            ASSERT_TRUE(admin.esegui(QString::fromLatin1(s))) << prova::testo(admin.errori()).toStdString();
    }
    auto ruolo = [](const char* nome) {
        return [nome](db::ParametriConnessione& p) {
            p.utente = QString::fromLatin1(nome);
            p.password = QStringLiteral("pw");
        };
    };
    using db::Guasto;
    struct Caso {
        const char* nome;
        std::function<void(db::ParametriConnessione&)> cambia;
        long nativo;
        const char* statoSql;
        Guasto guasto;
        const char* testo;
    };
    const Caso casi[] = {
        {"password sbagliata", [](db::ParametriConnessione& p) { p.password = QStringLiteral("sbagliata"); },
         db::Nativo::AccessoNonRiuscito, "28P01", Guasto::Nessuno, "Accesso non riuscito per l'utente 'sellora_test'."},
        {"utente inesistente", [](db::ParametriConnessione& p) { p.utente = QStringLiteral("nessuno_qui"); },
         db::Nativo::AccessoNonRiuscito, "28P01", Guasto::Nessuno, "Accesso non riuscito per l'utente 'nessuno_qui'."},
        {"server spento",
         [](db::ParametriConnessione& p) { p.server = QStringLiteral("127.0.0.1:%1").arg(prova_supporto::portaLibera()); },
         db::Nativo::ServerNonAttivo, "08001", Guasto::ConnessionePersa, "non è in esecuzione o non è raggiungibile."},
        {"database inesistente", [](db::ParametriConnessione& p) { p.database = QStringLiteral("non_esiste_proprio"); },
         db::Nativo::DatabaseInesistente, "3D000", Guasto::DatabaseMancante, ""},
        {"troppe connessioni", ruolo("limitato"), 0, "53300", Guasto::Nessuno, ""},
        {"ruolo senza LOGIN", ruolo("senza_login"), db::Nativo::AccessoNonRiuscito, "28000", Guasto::Nessuno,
         "non accetta l'utente 'senza_login'. Il tecnico deve controllare le regole"},
        {"regola che rifiuta l'utente", ruolo("respinto"), db::Nativo::AccessoNonRiuscito, "28000", Guasto::Nessuno,
         "non accetta l'utente 'respinto'. Il tecnico deve controllare le regole"},
        {"database chiuso alle connessioni", [](db::ParametriConnessione& p) { p.database = QStringLiteral("chiuso"); },
         0, "55000", Guasto::Nessuno, ""},
        {"entrato senza password",
         [&](db::ParametriConnessione& p) {
             p.server = server.socket() + server.server().mid(server.server().lastIndexOf(u':'));
             p.utente = db::utenteSistema();
         },
         0, "28000", Guasto::Nessuno, "senza chiedere la password"},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        db::ParametriConnessione p = parametri();
        k.cambia(p);
        Connessione c;
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(c.apri(p));
        EXPECT_LT(t.elapsed(), 10000);
        ASSERT_FALSE(c.errori().isEmpty());
        const db::ErroreDb& e = c.errori().first();
        EXPECT_EQ(e.erroreNativo, k.nativo) << prova::testo(c.errori()).toStdString();
        EXPECT_EQ(e.statoSql, QString::fromLatin1(k.statoSql)) << prova::testo(c.errori()).toStdString();
        EXPECT_EQ(db::guastoDi(c.errori()), k.guasto) << prova::testo(c.errori()).toStdString();
        EXPECT_TRUE(e.descrizione.contains(QString::fromUtf8(k.testo))) << e.descrizione.toStdString();
        EXPECT_EQ(e.origine, QStringLiteral("QPSQL"));
        const QString detto = db::testoErrori(c.errori());
        EXPECT_FALSE(detto.contains(db::descrizioneGuasto(Guasto::ConnessionePersa))) << detto.toStdString();
        if (k.nativo == 0 || k.nativo == db::Nativo::ServerNonAttivo) {
            EXPECT_TRUE(detto.startsWith(QStringLiteral("La connessione con il database non è stata effettuata")))
                << detto.toStdString();
        }
    }
}

TEST(ApriPostgres, AutenticazioneDelServerSenzaPassword)
{
    RICHIEDI_MOTORE(Motore::Postgres);
    QTemporaryDir cartella;
    db::ParametriConnessione p = prova::parametri(Motore::Postgres, cartella.path(), QStringLiteral("postgres"));
    p.utente.clear();
    p.password.clear();
    p.autenticazioneServer = true;
    Connessione c;
    ASSERT_TRUE(c.apri(p)) << prova::testo(c.errori()).toStdString();
    EXPECT_EQ(c.valore(QStringLiteral("select current_user")).testo(), db::utenteSistema());
}

TEST(ApriPostgres, SenzaPermessoSulDatabase)
{
    RICHIEDI_MOTORE(Motore::Postgres);
    QTemporaryDir cartella;
    prova::Database d(Motore::Postgres, cartella.path(), "perm");
    ASSERT_TRUE(d.creato()) << d.errori().toStdString();
    const QString ruolo = prova::nomeUnico("ruolo");
    Connessione admin;
    ASSERT_TRUE(admin.apri(d.parametri()));
    ASSERT_TRUE(admin.esegui(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'pw'").arg(ruolo)));
    ASSERT_TRUE(admin.esegui(QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC").arg(d.nome())));
    ASSERT_TRUE(admin.esegui(QStringLiteral("CREATE TABLE segreta (a integer)")));
    db::ParametriConnessione p = d.parametri();
    p.utente = ruolo;
    p.password = QStringLiteral("pw");
    Connessione c;
    EXPECT_FALSE(c.apri(p));
    EXPECT_TRUE(prova::haNativo(c.errori(), db::Nativo::PermessoNegato)) << prova::testo(c.errori()).toStdString();
    // A table the role may not read: the same native number.
    ASSERT_TRUE(admin.esegui(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(d.nome(), ruolo)));
    ASSERT_TRUE(c.apri(p)) << prova::testo(c.errori()).toStdString();
    EXPECT_FALSE(c.leggi(QStringLiteral("select * from segreta")).valida());
    EXPECT_TRUE(prova::haNativo(c.errori(), db::Nativo::PermessoNegato)) << prova::testo(c.errori()).toStdString();
    // Creating a database without the right: the number that brings the permission hint.
    QList<db::ErroreDb> e;
    EXPECT_FALSE(db::amministrazione::creaDatabase(p, prova::nomeUnico("vietato"), &e));
    ASSERT_FALSE(e.isEmpty());
    EXPECT_EQ(e.last().numero, db::Codice::PermessoCreazione) << prova::testo(e).toStdString();
    c.chiudi();
    admin.esegui(QStringLiteral("DROP OWNED BY %1").arg(ruolo));
    admin.chiudi();
    Connessione pulizia;
    ASSERT_TRUE(pulizia.apri(prova::parametri(Motore::Postgres, cartella.path(), QStringLiteral("postgres"))));
    pulizia.esegui(QStringLiteral("DROP ROLE IF EXISTS %1").arg(ruolo));
}

TEST(ApriPostgres, UnDatabaseDelServerSenzaMarcatoreNonSiRiusa)
{
    RICHIEDI_MOTORE(Motore::Postgres);
    QTemporaryDir cartella;
    prova::Database d(Motore::Postgres, cartella.path(), "senza");
    ASSERT_TRUE(d.creato()) << d.errori().toStdString();
    ASSERT_TRUE(QFile::remove(cartella.filePath(d.nome() + QStringLiteral(".mdf"))));
    QList<db::ErroreDb> e;
    EXPECT_FALSE(db::amministrazione::creaDatabase(prova::parametri(Motore::Postgres, cartella.path()), d.nome(), &e));
    EXPECT_TRUE(prova::haNativo(e, db::Nativo::DatabaseEsistente)) << prova::testo(e).toStdString();
    EXPECT_FALSE(QFile::exists(cartella.filePath(d.nome() + QStringLiteral(".mdf"))));
}

// A server's name is read by one rule wherever it is given (serv.dat, the log-on's server,
// modello_pg and through it the scripts' SERVER_PG): a host, host:porta, an IPv6 address
// (in brackets with or without a port, bare without one) or a socket folder. Any other
// name with more than one ':' is refused, never cut at its last ':'.
TEST(NomeServer, UnaSolaRegolaPerHostPortaIPv6ECartellaDelSocket)
{
    struct Buono {
        const char* nome;
        const char* host;
        int porta;
    };
    const Buono buoni[] = {
        {"localhost", "localhost", -1},
        {" db.negozio.it:5433 ", "db.negozio.it", 5433},
        {"127.0.0.1:65535", "127.0.0.1", 65535},
        {"/var/run/postgresql", "/var/run/postgresql", -1},
        {"/tmp/pg:5434", "/tmp/pg", 5434},
        {"[::1]", "::1", -1},
        {"[::1]:5432", "::1", 5432},
        {"::1", "::1", -1},
        {"fe80::1%eth0", "fe80::1%eth0", -1},
        {"[fe80::1%eth0]:5433", "fe80::1%eth0", 5433},
        {"2001:db8::17", "2001:db8::17", -1},
        {"::ffff:192.0.2.1", "::ffff:192.0.2.1", -1},
    };
    for (const Buono& b : buoni) {
        QString host;
        int porta = 0;
        EXPECT_TRUE(db::dividiServer(QString::fromUtf8(b.nome), &host, &porta)) << b.nome;
        EXPECT_EQ(host, QString::fromUtf8(b.host)) << b.nome;
        EXPECT_EQ(porta, b.porta) << b.nome;
    }
    const char* cattivi[] = {"localhost:4321O", "localhost:", ":5432", "localhost:0", "localhost:65536",
                             "localhost:+5432", "localhost: 5432", "local host", "/tmp/pg:sock", "",
                             "localhost:5432:1", "::1:5432x", "[::1", "[::1]5432", "[::1]:", "[::1]:0",
                             "[localhost]:5432", "[]", "fe80::1%", "fe80::1%eth 0", ":::1", "/tmp/a:b:5432"};
    for (const char* nome : cattivi) {
        QString host;
        int porta = 0;
        EXPECT_FALSE(db::dividiServer(QString::fromUtf8(nome), &host, &porta)) << nome;
    }
    // At the log-on such a name is said at once, in Italian, with what it was: the client
    // library is never asked to look up a host called "localhost:4321O" or ":".
    for (const char* nome : {"localhost:4321O", "localhost:5432:1"}) {
        Connessione c;
        db::ParametriConnessione p;
        p.server = QString::fromUtf8(nome);
        p.database = QStringLiteral("azienda");
        p.utente = QStringLiteral("anna");
        p.password = QStringLiteral("x");
        EXPECT_FALSE(c.apri(p));
        const QString t = db::testoErrori(c.errori());
        EXPECT_TRUE(t.contains(db::testoServerNonValido(p.server))) << t.toStdString();
        EXPECT_TRUE(db::testoServerNonValido(p.server).startsWith(QStringLiteral("\"%1\" non è il nome di un server: ").arg(p.server)));
    }
}

// Whether this machine has the IPv6 loopback: a socket can be bound to ::1.
bool loopbackIPv6()
{
    const int s = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// A server named by its IPv6 address in brackets is reached, with a role and its password
// and with the server's own authentication, whose password file names the address with
// its ':' escaped (as the README says). The test server listens on ::1 too.
TEST(NomeServer, UnServerSiRaggiungeDalSuoIndirizzoIPv6)
{
    if (prova_supporto::serverPg().isEmpty()) {
        if (prova_supporto::pgObbligatorio())
            FAIL() << "server di prova non configurato";
        GTEST_SKIP() << "server di prova non configurato";
    }
    ASSERT_TRUE(loopbackIPv6()) << "questa macchina non ha il loopback IPv6 (::1): la connessione a [::1] non "
                                   "si può provare";
    const QString porta = prova_supporto::serverPg().section(QLatin1Char(':'), -1);
    for (const bool integrata : {false, true}) {
        SCOPED_TRACE(integrata ? "autenticazione del server" : "ruolo e password");
        Connessione c;
        db::ParametriConnessione p;
        p.server = QStringLiteral("[::1]:") + porta;
        p.database = QStringLiteral("postgres");
        p.autenticazioneServer = integrata;
        if (!integrata) {
            p.utente = qEnvironmentVariable("TEST_PG_USER");
            p.password = qEnvironmentVariable("TEST_PG_PASSWORD");
        }
        ASSERT_TRUE(c.apri(p)) << db::testoErrori(c.errori()).toStdString();
        bool ok = false;
        EXPECT_EQ(c.valore(QStringLiteral("SELECT host(inet_server_addr())"), {}, &ok).testo(), QStringLiteral("::1"));
        EXPECT_TRUE(ok);
    }
}

// The tests' own server: a start that could not take 127.0.0.1 (its port held there by a
// socket that does not listen, as a client's own port in the same range is) fails, so
// that the run tries another port, instead of leaving a server the tests cannot reach.
TEST(ServerDiProva, UnaPortaPresaSu127FaFallireLAvvio)
{
    const int presa = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    ASSERT_EQ(::bind(presa, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
    ASSERT_EQ(::getsockname(presa, reinterpret_cast<sockaddr*>(&a), &l), 0);
    const QString porta = QString::number(ntohs(a.sin_port));
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    QProcess avvio;
    avvio.start(QStringLiteral(SCRIPT_PG_TEST), {QStringLiteral("start"), cartella.path(), porta});
    ASSERT_TRUE(avvio.waitForFinished(120000));
    QProcess::execute(QStringLiteral(SCRIPT_PG_TEST), {QStringLiteral("stop"), cartella.path()});
    ::close(presa);
    EXPECT_NE(avvio.exitCode(), 0) << avvio.readAllStandardOutput().toStdString();
}

}  // namespace
