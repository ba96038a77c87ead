// The embedded engine's dialect (stateless, one object for every connection): how the
// engine's errors map onto the layer's numbers and which of them are failures of the
// database itself, its SQL, how it compares keys, and the marked empty file of a new
// company (through the engine's own API). How a connection opens a company file is its
// session, sessione_sqlite.cpp; its administration of company files
// amministrazione_sqlite.cpp.
#include "piattaforma/db/dialetto.h"

#include "piattaforma/db/amministrazione_interna.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>

#include <sqlite3.h>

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

    ErroreDb errore(const QSqlError& e, const QString&, const ParametriConnessione&) const override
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

    QString sqlLeggiMarca() const override
    {
        return QStringLiteral("select m.*, d.rr from marche_registrazione m left join documenti d on "
                              "d.iddocumento = m.iddocumento where m.marca = ?");
    }
    QString sqlTogliMarche(qsizetype n) const override
    {
        return QStringLiteral("delete from marche_registrazione where marca in (%1)").arg(segni(n));
    }
    QString sqlMarche() const override
    {
        return QStringLiteral("select count(*), 1 from sqlite_master where type = 'table' and "
                              "name = 'marche_registrazione' collate nocase");
    }
    QString sqlSegnaMarche(qsizetype n) const override
    {
        return QStringLiteral("update marche_registrazione set detta = 1 where marca in (%1)").arg(segni(n));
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

    // By the engine's primary result code: what a posting or a search may meet past the
    // failures of the database itself (guastoSqlite), a missing table and the lock's wait,
    // which testoErrore says first.
    QString causa(const ErroreDb& e) const override
    {
        switch (e.erroreNativo & 0xff) {
        case 1:   // SQLITE_ERROR: a statement the database refused (a column it lacks)
            return QStringLiteral("Il database ha rifiutato un'istruzione del programma: la sua struttura non è "
                                  "quella attesa.");
        case 3:   // SQLITE_PERM
            return QStringLiteral("Il sistema non consente di usare il file del database.");
        case 4:   // SQLITE_ABORT
        case 9:   // SQLITE_INTERRUPT
            return QStringLiteral("L'operazione sul database è stata interrotta.");
        case 7:   // SQLITE_NOMEM
            return QStringLiteral("La memoria del computer non basta per l'operazione sul database.");
        case 15:  // SQLITE_PROTOCOL: the file's lock could not be had
            return QStringLiteral("Il blocco del file del database non è riuscito.");
        case 17:  // SQLITE_SCHEMA
            return QStringLiteral("La struttura del database è cambiata durante l'operazione.");
        case 18:  // SQLITE_TOOBIG
            return QStringLiteral("Un valore è troppo grande per il database.");
        case 19:  // SQLITE_CONSTRAINT: a key already there, a value the table does not take
            return QStringLiteral("Il database ha rifiutato i dati: un valore è già presente o non è ammesso.");
        case 20:  // SQLITE_MISMATCH
            return QStringLiteral("Un valore non è del tipo che il database prevede.");
        case 22:  // SQLITE_NOLFS
            return QStringLiteral("Il file del database è troppo grande per questo sistema.");
        default:
            return e.erroreNativo ? QStringLiteral("Errore del database (codice %1 del motore).").arg(e.erroreNativo)
                                  : QStringLiteral("Errore del database.");
        }
    }

    QString tabellaMancante(const ErroreDb& e) const override
    {
        static const QRegularExpression locale(QStringLiteral("no such table: ([^\\s]+)"));
        const QRegularExpressionMatch m = locale.match(e.descrizione);
        return m.hasMatch() ? m.captured(1) : QString();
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
