// Creating, copying and dropping company databases.
#include "piattaforma/db/db.h"

#include "piattaforma/db/dialetto.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace db::amministrazione {

namespace {

const QString OrigineCrea = QStringLiteral("creaDatabase");
const QString OrigineCopia = QStringLiteral("copiaSchema");
const QString OrigineElimina = QStringLiteral("eliminaDatabase");
const QString OrigineConcludi = QStringLiteral("concludiImportazione");

// The mark of an import that has not completed. The embedded engine keeps it in the
// file's header (the application id, which no program of ours uses otherwise and which
// changes inside the transaction that writes it); the server keeps it as the database's
// comment, in its catalogue. Neither is part of the schema, so the schema copy never
// carries it from a model to a company.
constexpr int MarcaFile = 0x494D5030;  // "IMP0"
const QString MarcaServer = QStringLiteral("Importazione non completata");  // no quote: it goes into SQL as is

// An error of the administration itself, or of a file of the program folder, said in the
// embedded engine's codes (a full disk as its full-database error).
bool aggiungi(QList<ErroreDb>* errori, long numero, const QString& testo, const QString& origine,
              long nativo = 0)
{
    if (errori)
        errori->append({.numero = numero, .descrizione = testo, .origine = origine, .erroreNativo = nativo,
                        .motore = Motore::Sqlite});
    return false;
}

// A name that is safe as a file name and as a server identifier.
bool nomeValido(const QString& nome, QString* motivo)
{
    if (nome.trimmed().isEmpty()) {
        *motivo = QStringLiteral("Il nome del database è vuoto.");
        return false;
    }
    for (const QChar c : nome)
        if (c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('"')
            || c == QChar(0x7f)) {
            *motivo = QStringLiteral("Il nome del database \"%1\" contiene caratteri non ammessi.").arg(nome);
            return false;
        }
    if (nome == QLatin1String(".") || nome == QLatin1String("..")) {
        *motivo = QStringLiteral("Il nome del database \"%1\" non è valido.").arg(nome);
        return false;
    }
    if (nome.toUtf8().size() > LunghezzaMassimaNome) {
        *motivo = QStringLiteral("Il nome del database \"%1\" è troppo lungo (al massimo %2 byte).").arg(nome).arg(LunghezzaMassimaNome);
        return false;
    }
    return true;
}

// Creates path, failing when anything of that name is already there.
bool creaEsclusivo(const QString& percorso, const QByteArray& contenuto, int* errore)
{
    const QByteArray p = QFile::encodeName(percorso);
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *errore = errno;
        return false;
    }
    bool ok = true;
    if (!contenuto.isEmpty())
        ok = ::write(fd, contenuto.constData(), static_cast<size_t>(contenuto.size()))
             == static_cast<ssize_t>(contenuto.size());
    *errore = ok ? 0 : errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok)
        ::unlink(p.constData());
    return ok;
}

bool erroreFile(QList<ErroreDb>* errori, const QString& nome, const QString& percorso, int e)
{
    if (e == EEXIST)
        return aggiungi(errori, Codice::Database,
                        QStringLiteral("Il database \"%1\" esiste già (%2).").arg(nome, percorso), OrigineCrea,
                        Nativo::DatabaseEsistente);
    // A file system mounted read-only is no matter of the user's rights: running the
    // program as an administrator would not help.
    if (e == EROFS)
        return aggiungi(errori, Codice::FileDatabase,
                        QStringLiteral("Impossibile creare il file %1: la cartella è in un file system in sola "
                                       "lettura.")
                            .arg(percorso),
                        OrigineCrea);
    const QString testo =
        QStringLiteral("Impossibile creare il file %1: %2.").arg(percorso, QString::fromLocal8Bit(std::strerror(e)));
    // A disk that is full or fails is a failure of the database itself, as the engine's
    // own full-database and disk I/O errors are.
    if (const long nativo = nativoSqliteDelDisco(e); nativo != 0)
        return aggiungi(errori, Codice::Database, testo, OrigineCrea, nativo);
    const bool permesso = e == EACCES || e == EPERM;
    return aggiungi(errori, Codice::FileDatabase, testo, OrigineCrea, permesso ? Nativo::PermessoNegato : 0);
}

// Makes the embedded file NOME.mdf already marked: the empty database is written and
// marked under a hidden name that no program lists, then linked to its own name, which
// fails when anything of that name is there (as the exclusive creation does). Whenever
// the run stops, the folder holds either no NOME.mdf or one that carries the mark.
bool creaFileSegnato(const QString& file, const QString& nome, QList<ErroreDb>* errori)
{
    const QFileInfo info(file);
    QString provvisorio;
    int e = EEXIST;
    for (int prova = 0; prova < 5 && e == EEXIST; ++prova) {
        provvisorio = info.dir().filePath(QStringLiteral(".%1.nuovo-%2-%3")
                                              .arg(info.fileName())
                                              .arg(QCoreApplication::applicationPid())
                                              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (creaEsclusivo(provvisorio, QByteArray(), &e))
            e = 0;
    }
    if (e != 0)
        return erroreFile(errori, nome, file, e);
    const QByteArray p = QFile::encodeName(provvisorio);
    QString motivo;
    long nativo = 0;
    if (!segnaFileSqlite(provvisorio, MarcaFile, &motivo, &nativo)) {
        ::unlink(p.constData());
        return aggiungi(errori, Codice::Database,
                        QStringLiteral("Impossibile creare il file %1: %2.").arg(file, motivo), OrigineCrea, nativo);
    }
    const QByteArray f = QFile::encodeName(file);
    e = ::link(p.constData(), f.constData()) == 0 ? 0 : errno;
    // A file system without hard links may still rename without replacing.
    if (e != 0 && e != EEXIST && ::renameat2(AT_FDCWD, p.constData(), AT_FDCWD, f.constData(), RENAME_NOREPLACE) == 0)
        e = 0;
    ::unlink(p.constData());
    if (e != 0)
        return erroreFile(errori, nome, file, e);
    // The new name reaches the disk before anything is written under it.
    const int cartella = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (cartella >= 0) {
        ::fsync(cartella);
        ::close(cartella);
    }
    return true;
}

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
    for (const QString& s : std::as_const(istruzioni)) {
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

bool copiaSqlite(Connessione& modello, Connessione& nuovo)
{
    struct Oggetto {
        QString tipo, nome, sql;
    };
    QList<Oggetto> oggetti;
    {
        // Tables first, then what stands on them; within a kind, the model's own order.
        Lettura l = modello.leggi(QStringLiteral(
            "SELECT type, name, sql FROM sqlite_master "
            "WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite!_%' ESCAPE '!' "
            "ORDER BY CASE type WHEN 'table' THEN 0 WHEN 'index' THEN 1 WHEN 'view' THEN 2 ELSE 3 END, rowid"));
        if (!l.valida())
            return false;
        for (; !l.fine(); l.prossima())
            oggetti.append({l.campo(0).testo(), l.campo(1).testo(), l.campo(2).testo()});
    }
    // Objects of the same names in the new database give way to the model's.
    for (auto it = oggetti.crbegin(); it != oggetti.crend(); ++it) {
        const QString tipo = it->tipo.toUpper();
        if (!nuovo.esegui(QStringLiteral("DROP %1 IF EXISTS %2").arg(tipo, virgolette(it->nome))))
            return false;
    }
    for (const Oggetto& o : std::as_const(oggetti))
        if (!nuovo.esegui(o.sql)) {
            nuovo.erroreLayer(Codice::Database,
                              QStringLiteral("Copia della struttura non riuscita all'istruzione: %1").arg(o.sql),
                              OrigineCopia);
            return false;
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

// The clerks' group role, when the server has it, reads and writes every table of the
// new database and uses its sequences (a posting's rows take their ids from them).
bool concediCassa(Connessione& nuovo)
{
    bool ok = false;
    const Campo ruolo = nuovo.valore(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_roles WHERE rolname = ?"),
                                     {QString::fromLatin1(RuoloCassa)}, &ok);
    if (!ok)
        return false;
    if (ruolo.intero() == 0)
        return true;
    return replica(nuovo, nuovo,
                   QStringLiteral("SELECT format(g, n.nspname, '%1') FROM pg_catalog.pg_namespace n, unnest(ARRAY["
                                  "'GRANT USAGE ON SCHEMA %I TO %I', "
                                  "'GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %I TO %I', "
                                  "'GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %I TO %I']) AS g "
                                  "WHERE " SCHEMA_UTENTE "ORDER BY n.oid")
                       .arg(QString::fromLatin1(RuoloCassa)));
}

bool copiaPostgres(Connessione& modello, Connessione& nuovo)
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

}  // namespace

TipoFile tipoFile(const QString& percorso, QString* server)
{
    if (server)
        server->clear();
    QFile f(percorso);
    if (!f.exists())
        return TipoFile::Mancante;
    // A marker is one short line of text; a database file is anything else.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 4096)
        return TipoFile::Database;
    const QString riga = QString::fromUtf8(f.readLine()).trimmed();
    const QString prima = QStringLiteral("Database ");
    const QString sul = QStringLiteral(" sul server ");
    const qsizetype i = riga.lastIndexOf(sul);
    if (!riga.startsWith(prima) || i < 0)
        return TipoFile::Database;
    // Markers of earlier versions named the host without its port: they do not say.
    const QString s = riga.mid(i + sul.size()).trimmed();
    if (server && !s.startsWith(QLatin1String("PostgreSQL ")))
        *server = s;
    return TipoFile::Marcatore;
}

QByteArray testoMarcatore(const QString& nome, const QString& server)
{
    return QStringLiteral("Database \"%1\" sul server %2\n").arg(nome, server.trimmed()).toUtf8();
}

bool creaDatabase(const ParametriConnessione& p, const QString& nome, QList<ErroreDb>* errori, Creazione scopo,
                  bool* rimasto)
{
    if (rimasto)
        *rimasto = false;
    QString motivo;
    if (!nomeValido(nome, &motivo))
        return aggiungi(errori, Codice::Uso, motivo, OrigineCrea);
    const QDir cartella(p.cartella.isEmpty() ? QStringLiteral(".") : p.cartella);
    // Any file of that name, in any letter case, is a database already: never reused.
    const QString esistente = fileDatabaseLocale(p.cartella, nome);
    if (QFileInfo::exists(esistente))
        return aggiungi(errori, Codice::Database,
                        QStringLiteral("Il database \"%1\" esiste già (%2).").arg(nome, esistente), OrigineCrea,
                        Nativo::DatabaseEsistente);
    const QString file = cartella.filePath(nome + QStringLiteral(".mdf"));

    if (motoreDelServer(p.server) == Motore::Sqlite) {
        // An empty file is an empty database for the engine; O_EXCL makes the creation
        // fail rather than take over a file that appeared meanwhile.
        if (scopo == Creazione::Importazione)
            return creaFileSegnato(file, nome, errori);
        int e = 0;
        if (!creaEsclusivo(file, QByteArray(), &e))
            return erroreFile(errori, nome, file, e);
        return true;
    }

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

bool copiaSchema(Connessione& modello, Connessione& nuovo)
{
    if (!modello.aperta() || !nuovo.aperta()) {
        nuovo.erroreLayer(Codice::Connessione,
                          QStringLiteral("Copia della struttura: il database modello e il nuovo database "
                                         "devono essere aperti."),
                          OrigineCopia);
        return false;
    }
    if (modello.motore() != nuovo.motore()) {
        nuovo.erroreLayer(Codice::Uso,
                          QStringLiteral("Copia della struttura: il database modello e il nuovo database "
                                         "devono stare sullo stesso tipo di server."),
                          OrigineCopia);
        return false;
    }
    const qsizetype erroriModello = modello.errori().size();
    bool ok = nuovo.iniziaTransazione();
    if (ok) {
        ok = nuovo.motore() == Motore::Sqlite ? copiaSqlite(modello, nuovo) : copiaPostgres(modello, nuovo);
        ok = ok ? nuovo.confermaTransazione() : (nuovo.annullaTransazione(), false);
    }
    for (qsizetype i = erroriModello; i < modello.errori().size(); ++i)
        nuovo.aggiungiErrore(modello.errori()[i]);
    return ok;
}

bool concludiImportazione(const ParametriConnessione& p, const QString& nome, QList<ErroreDb>* errori)
{
    Connessione c;
    bool ok = false;
    if (motoreDelServer(p.server) == Motore::Sqlite) {
        ParametriConnessione q = p;
        q.database = nome;
        ok = c.apri(q) && c.esegui(QStringLiteral("PRAGMA application_id = 0"));
    } else {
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
    }
    if (!ok && errori)
        errori->append(c.errori());
    return ok;
}

std::optional<bool> importazioneIncompleta(Connessione& c)
{
    bool ok = false;
    const Campo marca =
        c.motore() == Motore::Sqlite
            ? c.valore(QStringLiteral("PRAGMA application_id"), {}, &ok)
            : c.valore(QStringLiteral("SELECT pg_catalog.shobj_description(d.oid, 'pg_database') "
                                      "FROM pg_catalog.pg_database d WHERE d.datname = pg_catalog.current_database()"),
                       {}, &ok);
    if (!ok)
        return std::nullopt;
    return c.motore() == Motore::Sqlite ? marca.intero() == MarcaFile : marca.testo() == MarcaServer;
}

QString daEliminare(const QString& nome, const QString& server)
{
    const QString file = QStringLiteral("il file %1.mdf dalla cartella del programma").arg(nome);
    if (motoreDelServer(server) == Motore::Sqlite)
        return file;
    return file + QStringLiteral(" e il database \"%1\" dal server %2 (lo può eliminare il suo proprietario)")
                      .arg(nome, server.trimmed());
}

QString testoImportazioneIncompleta(const QString& nome, const QString& server)
{
    return QStringLiteral("L'importazione del database \"%1\" non è stata completata: i suoi dati sono incompleti "
                          "e non può essere usato. Importare di nuovo l'azienda con un altro nome, oppure con lo "
                          "stesso nome dopo aver eliminato %2.")
        .arg(nome, daEliminare(nome, server));
}

bool eliminaDatabase(const ParametriConnessione& p, const QString& nome, QList<ErroreDb>* errori)
{
    QString motivo;
    if (!nomeValido(nome, &motivo))
        return aggiungi(errori, Codice::Uso, motivo, OrigineElimina);
    const QString file = fileDatabaseLocale(p.cartella, nome);
    if (motoreDelServer(p.server) == Motore::Postgres) {
        Connessione c;
        if (!apriManutenzione(c, p, errori))
            return false;
        // FORCE: a connection left open by a failed run does not keep the database alive.
        if (!c.esegui(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(virgolette(nome)))) {
            if (errori)
                errori->append(c.errori());
            return false;
        }
    }
    bool ok = true;
    for (const QString& f : {file, file + QStringLiteral("-journal"), file + QStringLiteral("-wal"),
                             file + QStringLiteral("-shm")}) {
        if (QFileInfo::exists(f) && !QFile::remove(f))
            ok = aggiungi(errori, Codice::FileDatabase, QStringLiteral("Impossibile eliminare il file %1.").arg(f),
                          OrigineElimina);
    }
    return ok;
}

}  // namespace db::amministrazione
