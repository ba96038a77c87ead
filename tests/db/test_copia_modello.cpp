// The schema copy on the real model database: every table, column, default, key and index
// of the model arrives in the new company database, with no row.
#include "ambiente.h"

#include "modello/modello.h"

using db::Connessione;
using db::Motore;

namespace {

// The whole schema as one text, so that model and copy compare in one go.
QString firma(Connessione& c)
{
    QStringList parti;
    // On SQLite it reads every sqlite_master entry that has SQL text, by type and name. On the
    // server it reads the public schema's columns (type, default, nullability, identity, size),
    // its indexes, its constraints and the installed extensions, each list in a fixed order so
    // that equal schemas give equal text. coalesce writes '-' or -1 for a missing part, since a
    // Null joined with || makes the whole line Null.
    const QStringList query =
        c.motore() == Motore::Sqlite
            ? QStringList{QStringLiteral("SELECT group_concat(type || ' ' || name || ' ' || sql, char(10)) FROM "
                                         "(SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                                         "ORDER BY type, name)")}
            : QStringList{
                  QStringLiteral("SELECT string_agg(table_name || '.' || column_name || ' ' || ordinal_position "
                                 "|| ' ' || data_type || ' ' || coalesce(column_default, '-') || ' ' || is_nullable "
                                 "|| ' ' || is_identity || ' ' || coalesce(identity_generation, '-') "
                                 "|| ' ' || coalesce(character_maximum_length, -1) "
                                 "|| ' ' || coalesce(numeric_precision, -1) || ' ' || coalesce(numeric_scale, -1), "
                                 "chr(10) ORDER BY table_name, ordinal_position) "
                                 "FROM information_schema.columns WHERE table_schema = 'public'"),
                  QStringLiteral("SELECT string_agg(indexname || ' ' || indexdef, chr(10) ORDER BY indexname) "
                                 "FROM pg_indexes WHERE schemaname = 'public'"),
                  QStringLiteral("SELECT string_agg(conname || ' ' || pg_get_constraintdef(oid), chr(10) "
                                 "ORDER BY conname) FROM pg_constraint WHERE connamespace = 'public'::regnamespace"),
                  QStringLiteral("SELECT string_agg(extname, ',' ORDER BY extname) FROM pg_extension"),
              };
    for (const QString& q : query) {
        bool ok = false;
        // A failed query is reported, and the other queries still run.
        parti.append(c.valore(q, {}, &ok).testo());
        EXPECT_TRUE(ok) << prova::testo(c.errori()).toStdString();
    }
    // With the separator, a line that moved from one part to the next cannot still compare equal.
    return parti.join(QStringLiteral("\n--\n"));
}

class CopiaModello : public ::testing::TestWithParam<Motore> {};

TEST_P(CopiaModello, IlNuovoDatabaseHaLaStrutturaDelModelloESenzaRighe)
{
    RICHIEDI_MOTORE(GetParam());
    QTemporaryDir cartella;
    // Source and target are two databases in the same temporary folder, each dropped at the end.
    prova::Database sorgente(GetParam(), cartella.path(), "modello");
    prova::Database destinazione(GetParam(), cartella.path(), "azienda");
    ASSERT_TRUE(sorgente.creato()) << sorgente.errori().toStdString();
    ASSERT_TRUE(destinazione.creato()) << destinazione.errori().toStdString();
    Connessione modello, nuovo;
    ASSERT_TRUE(modello.apri(sorgente.parametri())) << prova::testo(modello.errori()).toStdString();
    QString errore;
    // creaModello builds the model's schema on the source, told whether it writes for the server.
    ASSERT_TRUE(modello::creaModello(modello.qtPerIstruzioniProprie(), GetParam() == Motore::Postgres, &errore))
        << errore.toStdString();
    ASSERT_TRUE(nuovo.apri(destinazione.parametri())) << prova::testo(nuovo.errori()).toStdString();

    // The model stays open and in use while it is copied.
    db::Lettura aperta = modello.leggi(QStringLiteral("select * from parametri"));
    ASSERT_TRUE(aperta.valida());
    // copiaSchema reports its failures on the target connection.
    ASSERT_TRUE(db::amministrazione::copiaSchema(modello, nuovo)) << prova::testo(nuovo.errori()).toStdString();

    const QString attesa = firma(modello);
    // Two empty signatures would compare equal and prove nothing.
    EXPECT_FALSE(attesa.isEmpty());
    // The signatures are compared as std::string so that a failure prints both texts readably.
    EXPECT_EQ(firma(nuovo).toStdString(), attesa.toStdString());
    for (const QString& t : modello::tabelle()) {
        // Lists compare in order, so column order is checked too, and each copied table must hold
        // no row.
        EXPECT_EQ(nuovo.colonne(t), modello.colonne(t)) << t.toStdString();
        EXPECT_EQ(nuovo.valore(QStringLiteral("select count(*) from ") + t).intero(), 0) << t.toStdString();
    }
    // Ids that the server numbers by itself start again in the copy.
    EXPECT_TRUE(nuovo.errori().isEmpty()) << prova::testo(nuovo.errori()).toStdString();
}

// Instances are named Sqlite and Postgres instead of by index.
INSTANTIATE_TEST_SUITE_P(Motori, CopiaModello, ::testing::Values(Motore::Sqlite, Motore::Postgres),
                         [](const auto& i) { return i.param == Motore::Sqlite ? "Sqlite" : "Postgres"; });

}  // namespace
