// What the layer reads of a statement before running it: a read it may change in place
// must be one table's rows and nothing else, or an update would reach the wrong rows.
#include "piattaforma/db/sintassi.h"

#include "piattaforma/db/dialetto.h"

#include <gtest/gtest.h>

namespace {

using db::sintassi::Parola;

struct CasoSelect {
    const char* sql;
    bool semplice;
    const char* tabella;
    const char* qualificatore;
};

TEST(Sintassi, SoloUnaLetturaSempliceDiUnaTabellaSiPuoCambiareSulPosto)
{
    const CasoSelect casi[] = {
        {"select * from prog where prnumero = ?", true, "prog", "prog"},
        {"SELECT a, b FROM Articoli ORDER BY a", true, "Articoli", "Articoli"},
        {"select a from public.articoli", true, "articoli", "public.articoli"},
        {"select p.a from prog p where p.x = 1", true, "prog", "p"},
        {"select p.a from prog as p", true, "prog", "p"},
        {"select a from \"Tab\"\"ella\" t", true, "Tab\"ella", "t"},
        {"select a from [mia tabella]", true, "mia tabella", "[mia tabella]"},
        {"select a from prog for update", true, "prog", "prog"},
        // A word inside a literal or a comment is no keyword.
        {"select a from prog where b = 'join' -- group by\n", true, "prog", "prog"},
        {"select a from prog /* union */ where b = 1", true, "prog", "prog"},
        // Anything that joins, groups, combines or computes is not one table's rows.
        {"select a from prog join righe on 1 = 1", false, "", ""},
        {"select a from prog, righe", false, "", ""},
        {"select count(a) from prog", false, "", ""},
        {"select distinct a from prog", false, "", ""},
        {"select a from prog group by a", false, "", ""},
        {"select a from prog union select b from righe", false, "", ""},
        {"select a from (select a from prog) x", false, "", ""},
        {"select 1", false, "", ""},
        {"update prog set a = 1", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : casi) {
        const QString sql = QString::fromUtf8(c.sql);
        QString tabella, qual;
        int from = -1;
        EXPECT_EQ(db::sintassi::selectSemplice(sql, &tabella, &qual, &from), c.semplice) << c.sql;
        if (!c.semplice)
            continue;
        EXPECT_EQ(tabella, QString::fromUtf8(c.tabella)) << c.sql;
        EXPECT_EQ(qual, QString::fromUtf8(c.qualificatore)) << c.sql;
        EXPECT_EQ(sql.mid(from, 4).toLower(), QStringLiteral("from")) << c.sql;
    }
}

TEST(Sintassi, LeParoleSaltanoLetteraliECommentiEContanoLeParentesi)
{
    const QList<Parola> p = db::sintassi::parole(
        QStringLiteral("select f(a, 'x)y') -- (\n from \"t\"\"1\" /* ( */ where b=$1"));
    QStringList testi;
    for (const Parola& w : p)
        testi << w.testo;
    EXPECT_EQ(testi, (QStringList{QStringLiteral("select"), QStringLiteral("f"), QStringLiteral("("),
                                  QStringLiteral("a"), QStringLiteral(","), QStringLiteral(")"),
                                  QStringLiteral("from"), QStringLiteral("\"t\"\"1\""), QStringLiteral("where"),
                                  QStringLiteral("b"), QStringLiteral("="), QStringLiteral("$1")}));
    ASSERT_EQ(p.size(), 12);
    EXPECT_EQ(p[3].profondita, 1);  // a, inside f(...)
    EXPECT_EQ(p[5].profondita, 0);  // the closing bracket is back outside
    EXPECT_EQ(p[7].tipo, Parola::Citato);
    EXPECT_EQ(p[6].profondita, 0);  // the bracket in the comment opened nothing
}

TEST(Sintassi, CambiaLoSchemaSoloUnaCreazioneUnaCancellazioneOUnaModifica)
{
    EXPECT_TRUE(db::sintassi::cambiaSchema(QStringLiteral("  CREATE TABLE t (a int)")));
    EXPECT_TRUE(db::sintassi::cambiaSchema(QStringLiteral("drop index i")));
    EXPECT_TRUE(db::sintassi::cambiaSchema(QStringLiteral("Alter table t add b int")));
    EXPECT_FALSE(db::sintassi::cambiaSchema(QStringLiteral("insert into created (a) values (1)")));
    EXPECT_FALSE(db::sintassi::cambiaSchema(QStringLiteral("select dropped from t")));
}

// A text kept by name on a server keeps its plan there. One whose result is every column
// of a table is never named (its columns change with the table), and the texts that
// differ only in how much data they carry are one family, which holds one name: a misread
// either way costs the server memory sale after sale, or a till its receipts after a
// table changed.
TEST(Sintassi, TutteLeColonneEFamiglieDiTestiCheCresconoConIDati)
{
    const std::pair<const char*, bool> tutte[] = {
        {"select codice, prezzo from articoli where codice in (?, ?)", false},
        {"select count(*), a * b, c*2 from t", false},
        {"select '*' from t -- select *", false},
        {"select * from documenti where iddocumento = ?", true},
        {"SELECT d.* FROM documenti d", true},
        {"select a, * from t", true},
        {"select distinct * from t", true},
        {"insert into t (a) values (?) returning *", true},
    };
    for (const auto& [sql, si] : tutte)
        EXPECT_EQ(db::sintassi::tutteLeColonne(QString::fromUtf8(sql)), si) << sql;

    struct Coppia {
        const char* a;
        const char* b;
        bool stessa;
    };
    const Coppia famiglie[] = {
        {"insert into t (a, b) values (?, ?)", "insert into t (a, b) values (?, ?), (?, ?), (?, ?)", true},
        {"with v (c, q) as (values (cast(? as citext), ?)) update m set q = v.q from v where m.c = v.c and m.z = ?",
         "with v (c, q) as (values (cast(? as citext), ?), (?, ?)) update m set q = v.q from v where m.c = v.c and m.z = ?",
         true},
        {"select a from t where c in (?)", "select a from t where c in (?, ?, ?)", true},
        // Other columns, tables or conditions are other statements.
        {"insert into t (a, b) values (?, ?)", "insert into u (a, b) values (?, ?)", false},
        {"select a from t where c in (?)", "select a from t where d in (?)", false},
        {"select a from t where c in (?)", "select a from t where c in (select c from u)", false},
        {"select a from t where c in ('x', ?)", "select a from t where c in ('y', ?)", false},
    };
    for (const Coppia& c : famiglie)
        EXPECT_EQ(db::sintassi::famiglia(QString::fromUtf8(c.a)) == db::sintassi::famiglia(QString::fromUtf8(c.b)),
                  c.stessa)
            << c.a << "\n" << c.b;

    EXPECT_TRUE(db::sintassi::concludeTransazione(QStringLiteral("  Commit")));
    EXPECT_TRUE(db::sintassi::concludeTransazione(QStringLiteral("rollback")));
    EXPECT_FALSE(db::sintassi::concludeTransazione(QStringLiteral("rollback to savepoint a")));
    EXPECT_FALSE(db::sintassi::concludeTransazione(QStringLiteral("select commit from t")));
}

}  // namespace

// The tables a failed statement names, which a refusal or a missing table is told by on a
// server whose words may be in any language: every table once, in a list after FROM and
// with aliases too, never a name the statement gives its own rows.
TEST(Sintassi, LeTabelleDiUnIstruzioneSonoTutteEUnaVolta)
{
    struct Caso {
        const char* sql;
        QStringList tabelle;
    };
    const Caso casi[] = {
        {"select * from prog where IDprog = ?", {"prog"}},
        {"select p.prnumero from prog p, articoli a where a.codice = p.IDprog", {"prog", "articoli"}},
        {"select * from prog as p, \"mia tabella\", listino l join Articoli a on a.codice = l.codice",
         {"prog", "mia tabella", "listino", "Articoli"}},
        {"select m.iddocumento, d.rr from marche_registrazione m left join documenti d on d.iddocumento = "
         "m.iddocumento where m.marca = ?",
         {"marche_registrazione", "documenti"}},
        {"with v (codice, q) as (values (?, ?)) update magazvalori set scarico = scarico + v.q from v "
         "where magazvalori.codice = v.codice",
         {"magazvalori"}},
        {"insert into documenti_iva (a, b) values (?, ?)", {"documenti_iva"}},
        {"delete from marche_registrazione where marca in (?, ?)", {"marche_registrazione"}},
        {"select * from prog, prog where 1 = 1", {"prog"}},
        {"create table nuova (a integer)", {}},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(db::tabelleDellIstruzione(QString::fromUtf8(c.sql)), c.tabelle) << c.sql;
}
