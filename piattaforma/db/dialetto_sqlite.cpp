// The embedded engine (SQLite through Qt's QSQLITE driver and the engine's own API): how a
// company file is opened and set up, how the engine's errors map onto the layer's
// numbers and which of them are failures of the database itself, how it compares keys,
// and the marked empty file of a new company. Its administration of company files is
// amministrazione_sqlite.cpp.
#include "piattaforma/db/dialetto.h"

#include "piattaforma/db/amministrazione_interna.h"
#include "piattaforma/db/istruzione_sqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrl>

#include <cerrno>

#include <sqlite3.h>
#include <unistd.h>

namespace db {

namespace {

// The failure of the database itself that an engine's result code is.
Guasto guastoSqlite(const ErroreDb& e)
{
    if (e.erroreNativo == Nativo::PermessoNegato)  // SQLITE_READONLY: the file or its folder
        return Guasto::SoloLettura;
    switch (e.erroreNativo & 0xff) {
    case 13:  // SQLITE_FULL: the disk, or the file size limit
        return Guasto::DiscoPieno;
    case 10:  // SQLITE_IOERR, whatever its extended code
    case 14:  // SQLITE_CANTOPEN: a journal or companion file that cannot be made
        return Guasto::ErroreDisco;
    case 11:  // SQLITE_CORRUPT
    case 26:  // SQLITE_NOTADB
        return Guasto::Danneggiato;
    default:
        return Guasto::Nessuno;
    }
}

class DialettoSqlite final : public Dialetto {
public:
    Motore motore() const override { return Motore::Sqlite; }
    QString driverQt() const override { return QStringLiteral("QSQLITE"); }

    bool apri(QSqlDatabase& db, const ParametriConnessione& p, QList<ErroreDb>& errori) override
    {
        auto rifiuta = [&](long numero, const QString& testo, long nativo) {
            errori.append({.numero = numero, .descrizione = testo, .origine = driverQt(), .erroreNativo = nativo,
                           .codici = codiciDi(motore())});
            return false;
        };
        const QString file = fileDatabaseLocale(p.cartella, p.database);
        const QFileInfo info(file);
        // SQLite would create a missing file and hand back an empty database: the company
        // database that is not there must be an error instead.
        if (p.database.trimmed().isEmpty() || !info.isFile())
            return rifiuta(Codice::Connessione,
                           QStringLiteral("Impossibile aprire il database \"%1\": il file %2 non esiste.")
                              .arg(p.database, file),
                          Nativo::DatabaseInesistente);
        // A file on a share of several machines is refused before the engine touches it.
        if (const QString rete = fileSystemDiReteDellaCartella(info.absolutePath()); !rete.isEmpty())
            return rifiuta(Codice::FileDatabase,
                           QStringLiteral("Impossibile aprire il database \"%1\": %2")
                               .arg(p.database, testoCartellaDiRete(info.absolutePath(), rete)),
                           0);
        const int scrittura = p.soloLettura ? 0 : negataScrittura(file);
        // A file system mounted read-only is no matter of the user's permissions.
        if (info.isReadable() && scrittura == EROFS)
            return rifiuta(Codice::FileDatabase,
                          QStringLiteral("Impossibile aprire il database \"%1\": il file %2 è in un file system in "
                                         "sola lettura, dove il database non può essere scritto.")
                              .arg(p.database, file),
                          0);
        if (!info.isReadable() || scrittura != 0)
            return rifiuta(Codice::FileDatabase,
                          QStringLiteral("Impossibile aprire il database \"%1\": permesso negato sul file %2.")
                              .arg(p.database, file),
                          Nativo::PermessoNegato);
        // Every write also makes the engine's companion files beside the database: a
        // folder that cannot be written is said now, not at the first posting.
        if (!p.soloLettura && !QFileInfo(info.absolutePath()).isWritable())
            return rifiuta(Codice::FileDatabase,
                          QStringLiteral("Impossibile aprire il database \"%1\": la cartella %2 non può essere "
                                         "scritta, e il database vi scrive i suoi file di appoggio.")
                              .arg(p.database, info.absolutePath()),
                          Nativo::PermessoNegato);

        // mode=rw: even if the file vanishes between the test and the open, nothing is created.
        db.setDatabaseName(QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)
                           + (p.soloLettura ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(attesaMs(p)));
        // A failure of the engine itself (no room for its companion files, a damaged file,
        // a disk that fails) is said in Italian, the engine's text after it. A disk that is
        // full or fails also keeps the engine's code, so that the open's error is still
        // known as a failure of the database itself (see guastoDi): true for it. A damaged
        // file is the file's own state, told as a file that cannot be opened.
        auto inItaliano = [&p, &info](ErroreDb& e) {
            const QString motore = e.descrizione;
            const Guasto g = guastoDi(e);
            if (g != Guasto::Nessuno)
                e.descrizione = QStringLiteral("Impossibile aprire il database \"%1\": %2")
                                    .arg(p.database, descrizioneGuasto(g, motore));
            if (const QString compagni = compagniNonCreabili(p, info, e); !compagni.isEmpty())
                e.descrizione = QStringLiteral("Impossibile aprire il database \"%1\": %2 (%3)")
                                    .arg(p.database, compagni, unaRiga(motore));
            return g == Guasto::DiscoPieno || g == Guasto::ErroreDisco;
        };
        if (!db.open()) {
            ErroreDb e = errore(db.lastError(), QString(), p, db);
            const bool guasto = inItaliano(e);
            e.numero = Codice::Connessione;
            if (!guasto && e.erroreNativo != Nativo::PermessoNegato)
                e.erroreNativo = Nativo::DatabaseInesistente;
            errori.append(e);
            return false;
        }
        // The file is only read at the first statement: a file that is not a database
        // must fail the open, not the first query of the caller.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))
            || !q.exec(QStringLiteral("PRAGMA foreign_keys = ON"))) {
            ErroreDb e = errore(erroreSqlite(q.lastError(), db), QString(), p, db);
            const bool guasto = inItaliano(e);
            e.numero = Codice::Connessione;
            if (!guasto && e.erroreNativo != Nativo::AttesaBloccoScaduta)
                e.erroreNativo = Nativo::DatabaseInesistente;
            errori.append(e);
            q = QSqlQuery();
            db.close();
            return false;
        }
        // Write-ahead log: a read left open on one workstation must not hold up the
        // commit of another (with the rollback journal every open read does). A database
        // opened only to be read keeps its file as it is.
        if (!p.soloLettura)
            q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        // LIKE for every letter, as the server's searches; a file of the earlier builds'
        // letter order put back in the engine's.
        q.finish();
        QSqlError testi;
        if (!preparaTestiSqlite(db, &testi)) {
            ErroreDb e = errore(testi, QString(), p, db);
            inItaliano(e);
            e.numero = Codice::Connessione;
            errori.append(e);
            q = QSqlQuery();
            db.close();
            return false;
        }
        return true;
    }

private:
    // Why the system would refuse to write the file or folder: 0 when it would not,
    // EROFS for a file system mounted read-only, EACCES or EPERM for the user's rights.
    static int negataScrittura(const QString& percorso)
    {
        return ::access(QFile::encodeName(percorso).constData(), W_OK) == 0 ? 0 : errno;
    }

    // An open only to read a file that keeps the write-ahead log: the engine reads such a
    // file only through its companion files NOME.mdf-wal and NOME.mdf-shm, which it makes
    // beside it; where the folder cannot be written and they are not both there, the open
    // fails with the engine's read-only or cannot-open error. What is true, said in
    // Italian; "" for any other failure. (The file is never read as if nobody could be
    // writing it: a till may be.)
    static QString compagniNonCreabili(const ParametriConnessione& p, const QFileInfo& info, const ErroreDb& e)
    {
        const bool rifiutoDelMotore = e.erroreNativo == Nativo::PermessoNegato || (e.erroreNativo & 0xff) == 14;
        const QString file = info.absoluteFilePath();
        if (!p.soloLettura || !rifiutoDelMotore
            || (QFileInfo::exists(file + QStringLiteral("-shm")) && QFileInfo::exists(file + QStringLiteral("-wal"))))
            return {};
        QFile f(file);
        const QByteArray testa = f.open(QIODevice::ReadOnly) ? f.read(20) : QByteArray();
        if (testa.size() < 20 || testa[18] != 2 || testa[19] != 2)
            return {};
        const int cartella = negataScrittura(info.absolutePath());
        if (cartella == 0)
            return {};
        return QStringLiteral("il file %1 è nel modo registro (WAL): il motore lo legge solo attraverso i file di "
                              "appoggio %2-wal e %2-shm, che crea accanto ad esso; %3 e non vi possono essere "
                              "creati: il database non può essere letto lì.")
            .arg(file, info.fileName(),
                 cartella == EROFS ? QStringLiteral("la cartella %1 è in un file system in sola lettura").arg(info.absolutePath())
                                   : QStringLiteral("la cartella %1 è in sola lettura").arg(info.absolutePath()));
    }

public:
    ErroreDb errore(const QSqlError& e, const QString&, const ParametriConnessione&,
                    const QSqlDatabase&) const override
    {
        ErroreDb r;
        r.codici = codiciDi(motore());
        r.numero = Codice::Database;
        r.descrizione = unaRiga(e.databaseText());
        if (r.descrizione.isEmpty())
            r.descrizione = unaRiga(e.driverText());
        r.origine = driverQt();
        bool ok = false;
        const long codice = e.nativeErrorCode().toLong(&ok);
        if (!ok) {
            r.erroreNativo = 0;
            return r;
        }
        switch (codice & 0xff) {
        case 5:   // SQLITE_BUSY: another connection holds the write lock past the wait
        case 6:   // SQLITE_LOCKED
            r.erroreNativo = Nativo::AttesaBloccoScaduta;
            break;
        case 8:   // SQLITE_READONLY: the file system does not let us write
        case 23:  // SQLITE_AUTH
            r.erroreNativo = Nativo::PermessoNegato;
            break;
        default:
            r.erroreNativo = codice;
        }
        return r;
    }

    // The write lock at the start: two postings cannot both read a counter and then find
    // each other's lock at their first write.
    QString inizioTransazione() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    QString attesaBloccoPrima(int ms) const override { return QStringLiteral("PRAGMA busy_timeout = %1").arg(ms); }
    QString attesaBloccoDopo(int) const override { return {}; }
    QString perAggiornamento() const override { return QString(); }
    bool soloAvanti() const override { return true; }
    bool verificaPrimaDiConfermare() const override { return false; }
    QString indirizzoRiga() const override { return QStringLiteral("rowid"); }
    QString condizioneIndirizzo() const override { return QStringLiteral("rowid = ?"); }
    bool indirizzoCambiaAllAggiornamento() const override { return false; }

    QString sqlTabella() const override
    {
        return QStringLiteral(
            "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') "
            "AND name = ? COLLATE NOCASE ORDER BY name = ? DESC LIMIT 1");
    }
    QString sqlColonne() const override
    {
        return QStringLiteral(
            "SELECT name, type, \"notnull\" <> 0 AND dflt_value IS NULL FROM pragma_table_info(?) ORDER BY cid");
    }
    TipoColonna tipoColonna(const QString& dichiarato, bool obbligatoria) const override
    {
        return tipoDichiarato(dichiarato, obbligatoria, 64);
    }

    // The nearest double reads back as the same ten-thousandth; a text would stay text in
    // a column without numeric affinity.
    QVariant perVincolo(const QVariant& v) const override
    {
        if (eFisso(v))
            return v.value<comune::Fisso>().aDouble();
        return testoNonNullo(v);
    }

    Guasto guasto(const ErroreDb& e) const override
    {
        if (e.numero == Codice::Connessione)
            return guastoGiaDetto(e) ? guastoSqlite(e) : Guasto::Nessuno;
        return guastoSqlite(e);
    }

    // A file that the engine could not open for want of room or for a disk that fails:
    // the open keeps the engine's code and says the failure in Italian itself. A file it
    // refuses (missing, damaged, not a database, read-only) carries the layer's number.
    bool guastoGiaDetto(const ErroreDb& e) const override
    {
        if (e.numero != Codice::Connessione || e.origine != driverQt() || e.erroreNativo == Nativo::PermessoNegato)
            return false;
        const Guasto g = guastoSqlite(e);
        return g == Guasto::DiscoPieno || g == Guasto::ErroreDisco;
    }

    QString tabellaMancante(const ErroreDb& e) const override
    {
        static const QRegularExpression locale(QStringLiteral("no such table: ([^\\s]+)"));
        const QRegularExpressionMatch m = locale.match(e.descrizione);
        return m.hasMatch() ? m.captured(1) : QString();
    }

    // Without regard to the case of A to Z only (the engine's NOCASE: "CITTÀ" and "città"
    // are two codes).
    bool stessaChiave(const QString& a, const QString& b) const override
    {
        if (a.size() != b.size())
            return false;
        auto piccola = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        for (qsizetype i = 0; i < a.size(); ++i)
            if (piccola(a[i].unicode()) != piccola(b[i].unicode()))
                return false;
        return true;
    }

    // A write refused for want of room, which the engine reports as an I/O error, is its
    // full-database error (see erroreSqlite).
    QSqlError precisato(const QSqlError& e, const QSqlDatabase& db) const override { return erroreSqlite(e, db); }

    static int attesaMs(const ParametriConnessione& p)
    {
        return p.secondiComando() * 1000;
    }

    // The administration of company files: amministrazione_sqlite.cpp.
    bool creaDatabase(const ParametriConnessione& p, const QString& nome, const QString& file,
                      amministrazione::Creazione scopo, QList<ErroreDb>* errori, bool* rimasto) const override
    {
        (void)p;
        (void)rimasto;
        return amministrazione::sqlite::creaDatabase(nome, file, scopo, errori);
    }
    bool copiaSchema(Connessione& modello, Connessione& nuovo) const override
    {
        return amministrazione::sqlite::copiaSchema(modello, nuovo);
    }
    bool concludiImportazione(const ParametriConnessione& p, const QString& nome,
                              QList<ErroreDb>* errori) const override
    {
        return amministrazione::sqlite::concludiImportazione(p, nome, errori);
    }
    std::optional<bool> importazioneIncompleta(Connessione& c) const override
    {
        return amministrazione::sqlite::importazioneIncompleta(c);
    }
};

}  // namespace

bool segnaFileSqlite(const QString& percorso, qint64 marca, QString* motivo, long* nativo)
{
    const QByteArray p = QFile::encodeName(percorso);
    sqlite3* s = nullptr;
    bool ok = true;
    if (sqlite3_open_v2(p.constData(), &s, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(s, QStringLiteral("PRAGMA application_id = %1").arg(marca).toLatin1().constData(), nullptr,
                        nullptr, nullptr)
               != SQLITE_OK) {
        *motivo = QString::fromUtf8(sqlite3_errmsg(s));
        const int codice = sqlite3_extended_errcode(s);
        const int primario = codice & 0xff;
        *nativo = primario == SQLITE_READONLY || primario == SQLITE_AUTH ? Nativo::PermessoNegato : codice;
        ok = false;
    }
    sqlite3_close(s);
    return ok;
}

long nativoSqliteDelDisco(int e)
{
    if (e == ENOSPC || e == EDQUOT || e == EFBIG)
        return SQLITE_FULL;
    return e == EIO ? SQLITE_IOERR : 0;
}

std::unique_ptr<Dialetto> creaDialettoSqlite()
{
    return std::make_unique<DialettoSqlite>();
}

}  // namespace db
