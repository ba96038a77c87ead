// A connection's session with the embedded engine (SQLite through Qt's QSQLITE driver):
// how a company file is opened and set up, each refusal said in Italian before the engine
// touches the file, and the engine's errors read with what only its handle knows. What
// needs no connection is its dialect, dialetto_sqlite.cpp.
#include "piattaforma/db/sessione.h"

#include "piattaforma/db/istruzione_sqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUrl>

#include <cerrno>
#include <memory>
#include <unordered_map>

#include <unistd.h>

#include <sqlite3.h>

namespace db {

namespace {

class SessioneSqlite final : public Sessione {
public:
    SessioneSqlite() : Sessione(dialettoDi(Motore::Sqlite)) {}

    // A Lotto's statements through the engine's own interface (the driver's binding by
    // position costs more than the engine's work on a statement of many values), each
    // prepared once and kept; a value of a kind the driver binds its own way goes through
    // the driver. A read takes its columns as the engine has them at its run, so that a
    // statement kept across another connection's change of its table reads the table as
    // it is now.
    std::optional<bool> lotto(Connessione& c, QSqlDatabase& db, const QList<Lotto::Istruzione>& istruzioni,
                              QList<Righe>& letture) override
    {
        // A read with a value of such a kind: the whole Lotto through the driver, one by one.
        for (const Lotto::Istruzione& i : istruzioni)
            if (i.lettura >= 0 && !IstruzioneSqlite::legabili(perMotore(i.valori)))
                return std::nullopt;
        for (const Lotto::Istruzione& i : istruzioni) {
            QString descrizione;
            auto trovata = istruzioni_.find(i.sql);
            if (trovata == istruzioni_.end()) {
                if (istruzioni_.size() >= 64)
                    istruzioni_.clear();
                std::unique_ptr<IstruzioneSqlite> nuova = IstruzioneSqlite::prepara(db, i.sql, &descrizione);
                if (!nuova) {
                    rifiutata(c, i.sql, descrizione, codiceErroreSqlite(db));
                    return false;
                }
                trovata = istruzioni_.emplace(i.sql, std::move(nuova)).first;
            }
            const QVariantList valori = perMotore(i.valori);
            IstruzioneSqlite& istruzione = *trovata->second;
            Righe letta;
            const IstruzioneSqlite::Esito esito = i.lettura < 0 ? istruzione.esegui(valori, &descrizione)
                                                                : istruzione.leggi(valori, letta, &descrizione);
            switch (esito) {
            case IstruzioneSqlite::Esito::Fatta:
                if (i.lettura >= 0)
                    letture[i.lettura] = std::move(letta);
                break;
            case IstruzioneSqlite::Esito::Rifiutata:
                rifiutata(c, i.sql, descrizione, istruzione.codiceErrore());
                return false;
            case IstruzioneSqlite::Esito::DaDriver:
                if (!c.esegui(i.sql, i.valori))
                    return false;
                break;
            }
        }
        return true;
    }

    // The statements kept go before the connection closes: the engine closes no
    // connection that has any.
    void lasciaIstruzioni() override
    {
        istruzioni_.clear();
        sqlite3_finalize(versioneSchema_);
        versioneSchema_ = nullptr;
    }

    void connessioneChiusa() override { versioneNota_ = -1; }

    // By the file's schema version, read at every statement the driver prepares or runs
    // again: cheap, and a statement the driver prepared against a schema that another
    // connection changed since would, once the engine prepares it again at its first step,
    // have its row written past the room the driver made for the columns it counted.
    bool schemaCambiato(QSqlDatabase& db) override
    {
        sqlite3* s = manigliaSqlite(db);
        if (!s)
            return false;
        if (!versioneSchema_
            && sqlite3_prepare_v3(s, "PRAGMA schema_version", -1, SQLITE_PREPARE_PERSISTENT, &versioneSchema_, nullptr)
                   != SQLITE_OK) {
            sqlite3_finalize(versioneSchema_);
            versioneSchema_ = nullptr;
            return false;
        }
        const bool letta = sqlite3_step(versioneSchema_) == SQLITE_ROW;
        const qint64 versione = letta ? sqlite3_column_int64(versioneSchema_, 0) : -1;
        sqlite3_reset(versioneSchema_);
        if (!letta || versione == versioneNota_)
            return false;
        const bool prima = versioneNota_ < 0;
        versioneNota_ = versione;
        // The engine keeps the schema it read until a statement finds the file's version
        // changed: a read of the schema's own table makes it read the schema again now, so
        // that what is prepared next is prepared against the tables as they are.
        sqlite3_exec(s, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        return !prima;
    }

    // The limit this build of the engine was made with (999 before 3.32, 32766 since).
    int massimoValori(QSqlDatabase& db) const override
    {
        sqlite3* s = manigliaSqlite(db);
        return s ? sqlite3_limit(s, SQLITE_LIMIT_VARIABLE_NUMBER, -1) : 999;
    }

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
            ErroreDb e = dialetto().errore(db.lastError(), QString(), p);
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
            ErroreDb e = dialetto().errore(erroreSqlite(q.lastError(), db), QString(), p);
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
        // The log (NOME.mdf-wal) exists now, made by this open or another program's: until
        // its folder is synced its name may not be on the disk, and a power cut would take
        // it with every commit it holds. The engine syncs the folder itself at the log's
        // first sync, but goes on when that fails: synced here, and checked.
        cartella_ = p.soloLettura ? QString() : info.absolutePath();
        giornaleDurevole_ = cartella_.isEmpty() || sincronizzaCartella(cartella_);
        // LIKE for every letter, as the server's searches; a file of the earlier builds'
        // letter order put back in the engine's.
        q.finish();
        QSqlError testi;
        if (!preparaTestiSqlite(db, &testi)) {
            ErroreDb e = dialetto().errore(testi, QString(), p);
            inItaliano(e);
            e.numero = Codice::Connessione;
            errori.append(e);
            q = QSqlQuery();
            db.close();
            return false;
        }
        return true;
    }
    bool giornaleDurevole() override
    {
        if (!giornaleDurevole_)
            giornaleDurevole_ = sincronizzaCartella(cartella_);
        return giornaleDurevole_;
    }

    // A write refused for want of room, which the engine reports as an I/O error, is its
    // full-database error (see erroreSqlite).
    ErroreDb errore(const QSqlError& e, const QString& origine, const ParametriConnessione& p,
                    const QSqlDatabase& db) const override
    {
        return dialetto().errore(erroreSqlite(e, db), origine, p);
    }
    // The disk failed the COMMIT (the journal's sync, most often) after the engine had
    // appended the transaction to its journal: it is not in the file as this connection
    // reads it, yet a recovery after a crash brings it back whole. A full disk or a file
    // over its size limit stopped the COMMIT before it wrote its end: not committed.
    bool confermaForseAvvenuta(const QSqlError& e, QSqlDatabase& db) const override
    {
        bool ok = false;
        const long codice = erroreSqlite(e, db).nativeErrorCode().toLong(&ok);
        return ok && (codice & 0xff) == SQLITE_IOERR;
    }

    // A transaction of a file ends with its program, or with its COMMIT's failure: one
    // whose fate is asked about is over. Its mark is read under the file's write lock, so
    // that it is the file's last word; a mark that is not there is made final by a write
    // of the lock's own before it is let go: a transaction the disk left in the journal
    // without its end, which a recovery would bring back, is overwritten by it and can
    // never come back. Where that write fails the fate is not known yet.
    EsitoTransazione esitoTransazione(Connessione& c, const QString& marca,
                                      const std::function<std::optional<Marca>(Connessione&)>& leggi) const override
    {
        (void)marca;
        if (!c.iniziaTransazione())
            return EsitoTransazione::Ignoto;
        const std::optional<Marca> m = leggi(c);
        if (m != Marca::Assente) {
            c.annullaTransazione();
            return decidiEsito(StatoTransazione::Conclusa, m);
        }
        bool letta = false;
        const qint64 versione = c.valore(QStringLiteral("PRAGMA user_version"), {}, &letta).intero();
        if (!letta || !c.esegui(QStringLiteral("PRAGMA user_version = %1").arg(versione)) || !c.confermaTransazione()) {
            if (c.inTransazione())
                c.annullaTransazione();
            return EsitoTransazione::Ignoto;
        }
        return decidiEsito(StatoTransazione::Conclusa, m);
    }

private:
    // The values as the driver's statements get them (fixed point as a double, a null
    // text as an empty one): copied only when one of them changes.
    QVariantList perMotore(const QVariantList& valori) const
    {
        QVariantList r = valori;
        for (qsizetype k = 0; k < r.size(); ++k) {
            const QVariant& v = std::as_const(r)[k];
            const int tipo = v.typeId();
            if (tipo == QMetaType::Double || tipo == QMetaType::Int || tipo == QMetaType::LongLong
                || (tipo == QMetaType::QString && !static_cast<const QString*>(v.constData())->isNull()))
                continue;
            r[k] = dialetto().perVincolo(v);
        }
        return r;
    }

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

    static int attesaMs(const ParametriConnessione& p)
    {
        return p.secondiComando() * 1000;
    }

private:
    // A statement the engine refused, as the driver's error with the engine's message and
    // code, naming the table the statement names.
    static void rifiutata(Connessione& c, const QString& sql, const QString& messaggio, int codice)
    {
        ErroreDb e = c.erroreDi(QSqlError(QString(), messaggio, QSqlError::StatementError, QString::number(codice)),
                                QStringLiteral("lotto"));
        nominaTabelle(e, sql);
        c.aggiungiErrore(e);
    }

    std::unordered_map<QString, std::unique_ptr<IstruzioneSqlite>> istruzioni_;
    // The read of the file's schema version, and the version last read (-1: none yet).
    sqlite3_stmt* versioneSchema_ = nullptr;
    qint64 versioneNota_ = -1;
    QString cartella_;               // the folder of the database written, and of its log
    bool giornaleDurevole_ = true;
};

}  // namespace

std::unique_ptr<Sessione> creaSessioneSqlite()
{
    return std::make_unique<SessioneSqlite>();
}

}  // namespace db
