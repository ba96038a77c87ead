// Letter case on the embedded engine. The model declares every text TEXT COLLATE NOCASE,
// the engine's own comparison, which folds the 26 ASCII letters only: codes and other
// keys compare that way ("CITTÀ" and "città" are two codes here, where the server's
// citext takes them as one), and what a file keeps in its indexes is in that order. No
// connection registers a function under the engine's name: an index does not record
// which comparison ordered it, so any SQLite tool that writes a company file (the shell,
// a script, a browser) must find its entries where the engine puts them.
//
// The searches use LIKE, which no index stores: every connection of the layer replaces
// it with one that folds every letter, so that a search for "ÈPOCA" finds "època" as on
// the server. The engine's own shell gets the same LIKE from this file built as its
// extension (libtesti_sqlite, see the end).
//
// Earlier builds did register an every-letter comparison under the name NOCASE and
// marked their files with user_version 1: such a file's indexes are in that order. Its
// first writable open puts them back in the engine's order, under the write lock, and
// marks it (user_version 2) so that this is done once. Keys unique when every letter is
// folded are unique when only A to Z is, so a whole file always takes the engine's order.
// A read-only such file (the model of an earlier build, opened only to be copied) is left
// as it is on disk: the connection reads a copy of it in memory, put in order there.

#ifdef TESTI_SQLITE_ESTENSIONE
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1
#include <QChar>
#else
#include "piattaforma/db/db.h"
#include "piattaforma/db/istruzione_sqlite.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>
#endif

#include <memory>
#include <string>
#include <vector>

namespace db {

namespace {

// The next character of a UTF-8 text at *i; a byte that starts no valid sequence stands
// for itself beyond the last code point, so distinct texts never compare equal by it.
char32_t carattere(const unsigned char* s, int n, int* i)
{
    const unsigned char c = s[*i];
    int lunghezza = 0;
    char32_t v = 0;
    if (c < 0x80) {
        ++*i;
        return c;
    }
    if ((c & 0xE0) == 0xC0) {
        lunghezza = 2;
        v = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        lunghezza = 3;
        v = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        lunghezza = 4;
        v = c & 0x07;
    }
    if (lunghezza == 0 || *i + lunghezza > n) {
        ++*i;
        return 0x110000 + c;
    }
    for (int k = 1; k < lunghezza; ++k) {
        const unsigned char seguito = s[*i + k];
        if ((seguito & 0xC0) != 0x80) {
            ++*i;
            return 0x110000 + c;
        }
        v = (v << 6) | (seguito & 0x3F);
    }
    *i += lunghezza;
    return v;
}

// Small letters as the common form of LIKE's texts and patterns.
char32_t minuscola(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    return c < 0x110000 ? QChar::toLower(c) : c;
}

// Into r, which keeps its room from call to call: a search calls LIKE for every row.
void minuscole(const unsigned char* s, int n, std::u32string& r)
{
    r.clear();
    for (int i = 0; i < n;)
        r.push_back(minuscola(carattere(s, n, &i)));
}

// A LIKE pattern as literal characters (in small letters) and wildcards.
struct ModelloLike {
    enum class Tipo { Lettera, Uno, Tutti };
    struct Pezzo {
        Tipo tipo;
        char32_t c;
    };
    static constexpr char32_t Nessuno = 0xFFFFFFFF;
    char32_t escape = Nessuno;
    bool maiVero = false;   // an escape with nothing after it matches nothing
    std::vector<Pezzo> pezzi;

    ModelloLike(const unsigned char* s, int n, char32_t esc) : escape(esc)
    {
        for (int i = 0; i < n;) {
            const char32_t c = minuscola(carattere(s, n, &i));
            if (c == escape) {
                if (i >= n) {
                    maiVero = true;
                    return;
                }
                pezzi.push_back({Tipo::Lettera, minuscola(carattere(s, n, &i))});
            } else if (c == U'%') {
                pezzi.push_back({Tipo::Tutti, 0});
            } else if (c == U'_') {
                pezzi.push_back({Tipo::Uno, 0});
            } else {
                pezzi.push_back({Tipo::Lettera, c});
            }
        }
    }

    // Left to right; on a mismatch, the last % takes one more character.
    bool corrisponde(const std::u32string& testo) const
    {
        if (maiVero)
            return false;
        std::size_t p = 0;
        std::size_t t = 0;
        std::size_t tutti = std::u32string::npos;
        std::size_t ripresa = 0;
        while (t < testo.size()) {
            if (p < pezzi.size()
                && (pezzi[p].tipo == Tipo::Uno || (pezzi[p].tipo == Tipo::Lettera && pezzi[p].c == testo[t]))) {
                ++p;
                ++t;
            } else if (p < pezzi.size() && pezzi[p].tipo == Tipo::Tutti) {
                tutti = p++;
                ripresa = t;
            } else if (tutti != std::u32string::npos) {
                p = tutti + 1;
                t = ++ripresa;
            } else {
                return false;
            }
        }
        while (p < pezzi.size() && pezzi[p].tipo == Tipo::Tutti)
            ++p;
        return p == pezzi.size();
    }
};

// X LIKE Y [ESCAPE Z] as the engine reads it (like(Y, X[, Z])): % any run of characters,
// _ one character, the escape character makes the next one literal; Null in, Null out.
// A statement's pattern is read once and kept with the statement while it stays the same.
void somiglia(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    sqlite3* db = sqlite3_context_db_handle(ctx);
    // The text first, then its length in bytes: the length is then that of the text.
    const unsigned char* zModello = sqlite3_value_text(argv[0]);
    const int nModello = sqlite3_value_bytes(argv[0]);
    const unsigned char* zTesto = sqlite3_value_text(argv[1]);
    const int nTesto = sqlite3_value_bytes(argv[1]);
    if (nModello > sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    char32_t escape = ModelloLike::Nessuno;
    if (argc == 3) {
        const unsigned char* e = sqlite3_value_text(argv[2]);
        if (!e)
            return;
        const int n = sqlite3_value_bytes(argv[2]);
        int i = 0;
        if (n > 0)
            escape = carattere(e, n, &i);
        if (n == 0 || i != n) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = minuscola(escape);
    }
    if (!zModello || !zTesto)
        return;
    const auto* modello = static_cast<const ModelloLike*>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<ModelloLike> nuovo;
    if (!modello || modello->escape != escape) {
        nuovo = std::make_unique<ModelloLike>(zModello, nModello, escape);
        modello = nuovo.get();
    }
    thread_local std::u32string testo;
    minuscole(zTesto, nTesto, testo);
    sqlite3_result_int(ctx, modello->corrisponde(testo));
    if (nuovo)   // the engine may drop it at once: it is not used after this
        sqlite3_set_auxdata(ctx, 0, nuovo.release(), [](void* m) { delete static_cast<ModelloLike*>(m); });
}

bool registraLike(sqlite3* s)
{
    constexpr int Modo = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    return sqlite3_create_function(s, "like", 2, Modo, nullptr, somiglia, nullptr, nullptr) == SQLITE_OK
           && sqlite3_create_function(s, "like", 3, Modo, nullptr, somiglia, nullptr, nullptr) == SQLITE_OK;
}

#ifndef TESTI_SQLITE_ESTENSIONE

// The header marks: the every-letter order of the earlier builds, and a file put back in
// the engine's order from it. A file with any other mark was never out of the engine's order.
constexpr int VersioneOgniLettera = 1;
constexpr int VersioneMotore = 2;

QSqlError erroreMotore(sqlite3* s, const char* cosa)
{
    return QSqlError(QString::fromLatin1(cosa), QString::fromUtf8(sqlite3_errmsg(s)), QSqlError::ConnectionError,
                     QString::number(sqlite3_extended_errcode(s)));
}

// A failure to put a file back in the engine's order, in words, with the engine's own
// message and number (a lock held past the wait stays a lock held).
QSqlError erroreRiordino(const QSqlError& motore)
{
    const bool occupato = (motore.nativeErrorCode().toInt() & 0xff) == SQLITE_BUSY;
    const QString testo = occupato
        ? QStringLiteral("Il database è in uso su un'altra postazione e alla prima apertura con questa versione "
                         "i suoi indici vanno rimessi nell'ordine del motore: riprovare quando è libero (%1).")
        : QStringLiteral("Impossibile rimettere gli indici del database nell'ordine del motore (%1).");
    return QSqlError(motore.driverText(), testo.arg(motore.databaseText()), QSqlError::ConnectionError,
                     motore.nativeErrorCode());
}

// A read-only file in the every-letter order is read from a copy in memory, its indexes
// rebuilt there in the engine's order; the file stays as it is. The copy is put in order
// in a connection of its own and then handed to this one read-only, so that a write is
// refused as it is on the file, never kept in memory and lost.
bool leggiCopiaRiordinata(sqlite3* s, QSqlError* e)
{
    sqlite3_int64 n = 0;
    unsigned char* pagine = sqlite3_serialize(s, "main", &n, 0);
    if (!pagine)
        return *e = erroreMotore(s, "copia"), false;
    // Memory keeps no write-ahead log: the copy's header says it has none (bytes 18-19).
    if (n > 19)
        pagine[18] = pagine[19] = 1;
    sqlite3* m = nullptr;
    if (sqlite3_open_v2(":memory:", &m, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_free(pagine);
        *e = erroreMotore(m, "copia");
        sqlite3_close(m);
        return false;
    }
    constexpr unsigned DaLiberare = SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE;
    unsigned char* riordinata = nullptr;
    if (sqlite3_deserialize(m, "main", pagine, n, n, DaLiberare) == SQLITE_OK
        && sqlite3_exec(m, "REINDEX NOCASE", nullptr, nullptr, nullptr) == SQLITE_OK)
        riordinata = sqlite3_serialize(m, "main", &n, 0);
    if (!riordinata) {
        *e = erroreRiordino(erroreMotore(m, "REINDEX"));
        sqlite3_close(m);
        return false;
    }
    sqlite3_close(m);
    if (sqlite3_deserialize(s, "main", riordinata, n, n, SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY)
        != SQLITE_OK)
        return *e = erroreMotore(s, "copia"), false;
    return true;
}

#endif

}  // namespace

#ifndef TESTI_SQLITE_ESTENSIONE

bool preparaTestiSqlite(QSqlDatabase& db, QSqlError* errore)
{
    QSqlError e;
    const bool ok = [&] {
        sqlite3* s = manigliaSqlite(db);
        if (!s) {
            e = QSqlError(QStringLiteral("Connessione SQLite non aperta"), QString(), QSqlError::ConnectionError);
            return false;
        }
        if (!registraLike(s))
            return e = erroreMotore(s, "like"), false;

        QSqlQuery q(db);
        // No statement may stay open: the engine could not replace the file's pages.
        auto versione = [&q] {
            const int v = q.exec(QStringLiteral("PRAGMA user_version")) && q.next() ? q.value(0).toInt() : -1;
            q.finish();
            return v;
        };
        if (versione() != VersioneOgniLettera)
            return true;
        if (sqlite3_db_readonly(s, "main") == 1)
            return leggiCopiaRiordinata(s, &e);
        // The write lock first: another workstation may be putting the same file in order.
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return e = erroreRiordino(q.lastError()), false;
        if ((versione() != VersioneOgniLettera
             || (q.exec(QStringLiteral("REINDEX NOCASE"))
                 && q.exec(QStringLiteral("PRAGMA user_version = %1").arg(VersioneMotore))))
            && q.exec(QStringLiteral("COMMIT")))
            return true;
        // Nothing of it stays: the file keeps its order and its mark, and is not opened.
        e = erroreRiordino(erroreSqlite(q.lastError(), db));
        q.exec(QStringLiteral("ROLLBACK"));
        return false;
    }();
    if (!ok && errore)
        *errore = e;
    return ok;
}

#endif

}  // namespace db

#ifdef TESTI_SQLITE_ESTENSIONE

// The engine's own shell (sqlite3 FILE -cmd ".load libtesti_sqlite") with the programs'
// LIKE, so that a search typed there finds what the article search finds. Keys still
// compare as the engine does: nothing else is replaced.
extern "C" int sqlite3_extension_init(sqlite3* s, char** errore, const sqlite3_api_routines* api)
{
    SQLITE_EXTENSION_INIT2(api);
    if (!db::registraLike(s)) {
        *errore = sqlite3_mprintf("%s", sqlite3_errmsg(s));
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

#endif
