// The statement reader of the database layer: see sintassi.h.
#include "piattaforma/db/sintassi.h"

#include <QRegularExpression>

#include <algorithm>
#include <QStringList>

namespace db::sintassi {

// Only the first word counts, after leading whitespace and in any case; \b keeps a longer name
// such as "created" out, and a statement that opens with a comment does not match.
bool cambiaSchema(const QString& sql)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(create|drop|alter)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

bool concludeTransazione(const QString& sql)
{
    // "ROLLBACK TO" and "COMMIT TO" are left out by the lookahead: rolling back to a savepoint
    // leaves the transaction under way.
    static const QRegularExpression re(QStringLiteral("^\\s*(commit|end|rollback)\\b(?!\\s+to\\b)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

QList<Parola> parole(const QString& sql)
{
    QList<Parola> r;
    const int n = static_cast<int>(sql.size());
    int prof = 0;
    int i = 0;
    // Starts on the opening quote and leaves i just past the closing one. A doubled closing quote
    // stands for itself and is stepped over ('it''s' is one literal), except after "[", where "]]"
    // ends it. With no closing quote, i runs to n.
    auto fineCitazione = [&](QChar chiusa) {
        ++i;
        while (i < n) {
            if (sql[i] == chiusa) {
                if (chiusa != QLatin1Char(']') && i + 1 < n && sql[i + 1] == chiusa) {
                    i += 2;
                    continue;
                }
                ++i;
                return;
            }
            ++i;
        }
    };
    // Literal strings and comments are stepped over without adding a word.
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            fineCitazione(c);
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // The newline is left for the next turn, which skips it as a space.
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int f = static_cast<int>(sql.indexOf(QLatin1String("*/"), i + 2));
            // An unclosed block comment takes the rest of the statement.
            i = f < 0 ? n : f + 2;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('[') || c == QLatin1Char('`')) {
            const int s = i;
            fineCitazione(c == QLatin1Char('[') ? QLatin1Char(']') : c);
            // The word keeps its quotes and any doubled quote inside: `"a""b"` is stored as
            // written.
            r.append({sql.mid(s, i - s), s, prof, Parola::Citato});
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$')) {
            const int s = i;
            // Dots stay in the word, so "s.t" is one name and "t.*" gives the name "t." then the
            // sign "*". A number such as 3.14 is a Nome too.
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == QLatin1Char('_')
                             || sql[i] == QLatin1Char('$') || sql[i] == QLatin1Char('.')))
                ++i;
            r.append({sql.mid(s, i - s), s, prof, Parola::Nome});
        } else if (c == QLatin1Char('(')) {
            r.append({QStringLiteral("("), i, prof, Parola::Segno});
            ++prof;
            ++i;
        } else if (c == QLatin1Char(')')) {
            // Depth drops before the append, so a closing bracket has its opener's depth: in
            // "f(x)" both brackets are at 0 and x at 1. An unmatched ")" makes the depth negative.
            --prof;
            r.append({QStringLiteral(")"), i, prof, Parola::Segno});
            ++i;
        } else {
            // Every other character is a sign of its own: "<=" gives two.
            r.append({QString(c), i, prof, Parola::Segno});
            ++i;
        }
    }
    return r;
}

namespace {

bool parola(const QList<Parola>& p, qsizetype i, const char* t)
{
    // An index out of range is false, so callers can look at i - 1 or fine + 2 without bounds
    // checks.
    return i >= 0 && i < p.size() && p[i].testo.compare(QLatin1String(t), Qt::CaseInsensitive) == 0;
}

// The index of the bracket that closes the one at i.
qsizetype chiusa(const QList<Parola>& p, qsizetype i)
{
    // Returns p.size() when no ")" at the opener's depth follows.
    qsizetype k = i + 1;
    while (k < p.size() && !(p[k].testo == QLatin1String(")") && p[k].profondita == p[i].profondita))
        ++k;
    return k;
}

}  // namespace

bool tutteLeColonne(const QString& sql)
{
    const QList<Parola> p = parole(sql);
    for (qsizetype i = 0; i < p.size(); ++i) {
        // "select t.* from t" matches through "t."; in "count(*)" the star follows "(" and in
        // "a*b" it follows a name with no dot, so neither matches.
        if (p[i].tipo != Parola::Segno || p[i].testo != QLatin1String("*"))
            continue;
        // Right after the list's start or a comma, or a table's name with its dot; a
        // product or count(*) is no list of columns.
        const bool dopoNome = i > 0 && p[i - 1].tipo != Parola::Segno && p[i - 1].testo.endsWith(u'.');
        if (dopoNome || parola(p, i - 1, ",") || parola(p, i - 1, "select") || parola(p, i - 1, "distinct")
            || parola(p, i - 1, "all") || parola(p, i - 1, "returning"))
            return true;
    }
    return false;
}

QString famiglia(const QString& sql)
{
    const QList<Parola> p = parole(sql);
    QString r;
    qsizetype da = 0;
    // The list from the bracket at i to the one at fine, replaced by one mark.
    auto segna = [&](qsizetype i, qsizetype fine) {
        r += QStringView(sql).mid(da, p[i].posizione - da);
        r += QStringLiteral("(...)");
        da = fine < p.size() ? p[fine].posizione + 1 : sql.size();
    };
    for (qsizetype i = 0; i + 1 < p.size(); ++i) {
        if (!parola(p, i + 1, "("))
            continue;
        if (parola(p, i, "values")) {
            // Every row of the list, however many.
            qsizetype fine = chiusa(p, i + 1);
            // "values (?,?),(?,?)" becomes "values (...)", since fine moves on over each row that
            // follows a comma.
            while (parola(p, fine + 1, ",") && parola(p, fine + 2, "("))
                fine = chiusa(p, fine + 2);
            segna(i + 1, fine);
            // The loop then carries on after the last marked bracket.
            i = fine;
        } else if (parola(p, i, "in")) {
            // A list of values alone, however long (nothing written in it, no query).
            const qsizetype fine = chiusa(p, i + 1);
            const qsizetype dopo = fine < p.size() ? p[fine].posizione + 1 : sql.size();
            const QStringView lista = QStringView(sql).mid(p[i + 1].posizione, dopo - p[i + 1].posizione);
            // Only placeholders, commas, brackets and spaces may appear: "in (?, ?)" becomes "in
            // (...)", while "in (1, 2)" or "in (select ...)" stays as written.
            if (std::all_of(lista.begin(), lista.end(), [](QChar c) {
                    return c == u'?' || c == u',' || c == u'(' || c == u')' || c.isSpace();
                })) {
                segna(i + 1, fine);
                i = fine;
            }
        }
    }
    return r += QStringView(sql).mid(da);
}

bool selectSemplice(const QString& sql, QString* tabella, QString* qualificatore, int* inizioFrom)
{
    static const QStringList chiavi = {
        QStringLiteral("where"),  QStringLiteral("order"),     QStringLiteral("limit"),
        QStringLiteral("offset"), QStringLiteral("for"),       QStringLiteral("fetch"),
        QStringLiteral("group"),  QStringLiteral("having"),    QStringLiteral("union"),
        QStringLiteral("intersect"), QStringLiteral("except"), QStringLiteral("window"),
        QStringLiteral("join"),   QStringLiteral("inner"),     QStringLiteral("left"),
        QStringLiteral("right"),  QStringLiteral("full"),      QStringLiteral("cross"),
        QStringLiteral("natural"), QStringLiteral("on"),       QStringLiteral("using")};
    static const QStringList vietate = {
        QStringLiteral("join"),   QStringLiteral("inner"),     QStringLiteral("left"),
        QStringLiteral("right"),  QStringLiteral("full"),      QStringLiteral("cross"),
        QStringLiteral("natural"), QStringLiteral("group"),    QStringLiteral("having"),
        QStringLiteral("union"),  QStringLiteral("intersect"), QStringLiteral("except"),
        QStringLiteral("window")};
    const QList<Parola> p = parole(sql);
    auto nome = [&](int k, const char* s) {
        return k < p.size() && p[k].tipo == Parola::Nome && p[k].profondita == 0
               && p[k].testo.compare(QLatin1String(s), Qt::CaseInsensitive) == 0;
    };
    // Every keyword test also needs depth 0 and a plain name, so a quoted "select" does not count.
    if (!nome(0, "select"))
        return false;
    int f = -1;
    for (int k = 1; k < p.size(); ++k)
        if (nome(k, "from")) {
            f = k;
            break;
        }
    // At least one word must stand between SELECT and FROM.
    if (f < 2)
        return false;
    // Any bracket in the list, and so any function call, rules the statement out.
    for (int k = 1; k < f; ++k)
        if (p[k].profondita != 0 || p[k].testo == QLatin1String("("))
            return false;
    if (nome(1, "distinct") || nome(1, "all") || nome(1, "top"))
        return false;
    const int t = f + 1;
    if (t >= p.size() || p[t].profondita != 0 || p[t].tipo == Parola::Segno)
        return false;
    QString nomeTabella = p[t].testo;
    if (p[t].tipo == Parola::Citato) {
        // The first and last characters are the quotes. For " and ` a doubled quote is halved:
        // `"a""b"` gives a"b.
        const QChar q = nomeTabella.front();
        nomeTabella = nomeTabella.mid(1, nomeTabella.size() - 2);
        if (q != QLatin1Char('['))
            nomeTabella.replace(QString(2, q), QString(q));
    } else {
        // "s.t" gives t.
        nomeTabella = nomeTabella.section(QLatin1Char('.'), -1);
    }
    // Without an alias, the qualifier is the table as written, with its schema and quotes.
    QString qual = p[t].testo;
    int k = t + 1;
    if (nome(k, "as") && k + 1 < p.size() && p[k + 1].tipo != Parola::Segno) {
        qual = p[k + 1].testo;
        k += 2;
    } else if (k < p.size() && p[k].profondita == 0
               && (p[k].tipo == Parola::Citato
                   || (p[k].tipo == Parola::Nome && !chiavi.contains(p[k].testo.toLower())))) {
        qual = p[k].testo;
        ++k;
    }
    // Only depth 0 counts, so subqueries in brackets are passed over. A comma there means a second
    // table.
    for (; k < p.size(); ++k) {
        if (p[k].profondita != 0)
            continue;
        if (p[k].testo == QLatin1String(","))
            return false;
        if (p[k].tipo == Parola::Nome && vietate.contains(p[k].testo.toLower()))
            return false;
    }
    *tabella = nomeTabella;
    *qualificatore = qual;
    *inizioFrom = p[f].posizione;
    return true;
}

}  // namespace db::sintassi
