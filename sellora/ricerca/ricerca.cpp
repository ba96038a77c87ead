#include "sellora/ricerca/ricerca.h"

#include "comune/numeri.h"
#include "piattaforma/db/db.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace ricerca {

namespace {

// A settings file is a few short lines; more than this is a damaged file, of which only
// the start is looked at.
constexpr qint64 LetturaMassima = 64 * 1024;

const QString Testa = QStringLiteral(
    "select codice,descrizione,descrizione2,descrizione3,categoria,libero1,libero2 from magazanag where ");
const QString Ordine = QStringLiteral(" order by codice");
// The same with the key the server puts the articles in order by (see conPrezziEGiacenze).
const QString TestaOrdinata = QStringLiteral("select codice,descrizione,descrizione2,descrizione3,categoria,libero1,libero2,"
                                             "lower(codice::text) as ordine from magazanag where ");
// Every comparison names its escape character, so the two engines read a backslash in
// the user's words alike (the embedded engine has no default escape).
const QString Confronto = QStringLiteral(" like ? escape '\\'");

const QString LeggiListino = QStringLiteral("select listino from magazlistini where codice = ? and numero = ?");
const QString LeggiValori = QStringLiteral(
    "select es_finale,ordinato,impegnato,disponibilita from magazvalori where codice = ? and magazzino = ?");

// The lines of a file as the dialog reads them (CR LF, LF or CR end a line), or nothing
// when the file cannot be opened or read.
std::optional<QStringList> righeFile(const QString& percorso)
{
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray dati = f.read(LetturaMassima);
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringList righe;
    QString riga;
    bool aperta = false;
    for (qsizetype i = 0; i < dati.size(); ++i) {
        const char ch = dati[i];
        if (ch == '\r' || ch == '\n') {
            righe << riga;
            riga.clear();
            aperta = false;
            if (ch == '\r' && i + 1 < dati.size() && dati[i + 1] == '\n')
                ++i;
        } else {
            riga += QChar(static_cast<uchar>(ch));   // byte by byte: only digits count
            aperta = true;
        }
    }
    if (aperta)
        righe << riga;
    return righe;
}

// The value of the character at a position (0-based): its digit, or 0 when it is no
// digit or lies beyond the end.
int cifra(const QString& riga, qsizetype i)
{
    if (i < 0 || i >= riga.size())
        return 0;
    const QChar c = riga[i];
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : 0;
}

// A box holds 1 (on) or 0 (off): a digit other than 1 leaves it off.
int valoreCasella(int cifra)
{
    return cifra == 1 ? 1 : 0;
}

// The price-list number of a line, or nothing when the line gives none of 1..50: the
// line's number n selects the item at position n - 1 rounded half to even.
std::optional<int> listinoDellaRiga(const QString& riga)
{
    const std::optional<double> n = comune::ValControllato(riga);
    if (!n || !(*n >= 1) || *n - 1 > UltimoListino)
        return std::nullopt;
    const double posizione = std::nearbyint(*n - 1);   // the default mode rounds half to even
    if (posizione > UltimoListino - 1)
        return std::nullopt;
    return static_cast<int>(posizione) + 1;
}

template <std::size_t N>
QByteArray rigaCaselle(const std::array<int, N>& caselle)
{
    QByteArray r;
    for (int v : caselle)
        r += QByteArray::number(v);
    return r;
}

bool scrivi(const QString& percorso, const QByteArray& contenuto)
{
    // A file that cannot be written whole is left as it was.
    QSaveFile f(percorso);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(contenuto);
    return f.commit();
}

QString percorso(const QString& cartella, const char* nome)
{
    QString p = cartella;
    if (!p.isEmpty() && !p.endsWith(QLatin1Char('/')) && !p.endsWith(QLatin1Char('\\')))
        p += QLatin1Char('/');
    return p + QLatin1String(nome);
}

QString trimSpazi(const QString& t)
{
    qsizetype inizio = 0;
    qsizetype fine = t.size();
    while (inizio < fine && t[inizio] == QLatin1Char(' '))
        ++inizio;
    while (fine > inizio && t[fine - 1] == QLatin1Char(' '))
        --fine;
    return t.mid(inizio, fine - inizio);
}

QString testoCella(const db::Campo& c)
{
    return c.nullo() ? QString() : raddoppiaE(c.testo());
}

}  // namespace

void leggiImpostazioni(const QString& cartella, Impostazioni& imp)
{
    if (const std::optional<QStringList> r = righeFile(percorso(cartella, FileCampi)); r && !r->isEmpty()) {
        const QString& riga = r->first();
        if (!riga.isEmpty()) {
            for (int i = 0; i < NumeroCampi - 1; ++i)
                imp.campi[i] = valoreCasella(cifra(riga, i));
            imp.campi[NumeroCampi - 1] = valoreCasella(cifra(riga, riga.size() - 1));
        }
    }
    if (const std::optional<QStringList> r = righeFile(percorso(cartella, FileColonne)); r && !r->isEmpty()) {
        const QString& riga = r->first();
        if (!riga.isEmpty()) {
            for (int k = 0; k < NumeroScelteColonne; ++k)
                imp.colonne[k] = valoreCasella(cifra(riga, k));
        }
        for (int k = 0; k < NumeroListini && k + 1 < r->size(); ++k) {
            if (const std::optional<int> n = listinoDellaRiga(r->at(k + 1)))
                imp.listini[k] = *n;
        }
    }
}

bool scriviImpostazioni(const QString& cartella, const Impostazioni& imp)
{
    const QByteArray fineRiga("\r\n");
    const bool campi = scrivi(percorso(cartella, FileCampi), rigaCaselle(imp.campi) + fineRiga);
    QByteArray colonne = rigaCaselle(imp.colonne) + fineRiga;
    for (int n : imp.listini)
        colonne += QByteArray::number(n) + fineRiga;
    const bool secondo = scrivi(percorso(cartella, FileColonne), colonne);
    return campi && secondo;
}

QString pulisciTesto(const QString& testo)
{
    QString t = trimSpazi(testo);
    for (int volta = 0; volta < 3; ++volta)
        t.replace(QStringLiteral("  "), QStringLiteral(" "));
    return t;
}

QString modelloParola(const QString& parola)
{
    QString m;
    m.reserve(parola.size() + 8);
    m += QLatin1Char('%');
    for (const QChar c : parola) {
        if (c == QLatin1Char('\\'))
            m += QLatin1Char('\\');
        m += c;
    }
    m += QLatin1Char('%');
    return m;
}

std::optional<Interrogazione> ricercaSemplice(const QString& parola, const std::array<int, NumeroCampi>& campi)
{
    // Each box's fields, in the order of the boxes; the extra-description box covers both.
    static const std::array<QStringList, NumeroCampi> campiDelleCaselle{
        QStringList{QStringLiteral("codice")},
        QStringList{QStringLiteral("descrizione")},
        QStringList{QStringLiteral("descrizione2"), QStringLiteral("descrizione3")},
        QStringList{QStringLiteral("categoria")},
        QStringList{QStringLiteral("libero1")},
        QStringList{QStringLiteral("libero2")},
    };
    const QString modello = modelloParola(parola);
    Interrogazione q{Testa, {}};
    for (int i = 0; i < NumeroCampi; ++i) {
        if (campi[i] != 1)
            continue;
        for (const QString& campo : campiDelleCaselle[i]) {
            q.sql += QLatin1Char(' ') + campo + Confronto + QStringLiteral(" or ");
            q.valori << modello;
        }
    }
    if (q.valori.isEmpty())
        return std::nullopt;
    q.sql.chop(4);   // the last " or "
    q.sql += Ordine;
    return q;
}

Interrogazione ricercaParole(const QStringList& parole, const std::array<int, NumeroCampi>& campi)
{
    const QString descrizione = QStringLiteral("descrizione");
    auto posto = [&](int casella, const char* campo) {
        return campi[casella] == 1 ? QString::fromLatin1(campo) : descrizione;
    };
    // The seven field places; the description stands wherever a box is off.
    const std::array<QString, 7> posti{
        posto(0, "codice"),    posto(1, "descrizione"), posto(2, "descrizione2"), posto(2, "descrizione3"),
        posto(3, "categoria"), posto(4, "libero1"),     posto(5, "libero2"),
    };
    Interrogazione q{Testa, {}};
    QStringList gruppi;
    for (const QString& parola : parole) {
        const QString modello = modelloParola(parola);
        QStringList termini;
        for (const QString& f : posti) {
            termini << QLatin1Char('(') + f + Confronto + QLatin1Char(')');
            q.valori << modello;
        }
        gruppi << QLatin1Char('(') + termini.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    q.sql += gruppi.join(QStringLiteral(" AND ")) + Ordine;
    return q;
}

Preparata preparaRicerca(const QString& testoPulito, const std::array<int, NumeroCampi>& campi)
{
    Preparata p;
    const qsizetype spazi = testoPulito.count(QLatin1Char(' '));
    if (spazi > 2) {
        p.richiesta = Richiesta::TroppeParole;
        return p;
    }
    if (spazi == 0) {
        if (std::optional<Interrogazione> q = ricercaSemplice(testoPulito, campi)) {
            p.richiesta = Richiesta::Cerca;
            p.query = std::move(*q);
        }
        return p;
    }
    QStringList parole = testoPulito.split(QLatin1Char(' '));
    for (QString& w : parole)
        w = trimSpazi(w);
    p.richiesta = Richiesta::Cerca;
    p.query = ricercaParole(parole, campi);
    return p;
}

QString formattaPrezzo(double valore, int numero_dec)
{
    if (numero_dec >= 6)
        return QString();
    const int decimali = numero_dec <= 2 ? 2 : numero_dec;
    return comune::FormattaMaschera(valore, QStringLiteral("###,###,##0.") + QString(decimali, QLatin1Char('0')));
}

QString formattaQuantita(double valore, int decimali_quantita)
{
    switch (decimali_quantita) {
    case 0:
        return comune::FormattaMaschera(valore, QStringLiteral("###,###,##0"));
    case 2:
        return comune::FormattaMaschera(valore, QStringLiteral("###,###,##0.00"));
    case 3:
        return comune::FormattaMaschera(valore, QStringLiteral("##,###,##0.000"));
    default:
        return QString();
    }
}

QString raddoppiaE(const QString& testo)
{
    QString t = testo;
    return t.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString codiceDellaCella(const QString& cella)
{
    QString t = cella;
    return trimSpazi(t.replace(QStringLiteral("&&"), QStringLiteral("&")));
}

namespace {

// Cells 11 to 14: stock on hand, committed, on order, available.
const char* const ColonneGiacenza[] = {"es_finale", "impegnato", "ordinato", "disponibilita"};

void prezzoInCella(RigaRisultato& riga, int k, const db::Campo& v, const OpzioniRighe& o)
{
    if (!v.nullo())
        riga[7 + k] = formattaPrezzo(v.numero(), o.numero_dec);
}

void giacenzaInCella(RigaRisultato& riga, int i, const db::Campo& v, const OpzioniRighe& o)
{
    if (!v.nullo())
        riga[10 + i] = formattaQuantita(v.numero(), o.decimali_quantita);
}

// The pattern of a quick first look at a field on the server, which folds only A to Z: a
// field whose every letter folded matches the word's pattern matches this one with only A
// to Z folded. Where the server folds each character to one (its own system's rules), a
// letter outside a to z stands for any one character, and so do i and k, which the
// capitals of other alphabets fold to (the dotted I, the kelvin sign); every other
// character folds to none but itself and its capital. Where folding may change the length
// (ICU's rules: the dotted I folds to i and a combining dot, and under the Turkish rules
// I and a combining dot to i alone), corse: each of those characters, and the one-character
// wildcard, stands for any run of characters, which may be longer or shorter in the field
// than in the folded word. Escaped characters stay literal.
QString modelloRapido(const QString& modello, bool corse)
{
    const QLatin1Char qualunque(corse ? '%' : '_');
    QString r;
    r.reserve(modello.size());
    const QList<uint> caratteri = modello.toUcs4();
    for (qsizetype i = 0; i < caratteri.size(); ++i) {
        char32_t c = caratteri[i];
        bool letterale = false;
        if (c == U'\\' && i + 1 < caratteri.size()) {
            c = caratteri[++i];
            if (c == U'\\' || c == U'%' || c == U'_') {
                r += QLatin1Char('\\') + QChar(c);
                continue;
            }
            letterale = true;
        }
        if (!letterale && c == U'_') {
            r += qualunque;
        } else if (!letterale && (c == U'%' || c == U'\\')) {
            r += QChar(c);
        } else if (c >= 0x80) {
            r += qualunque;
        } else {
            const char a = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            if (a == 'i' || a == 'k')
                r += qualunque;
            else
                r += QLatin1Char(a);
        }
    }
    return r;
}

// Whether the database folds every character to exactly one, as the system's rules do: the
// dotted capital I to one character, and I with a combining dot to two. Made of constants
// alone, so the server decides it once when it plans the query, by the rules of the
// database's own comparison.
const QString PiegaUnoAUno = QStringLiteral("length(lower(chr(304))) = 1 and length(lower('I' || chr(775))) = 2");

// The article query for the server, finding the same articles faster. The server's
// letter-case-blind text compares in LIKE by folding both the field and the word at every
// row, every letter through the system's wide characters, and a search compares every
// field of every article: each field is first looked at with only A to Z folded (a byte at
// a time, see modelloRapido, with the pattern for the database's folding), and only a field
// that passes it is compared in full, with the word folded once for all the rows by the
// very function that folds it there. A query of another shape than the searches' goes as
// it is.
Interrogazione articoliPerIlServer(const Interrogazione& articoli)
{
    static const QRegularExpression confronto(QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)")
                                              + QRegularExpression::escape(Confronto));
    QList<QRegularExpressionMatch> confronti;
    for (QRegularExpressionMatchIterator it = confronto.globalMatch(articoli.sql); it.hasNext();)
        confronti << it.next();
    if (confronti.size() != articoli.valori.size() || articoli.sql.count(QLatin1Char('?')) != confronti.size())
        return articoli;
    Interrogazione r;
    qsizetype da = 0;
    for (qsizetype k = 0; k < confronti.size(); ++k) {
        const QRegularExpressionMatch& m = confronti[k];
        const QString campo = m.captured(1);
        r.sql += QStringView(articoli.sql).mid(da, m.capturedStart() - da);
        r.sql += QStringLiteral("(lower(%1::text collate \"C\") like (case when %2 then ? else ? end) escape '\\' "
                                "and lower(%1::text) like lower(cast(? as text)) escape '\\')")
                     .arg(campo, PiegaUnoAUno);
        const QString modello = articoli.valori[k].toString();
        r.valori << modelloRapido(modello, false) << modelloRapido(modello, true) << articoli.valori[k];
        da = m.capturedEnd();
    }
    r.sql += QStringView(articoli.sql).mid(da);
    return r;
}

// The article query with each article's prices in the three lists and its stock in the
// warehouse as further columns, so a search is one query whatever the number of rows. A
// price is the first row of its list, as a look-up of its own takes it (a list may hold a
// code twice); the stock row is the one of its key, one per code and warehouse. No price or
// stock row, or a Null value, reads as Null: an empty cell. Both are read by their keys for
// each article found, so that a search that finds few articles in a large shop reads few
// rows of the price and stock tables, however many the server expects it to find.
Interrogazione conPrezziEGiacenze(db::Connessione& c, const Interrogazione& articoli, const OpzioniRighe& o)
{
    QString interna = articoli.sql;
    const bool ordinata = interna.endsWith(Ordine, Qt::CaseInsensitive);
    if (ordinata)
        interna.chop(Ordine.size());
    const bool server = c.motore() == db::Motore::Postgres;
    QString ordine = QStringLiteral(" order by q.codice");
    Interrogazione q;
    q.sql = QStringLiteral("select q.codice,q.descrizione,q.descrizione2,q.descrizione3,q.categoria,q.libero1,q.libero2");
    QStringList giacenza;
    for (const char* colonna : ColonneGiacenza)
        giacenza << QLatin1String(colonna);
    const QString giacenzaDiV = QStringLiteral(",v.") + giacenza.join(QStringLiteral(",v."));
    if (server) {
        // The server compares a key without regard to the case of any letter, folding both
        // texts at every step of an index search: the prices of the three lists come from
        // one search by the code, and the stock from one by its key, each a join of its own
        // that the server makes for each article (a join it may plan otherwise would read
        // the whole stock table for a handful of articles). The first row of a list is the
        // first the search by code meets, the one the look-up by code and list meets.
        const Interrogazione cerca = articoliPerIlServer({interna, articoli.valori});
        // The articles found are put in order before their prices and stock are looked up,
        // so that the first rows reach the caller while the server looks up the next ones;
        // by the code in small letters, which orders as the code does (its type compares
        // the small letters in the database's order), each code folded once rather than at
        // every comparison.
        QString trovati = cerca.sql;
        if (ordinata && trovati.startsWith(Testa)) {
            trovati = TestaOrdinata + trovati.mid(Testa.size()) + QStringLiteral(" order by ordine");
            ordine = QStringLiteral(" order by q.ordine");
        }
        q.sql += QStringLiteral(",p.l1,p.l2,p.l3") + giacenzaDiV + QStringLiteral(" from (") + trovati
                 + QStringLiteral(") q left join lateral (select (array_agg(l.listino) filter (where l.numero = ?))[1] as l1,"
                                  "(array_agg(l.listino) filter (where l.numero = ?))[1] as l2,"
                                  "(array_agg(l.listino) filter (where l.numero = ?))[1] as l3"
                                  " from magazlistini l where l.codice = q.codice) p on true"
                                  " left join lateral (select ")
                 + giacenza.join(QLatin1Char(','))
                 + QStringLiteral(" from magazvalori where codice = q.codice and magazzino = ? limit 1) v on true");
        q.valori = cerca.valori;
        for (int k = 0; k < NumeroListini; ++k)
            q.valori << o.listini[k];
    } else {
        // The embedded engine goes through the articles and looks each one's prices and
        // stock up in their indexes.
        for (int k = 0; k < NumeroListini; ++k) {
            q.sql += QStringLiteral(",(select l.listino from magazlistini l where l.codice = q.codice and l.numero = ?")
                     + c.limite(1) + QLatin1Char(')');
            q.valori << o.listini[k];
        }
        q.sql += giacenzaDiV + QStringLiteral(" from (") + interna
                 + QStringLiteral(") q left join magazvalori v on v.codice = q.codice and v.magazzino = ?");
        q.valori += articoli.valori;
    }
    q.valori << o.magazzino;
    if (ordinata)
        q.sql += ordine;
    return q;
}

// The rows from the one query; false when it cannot run or breaks off (the rows before
// the break are in righe).
bool righeInUnaQuery(db::Connessione& c, const Interrogazione& query, const OpzioniRighe& o,
                     QList<RigaRisultato>& righe)
{
    const Interrogazione q = conPrezziEGiacenze(c, query, o);
    return c.scorri(q.sql, q.valori, [&](const db::Riga& l) {
        RigaRisultato riga;
        for (int i = 0; i <= 6; ++i)
            riga[i] = testoCella(l.campo(i));
        for (int k = 0; k < NumeroListini; ++k)
            prezzoInCella(riga, k, l.campo(7 + k), o);
        for (int i = 0; i < 4; ++i)
            giacenzaInCella(riga, i, l.campo(7 + NumeroListini + i), o);
        righe.append(std::move(riga));
    });
}

// The rows with the prices and stock of each article looked up alone: what a search falls
// back on when its one query cannot run (a price or stock table missing or damaged), so
// that only the cells of what cannot be read stay empty. When the articles themselves
// cannot be read, *errore holds the database's description.
QList<RigaRisultato> righeArticoloPerArticolo(db::Connessione& c, const Interrogazione& query,
                                              const OpzioniRighe& opzioni, QString* errore)
{
    struct Articolo {
        QString codice;
        RigaRisultato riga;
    };
    // The articles first, then their prices and stock: the same rows as with the article
    // query held open, without nesting reads on one connection.
    QList<Articolo> articoli;
    {
        db::Lettura l = c.leggi(query.sql, query.valori);
        if (!l.valida()) {
            *errore = db::testoErrori(c.errori());
        } else {
            for (; !l.fine(); l.prossima()) {
                Articolo a;
                const db::Campo codice = l.campo(0);
                a.codice = codice.testo();
                a.riga[0] = testoCella(codice);
                for (int i = 1; i <= 6; ++i)
                    a.riga[i] = testoCella(l.campo(i));
                articoli.append(std::move(a));
            }
        }
    }

    const QVariant magazzino(opzioni.magazzino);
    std::array<QVariant, NumeroListini> listini;
    for (int k = 0; k < NumeroListini; ++k)
        listini[k] = opzioni.listini[k];

    QList<RigaRisultato> righe;
    righe.reserve(articoli.size());
    for (Articolo& a : articoli) {
        // The code goes into its own queries as stored: an apostrophe in it is just a character.
        const QVariant codice(a.codice);
        for (int k = 0; k < NumeroListini; ++k) {
            db::Lettura p = c.leggi(LeggiListino, {codice, listini[k]});
            if (p.valida() && !p.fine())
                prezzoInCella(a.riga, k, p.campo(0), opzioni);
        }
        db::Lettura s = c.leggi(LeggiValori, {codice, magazzino});
        if (s.valida() && !s.fine()) {
            for (int i = 0; i < 4; ++i)
                giacenzaInCella(a.riga, i, s.campo(QLatin1String(ColonneGiacenza[i])), opzioni);
        }
        righe.append(std::move(a.riga));
    }
    return righe;
}

}  // namespace

QString elencoIncompleto(qsizetype righe)
{
    return QStringLiteral("L'elenco degli articoli è incompleto: la lettura si è interrotta dopo %1. Ripetere la "
                          "ricerca.")
        .arg(righe == 1 ? QStringLiteral("1 articolo") : QStringLiteral("%1 articoli").arg(righe));
}

QList<RigaRisultato> leggiRighe(db::Connessione& c, const Interrogazione& query, const OpzioniRighe& opzioni,
                               QString* errore)
{
    QString perche;
    QList<RigaRisultato> righe;
    const bool conNul = std::any_of(query.valori.begin(), query.valori.end(), [](const QVariant& v) {
        return v.typeId() == QMetaType::QString && v.toString().contains(QChar(u'\0'));
    });
    if (!conNul) {
        const qsizetype erroriPrima = c.errori().size();
        auto guasto = [&] { return db::guastoDi(c.errori().mid(erroriPrima)); };
        bool letta = righeInUnaQuery(c, query, opzioni, righe);
        // A read that broke off with its connection (the server restarted, the link broke
        // during a long list): read once more from its start, on the new connection the
        // layer opens for it.
        if (!letta && guasto() == db::Guasto::ConnessionePersa) {
            righe.clear();
            letta = righeInUnaQuery(c, query, opzioni, righe);
        }
        if (!letta) {
            // A list is shown whole or told: a short one would read as all there is.
            const QString motivo = db::testoErrori(c.errori().mid(erroriPrima));
            if (!righe.isEmpty())
                perche = elencoIncompleto(righe.size()) + QLatin1Char('\n') + motivo;
            else if (guasto() != db::Guasto::Nessuno)
                perche = RicercaNonEseguita + QLatin1Char('\n') + motivo;
            else if (righe = righeArticoloPerArticolo(c, query, opzioni, &perche); !perche.isEmpty())
                perche = RicercaNonEseguita + QLatin1Char('\n') + perche;
        }
        if (c.errori().size() > erroriPrima)
            c.pulisciErrori();
    }
    if (errore)
        *errore = perche;
    return righe;
}

}  // namespace ricerca
