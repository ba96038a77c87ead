// What is shared by the engines' dialects (dialetto_sqlite.cpp, dialetto_postgres.cpp):
// identifiers quoted, values made ready for binding, the declared column types, and the
// choice of the dialect and of the session for an engine.
#include "piattaforma/db/dialetto.h"
#include "piattaforma/db/sessione.h"

#include <QRegularExpression>

#include <limits>

namespace db {

// Inner double quotes are doubled and the whole is wrapped in quotes, so a"b becomes "a""b".
QString virgolette(const QString& identificatore)
{
    QString s = identificatore;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString segni(qsizetype n)
{
    QString s;
    // Each placeholder after the first takes three characters (", ?"), so n*3 covers the text; n =
    // 0 gives an empty string.
    s.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i)
        s += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return s;
}

bool eFisso(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<comune::Fisso>();
}

QVariant testoNonNullo(const QVariant& v)
{
    // Only a non-Null QVariant holding a QString without data becomes an empty text; a Null
    // QVariant and every other type pass unchanged.
    if (!v.isNull() && v.metaType() == QMetaType::fromType<QString>() && v.toString().isNull())
        return QVariant(QString(QLatin1String("")));
    return v;
}

TipoColonna tipoDichiarato(const QString& dichiarato, bool obbligatoria, int bitInteger)
{
    using G = TipoColonna::Genere;
    TipoColonna t;
    t.obbligatoria = obbligatoria;
    // Trimmed and lowercased so that " BIGINT " matches the same branch as "bigint".
    const QString d = dichiarato.trimmed().toLower();
    auto intero = [&t](int bit) {
        t.genere = G::Intero;
        // For 16 bits this gives 32767 and a minimum of -32768; 64 is taken from the limits
        // because shifting 1 by 63 would overflow qint64.
        t.massimo = bit == 64 ? std::numeric_limits<qint64>::max() : (qint64(1) << (bit - 1)) - 1;
        t.minimo = -t.massimo - 1;
    };
    if (d == QLatin1String("integer")) {
        intero(bitInteger);
    } else if (d == QLatin1String("bigint") || d == QLatin1String("int8")) {
        intero(64);
    } else if (d == QLatin1String("smallint") || d == QLatin1String("int2")) {
        intero(16);
    } else if (d == QLatin1String("int") || d == QLatin1String("int4") || d == QLatin1String("mediumint")) {
        intero(32);
    } else if (d.contains(QLatin1String("char")) || d.contains(QLatin1String("text"))
               || d.contains(QLatin1String("clob"))) {
        t.genere = G::Testo;
    } else if (d.startsWith(QLatin1String("numeric")) || d.startsWith(QLatin1String("decimal"))) {
        t.genere = G::Decimale;
        // "numeric(12, 2)" gives 12 digits and 2 decimals; "numeric(10)" leaves the second capture
        // empty, which toInt reads as 0.
        static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"));
        const QRegularExpressionMatch m = re.match(d);
        if (m.hasMatch()) {
            t.cifre = m.captured(1).toInt();
            t.decimali = m.captured(2).toInt();
        }
    } else if (d.contains(QLatin1String("doub")) || d.contains(QLatin1String("real"))
               || d.contains(QLatin1String("floa"))) {
        t.genere = G::Doppio;
    }
    return t;
}

std::unique_ptr<Sessione> creaSessione(Motore m)
{
    if (m == Motore::Postgres)
        return creaSessionePostgres();
    return creaSessioneSqlite();
}

const Dialetto& dialettoDi(Motore m)
{
    // Both are built once on the first call and shared by every caller afterwards.
    static const std::unique_ptr<Dialetto> sqlite = creaDialettoSqlite();
    static const std::unique_ptr<Dialetto> postgres = creaDialettoPostgres();
    return m == Motore::Postgres ? *postgres : *sqlite;
}

const Dialetto& dialettoDi(FamigliaCodici f)
{
    return dialettoDi(f == FamigliaCodici::Postgres ? Motore::Postgres : Motore::Sqlite);
}

}  // namespace db
