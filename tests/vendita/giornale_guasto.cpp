/*
 * Wraps the default SQLite VFS in one named giornale_guasto and registers it as the default while
 * a GiornaleGuasto lives. Every file the engine opens gets a File header, then the real file's own
 * storage, and a method table that forwards each call to the real methods. Only xSync of files
 * opened as write-ahead logs is intercepted: while the shared countdown daRifiutare is non-zero,
 * the sync returns SQLITE_IOERR_FSYNC without reaching the disk, and contate counts the refusal.
 * The object must be made before the connections that should use it are opened.
 */
#include "giornale_guasto.h"

#include <atomic>
#include <cstring>

#include <sqlite3.h>

namespace {

// Syncs still to refuse, shared by every file and thread, hence atomic: a positive count goes down
// by one per refusal, a negative one refuses every sync, zero lets all through.
std::atomic<int> daRifiutare{0};
// Refusals so far, as rifiutate reports them.
std::atomic<int> contate{0};
// The VFS that was default when the object was made; every call the wrapper does not replace goes
// there.
sqlite3_vfs* reale = nullptr;
sqlite3_vfs guasto {};

// A file of the engine: the system's, with a sync that may fail for a journal.
struct File {
    // First member, so the engine's sqlite3_file pointer and this File's pointer are the same
    // address; its pMethods is the table the engine calls.
    sqlite3_file base;
    // The real file's method table, saved before pMethods is pointed at the wrapper's.
    const sqlite3_io_methods* metodi;
    // True only for files opened with SQLITE_OPEN_WAL; only their syncs can be refused.
    bool giornale;
    // The system's file follows, as large as the system's layer asks.
};

sqlite3_file* reale_(sqlite3_file* f)
{
    // The real file's storage starts right after the header, which is why szOsFile is enlarged by
    // sizeof(File).
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(File));
}

int sincronizza(sqlite3_file* f, int flag)
{
    auto* mio = reinterpret_cast<File*>(f);
    if (mio->giornale) {
        int n = daRifiutare.load();
        // Takes one from a positive count and leaves a negative one as it is; on a lost exchange n
        // is reloaded, so two threads syncing at once refuse at most the count. With n = 2, two
        // syncs fail and the third reads 0 and goes through.
        while (n != 0 && !daRifiutare.compare_exchange_weak(n, n > 0 ? n - 1 : n)) {
        }
        if (n != 0) {
            ++contate;
            return SQLITE_IOERR_FSYNC;
        }
    }
    // Any other file, or a sync let through, reaches the real file.
    return mio->metodi->xSync(reale_(f), flag);
}

// One table shared by every open file and rebuilt on each open; the forwarding lambdas reach the
// real methods through each File's own metodi, not through this table.
sqlite3_io_methods metodiGuasti {};

int apri(sqlite3_vfs*, sqlite3_filename nome, sqlite3_file* f, int flag, int* flagUscita)
{
    auto* mio = reinterpret_cast<File*>(f);
    // Zeroing the header leaves metodi null and giornale false when the real open fails.
    std::memset(mio, 0, sizeof(File));
    const int rc = reale->xOpen(reale, nome, reale_(f), flag, flagUscita);
    // On failure, or when the real layer set no methods, the wrapper's table is not installed and
    // the file stays as the real layer left it.
    if (rc != SQLITE_OK || !reale_(f)->pMethods)
        return rc;
    mio->metodi = reale_(f)->pMethods;
    mio->giornale = (flag & SQLITE_OPEN_WAL) != 0;
    // Every method the system's file has, passed through; the sync may fail.
    metodiGuasti = *mio->metodi;
    metodiGuasti.xSync = sincronizza;
    metodiGuasti.xClose = [](sqlite3_file* g) { return reinterpret_cast<File*>(g)->metodi->xClose(reale_(g)); };
    metodiGuasti.xRead = [](sqlite3_file* g, void* b, int n, sqlite3_int64 o) {
        return reinterpret_cast<File*>(g)->metodi->xRead(reale_(g), b, n, o);
    };
    metodiGuasti.xWrite = [](sqlite3_file* g, const void* b, int n, sqlite3_int64 o) {
        return reinterpret_cast<File*>(g)->metodi->xWrite(reale_(g), b, n, o);
    };
    metodiGuasti.xTruncate = [](sqlite3_file* g, sqlite3_int64 s) {
        return reinterpret_cast<File*>(g)->metodi->xTruncate(reale_(g), s);
    };
    metodiGuasti.xFileSize = [](sqlite3_file* g, sqlite3_int64* s) {
        return reinterpret_cast<File*>(g)->metodi->xFileSize(reale_(g), s);
    };
    metodiGuasti.xLock = [](sqlite3_file* g, int l) { return reinterpret_cast<File*>(g)->metodi->xLock(reale_(g), l); };
    metodiGuasti.xUnlock = [](sqlite3_file* g, int l) {
        return reinterpret_cast<File*>(g)->metodi->xUnlock(reale_(g), l);
    };
    metodiGuasti.xCheckReservedLock = [](sqlite3_file* g, int* r) {
        return reinterpret_cast<File*>(g)->metodi->xCheckReservedLock(reale_(g), r);
    };
    metodiGuasti.xFileControl = [](sqlite3_file* g, int o, void* a) {
        return reinterpret_cast<File*>(g)->metodi->xFileControl(reale_(g), o, a);
    };
    metodiGuasti.xSectorSize = [](sqlite3_file* g) { return reinterpret_cast<File*>(g)->metodi->xSectorSize(reale_(g)); };
    metodiGuasti.xDeviceCharacteristics = [](sqlite3_file* g) {
        return reinterpret_cast<File*>(g)->metodi->xDeviceCharacteristics(reale_(g));
    };
    // The shared-memory methods, which a write-ahead log uses, are forwarded only when the real
    // table is at least version 2.
    if (mio->metodi->iVersion >= 2) {
        metodiGuasti.xShmMap = [](sqlite3_file* g, int i, int s, int e, void volatile** p) {
            return reinterpret_cast<File*>(g)->metodi->xShmMap(reale_(g), i, s, e, p);
        };
        metodiGuasti.xShmLock = [](sqlite3_file* g, int o, int n, int fl) {
            return reinterpret_cast<File*>(g)->metodi->xShmLock(reale_(g), o, n, fl);
        };
        metodiGuasti.xShmBarrier = [](sqlite3_file* g) { reinterpret_cast<File*>(g)->metodi->xShmBarrier(reale_(g)); };
        metodiGuasti.xShmUnmap = [](sqlite3_file* g, int d) {
            return reinterpret_cast<File*>(g)->metodi->xShmUnmap(reale_(g), d);
        };
    }
    // Memory-mapped reads are forwarded only from version 3 of the real table.
    if (mio->metodi->iVersion >= 3) {
        metodiGuasti.xFetch = [](sqlite3_file* g, sqlite3_int64 o, int n, void** p) {
            return reinterpret_cast<File*>(g)->metodi->xFetch(reale_(g), o, n, p);
        };
        metodiGuasti.xUnfetch = [](sqlite3_file* g, sqlite3_int64 o, void* p) {
            return reinterpret_cast<File*>(g)->metodi->xUnfetch(reale_(g), o, p);
        };
    }
    // From here the engine calls the wrapper's table for this file.
    f->pMethods = &metodiGuasti;
    return SQLITE_OK;
}

}  // namespace

namespace prova_vendita {

GiornaleGuasto::GiornaleGuasto()
{
    // Without a default VFS nothing is installed and installato stays false.
    reale = sqlite3_vfs_find(nullptr);
    if (!reale)
        return;
    guasto = *reale;
    guasto.zName = "giornale_guasto";
    // Each file the engine allocates holds the File header followed by the real file.
    guasto.szOsFile = static_cast<int>(sizeof(File)) + reale->szOsFile;
    guasto.xOpen = apri;
    // Both counts restart here, so a new object has nothing to refuse and nothing counted.
    daRifiutare = 0;
    contate = 0;
    // Registered as the default, so connections opened afterwards that name no VFS go through the
    // wrapper.
    installato_ = sqlite3_vfs_register(&guasto, 1) == SQLITE_OK;
}

GiornaleGuasto::~GiornaleGuasto()
{
    if (installato_)
        sqlite3_vfs_unregister(&guasto);
}

void GiornaleGuasto::rifiuta(int n)
{
    // Replaces any count still pending: n > 0 refuses the next n journal syncs, n < 0 all of them,
    // 0 stops refusing.
    daRifiutare = n;
}

int GiornaleGuasto::rifiutate() const
{
    return contate;
}

}  // namespace prova_vendita
