#include "piattaforma/db/istruzione_sqlite.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include <cerrno>

namespace db {

namespace {

// The text into b when every character of it is ASCII.
bool inAscii(const QString& t, std::string& b)
{
    b.resize(std::size_t(t.size()));
    const char16_t* c = reinterpret_cast<const char16_t*>(t.unicode());
    char16_t tutti = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        tutti |= c[i];
        b[std::size_t(i)] = char(c[i]);
    }
    return tutti < 0x80;
}

// Whether the engine's last error is a write past the process's file size limit, or one
// the full file system refused where the engine says only an I/O error (its companion
// files: the shared index of the log).
bool oltreIlLimite(sqlite3* s)
{
    const int errore = sqlite3_system_errno(s);
    return (sqlite3_errcode(s) & 0xff) == SQLITE_IOERR && (errore == EFBIG || errore == ENOSPC);
}

// The engine's current message, as the driver reads it into its errors (a write past the
// file size limit as a full database: see erroreSqlite).
QString messaggio(sqlite3* s)
{
    if (oltreIlLimite(s))
        return QString::fromUtf8(sqlite3_errstr(SQLITE_FULL));
    return QString(reinterpret_cast<const QChar*>(sqlite3_errmsg16(s)));
}

// Whether the driver types a column declared so as a number (whose text, then, is a
// number's exact text): the declared types it reads as floating point.
bool dichiaraNumero(const char* dichiarato)
{
    const QString t = QString::fromUtf8(dichiarato).toLower();
    return t == QLatin1String("double") || t == QLatin1String("float") || t == QLatin1String("real")
           || t.startsWith(QLatin1String("numeric"));
}

// Column i of the current row as the driver gives it: a whole number, a double, the
// bytes, a text, or a Null of a text.
Campo campo(sqlite3_stmt* q, int i, bool decimale)
{
    switch (sqlite3_column_type(q, i)) {
    case SQLITE_INTEGER:
        return Campo(QVariant(qlonglong(sqlite3_column_int64(q, i))));
    case SQLITE_FLOAT:
        return Campo(QVariant(sqlite3_column_double(q, i)));
    case SQLITE_BLOB:
        return Campo(QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(q, i)),
                                         sqlite3_column_bytes(q, i))));
    case SQLITE_NULL:
        return Campo(QVariant(QMetaType::fromType<QString>()));
    default:
        return Campo(QVariant(QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(q, i)),
                                      sqlite3_column_bytes16(q, i) / qsizetype(sizeof(QChar)))),
                     decimale);
    }
}

}  // namespace

sqlite3* manigliaSqlite(const QSqlDatabase& d)
{
    const QVariant v = d.driver() ? d.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

QSqlError erroreSqlite(const QSqlError& e, const QSqlDatabase& d)
{
    sqlite3* s = d.isOpen() ? manigliaSqlite(d) : nullptr;
    bool ok = false;
    const long codice = e.nativeErrorCode().toLong(&ok);
    if (!s || !ok || (codice & 0xff) != SQLITE_IOERR || !oltreIlLimite(s))
        return e;
    return QSqlError(e.driverText(), QString::fromUtf8(sqlite3_errstr(SQLITE_FULL)), e.type(),
                     QString::number(SQLITE_FULL));
}

int codiceErroreSqlite(const QSqlDatabase& d)
{
    sqlite3* s = manigliaSqlite(d);
    return s ? sqlite3_extended_errcode(s) : 0;
}

std::unique_ptr<IstruzioneSqlite> IstruzioneSqlite::prepara(QSqlDatabase& d, const QString& sql, QString* errore)
{
    sqlite3* s = d.isOpen() ? manigliaSqlite(d) : nullptr;
    if (!s) {
        *errore = QStringLiteral("Connessione SQLite non aperta");
        return nullptr;
    }
    // Prepared as the driver prepares its statements.
    sqlite3_stmt* q = nullptr;
    const void* resto = nullptr;
    const int esito = sqlite3_prepare16_v3(s, sql.constData(), int((sql.size() + 1) * sizeof(QChar)),
                                           SQLITE_PREPARE_PERSISTENT, &q, &resto);
    if (esito != SQLITE_OK) {
        *errore = messaggio(s);
        sqlite3_finalize(q);
        return nullptr;
    }
    if (!q) {
        // Nothing but blanks or comments: nothing the import would ever write.
        *errore = QStringLiteral("Istruzione vuota.");
        return nullptr;
    }
    return std::unique_ptr<IstruzioneSqlite>(new IstruzioneSqlite(s, q));
}

IstruzioneSqlite::~IstruzioneSqlite() { sqlite3_finalize(q_); }

bool IstruzioneSqlite::legabili(const QVariantList& valori)
{
    for (const QVariant& v : valori) {
        if (v.isNull())
            continue;
        switch (v.typeId()) {
        case QMetaType::QString:
        case QMetaType::Int:
        case QMetaType::Bool:
        case QMetaType::Double:
        case QMetaType::UInt:
        case QMetaType::LongLong:
            break;
        default:
            return false;
        }
    }
    return true;
}

IstruzioneSqlite::Esito IstruzioneSqlite::lega(const QVariantList& valori, QString* descrizione)
{
    // The kinds the driver binds on its own go back to it before anything is bound.
    if (!legabili(valori))
        return Esito::DaDriver;
    if (sqlite3_bind_parameter_count(q_) != valori.size()) {
        *descrizione = QStringLiteral("Parameter count mismatch");
        return Esito::Rifiutata;
    }
    ascii_.resize(std::size_t(valori.size()));
    for (int i = 0; i < valori.size(); ++i) {
        const QVariant& v = valori.at(i);
        int esito = SQLITE_OK;
        // Null as the driver takes it: no value, or a null text.
        if (v.isNull() || (v.typeId() == QMetaType::QString && static_cast<const QString*>(v.constData())->isNull())) {
            esito = sqlite3_bind_null(q_, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::Bool:
                esito = sqlite3_bind_int(q_, i + 1, v.toInt());
                break;
            case QMetaType::Double:
                esito = sqlite3_bind_double(q_, i + 1, v.toDouble());
                break;
            case QMetaType::UInt:
            case QMetaType::LongLong:
                esito = sqlite3_bind_int64(q_, i + 1, v.toLongLong());
                break;
            default: {
                const QString* t = static_cast<const QString*>(v.constData());
                // A plain ASCII text, the usual case, is its own UTF-8, the engine's form
                // of the file: bound from a buffer kept between rows, so the engine neither
                // converts nor allocates for it. Any other text goes as UTF-16, as the
                // driver binds it, and the engine converts it; it lives as long as valori,
                // past the step below.
                std::string& b = ascii_[std::size_t(i)];
                if (inAscii(*t, b))
                    esito = sqlite3_bind_text(q_, i + 1, b.data(), int(b.size()), SQLITE_STATIC);
                else
                    esito = sqlite3_bind_text16(q_, i + 1, t->unicode(), int(t->size() * sizeof(QChar)), SQLITE_STATIC);
            }
            }
        }
        if (esito != SQLITE_OK) {
            *descrizione = messaggio(s_);
            codice_ = sqlite3_extended_errcode(s_);
            sqlite3_reset(q_);
            return Esito::Rifiutata;
        }
    }
    return Esito::Fatta;
}

IstruzioneSqlite::Esito IstruzioneSqlite::esegui(const QVariantList& valori, QString* descrizione)
{
    if (const Esito legati = lega(valori, descrizione); legati != Esito::Fatta)
        return legati;
    const int esito = sqlite3_step(q_);
    if (esito == SQLITE_DONE || esito == SQLITE_ROW) {
        sqlite3_reset(q_);
        return Esito::Fatta;
    }
    return rifiuto(esito, descrizione);
}

IstruzioneSqlite::Esito IstruzioneSqlite::rifiuto(int esito, QString* descrizione)
{
    // The message as the driver reads it: a constraint or a generic error once the
    // statement is reset, anything else (busy, misuse...) before.
    if (esito == SQLITE_CONSTRAINT || esito == SQLITE_ERROR) {
        sqlite3_reset(q_);
        *descrizione = messaggio(s_);
        codice_ = sqlite3_extended_errcode(s_);
    } else {
        *descrizione = messaggio(s_);
        codice_ = sqlite3_extended_errcode(s_);
        sqlite3_reset(q_);
    }
    return Esito::Rifiutata;
}

IstruzioneSqlite::Esito IstruzioneSqlite::leggi(const QVariantList& valori, Righe& righe, QString* descrizione)
{
    if (const Esito legati = lega(valori, descrizione); legati != Esito::Fatta)
        return legati;
    int esito = sqlite3_step(q_);
    if (esito != SQLITE_ROW && esito != SQLITE_DONE)
        return rifiuto(esito, descrizione);
    // The columns as the engine has them now, after the step that prepared the statement
    // again if its schema changed.
    const int n = sqlite3_column_count(q_);
    QList<bool> decimali(n);
    righe.nomi.clear();
    for (int i = 0; i < n; ++i) {
        righe.nomi << QString(reinterpret_cast<const QChar*>(sqlite3_column_name16(q_, i))).remove(u'"');
        decimali[i] = dichiaraNumero(sqlite3_column_decltype(q_, i));
    }
    for (; esito == SQLITE_ROW; esito = sqlite3_step(q_)) {
        QList<Campo> campi;
        campi.reserve(n);
        for (int i = 0; i < n; ++i)
            campi << campo(q_, i, decimali[i]);
        righe.righe << campi;
    }
    if (esito != SQLITE_DONE)
        return rifiuto(esito, descrizione);
    sqlite3_reset(q_);
    return Esito::Fatta;
}

}  // namespace db
