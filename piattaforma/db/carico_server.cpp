// The server's bulk load (see carico_server.h).
#include "piattaforma/db/carico_server.h"

#include "piattaforma/db/dialetto.h"
#include "piattaforma/db/sessione.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>

#include <charconv>
#include <cmath>
#include <cstring>

#include <libpq-fe.h>

namespace db {

namespace {

// Qt's driver may leave the results of a statement unread; the client library takes no
// new command before they are gone (the driver itself clears them the same way).
void scartaRisultati(PGconn* pg)
{
    while (PGresult* r = PQgetResult(pg))
        PQclear(r);
}

QString testoErrore(PGconn* pg, PGresult* r)
{
    const char* t = r ? PQresultErrorMessage(r) : nullptr;
    QString s = QString::fromUtf8(t && *t ? t : PQerrorMessage(pg)).trimmed();
    if (s.isEmpty())
        s = QStringLiteral("Errore del database.");
    return s;
}

QByteArray nomiSql(const QSqlDriver* driver, const QStringList& colonne)
{
    QByteArray r;
    for (const QString& c : colonne) {
        if (!r.isEmpty())
            r += ',';
        r += driver->escapeIdentifier(c, QSqlDriver::FieldName).toUtf8();
    }
    return r;
}

// Null as the driver binds it: no value, or a null text.
bool nullo(const QVariant& v)
{
    if (v.isNull())
        return true;
    return v.typeId() == QMetaType::QString && static_cast<const QString*>(v.constData())->isNull();
}

// A whole number's digits, written straight into the line.
template <typename N>
void cifre(QByteArray& riga, N n)
{
    char b[24];
    const auto r = std::to_chars(b, b + sizeof b, n);
    // Widened and copied into: the general append costs more than the digits.
    const qsizetype base = riga.size();
    riga.resize(base + (r.ptr - b));
    std::memcpy(riga.data() + base, b, std::size_t(r.ptr - b));
}

// A text in COPY's form: backslash, tab, line feed and carriage return escaped. Plain
// ASCII, the usual case, is written straight into the line; other texts go through UTF-8.
// False for a text holding NUL, which a load cannot carry.
bool testoCopia(QByteArray& riga, const QString& t)
{
    const auto escape = [](char c) -> char {
        switch (c) {
        case '\\': return '\\';
        case '\t': return 't';
        case '\n': return 'n';
        case '\r': return 'r';
        default: return 0;
        }
    };
    const qsizetype base = riga.size();
    riga.resize(base + 2 * t.size());
    char* out = riga.data() + base;
    for (const QChar ch : t) {
        const char16_t u = ch.unicode();
        if (u == 0 || u >= 0x80) {
            riga.resize(base);
            if (u == 0 || t.contains(QChar(u'\0')))
                return false;
            const QByteArray utf8 = t.toUtf8();
            for (const char c : utf8) {
                if (const char e = escape(c)) {
                    riga += '\\';
                    riga += e;
                } else {
                    riga += c;
                }
            }
            return true;
        }
        if (const char e = escape(char(u))) {
            *out++ = '\\';
            *out++ = e;
        } else {
            *out++ = char(u);
        }
    }
    riga.resize(out - riga.data());
    return true;
}

// Doubles up to 2^53 are whole numbers exactly; past that the digits of the constant the
// driver writes may not be the digits of the double.
constexpr double InteroEsatto = 9007199254740992.0;

}  // namespace

bool campoCopia(QByteArray& riga, const QVariant& v, const TipoColonna& tipo, const QSqlDriver* driver)
{
    if (nullo(v)) {
        riga += "\\N";
        return true;
    }
    const int id = v.typeId();
    if (id == QMetaType::QString)
        return testoCopia(riga, *static_cast<const QString*>(v.constData()));
    using G = TipoColonna::Genere;
    if (tipo.genere == G::Altro)
        return false;
    if (daInteri(v) && id != QMetaType::Bool) {
        if (id == QMetaType::ULongLong || id == QMetaType::ULong)
            cifre(riga, v.toULongLong());
        else
            cifre(riga, comeIntero(v, id));
        return true;
    }
    if (id != QMetaType::Double && id != QMetaType::Float)
        return false;
    const double x = comeDoppio(v, id);
    if (!std::isfinite(x))
        return false;
    // A whole number stores its digits in every kind of column (and -0 stores 0, as the
    // constant does).
    if (std::trunc(x) == x && std::fabs(x) < InteroEsatto) {
        cifre(riga, qint64(x));
        return true;
    }
    if ((tipo.genere != G::Doppio && tipo.genere != G::Decimale) || !driver)
        return false;
    // A fraction: the constant the driver writes, which both readings take for the same
    // decimal number.
    // One field per thread, its value replaced each time: the driver only reads it.
    thread_local QSqlField f;
    if (f.metaType() != v.metaType())
        f = QSqlField(QString(), v.metaType());
    f.setValue(v);
    const QString t = driver->formatValue(f);
    if (t.isEmpty() || t.startsWith(QLatin1Char('\'')))
        return false;
    riga += t.toLatin1();
    return true;
}

namespace {

// Sends a COPY statement; the server's answer must be the state atteso, else null.
PGconn* avviaCopia(QSqlDatabase& d, const QByteArray& sql, ExecStatusType atteso, QString* errore)
{
    PGconn* pg = connessioneServer(d);
    if (!pg) {
        if (errore)
            *errore = QStringLiteral("Connessione al server non aperta.");
        return nullptr;
    }
    scartaRisultati(pg);
    PGresult* r = PQexec(pg, sql.constData());
    if (PQresultStatus(r) == atteso) {
        PQclear(r);
        return pg;
    }
    if (errore)
        *errore = testoErrore(pg, r);
    PQclear(r);
    scartaRisultati(pg);
    return nullptr;
}

// Reads the answers left on the connection: whether every one says done. The first
// refusal's text goes to errore, unless an earlier failure (riuscita false) has said why.
bool esitoCopia(PGconn* pg, bool riuscita, QString* errore)
{
    while (PGresult* r = PQgetResult(pg)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            if (riuscita && errore)
                *errore = testoErrore(pg, r);
            riuscita = false;
        }
        PQclear(r);
    }
    return riuscita;
}

}  // namespace

bool inviaCopia(QSqlDatabase& d, const QString& tabella, const QStringList& colonne, const QByteArray& righe,
                QString* errore)
{
    const QByteArray sql = d.driver() ? "COPY " + d.driver()->escapeIdentifier(tabella, QSqlDriver::TableName).toUtf8()
                                           + " (" + nomiSql(d.driver(), colonne) + ") FROM STDIN"
                                      : QByteArray();
    PGconn* pg = avviaCopia(d, sql, PGRES_COPY_IN, errore);
    if (!pg)
        return false;
    const bool inviate = righe.isEmpty() || PQputCopyData(pg, righe.constData(), int(righe.size())) == 1;
    // An interrupted send ends the load as refused; fineCopia reads why.
    PQputCopyEnd(pg, inviate ? nullptr : "invio interrotto");
    return true;
}

bool fineCopia(QSqlDatabase& d, QString* errore)
{
    PGconn* pg = connessioneServer(d);
    if (!pg) {
        if (errore)
            *errore = QStringLiteral("Connessione al server non aperta.");
        return false;
    }
    return esitoCopia(pg, true, errore);
}

bool copiaDentro(QSqlDatabase& d, const QString& tabella, const QStringList& colonne, const QByteArray& righe,
                 QString* errore)
{
    return inviaCopia(d, tabella, colonne, righe, errore) && fineCopia(d, errore);
}

bool connessioneInterrotta(QSqlDatabase& d, QString* motivo)
{
    PGconn* pg = connessioneServer(d);
    if (!pg || PQstatus(pg) != CONNECTION_BAD)
        return false;
    if (motivo)
        *motivo = testoErrore(pg, nullptr);
    return true;
}

bool copiaFuori(QSqlDatabase& d, const QString& query, QByteArray* righe, QString* errore)
{
    PGconn* pg = avviaCopia(d, "COPY (" + query.toUtf8() + ") TO STDOUT", PGRES_COPY_OUT, errore);
    if (!pg)
        return false;
    righe->clear();
    char* dati = nullptr;
    int n = 0;
    while ((n = PQgetCopyData(pg, &dati, 0)) > 0) {
        righe->append(dati, n);
        PQfreemem(dati);
    }
    const bool letti = n == -1;
    if (!letti && errore)
        *errore = testoErrore(pg, nullptr);
    return esitoCopia(pg, letti, errore);
}

}  // namespace db
