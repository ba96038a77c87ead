// The server's administration of company databases (see db::amministrazione): the
// database made on the server with its marker in the program folder, the copy of the
// model's schema from the server's catalogue, the import's mark as the database's comment,
// and the database dropped from the server. Dialetto's administration for the server
// calls it; what both engines share is amministrazione.cpp.
#include "piattaforma/db/amministrazione_interna.h"

#include "piattaforma/db/dialetto.h"
#include "piattaforma/db/permessi_cassa.h"

#include <QFileInfo>
#include <QSet>

namespace db::amministrazione::postgres {

namespace {

// The mark of an import that has not completed, as the database's comment, in the
// server's catalogue. It is no part of the schema, so the schema copy never carries it
// from a model to a company.
const QString MarcaServer = QStringLiteral("Importazione non completata");  // no quote: it goes into SQL as is

// The maintenance database of the server, with the caller's log-on.
bool apriManutenzione(Connessione& c, const ParametriConnessione& p, QList<ErroreDb>* errori)
{
    ParametriConnessione m = p;
    m.database = QStringLiteral("postgres");
    if (c.apri(m))
        return true;
    if (errori)
        errori->append(c.errori());
    return false;
}

// ---------------------------------------------------------------- the schema copy

// Runs the statements on the new database, the first one refused named in its error.
bool eseguiTutte(Connessione& nuovo, const QStringList& istruzioni)
{
    for (const QString& s : istruzioni) {
        if (s.trimmed().isEmpty())
            continue;
        if (!nuovo.esegui(s)) {
            nuovo.erroreLayer(Codice::Database,
                              QStringLiteral("Copia della struttura non riuscita all'istruzione: %1").arg(s),
                              OrigineCopia);
            return false;
        }
    }
    return true;
}

// Runs on the new database every statement that a catalogue query of the model gives.
bool replica(Connessione& modello, Connessione& nuovo, const QString& catalogo)
{
    QStringList istruzioni;
    {
        Lettura l = modello.leggi(catalogo);
        if (!l.valida())
            return false;
        for (; !l.fine(); l.prossima())
            istruzioni.append(l.campo(0).testo());
    }
    return eseguiTutte(nuovo, istruzioni);
}

// Views may read other views: those that fail wait for the others, each attempt under a
// savepoint so that a failed one leaves the transaction usable.
bool replicaInOrdine(Connessione& modello, Connessione& nuovo, const QString& catalogo)
{
    QStringList attesa;
    {
        Lettura l = modello.leggi(catalogo);
        if (!l.valida())
            return false;
        for (; !l.fine(); l.prossima())
            attesa.append(l.campo(0).testo());
    }
    while (!attesa.isEmpty()) {
        QStringList ancora;
        QList<ErroreDb> ultimi;
        for (const QString& s : std::as_const(attesa)) {
            const QList<ErroreDb> prima = nuovo.errori();
            if (!nuovo.puntoSalvataggio(QStringLiteral("copia_vista")))
                return false;
            if (nuovo.esegui(s)) {
                nuovo.rilasciaPunto(QStringLiteral("copia_vista"));
                continue;
            }
            ultimi = nuovo.errori().mid(prima.size());
            nuovo.pulisciErrori();
            for (const ErroreDb& e : prima)
                nuovo.aggiungiErrore(e);
            if (!nuovo.tornaAlPunto(QStringLiteral("copia_vista")))
                return false;
            ancora.append(s);
        }
        if (ancora.size() == attesa.size()) {
            for (const ErroreDb& e : std::as_const(ultimi))
                nuovo.aggiungiErrore(e);
            nuovo.erroreLayer(Codice::Database,
                              QStringLiteral("Copia della struttura non riuscita all'istruzione: %1")
                                  .arg(ancora.last()),
                              OrigineCopia);
            return false;
        }
        attesa = ancora;
    }
    return true;
}

// Objects of the company's own schemas, not those that belong to an extension.
#define SCHEMA_UTENTE                                                                              \
    "n.nspname NOT IN ('pg_catalog', 'information_schema') "                                      \
    "AND n.nspname NOT LIKE 'pg!_toast%' ESCAPE '!' AND n.nspname NOT LIKE 'pg!_temp%' ESCAPE '!' "
#define NON_DI_ESTENSIONE(catalogo, oid)                                                           \
    "NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend x WHERE x.classid = '" catalogo "'::regclass " \
    "AND x.objid = " oid " AND x.deptype = 'e') "

// The clerks' group role, when the server has it, gets what the counter does on the new
// database (permessi_cassa.h), on the tables it has.
// The marks' functions are made here as well, where the database has the marks' table:
// a model loaded by an earlier version has the table without them (and without the column
// of the role that wrote a mark, which they read), and its copies are reached by the
// counter through them all the same.
bool concediCassa(Connessione& nuovo)
{
    QSet<QString> tabelle;
    {
        // The tables, and the marks' column of the role as "marche_registrazione.ruolo".
        Lettura l = nuovo.leggi(QStringLiteral("SELECT lower(c.relname) FROM pg_catalog.pg_class c WHERE c.relkind "
                                               "IN ('r', 'p') AND pg_catalog.pg_table_is_visible(c.oid) "
                                               "UNION ALL SELECT 'marche_registrazione.ruolo' FROM "
                                               "pg_catalog.pg_attribute a WHERE a.attrelid = "
                                               "pg_catalog.to_regclass('marche_registrazione') AND a.attname = 'ruolo' "
                                               "AND NOT a.attisdropped"));
        if (!l.valida())
            return false;
        for (; !l.fine(); l.prossima())
            tabelle.insert(l.campo(0).testo());
    }
    if (tabelle.contains(QStringLiteral("marche_registrazione"))
        && !eseguiTutte(nuovo, (tabelle.contains(QStringLiteral("marche_registrazione.ruolo")) ? QStringList()
                                                                                               : istruzioniRuoloMarche())
                                   + istruzioniFunzioniMarche()))
        return false;
    bool ok = false;
    const Campo ruolo = nuovo.valore(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_roles WHERE rolname = ?"),
                                     {QString::fromLatin1(RuoloCassa)}, &ok);
    if (!ok)
        return false;
    if (ruolo.intero() == 0)
        return true;
    return eseguiTutte(nuovo, istruzioniCassa([&tabelle](const QString& t) { return tabelle.contains(t); }));
}

}  // namespace

bool copiaSchema(Connessione& modello, Connessione& nuovo)
{
    // Function bodies may name tables that come later in the copy.
    if (!nuovo.esegui(QStringLiteral("SET LOCAL check_function_bodies = off")))
        return false;
    const QStringList passi = {
        // Schemas other than public.
        QStringLiteral("SELECT format('CREATE SCHEMA IF NOT EXISTS %I', n.nspname) "
                       "FROM pg_catalog.pg_namespace n WHERE " SCHEMA_UTENTE
                       "AND n.nspname <> 'public' AND " NON_DI_ESTENSIONE("pg_namespace", "n.oid")
                       "ORDER BY n.oid"),
        // Extensions: the text type that compares without regard to case comes from one.
        QStringLiteral("SELECT format('CREATE EXTENSION IF NOT EXISTS %I SCHEMA %I', e.extname, n.nspname) "
                       "FROM pg_catalog.pg_extension e JOIN pg_catalog.pg_namespace n ON n.oid = e.extnamespace "
                       "WHERE e.extname <> 'plpgsql' ORDER BY e.oid"),
        // Enumerations and domains.
        QStringLiteral("SELECT CASE t.typtype WHEN 'e' THEN "
                       "format('CREATE TYPE %I.%I AS ENUM (%s)', n.nspname, t.typname, "
                       "(SELECT string_agg(quote_literal(v.enumlabel), ', ' ORDER BY v.enumsortorder) "
                       "FROM pg_catalog.pg_enum v WHERE v.enumtypid = t.oid)) "
                       "ELSE format('CREATE DOMAIN %I.%I AS %s', n.nspname, t.typname, "
                       "pg_catalog.format_type(t.typbasetype, t.typtypmod)) "
                       "|| coalesce(' DEFAULT ' || t.typdefault, '') "
                       "|| CASE WHEN t.typnotnull THEN ' NOT NULL' ELSE '' END "
                       "|| coalesce((SELECT string_agg(format(' CONSTRAINT %I ', k.conname) "
                       "|| pg_catalog.pg_get_constraintdef(k.oid), '' ORDER BY k.oid) "
                       "FROM pg_catalog.pg_constraint k WHERE k.contypid = t.oid), '') END "
                       "FROM pg_catalog.pg_type t JOIN pg_catalog.pg_namespace n ON n.oid = t.typnamespace "
                       "WHERE t.typtype IN ('e', 'd') AND " SCHEMA_UTENTE
                       "AND " NON_DI_ESTENSIONE("pg_type", "t.oid") "ORDER BY t.oid"),
        // Functions and procedures.
        QStringLiteral("SELECT pg_catalog.pg_get_functiondef(p.oid) "
                       "FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace "
                       "WHERE p.prokind IN ('f', 'p') AND " SCHEMA_UTENTE
                       "AND " NON_DI_ESTENSIONE("pg_proc", "p.oid") "ORDER BY p.oid"),
        // Sequences of their own or of serial columns (identity columns make theirs).
        QStringLiteral("SELECT format('CREATE SEQUENCE %I.%I AS %s INCREMENT BY %s MINVALUE %s MAXVALUE %s "
                       "START WITH %s CACHE %s%s', n.nspname, c.relname, "
                       "pg_catalog.format_type(s.seqtypid, NULL), s.seqincrement, s.seqmin, s.seqmax, "
                       "s.seqstart, s.seqcache, CASE WHEN s.seqcycle THEN ' CYCLE' ELSE '' END) "
                       "FROM pg_catalog.pg_sequence s JOIN pg_catalog.pg_class c ON c.oid = s.seqrelid "
                       "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE " SCHEMA_UTENTE "AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend x "
                       "WHERE x.classid = 'pg_class'::regclass AND x.objid = c.oid AND x.deptype IN ('i', 'e')) "
                       "ORDER BY c.oid"),
        // Tables: columns in their order, with type, collation, identity, default and NOT NULL.
        QStringLiteral(
            "SELECT format('CREATE TABLE %I.%I (%s)', n.nspname, c.relname, coalesce(("
            "SELECT string_agg(format('%I %s', a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod)) "
            "|| CASE WHEN a.attcollation <> 0 AND a.attcollation <> t.typcollation THEN "
            "(SELECT format(' COLLATE %I.%I', cn.nspname, co.collname) FROM pg_catalog.pg_collation co "
            "JOIN pg_catalog.pg_namespace cn ON cn.oid = co.collnamespace WHERE co.oid = a.attcollation) "
            "ELSE '' END "
            "|| CASE a.attidentity WHEN 'a' THEN ' GENERATED ALWAYS AS IDENTITY' "
            "WHEN 'd' THEN ' GENERATED BY DEFAULT AS IDENTITY' ELSE '' END "
            "|| CASE WHEN a.attgenerated = 's' THEN "
            "' GENERATED ALWAYS AS (' || pg_catalog.pg_get_expr(d.adbin, d.adrelid) || ') STORED' "
            "WHEN d.adbin IS NOT NULL THEN ' DEFAULT ' || pg_catalog.pg_get_expr(d.adbin, d.adrelid) "
            "ELSE '' END "
            "|| CASE WHEN a.attnotnull THEN ' NOT NULL' ELSE '' END, ', ' ORDER BY a.attnum) "
            "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
            "LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
            "WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped), '')) "
            "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            "WHERE c.relkind = 'r' AND " SCHEMA_UTENTE "AND " NON_DI_ESTENSIONE("pg_class", "c.oid")
            "ORDER BY c.oid"),
        // Keys, unique and check constraints (foreign keys wait for all keys).
        QStringLiteral("SELECT format('ALTER TABLE %I.%I ADD CONSTRAINT %I ', n.nspname, c.relname, k.conname) "
                       "|| pg_catalog.pg_get_constraintdef(k.oid) "
                       "FROM pg_catalog.pg_constraint k JOIN pg_catalog.pg_class c ON c.oid = k.conrelid "
                       "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE k.contype IN ('p', 'u', 'c', 'x') AND c.relkind = 'r' AND " SCHEMA_UTENTE
                       "AND " NON_DI_ESTENSIONE("pg_class", "c.oid")
                       "ORDER BY CASE k.contype WHEN 'p' THEN 0 WHEN 'u' THEN 1 ELSE 2 END, k.oid"),
        // Indexes that no constraint made.
        QStringLiteral("SELECT pg_catalog.pg_get_indexdef(i.indexrelid) "
                       "FROM pg_catalog.pg_index i JOIN pg_catalog.pg_class c ON c.oid = i.indrelid "
                       "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE c.relkind = 'r' AND " SCHEMA_UTENTE "AND " NON_DI_ESTENSIONE("pg_class", "c.oid")
                       "AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_constraint k "
                       "WHERE k.conindid = i.indexrelid AND k.contype IN ('p', 'u', 'x')) "
                       "ORDER BY i.indexrelid"),
        // Foreign keys.
        QStringLiteral("SELECT format('ALTER TABLE %I.%I ADD CONSTRAINT %I ', n.nspname, c.relname, k.conname) "
                       "|| pg_catalog.pg_get_constraintdef(k.oid) "
                       "FROM pg_catalog.pg_constraint k JOIN pg_catalog.pg_class c ON c.oid = k.conrelid "
                       "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE k.contype = 'f' AND c.relkind = 'r' AND " SCHEMA_UTENTE
                       "AND " NON_DI_ESTENSIONE("pg_class", "c.oid") "ORDER BY k.oid"),
        // Serial columns own their sequences, so that they go with their table.
        QStringLiteral("SELECT format('ALTER SEQUENCE %I.%I OWNED BY %I.%I.%I', sn.nspname, s.relname, "
                       "tn.nspname, t.relname, a.attname) "
                       "FROM pg_catalog.pg_depend x "
                       "JOIN pg_catalog.pg_class s ON s.oid = x.objid AND s.relkind = 'S' "
                       "JOIN pg_catalog.pg_namespace sn ON sn.oid = s.relnamespace "
                       "JOIN pg_catalog.pg_class t ON t.oid = x.refobjid "
                       "JOIN pg_catalog.pg_namespace tn ON tn.oid = t.relnamespace "
                       "JOIN pg_catalog.pg_attribute a ON a.attrelid = t.oid AND a.attnum = x.refobjsubid "
                       "WHERE x.classid = 'pg_class'::regclass AND x.refclassid = 'pg_class'::regclass "
                       "AND x.deptype = 'a' AND t.relkind = 'r' AND sn.nspname NOT IN "
                       "('pg_catalog', 'information_schema') ORDER BY s.oid"),
    };
    for (const QString& p : passi)
        if (!replica(modello, nuovo, p))
            return false;
    // Views and materialized views (empty), in an order their dependencies accept.
    if (!replicaInOrdine(
            modello, nuovo,
            QStringLiteral("SELECT CASE c.relkind WHEN 'v' THEN format('CREATE VIEW %I.%I AS %s', n.nspname, "
                           "c.relname, rtrim(pg_catalog.pg_get_viewdef(c.oid), '; ' || chr(10))) "
                           "ELSE format('CREATE MATERIALIZED VIEW %I.%I AS %s WITH NO DATA', n.nspname, "
                           "c.relname, rtrim(pg_catalog.pg_get_viewdef(c.oid), '; ' || chr(10))) END "
                           "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE c.relkind IN ('v', 'm') AND " SCHEMA_UTENTE
                           "AND " NON_DI_ESTENSIONE("pg_class", "c.oid") "ORDER BY c.oid")))
        return false;
    // Indexes of materialized views, then triggers, then the clerks' grants.
    return replica(modello, nuovo,
                   QStringLiteral("SELECT pg_catalog.pg_get_indexdef(i.indexrelid) "
                                  "FROM pg_catalog.pg_index i JOIN pg_catalog.pg_class c ON c.oid = i.indrelid "
                                  "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                  "WHERE c.relkind = 'm' AND " SCHEMA_UTENTE "ORDER BY i.indexrelid"))
           && replica(modello, nuovo,
                      QStringLiteral("SELECT pg_catalog.pg_get_triggerdef(g.oid) "
                                     "FROM pg_catalog.pg_trigger g JOIN pg_catalog.pg_class c ON c.oid = g.tgrelid "
                                     "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                     "WHERE NOT g.tgisinternal AND " SCHEMA_UTENTE
                                     "AND " NON_DI_ESTENSIONE("pg_class", "c.oid") "ORDER BY g.oid"))
           && concediCassa(nuovo);
}

#undef SCHEMA_UTENTE
#undef NON_DI_ESTENSIONE

bool creaDatabase(const ParametriConnessione& p, const QString& nome, const QString& file, Creazione scopo,
                  QList<ErroreDb>* errori, bool* rimasto)
{
    Connessione c;
    if (!apriManutenzione(c, p, errori))
        return false;
    // Undoes the creation after a later failure; when it cannot (the server is gone), the
    // caller learns that the database may still be there.
    auto annulla = [&] {
        if (!c.esegui(QStringLiteral("DROP DATABASE IF EXISTS ") + virgolette(nome)) && rimasto)
            *rimasto = true;
    };
    if (!c.esegui(QStringLiteral("CREATE DATABASE ") + virgolette(nome))) {
        QList<ErroreDb> e = c.errori();
        // A connection lost under the statement leaves unknown whether the server made it.
        if (rimasto && guastoDi(e) == Guasto::ConnessionePersa)
            *rimasto = true;
        // What is wrong and what to do on this system, in Italian, before the server's text.
        const QString server = p.server.trimmed();
        for (ErroreDb& x : e) {
            if (x.erroreNativo == Nativo::PermessoNegato) {
                x.numero = Codice::PermessoCreazione;
                const QString ruolo = c.valore(QStringLiteral("SELECT current_user")).testo();
                x.descrizione = QStringLiteral("Il ruolo \"%1\" non ha il permesso di creare database sul server %2: un "
                                               "amministratore del server deve concederglielo (ALTER ROLE %3 "
                                               "CREATEDB), poi ripetere l'importazione.\n%4")
                                    .arg(ruolo, server, virgolette(ruolo), x.descrizione);
            } else if (x.erroreNativo == Nativo::DatabaseEsistente) {
                x.descrizione = QStringLiteral("Il nome \"%1\" è già quello di un database del server %2, anche se la "
                                               "cartella del programma non ne ha il segnaposto %3: scegliere un altro "
                                               "nome per il nuovo database, oppure eliminare quel database dal server "
                                               "se non serve più.\n%4")
                                    .arg(nome, server, QFileInfo(file).fileName(), x.descrizione);
            }
        }
        if (errori)
            errori->append(e);
        return false;
    }
    // The mark comes before the marker file: the programs list the database only once it
    // is marked. A run stopped in between leaves a database that no folder lists.
    if (scopo == Creazione::Importazione
        && !c.esegui(QStringLiteral("COMMENT ON DATABASE %1 IS '%2'").arg(virgolette(nome), MarcaServer))) {
        if (errori)
            errori->append(c.errori());
        annulla();
        return false;
    }
    int e = 0;
    if (!creaEsclusivo(file, testoMarcatore(nome, p.server), &e)) {
        // Without its marker the programs would not list it: the creation is undone.
        annulla();
        return erroreFile(errori, nome, file, e);
    }
    return true;
}

bool concludiImportazione(const ParametriConnessione& p, const QString& nome, QList<ErroreDb>* errori)
{
    Connessione c;
    bool ok = false;
    if (!apriManutenzione(c, p, errori))
        return false;
    // The server only warns when the database is not there.
    const Campo esiste = c.valore(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_database WHERE datname = ?"),
                                  {nome}, &ok);
    if (ok && esiste.intero() == 0) {
        ok = false;
        c.erroreLayer(Codice::Connessione, QStringLiteral("Il database \"%1\" non esiste sul server.").arg(nome),
                      OrigineConcludi, Nativo::DatabaseInesistente);
    }
    ok = ok && c.esegui(QStringLiteral("COMMENT ON DATABASE %1 IS NULL").arg(virgolette(nome)));
    if (!ok && errori)
        errori->append(c.errori());
    return ok;
}

std::optional<bool> importazioneIncompleta(Connessione& c)
{
    // Read once per log-on: a plain read, which prepares no statement apart.
    Lotto lotto(c);
    const int i = lotto.leggi(QStringLiteral("SELECT pg_catalog.shobj_description(d.oid, 'pg_database') "
                                             "FROM pg_catalog.pg_database d "
                                             "WHERE d.datname = pg_catalog.current_database()"));
    if (!lotto.invia())
        return std::nullopt;
    const Righe& r = lotto.righe(i);
    return !r.righe.isEmpty() && !r.righe.front().isEmpty() && r.righe.front().front().testo() == MarcaServer;
}

std::optional<bool> databaseNonValido(const ParametriConnessione& p)
{
    Connessione c;
    if (!apriManutenzione(c, p, nullptr))
        return std::nullopt;
    // -2 is how the server marks a database whose DROP was cut short.
    bool ok = false;
    const Campo n = c.valore(
        QStringLiteral("SELECT count(*) FROM pg_catalog.pg_database WHERE datname = ? AND datconnlimit = -2"),
        {p.database}, &ok);
    if (!ok)
        return std::nullopt;
    return n.intero() > 0;
}

QString daEliminareSulServer(const QString& nome, const QString& server)
{
    return QStringLiteral(" e il database \"%1\" dal server %2 (lo può eliminare il suo proprietario)")
        .arg(nome, server.trimmed());
}

bool eliminaDalServer(const ParametriConnessione& p, const QString& nome, QList<ErroreDb>* errori)
{
    Connessione c;
    if (!apriManutenzione(c, p, errori))
        return false;
    // FORCE: a connection left open by a failed run does not keep the database alive.
    if (!c.esegui(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(virgolette(nome)))) {
        if (errori)
            errori->append(c.errori());
        return false;
    }
    return true;
}

}  // namespace db::amministrazione::postgres

namespace db::amministrazione {

bool concediCassa(Connessione& c)
{
    return c.motore() != Motore::Postgres || postgres::concediCassa(c);
}

}  // namespace db::amministrazione
