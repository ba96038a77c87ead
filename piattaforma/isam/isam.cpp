/*
 * Stores keyed records in SQLite files, one archive per file, through numbered handles. Each file
 * holds one header row in "archivio" (format version, layout text, four creation values, salt and
 * password check) and a "record" table keyed by the primary key, with one column and one index for
 * each further key. VmxOpen shares one Connessione per canonical path among the handles (Aperto)
 * open on it, and each handle keeps its own position as the keys of the last record it read.
 * dettaglio::leggi reads by key or steps to the next record along an index, and re-queries from
 * that position whenever its stepping statement was stopped, which every write and group commit
 * does. A single Libreria behind one mutex owns the handles and the last error text, and every
 * entry point answers with a status code.
 */
#include "isam.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace isam {
namespace {

// Written into the header by VmxCreate; leggiIntestazione refuses any file whose header holds
// another number.
constexpr int VersioneFormato = 1;
// Cap on the handles open at once in the process, checked by VmxOpen before it opens anything.
constexpr int MaxHandleAperti = 1000;
// Busy timeout: how long a statement waits on a lock held by another connection before
// SQLITE_BUSY, which esitoDa reports as ArchivioOccupato.
constexpr int AttesaBloccoMs = 2000;
// A record's bytes never come near this; a damaged file that claims more is refused
// before it is read into memory.
constexpr int MaxLunghezzaValore = 16 * 1024 * 1024;

// leggiIntestazione compares this exact text with the sql column of sqlite_master, so any change
// to it makes existing files be refused as foreign.
QString sqlArchivio() {
    return QStringLiteral(
        "CREATE TABLE archivio(versione INTEGER NOT NULL, tracciato TEXT NOT NULL, "
        "valori TEXT NOT NULL, sale BLOB NOT NULL, verifica BLOB NOT NULL)");
}
// With indici = 2 this gives "CREATE TABLE record(chiave BLOB PRIMARY KEY NOT NULL, k1 BLOB NOT
// NULL, k2 BLOB NOT NULL, dati BLOB NOT NULL) WITHOUT ROWID", so rows are stored in primary key
// order.
QString sqlRecord(int indici) {
    QString s = QStringLiteral("CREATE TABLE record(chiave BLOB PRIMARY KEY NOT NULL");
    for (int i = 1; i <= indici; ++i) s += QStringLiteral(", k%1 BLOB NOT NULL").arg(i);
    return s + QStringLiteral(", dati BLOB NOT NULL) WITHOUT ROWID");
}
// Index on (k_i, chiave), so that records sharing a secondary key come out in primary key order,
// the same order the cursor queries of istruzione ask for.
QString sqlIndice(int i) {
    return QStringLiteral("CREATE INDEX record_k%1 ON record(k%1, chiave)").arg(i);
}
// Column order of every SELECT and INSERT: chiave at position 0, k1..kn at 1..n, dati at n+1;
// leggi reads the columns by these positions.
QString colonne(int indici) {
    QString s = QStringLiteral("chiave");
    for (int i = 1; i <= indici; ++i) s += QStringLiteral(", k%1").arg(i);
    return s + QStringLiteral(", dati");
}

// SHA-256 of the salt followed by the password as converted by inAnsi; the 32-byte result is what
// the header stores and what leggiIntestazione requires in size.
QByteArray verificaPassword(const QByteArray& sale, const QString& password) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(sale);
    h.addData(inAnsi(password));
    return h.result();
}

struct Connessione;

// One handle's state. Its position lives in chiave and chiaviIndice, not in any statement, so a
// cursor can be stopped at any time and resumed. The three statement vectors hold one slot per
// index, slot 0 being primary key order.
struct Aperto {
    std::shared_ptr<Connessione> c;
    bool scrittura = false;
    bool inizio = true;                    // before the first record
    std::string chiave;                    // primary key of the current record
    std::vector<std::string> chiaviIndice; // its further keys
    std::vector<sqlite3_stmt*> daInizio, daPosizione, perChiave;  // per index, prepared lazily
    sqlite3_stmt* attivo = nullptr;        // the statement a mode-2 read steps on
    // Index that attivo steps along; -1 when no scan is running.
    int indiceAttivo = -1;
    // Whether this handle is counted in its connection's gruppi.
    bool gruppo = false;
    // Last Tracciato pointer whose firma matched the archive's, so later reads with the same
    // pointer skip the comparison.
    const Tracciato* tipoVerificato = nullptr;

    // Resetting keeps the statement prepared for reuse; the next Successivo read then rebuilds its
    // place from chiave and chiaviIndice with a "greater than" query.
    void fermaCursore() {
        if (attivo) sqlite3_reset(attivo);
        attivo = nullptr;
        indiceAttivo = -1;
    }
};

// One SQLite connection per archive file, shared by the handles open on it, so that a
// write through one handle never waits for a read of another.
struct Connessione {
    sqlite3* db = nullptr;
    std::string percorso;
    Tracciato tracciato;
    QByteArray sale, verifica;
    // Handles using this connection, so that a write or a group commit can stop all their cursors.
    std::set<Aperto*> utenti;
    // Number of handles inside a group; a transaction is open on db while this is above zero.
    int gruppi = 0;
    // Insert statements, prepared on first use and shared by every writing handle.
    sqlite3_stmt* inserisci = nullptr;
    sqlite3_stmt* sostituisci = nullptr;

    // An open group transaction is committed before the connection closes; sqlite3_close_v2 defers
    // the actual close until every handle's statements are finalized.
    ~Connessione() {
        if (gruppi > 0) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(inserisci);
        sqlite3_finalize(sostituisci);
        sqlite3_close_v2(db);
    }
    void fermaCursori() {
        for (Aperto* a : utenti) a->fermaCursore();
    }
};

// All state is reached under m. The connection map holds weak pointers, so a connection lives only
// while some handle holds it; handle numbers come from prossimo and are never reused.
struct Libreria {
    std::mutex m;
    std::unordered_map<std::int32_t, std::unique_ptr<Aperto>> aperti;
    std::map<std::string, std::weak_ptr<Connessione>> connessioni;
    std::int32_t prossimo = 1;
    QString ultimoErrore;
    // Counter that makes VmxCreate's temporary names differ within the process.
    std::atomic<unsigned> temporanei{0};

    ~Libreria() {
        for (auto& [h, a] : aperti) chiudi(*a);
    }
    // A handle leaving a group ends the transaction only if it was the last member, stopping every
    // other cursor first. It is removed from utenti before dropping its reference, so the
    // connection never keeps a pointer to a handle that is gone.
    void chiudi(Aperto& a) {
        a.fermaCursore();
        for (auto* v : {&a.daInizio, &a.daPosizione, &a.perChiave})
            for (sqlite3_stmt* s : *v) sqlite3_finalize(s);
        a.daInizio.clear();
        a.daPosizione.clear();
        a.perChiave.clear();
        if (a.c) {
            if (a.gruppo && --a.c->gruppi == 0) {
                a.c->fermaCursori();
                sqlite3_exec(a.c->db, "COMMIT", nullptr, nullptr, nullptr);
            }
            a.c->utenti.erase(&a);
            a.c.reset();
        }
    }
};

// Function-local static, built on first use and destroyed at exit, when its destructor closes any
// handle still open.
Libreria& lib() {
    static Libreria l;
    return l;
}

// Records the text and returns the status unchanged, so callers can write "return fallito(...)".
std::int16_t fallito(std::int16_t esito, const QString& perche) {
    lib().ultimoErrore = perche;
    return esito;
}

// The status for a SQLite result code, telling apart the causes that have one of their
// own.
std::int16_t esitoDa(int rc, sqlite3* db) {
    // The system error number is read only when there is a connection; without one it is 0.
    const int errore = db ? sqlite3_system_errno(db) : 0;
    // Extended result codes are on (see configura), so only the low byte is the primary code;
    // SQLITE_IOERR_NOMEM falls in the IOERR case and is told apart there by the full value.
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return Fatto;
    case SQLITE_FULL:
        return DiscoPieno;
    case SQLITE_NOMEM:
        return MemoriaEsaurita;
    case SQLITE_IOERR:
        if (rc == SQLITE_IOERR_NOMEM) return MemoriaEsaurita;
        if (errore == ENOSPC) return DiscoPieno;
        return ErroreDisco;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_TOOBIG:
    case SQLITE_MISMATCH:
    case SQLITE_SCHEMA:
        return ErroreDisco;
    case SQLITE_CANTOPEN:
        // A file that cannot be opened: too many descriptors, a missing path, or otherwise treated
        // as refused access.
        if (errore == EMFILE || errore == ENFILE) return TroppiFileAperti;
        if (errore == ENOENT || errore == ENOTDIR) return ArchivioMancante;
        return AccessoNegato;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return AccessoNegato;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ArchivioOccupato;
    // Every constraint failure maps here. The NOT NULL columns are always bound to a blob (see
    // legaBlob), so what an insert can violate is the primary key.
    case SQLITE_CONSTRAINT:
        return ChiaveDuplicata;
    default:
        return ErroreInterno;
    }
}

// Message form: "where: engine message", followed by the system's text in parentheses when the
// system gave an error number.
std::int16_t fallitoSql(int rc, sqlite3* db, const char* dove) {
    QString perche = QStringLiteral("%1: %2").arg(QLatin1String(dove),
                                                  QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    // The engine says only that it could not open or read the file; the system says why.
    if (const int errore = db ? sqlite3_system_errno(db) : 0; errore != 0)
        perche += QStringLiteral(" (%1)").arg(QString::fromStdString(std::generic_category().message(errore)));
    return fallito(esitoDa(rc, db), perche);
}

// The name goes through FileArchivio (slashes, ".isd") and then QFile::encodeName, so the path has
// the bytes the local file system expects.
fs::path percorsoDi(const QString& nome) {
    const QByteArray b = QFile::encodeName(FileArchivio(nome));
    return fs::path(std::string(b.constData(), std::size_t(b.size())));
}

// Extended codes are needed by esitoDa; defensive mode and an untrusted schema keep a file from
// elsewhere from altering the engine's behaviour; the length limit applies MaxLunghezzaValore;
// cell_size_check adds checks on page cells so that more damaged pages are reported as corruption.
void configura(sqlite3* db) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, AttesaBloccoMs);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, MaxLunghezzaValore);
    sqlite3_exec(db, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr);
}

// Reads the archive's own row and checks that the file holds our tables and nothing
// else, so a foreign SQLite file is refused before anything runs on it.
std::int16_t leggiIntestazione(Connessione& c) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(c.db, "SELECT versione, tracciato, valori, sale, verifica FROM archivio",
                                -1, &s, nullptr);
    // With no "archivio" table the prepare fails with a plain error, which esitoDa would report as
    // ErroreInterno; it is reported as ErroreDisco, since the file is not an archive.
    if (rc != SQLITE_OK) {
        const std::int16_t e = esitoDa(rc, c.db);
        sqlite3_finalize(s);
        return fallito(e == ErroreInterno ? std::int16_t(ErroreDisco) : e,
                       QStringLiteral("not an archive: %1").arg(QString::fromUtf8(sqlite3_errmsg(c.db))));
    }
    rc = sqlite3_step(s);
    if (rc != SQLITE_ROW) {
        // An empty archivio table is a damaged header, not an engine error.
        const std::int16_t e = rc == SQLITE_DONE ? std::int16_t(ErroreDisco) : esitoDa(rc, c.db);
        sqlite3_finalize(s);
        return fallito(e, QStringLiteral("archive header unreadable"));
    }
    const int versione = sqlite3_column_int(s, 0);
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    const QString tracciato = t ? QString::fromUtf8(t, sqlite3_column_bytes(s, 1)) : QString();
    // The blobs are copied before the second step, which invalidates the column pointers of the
    // first row.
    c.sale = QByteArray(static_cast<const char*>(sqlite3_column_blob(s, 3)), sqlite3_column_bytes(s, 3));
    c.verifica = QByteArray(static_cast<const char*>(sqlite3_column_blob(s, 4)), sqlite3_column_bytes(s, 4));
    // The header must be the table's only row.
    const bool unaRiga = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_finalize(s);
    c.tracciato = leggiTracciato(tracciato);
    if (!unaRiga || versione != VersioneFormato || !c.tracciato.valido || c.verifica.size() != 32)
        return fallito(ErroreDisco, QStringLiteral("archive header not valid"));

    // Each expected schema entry, by name, with its exact CREATE text; with 2 indices that is
    // archivio, record, record_k1 and record_k2, four entries.
    std::map<std::string, std::string> attesi;
    attesi["archivio"] = sqlArchivio().toStdString();
    attesi["record"] = sqlRecord(c.tracciato.indici()).toStdString();
    for (int i = 1; i <= c.tracciato.indici(); ++i)
        attesi["record_k" + std::to_string(i)] = sqlIndice(i).toStdString();
    rc = sqlite3_prepare_v2(c.db, "SELECT name, sql FROM sqlite_master", -1, &s, nullptr);
    if (rc != SQLITE_OK) return fallitoSql(rc, c.db, "schema");
    std::size_t trovati = 0;
    bool estraneo = false;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const auto* nome = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        auto it = nome ? attesi.find(nome) : attesi.end();
        // Any entry with an unknown name, no SQL text or different text marks the file as foreign.
        if (it == attesi.end() || !sql || it->second != sql) estraneo = true;
        else ++trovati;
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return fallitoSql(rc, c.db, "schema");
    // Both conditions are required: no unknown entry, and every expected entry present.
    if (estraneo || trovati != attesi.size())
        return fallito(ErroreDisco, QStringLiteral("the file holds tables of another kind"));
    return Fatto;
}

// nullptr for a number that is not open, whether closed or never issued.
Aperto* trova(std::int32_t handle) {
    auto it = lib().aperti.find(handle);
    return it == lib().aperti.end() ? nullptr : it->second.get();
}

// Prepares (once) the statement of a handle for an index.
sqlite3_stmt* istruzione(Aperto& a, std::vector<sqlite3_stmt*>& v, int indice, int tipo, int& rc) {
    const int n = a.c->tracciato.indici();
    // The vector is sized on first use to n + 1 slots, slot 0 for the primary key.
    if (v.empty()) v.assign(std::size_t(n + 1), nullptr);
    if (v[std::size_t(indice)]) {
        rc = SQLITE_OK;
        return v[std::size_t(indice)];
    }
    // tipo 0 scans from the start, 1 resumes strictly after a position, 2 looks for a key. For
    // index 2 and tipo 1: "SELECT chiave, k1, k2, dati FROM record WHERE (k2, chiave) > (?1, ?2)
    // ORDER BY k2, chiave".
    const QString k = QStringLiteral("k%1").arg(indice);
    QString sql = QStringLiteral("SELECT ") + colonne(n) + QStringLiteral(" FROM record");
    if (indice == 0) {
        if (tipo == 1) sql += QStringLiteral(" WHERE chiave > ?1");
        if (tipo == 2) sql += QStringLiteral(" WHERE chiave = ?1");
        sql += QStringLiteral(" ORDER BY chiave");
    } else {
        if (tipo == 1) sql += QStringLiteral(" WHERE (%1, chiave) > (?1, ?2)").arg(k);
        if (tipo == 2) sql += QStringLiteral(" WHERE %1 = ?1").arg(k);
        sql += QStringLiteral(" ORDER BY %1, chiave").arg(k);
        // Several records may share a secondary key; LIMIT 1 returns the one with the lowest
        // primary key.
        if (tipo == 2) sql += QStringLiteral(" LIMIT 1");
    }
    const QByteArray s = sql.toUtf8();
    // Marked persistent because it stays prepared for the life of the handle.
    rc = sqlite3_prepare_v3(a.c->db, s.constData(), int(s.size()), SQLITE_PREPARE_PERSISTENT,
                            &v[std::size_t(indice)], nullptr);
    return rc == SQLITE_OK ? v[std::size_t(indice)] : nullptr;
}

// An empty value is bound with a non-null pointer, which gives a zero-length blob instead of SQL
// NULL, so the NOT NULL columns accept it.
void legaBlob(sqlite3_stmt* s, int n, const char* p, std::size_t l) {
    sqlite3_bind_blob(s, n, l ? p : "", int(l), SQLITE_TRANSIENT);
}

// Every entry point answers with a status, also when memory runs out inside it.
template <class F>
std::int16_t protetto(F&& f) noexcept {
    // Every status is returned from inside the lambda; an exception becomes a status and never
    // leaves the entry point.
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return MemoriaEsaurita;
    } catch (...) {
        return ErroreInterno;
    }
}

}  // namespace

// The second argument is ignored. accesso ranges 0 to 3 and bit 2 allows writing; the shared
// connection is always opened for reading and writing, and the handle flag alone blocks puts. The
// password is checked on every open, also when the connection is already shared.
std::int16_t VmxOpen(const QString& nome, std::int16_t, std::int16_t accesso, std::int32_t& handle,
                     const QString& password) {
    return protetto([&]() -> std::int16_t {
        std::lock_guard g(lib().m);
        handle = 0;
        if (nome.isEmpty() || accesso < 0 || accesso > 3)
            return fallito(ArgomentoNonValido, QStringLiteral("open: empty name or access not 0 to 3"));
        if (int(lib().aperti.size()) >= MaxHandleAperti)
            return fallito(TroppiFileAperti, QStringLiteral("open: too many handles open"));
        // Handle numbers only grow, so once prossimo reaches INT32_MAX no further open succeeds.
        if (lib().prossimo == INT32_MAX)
            return fallito(TroppiFileAperti, QStringLiteral("open: handles exhausted"));

        const fs::path p = percorsoDi(nome);
        std::error_code ec;
        const fs::file_status st = fs::status(p, ec);
        // fs::status reports a missing file through ec as well, so not_found is tested before ec
        // to tell it from other failures.
        if (st.type() == fs::file_type::not_found)
            return fallito(ArchivioMancante, QStringLiteral("open: no file %1").arg(QFile::decodeName(p.c_str())));
        if (ec) return fallito(AccessoNegato, QString::fromStdString(ec.message()));
        if (st.type() != fs::file_type::regular)
            return fallito(AccessoNegato, QStringLiteral("open: not a file"));
        const fs::path canonico = fs::canonical(p, ec);
        // Files reached by different names share one connection when canonical succeeds; otherwise
        // the path as given is the key.
        const std::string chiaveFile = ec ? p.string() : canonico.string();

        std::shared_ptr<Connessione> c;
        if (auto it = lib().connessioni.find(chiaveFile); it != lib().connessioni.end()) c = it->second.lock();
        if (!c) {
            c = std::make_shared<Connessione>();
            c->percorso = chiaveFile;
            const int rc = sqlite3_open_v2(chiaveFile.c_str(), &c->db,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
            if (rc != SQLITE_OK) {
                if (!c->db) return fallito(MemoriaEsaurita, QStringLiteral("open: no memory"));
                return fallitoSql(rc, c->db, "open");
            }
            configura(c->db);
            // A failed header check returns before the connection is registered; dropping c then
            // closes the file.
            if (const std::int16_t e = leggiIntestazione(*c); e != Fatto) return e;
            lib().connessioni[chiaveFile] = c;
        }
        // Checked on every open, also when the connection was already shared by other handles.
        if (verificaPassword(c->sale, password) != c->verifica)
            return fallito(PasswordErrata, QStringLiteral("open: wrong password"));

        auto a = std::make_unique<Aperto>();
        a->c = c;
        a->scrittura = (accesso & 2) != 0;
        a->chiaviIndice.resize(std::size_t(c->tracciato.indici()));
        c->utenti.insert(a.get());
        handle = lib().prossimo++;
        lib().aperti.emplace(handle, std::move(a));
        lib().ultimoErrore.clear();
        return Fatto;
    });
}

// After chiudi, the local c is the only remaining owner when use_count is 1 (the map holds a weak
// pointer), so the map entry is dropped and the connection closes as c goes out of scope.
std::int16_t VmxClose(std::int32_t handle) {
    return protetto([&]() -> std::int16_t {
        std::lock_guard g(lib().m);
        auto it = lib().aperti.find(handle);
        if (it == lib().aperti.end()) return fallito(HandleNonValido, QStringLiteral("close: handle not open"));
        std::shared_ptr<Connessione> c = it->second->c;
        lib().chiudi(*it->second);
        lib().aperti.erase(it);
        if (c.use_count() == 1) lib().connessioni.erase(c->percorso);
        lib().ultimoErrore.clear();
        return Fatto;
    });
}

std::int16_t VmxCreate(const QString& nome, std::int16_t v1, std::int16_t v2, std::int16_t v3,
                       std::int16_t v4, const QString& tracciato) {
    // Without a password the archive gets PasswordPredefinita, which opens must then pass.
    return VmxCreate(nome, v1, v2, v3, v4, tracciato, PasswordPredefinita);
}

// v1..v4 are stored in the header as the text "v1,v2,v3,v4"; nothing here reads them back.
std::int16_t VmxCreate(const QString& nome, std::int16_t v1, std::int16_t v2, std::int16_t v3,
                       std::int16_t v4, const QString& tracciato, const QString& password) {
    return protetto([&]() -> std::int16_t {
        std::lock_guard g(lib().m);
        const Tracciato t = leggiTracciato(tracciato);
        if (nome.isEmpty() || !t.valido)
            return fallito(ArgomentoNonValido, QStringLiteral("create: empty name or malformed layout"));
        const fs::path p = percorsoDi(nome);
        std::error_code ec;
        // (An error of the test itself leaves the question to the creation below.)
        const fs::file_type presente = fs::symlink_status(p, ec).type();
        if (presente != fs::file_type::not_found && presente != fs::file_type::none)
            return fallito(ArchivioEsistente, QStringLiteral("create: the archive exists"));
        const fs::path cartella = p.has_parent_path() ? p.parent_path() : fs::path(".");
        if (!fs::is_directory(cartella, ec))
            return fallito(ArchivioMancante, QStringLiteral("create: no folder %1").arg(QFile::decodeName(cartella.c_str())));

        // Built under a temporary name and linked into place, so a failed creation leaves
        // no half-made archive and two creators cannot both succeed.
        fs::path tmp = p;
        // For archive "conti.isd", process 4321 and counter 0: "conti.isd.nuovo-4321-0"; process
        // id and counter keep concurrent creators apart.
        tmp += ".nuovo-" + std::to_string(QCoreApplication::applicationPid()) + "-" + std::to_string(lib().temporanei++);
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        // Closes, then deletes the temporary file and its rollback journal; removal errors are
        // ignored.
        auto togli = [&] {
            sqlite3_close_v2(db);
            fs::remove(tmp, ec);
            fs::path j = tmp;
            j += "-journal";
            fs::remove(j, ec);
        };
        if (rc != SQLITE_OK) {
            const std::int16_t e = db ? fallitoSql(rc, db, "create") : fallito(MemoriaEsaurita, QStringLiteral("create: no memory"));
            togli();
            return e;
        }
        configura(db);
        QByteArray sale(16, '\0');
        // 16 random bytes of salt, filled as four 32-bit words from the system generator.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(sale.data()), 4);
        // Schema and header row go in one transaction, committed only if every step succeeded.
        QString sql = QStringLiteral("BEGIN;") + sqlArchivio() + QStringLiteral(";") + sqlRecord(t.indici()) + QStringLiteral(";");
        for (int i = 1; i <= t.indici(); ++i) sql += sqlIndice(i) + QStringLiteral(";");
        rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            rc = sqlite3_prepare_v2(db, "INSERT INTO archivio VALUES(?1, ?2, ?3, ?4, ?5)", -1, &s, nullptr);
            if (rc == SQLITE_OK) {
                const QByteArray tr = tracciato.toUtf8();
                const QByteArray valori = QStringLiteral("%1,%2,%3,%4").arg(v1).arg(v2).arg(v3).arg(v4).toUtf8();
                const QByteArray verifica = verificaPassword(sale, password);
                sqlite3_bind_int(s, 1, VersioneFormato);
                sqlite3_bind_text(s, 2, tr.constData(), int(tr.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(s, 3, valori.constData(), int(valori.size()), SQLITE_TRANSIENT);
                sqlite3_bind_blob(s, 4, sale.constData(), int(sale.size()), SQLITE_TRANSIENT);
                sqlite3_bind_blob(s, 5, verifica.constData(), int(verifica.size()), SQLITE_TRANSIENT);
                rc = sqlite3_step(s);
                if (rc == SQLITE_DONE) rc = SQLITE_OK;
            }
            sqlite3_finalize(s);
        }
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            const std::int16_t e = fallitoSql(rc, db, "create");
            togli();
            return e;
        }
        sqlite3_close_v2(db);
        db = nullptr;
        // Linking fails with file_exists when the archive appeared after the test above, so only
        // one creator can succeed.
        fs::create_hard_link(tmp, p, ec);
        if (ec) {
            if (ec == std::errc::file_exists) {
                togli();
                return fallito(ArchivioEsistente, QStringLiteral("create: the archive exists"));
            }
            // A file system without hard links: a plain rename, the existence tested above.
            std::error_code ec2;
            fs::rename(tmp, p, ec2);
            if (ec2) {
                togli();
                return fallito(ec2 == std::errc::no_space_on_device ? DiscoPieno : AccessoNegato,
                               QString::fromStdString(ec2.message()));
            }
        }
        // The temporary name is removed, leaving the archive only under its own name; after a
        // rename nothing is left to remove and the error is ignored.
        fs::remove(tmp, ec);
        lib().ultimoErrore.clear();
        return Fatto;
    });
}

// The index is only validated; the next Successivo read on any index starts from that index's
// first record.
std::int16_t VmxBOF(std::int32_t handle, std::int16_t indice) {
    return protetto([&]() -> std::int16_t {
        std::lock_guard g(lib().m);
        Aperto* a = trova(handle);
        if (!a) return fallito(HandleNonValido, QStringLiteral("bof: handle not open"));
        if (indice < 0 || indice > a->c->tracciato.indici())
            return fallito(ArgomentoNonValido, QStringLiteral("bof: the archive has no index %1").arg(indice));
        a->fermaCursore();
        a->inizio = true;
        lib().ultimoErrore.clear();
        return Fatto;
    });
}

namespace dettaglio {

// Reads one record by key (PerChiave) or the next one along an index (Successivo), passing its
// bytes to decodifica and its keys to the two output strings.
std::int16_t leggi(std::int32_t handle, std::int16_t indice, std::int16_t modo, const QString& chiave,
                   QString& chiaveIndice, QString& chiavePrimaria, const Tracciato* tipo,
                   Decodificatore decodifica, void* contesto) {
    return protetto([&]() -> std::int16_t {
        std::lock_guard g(lib().m);
        Aperto* a = trova(handle);
        if (!a) return fallito(HandleNonValido, QStringLiteral("get: handle not open"));
        Connessione& c = *a->c;
        const int n = c.tracciato.indici();
        if (indice < 0 || indice > n)
            return fallito(ArgomentoNonValido, QStringLiteral("get: the archive has no index %1").arg(indice));
        if (modo != PerChiave && modo != Successivo)
            return fallito(ArgomentoNonValido, QStringLiteral("get: mode %1").arg(modo));
        // The layout signature is compared only when tipo is a Tracciato pointer not yet seen by
        // this handle.
        if (tipo && a->tipoVerificato != tipo) {
            if (tipo->firma != c.tracciato.firma)
                return fallito(TracciatoDiverso, QStringLiteral("get: the record type does not match the archive's layout"));
            a->tipoVerificato = tipo;
        }

        int rc = SQLITE_OK;
        sqlite3_stmt* s = nullptr;
        if (modo == PerChiave) {
            bool perso = false;
            const QByteArray k = inAnsi(chiave, &perso);
            // A key that inAnsi cannot convert without loss matches no stored key, since scrivi
            // refuses such keys, so it is simply not found.
            if (perso) return fallito(ChiaveNonTrovata, QStringLiteral("get: no such key"));
            // A key read ends any scan; its statement is reset after use (see the end of the
            // function) and never kept as attivo.
            a->fermaCursore();
            s = istruzione(*a, a->perChiave, indice, 2, rc);
            if (!s) return fallitoSql(rc, c.db, "get");
            legaBlob(s, 1, k.constData(), std::size_t(k.size()));
            rc = sqlite3_step(s);
            if (rc == SQLITE_DONE) {
                sqlite3_reset(s);
                return fallito(ChiaveNonTrovata, QStringLiteral("get: no such key"));
            }
        } else {
            // Continuing on the same index steps the open statement. Otherwise the scan restarts
            // from the stored position in that index's order: after a record read on index 1 with
            // k1 "ROSSI" and chiave "007", a read on index 0 resumes at chiave > "007".
            if (a->attivo && a->indiceAttivo == indice) {
                s = a->attivo;
            } else {
                a->fermaCursore();
                if (a->inizio) {
                    s = istruzione(*a, a->daInizio, indice, 0, rc);
                } else {
                    s = istruzione(*a, a->daPosizione, indice, 1, rc);
                    if (s) {
                        if (indice == 0) {
                            legaBlob(s, 1, a->chiave.data(), a->chiave.size());
                        } else {
                            const std::string& ki = a->chiaviIndice[std::size_t(indice - 1)];
                            legaBlob(s, 1, ki.data(), ki.size());
                            legaBlob(s, 2, a->chiave.data(), a->chiave.size());
                        }
                    }
                }
                if (!s) return fallitoSql(rc, c.db, "get");
                a->attivo = s;
                a->indiceAttivo = indice;
            }
            rc = sqlite3_step(s);
            // At the end the position stays on the last record, so each further Successivo read
            // re-queries after it and gets FineArchivio again.
            if (rc == SQLITE_DONE) {
                a->fermaCursore();
                return fallito(FineArchivio, QStringLiteral("get: end of archive"));
            }
        }
        // On an engine error the statement is reset, and dropped as the running scan if it was
        // one.
        if (rc != SQLITE_ROW) {
            const std::int16_t e = fallitoSql(rc, c.db, "get");
            sqlite3_reset(s);
            if (a->attivo == s) a->attivo = nullptr;
            return e;
        }

        // The row. A damaged record met in a scan still moves the position, so that the
        // next read goes on after it; a key read leaves the position alone.
        const auto* pk = static_cast<const char*>(sqlite3_column_blob(s, 0));
        const int lpk = sqlite3_column_bytes(s, 0);
        const auto* dati = static_cast<const char*>(sqlite3_column_blob(s, n + 1));
        const int ldati = sqlite3_column_bytes(s, n + 1);
        // A missing data blob counts as a damaged record, as does one that datiValidi rejects.
        const bool valido = dati && datiValidi(c.tracciato, QByteArrayView(dati, ldati));
        if (valido || modo == Successivo) {
            a->inizio = false;
            a->chiave.assign(pk ? pk : "", std::size_t(lpk));
            for (int i = 1; i <= n; ++i) {
                const auto* ki = static_cast<const char*>(sqlite3_column_blob(s, i));
                a->chiaviIndice[std::size_t(i - 1)].assign(ki ? ki : "", std::size_t(sqlite3_column_bytes(s, i)));
            }
        }
        std::int16_t esito = Fatto;
        if (!valido) {
            esito = fallito(ErroreDisco, QStringLiteral("get: damaged record"));
        } else {
            // Only a valid record is decoded, and only then are the keys returned and the error
            // text cleared.
            decodifica(contesto, dati, ldati);
            daAnsi(a->chiave.data(), qsizetype(a->chiave.size()), chiavePrimaria);
            const std::string& ki = indice == 0 ? a->chiave : a->chiaviIndice[std::size_t(indice - 1)];
            daAnsi(ki.data(), qsizetype(ki.size()), chiaveIndice);
            lib().ultimoErrore.clear();
        }
        if (modo == PerChiave) sqlite3_reset(s);
        return esito;
    });
}

// The secondary keys are taken from the record's own bytes through the layout's stringheIndice, so
// the index columns always match the stored data. Sostituisci selects INSERT OR REPLACE; a plain
// insert over an existing primary key fails as ChiaveDuplicata.
std::int16_t scrivi(std::int32_t handle, const QString& chiave, const QByteArray& dati, std::int16_t flag,
                    const Tracciato* tipo) {
    return protetto([&]() -> std::int16_t {
        std::lock_guard g(lib().m);
        Aperto* a = trova(handle);
        if (!a) return fallito(HandleNonValido, QStringLiteral("put: handle not open"));
        Connessione& c = *a->c;
        if (!a->scrittura) return fallito(SolaLettura, QStringLiteral("put: handle opened for reading"));
        bool perso = false;
        const QByteArray k = inAnsi(chiave, &perso);
        if (k.isEmpty() || perso)
            return fallito(ArgomentoNonValido, QStringLiteral("put: empty key or key outside the code page"));
        if ((tipo && tipo->firma != c.tracciato.firma) || !datiValidi(c.tracciato, dati))
            return fallito(TracciatoDiverso, QStringLiteral("put: the record does not have the archive's layout"));

        sqlite3_stmt*& s = (flag & Sostituisci) ? c.sostituisci : c.inserisci;
        if (!s) {
            QString sql = (flag & Sostituisci) ? QStringLiteral("INSERT OR REPLACE INTO record(")
                                               : QStringLiteral("INSERT INTO record(");
            sql += colonne(c.tracciato.indici()) + QStringLiteral(") VALUES(?1");
            // Placeholders ?1..?n+2; with 2 indices: "INSERT INTO record(chiave, k1, k2, dati)
            // VALUES(?1, ?2, ?3, ?4)".
            for (int i = 2; i <= c.tracciato.indici() + 2; ++i) sql += QStringLiteral(", ?%1").arg(i);
            sql += QStringLiteral(")");
            const QByteArray q = sql.toUtf8();
            const int rc = sqlite3_prepare_v3(c.db, q.constData(), int(q.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr);
            if (rc != SQLITE_OK) {
                const std::int16_t e = fallitoSql(rc, c.db, "put");
                sqlite3_finalize(s);
                s = nullptr;
                return e;
            }
        }
        // Reads in progress are stopped, so that the write commits at once; they resume
        // from their positions.
        c.fermaCursori();
        legaBlob(s, 1, k.constData(), std::size_t(k.size()));
        for (int i = 1; i <= c.tracciato.indici(); ++i) {
            const QByteArrayView ki = testoStringa(c.tracciato, dati, c.tracciato.stringheIndice[std::size_t(i - 1)]);
            legaBlob(s, i + 1, ki.data(), std::size_t(ki.size()));
        }
        sqlite3_bind_blob(s, c.tracciato.indici() + 2, dati.constData(), int(dati.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(s);
        // Reset and cleared bindings leave the shared statement ready for the next put from any
        // handle.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc != SQLITE_DONE) return fallitoSql(rc, c.db, "put");
        lib().ultimoErrore.clear();
        return Fatto;
    });
}

}  // namespace dettaglio

// Copies the record's bytes into dati unchanged; no layout is checked against the archive.
std::int16_t VmxGet(std::int32_t handle, std::int16_t indice, std::int16_t modo, const QString& chiave,
                    QString& chiaveIndice, QString& chiavePrimaria, QByteArray& dati) {
    return dettaglio::leggi(
        handle, indice, modo, chiave, chiaveIndice, chiavePrimaria, nullptr,
        [](void* d, const char* p, qsizetype n) {
            auto& b = *static_cast<QByteArray*>(d);
            b.resize(n);
            std::memcpy(b.data(), p, std::size_t(n));
        },
        &dati);
}

std::int16_t VmxPut(std::int32_t handle, const QString& chiave, const QByteArray& dati, std::int16_t flag) {
    return dettaglio::scrivi(handle, chiave, dati, flag, nullptr);
}

// Calling it again on the same handle does nothing. The first member opens the transaction with
// BEGIN IMMEDIATE, which takes the write lock at once, so a busy file is reported here rather than
// at a later write; later members only join the count.
std::int16_t VmxIniziaGruppo(std::int32_t handle) {
    return protetto([&]() -> std::int16_t {
        std::lock_guard g(lib().m);
        Aperto* a = trova(handle);
        if (!a) return fallito(HandleNonValido, QStringLiteral("group: handle not open"));
        if (a->gruppo) return Fatto;
        if (a->c->gruppi == 0) {
            const int rc = sqlite3_exec(a->c->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return fallitoSql(rc, a->c->db, "group");
        }
        ++a->c->gruppi;
        a->gruppo = true;
        return Fatto;
    });
}

// Only the last member to leave commits; cursors are stopped first, as in scrivi, and resume from
// their positions. If the commit fails, the transaction is rolled back and every grouped write is
// lost.
std::int16_t VmxFineGruppo(std::int32_t handle) {
    return protetto([&]() -> std::int16_t {
        std::lock_guard g(lib().m);
        Aperto* a = trova(handle);
        if (!a) return fallito(HandleNonValido, QStringLiteral("group: handle not open"));
        if (!a->gruppo) return Fatto;
        a->gruppo = false;
        if (--a->c->gruppi == 0) {
            a->c->fermaCursori();
            const int rc = sqlite3_exec(a->c->db, "COMMIT", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                const std::int16_t e = fallitoSql(rc, a->c->db, "group");
                sqlite3_exec(a->c->db, "ROLLBACK", nullptr, nullptr, nullptr);
                return e;
            }
        }
        return Fatto;
    });
}

// "dati\clienti" becomes "dati/clienti.isd".
QString FileArchivio(const QString& nome) {
    QString n = nome;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return n + QStringLiteral(".isd");
}

// Italian text for a status; Fatto gives an empty string, and an unknown code gives a generic
// library error.
QString TestoEsito(std::int16_t esito) {
    switch (esito) {
    case Fatto: return {};
    case ArgomentoNonValido: return QStringLiteral("richiesta non valida per l'archivio");
    case SolaLettura: return QStringLiteral("l'archivio è aperto in sola lettura");
    case TracciatoDiverso: return QStringLiteral("i record non hanno il tracciato atteso");
    case ChiaveNonTrovata: return QStringLiteral("il record cercato non c'è");
    case ArchivioEsistente: return QStringLiteral("l'archivio esiste già");
    case PasswordErrata: return QStringLiteral("la password dell'archivio non è quella attesa");
    case HandleNonValido: return QStringLiteral("l'archivio non è aperto");
    case ChiaveDuplicata: return QStringLiteral("un record con la stessa chiave c'è già");
    case FineArchivio: return QStringLiteral("non ci sono altri record");
    case AccessoNegato: return QStringLiteral("il sistema non permette di accedere al file");
    case DiscoPieno: return QStringLiteral("il disco è pieno");
    case MemoriaEsaurita: return QStringLiteral("memoria esaurita");
    case ArchivioMancante: return QStringLiteral("il file non esiste");
    case ErroreDisco:
        return QStringLiteral("il file è danneggiato o troncato, non è un archivio, oppure il disco non si legge");
    case TroppiFileAperti: return QStringLiteral("troppi file aperti");
    case ArchivioOccupato: return QStringLiteral("l'archivio è bloccato da un altro programma");
    default: return QStringLiteral("errore della libreria degli archivi");
    }
}

// Set by the last failed call; successful opens, closes, creations, BOF, reads and writes clear
// it, the group calls do not.
QString UltimoErrore() {
    std::lock_guard g(lib().m);
    return lib().ultimoErrore;
}

// Number of handles currently open, the count that MaxHandleAperti limits.
int HandleAperti() {
    std::lock_guard g(lib().m);
    return int(lib().aperti.size());
}

}  // namespace isam
