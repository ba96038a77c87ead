// The searches and their rows on both engines: which articles one, two or three words
// find over the chosen fields, the characters a word takes literally, and the prices and
// stock cells with the parameters' decimals.
#include "banco.h"

#include "sellora/ricerca/ricerca.h"
#include "sellora/vendita/articolo.h"
#include "tests/supporto/sqlite_grezzo.h"
#include "tests/supporto/staffetta.h"

using namespace prova_ricerca;
using namespace ricerca;

namespace {

std::array<int, NumeroCampi> caselle(const char* s)
{
    std::array<int, NumeroCampi> c{};
    for (int i = 0; i < NumeroCampi; ++i)
        c[i] = s[i] == '1';
    return c;
}

// The codes (first cells) of the rows a typed text lists.
QString codici(db::Connessione& c, const char* testo, const char* campi)
{
    const Preparata p = preparaRicerca(pulisciTesto(QString::fromUtf8(testo)), caselle(campi));
    if (p.richiesta == Richiesta::TroppeParole)
        return QStringLiteral("<troppe>");
    if (p.richiesta == Richiesta::NienteDaCercare)
        return QStringLiteral("<niente>");
    QStringList r;
    for (const RigaRisultato& riga : leggiRighe(c, p.query, {}))
        r << riga[0];
    return r.join(QLatin1Char(' '));
}

class Ricerche : public SuMotore {};

struct Caso {
    const char* testo;
    const char* campi;   // field boxes 1..6: code, description, extra descr., category, free 1, free 2
    const char* atteso;
};

// Every case's codes as the search lists them, with nothing left in the error list.
template <std::size_t N>
void verificaCasi(db::Connessione& c, const Caso (&casi)[N])
{
    for (const Caso& k : casi)
        EXPECT_EQ(codici(c, k.testo, k.campi), QString::fromUtf8(k.atteso)) << k.testo << " [" << k.campi << "]";
    EXPECT_TRUE(c.errori().isEmpty()) << c.ultimoErrore().toStdString();
}

TEST_P(Ricerche, ParoleSuiCampiScelti)
{
    Banco b(GetParam());
    RICHIEDE_BANCO(b);
    const Caso casi[] = {
        // One word: exactly the fields whose boxes are on, without regard to letter case,
        // in code order.
        {"penna", "010000", "PEN01 PEN02 pen03"},
        {"PEN", "100000", "PEN01 PEN02 pen03"},
        {"gel", "010000", ""},
        {"gel", "001000", "PEN01"},
        {"fine", "001000", "PEN02"},     // the second extra description
        {"carta", "000100", "QUA01"},
        {"rossi", "000010", "PEN01"},
        {"promo", "000001", "QUA01"},
        {"penna", "000000", "<niente>"},
        // Two and three words: each word in one of the places; the description always.
        {"penna blu", "000000", "PEN01"},
        {"  penna    rossa ", "100000", "PEN02"},
        {"penna gel", "010000", ""},     // GEL is in the extra description, whose box is off
        {"penna gel", "001000", "PEN01"},
        {"cancelleria penna fine", "011100", "PEN02"},
        {"cancelleria penna fine", "010000", ""},
        {"uno due tre quattro", "111111", "<troppe>"},
        // Nine blanks leave an empty middle word, which every article with a value matches.
        {"penna         blu", "010000", "PEN01"},
        // Quote and backslash are characters like any other; % and _ are the wildcards.
        {"l'alb", "110000", "L'ALB"},
        {"l'albero libri", "010000", "L'ALB"},
        {"50%", "010000", "SC50 SC500"},
        {"sconto 50%", "010000", "SC50 SC500"},
        {"a_b", "110000", "A_B AXB L'ALB PEN01 R&&S"},
        {"c\\d", "010000", "BS1"},
        {"r&s", "100000", "R&&S"},
        // A text of blanks only: every article with a value in a searched field.
        {"   ", "000001", "A_B AXB BS1 BS2 L'ALB MAT01 PEN01 PEN02 pen03 QUA01 R&&S SC50 SC500"},
    };
    verificaCasi(b.connessione(), casi);
}

struct CasoCelle {
    int numero_dec;
    int decimali_quantita;
    std::array<int, NumeroListini> listini;
    const char* pen01;   // cells 8 to 14 of PEN01, joined by '|'
};

TEST_P(Ricerche, PrezziEGiacenzeConIDecimaliDeiParametri)
{
    Banco b(GetParam());
    RICHIEDE_BANCO(b);
    const CasoCelle casi[] = {
        {2, 2, {1, 2, 3}, "1,50|1.234,57||10,50|2,00|3,00|11,50"},
        {4, 0, {1, 2, 3}, "1,5000|1.234,5678||11|2|3|12"},
        {3, 3, {3, 1, 2}, "|1,500|1.234,568|10,500|2,000|3,000|11,500"},
        {5, 2, {50, 1, 1}, "9,99000|1,50000|1,50000|10,50|2,00|3,00|11,50"},
        {7, 5, {1, 2, 3}, "||||||"},
        {0, 2, {1, 2, 3}, "1,50|1.234,57||10,50|2,00|3,00|11,50"},
    };
    for (const CasoCelle& c : casi) {
        OpzioniRighe o{c.listini, 1, c.numero_dec, c.decimali_quantita};
        const QList<RigaRisultato> righe = leggiRighe(
            b.connessione(), *ricercaSemplice(QStringLiteral("pen01"), caselle("100000")), o);
        ASSERT_EQ(righe.size(), 1);
        QStringList celle;
        for (int i = 7; i < 14; ++i)
            celle << righe[0][i];
        EXPECT_EQ(celle.join(QLatin1Char('|')), QString::fromUtf8(c.pen01)) << c.numero_dec << "/" << c.decimali_quantita;
        EXPECT_EQ(righe[0][14], QString());
    }
}

// Every row computed from its own article: a Null price, a missing price row, stock of
// another warehouse, Null text fields and a code with an apostrophe or an ampersand.
TEST_P(Ricerche, OgniRigaDaiPropriDati)
{
    Banco b(GetParam());
    RICHIEDE_BANCO(b);
    const QList<RigaRisultato> righe =
        leggiRighe(b.connessione(), *ricercaSemplice(QString(), caselle("100000")), {{1, 2, 3}, 1, 2, 2});
    QStringList tutte;
    for (const RigaRisultato& r : righe)
        tutte << QStringList(r.begin(), r.end()).join(QLatin1Char('|'));
    const QStringList attese{
        "A_B|CAVO A_B|||VARIE||||||||||",
        "AXB|CAVO AXB|||VARIE||||||||||",
        "BS1|BARRA C\\D|||VARIE||||||||||",
        "BS2|BARRA CD|||VARIE||||||||||",
        "L'ALB|L'ALBERO DEI LIBRI|||LIBRI|||12,20|11,00||4,00|0,00|1,00|5,00|",
        "MAT01|MATITA HB|LEGNO||CANCELLERIA|BIANCHI|||||||||",
        "PEN01|PENNA BLU|INCHIOSTRO GEL||CANCELLERIA|ROSSI|SCAFFALE 3|1,50|1.234,57||10,50|2,00|3,00|11,50|",
        "PEN02|PENNA ROSSA||PUNTA FINE|CANCELLERIA|||||0,33|||||",
        "pen03|penna verde|||cancelleria||||||||||",
        "QUA01|QUADERNO A4|RIGHE||CARTA||PROMO||||||||",
        "R&&S|RICAMBI && SERVIZI|||VARIE|||5,00|||||||",
        "SC50|SCONTO 50% EXTRA|||VARIE||||||||||",
        "SC500|SCONTO 500 EXTRA|||VARIE||||||||||",
        "ZNUL|SENZA DATI||||||||||1,00|1,00|1,00|",
    };
    EXPECT_EQ(tutte, attese);
}

// A list that holds a code twice shows its first row, once; a price or a stock row kept
// under the code in other letters belongs to the article all the same.
TEST_P(Ricerche, ListinoConIlCodiceDueVolte)
{
    Banco b(GetParam());
    RICHIEDE_BANCO(b);
    const QString prezzo = QStringLiteral("insert into magazlistini (codice, numero, listino) values (?, ?, ?)");
    b.sql(prezzo, {QStringLiteral("MAT01"), 1, 2.5});
    b.sql(prezzo, {QStringLiteral("MAT01"), 1, 3.5});
    b.sql(prezzo, {QStringLiteral("mat01"), 2, 4});
    b.sql(QStringLiteral("insert into magazvalori (codice, magazzino, es_finale, impegnato, ordinato, disponibilita) "
                         "values ('mat01', 1, 7, 0, 0, 7)"));
    const QList<RigaRisultato> righe =
        leggiRighe(b.connessione(), *ricercaSemplice(QStringLiteral("mat"), caselle("100000")), {{1, 2, 3}, 1, 2, 2});
    ASSERT_EQ(righe.size(), 1);
    EXPECT_EQ(QStringList(righe[0].begin(), righe[0].end()).join(QLatin1Char('|')),
              QStringLiteral("MAT01|MATITA HB|LEGNO||CANCELLERIA|BIANCHI||2,50|4,00||7,00|0,00|0,00|7,00|"));
}

// Accented letters compare in either case in the words of a search, on both engines. A
// code the counter looks up compares as the engine compares keys: every letter on the
// server (with its price kept under the code in other letters), A to Z only on the
// embedded engine, where "caffè" is another code than "CAFFÈ". An accent is not a case,
// so a word without it finds nothing.
TEST_P(Ricerche, LettereAccentateInOgniMaiuscola)
{
    Banco b(GetParam());
    RICHIEDE_BANCO(b);
    const QString articolo = QStringLiteral("insert into magazanag (codice, descrizione, descrizione2, iva) values (?, ?, ?, '22')");
    b.sql(articolo, {QStringLiteral("LIB01"), QString::fromUtf8("guida della città"), QString::fromUtf8("època romana")});
    b.sql(articolo, {QStringLiteral("LIB02"), QString::fromUtf8("CITTÀ NUOVA"), QString::fromUtf8("PERCHÉ NO")});
    b.sql(articolo, {QString::fromUtf8("CAFFÈ"), QString::fromUtf8("Caffè in grani"), QString()});
    b.sql(QStringLiteral("insert into magazlistini (codice, numero, listino) values (?, 1, 3.5)"), {QString::fromUtf8("caffè")});
    const Caso casi[] = {
        {"CITTÀ ÈPOCA", "011000", "LIB01"},
        {"città", "010000", "LIB01 LIB02"},
        {"Città Perché", "011000", "LIB02"},
        {"ÈPOCA", "001000", "LIB01"},
        {"CAFFÈ", "010000", "CAFFÈ"},
        {"caffè", "100000", "CAFFÈ"},
        {"citta", "010000", ""},
        {"CAFFE", "110000", ""},
    };
    verificaCasi(b.connessione(), casi);

    vendita::ArticoloTrovato a;
    QString errore;
    const bool server = GetParam();
    ASSERT_EQ(vendita::cercaArticolo(b.connessione(), QString::fromUtf8(server ? "caffè" : "caffÈ"), 1, &a, &errore),
              vendita::EsitoRicerca::Trovato)
        << errore.toStdString();
    EXPECT_EQ(a.codice, QString::fromUtf8("CAFFÈ"));
    EXPECT_EQ(a.prezzo, server ? 3.5 : 0);
    EXPECT_EQ(vendita::cercaArticolo(b.connessione(), QString::fromUtf8("caffè"), 1, &a, &errore),
              server ? vendita::EsitoRicerca::Trovato : vendita::EsitoRicerca::NonTrovato);
    EXPECT_EQ(vendita::cercaArticolo(b.connessione(), QStringLiteral("CAFFE"), 1, &a, &errore),
              vendita::EsitoRicerca::NonTrovato);
    EXPECT_TRUE(b.connessione().errori().isEmpty());
}

// Capitals of other alphabets that fold to a Latin small letter (the kelvin sign to k; on
// the server the dotted capital I to i, which the embedded engine's folding keeps as it is)
// and letters whose small form is no Latin letter are found by a word in small letters as
// every other capital is; a word of Latin letters alone finds no article that holds only a
// look-alike.
TEST_P(Ricerche, MaiuscoleDiAltriAlfabeti)
{
    Banco b(GetParam());
    RICHIEDE_BANCO(b);
    const QString articolo = QStringLiteral("insert into magazanag (codice, descrizione, iva) values (?, ?, '22')");
    b.sql(articolo, {QStringLiteral("SON5"), QString::fromUtf8("SONDA 5\u212A")});   // kelvin sign
    b.sql(articolo, {QStringLiteral("IZM"), QString::fromUtf8("\u0130ZM\u0130R")});  // dotted capital I
    b.sql(articolo, {QStringLiteral("DZ"), QString::fromUtf8("\u01C5ABA")});          // titlecase dz
    b.sql(articolo, {QStringLiteral("OMEGA"), QString::fromUtf8("\u2126HM")});        // ohm sign
    const Caso casi[] = {
        {"5k", "010000", "SON5"},
        {"sonda 5k", "010000", "SON5"},
        {"izmir", "010000", b.postgres() ? "IZM" : ""},
        {"i_m_r", "010000", b.postgres() ? "IZM" : ""},
        {"\u01C6aba", "010000", "DZ"},
        {"\u03C9hm", "010000", "OMEGA"},
        {"ohm", "010000", ""},
        {"dzaba", "010000", ""},
    };
    verificaCasi(b.connessione(), casi);
}

// A shop loads articles with another SQLite tool (the shell, a script, a browser) into a
// file the programs made, with accented keys in both cases; the programs then open it and
// write it again. The file stays whole for every tool; the counter finds each code as the
// engine compares keys (A to Z in either case: "ÈPOCA" and "època" are two articles, each
// with its own price), and the search finds both in either case.
TEST(RicercheSqlite, ArticoliCaricatiDaUnAltroStrumento)
{
    Banco b(false);
    RICHIEDE_BANCO(b);
    const db::ParametriConnessione p = b.connessione().parametri();
    const QString file = db::fileDatabaseLocale(p.cartella, p.database);
    EXPECT_EQ(prova_supporto::sqliteGrezzo(file, QString::fromUtf8(
                  "insert into magazanag (codice, descrizione, iva) values ('ÈPOCA', 'x', '22'), ('època', 'y', '22'), "
                  "('àz', 'àz', '22'); pragma integrity_check")),
              QStringLiteral("ok"));

    db::Connessione c;
    ASSERT_TRUE(c.apri(p)) << c.ultimoErrore().toStdString();
    ASSERT_TRUE(c.esegui(QStringLiteral("insert into magazanag (codice, descrizione, iva) values (?, ?, '22')"),
                         {QString::fromUtf8("ÀZ"), QString::fromUtf8("ÀZ")}))
        << c.ultimoErrore().toStdString();
    ASSERT_TRUE(c.esegui(QStringLiteral("insert into magazlistini (codice, numero, listino) values (?, 1, 2.5)"),
                         {QString::fromUtf8("època")}))
        << c.ultimoErrore().toStdString();
    EXPECT_EQ(c.valore(QStringLiteral("pragma integrity_check")).testo(), QStringLiteral("ok"));
    EXPECT_EQ(prova_supporto::sqliteGrezzo(file, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));

    struct Codice {
        const char* scritto;
        const char* trovato;   // "" when no article has it
        double prezzo;
    };
    const Codice codiciCercati[] = {
        {"ÈPOCA", "ÈPOCA", 0}, {"Època", "ÈPOCA", 0}, {"època", "època", 2.5}, {"èPOCA", "època", 2.5},
        {"àz", "àz", 0},       {"àZ", "àz", 0},       {"ÀZ", "ÀZ", 0},         {"Àz", "ÀZ", 0},
        {"ÉPOCA", "", 0},
    };
    for (const Codice& k : codiciCercati) {
        vendita::ArticoloTrovato a;
        QString errore;
        const vendita::EsitoRicerca esito = vendita::cercaArticolo(c, QString::fromUtf8(k.scritto), 1, &a, &errore);
        EXPECT_EQ(esito, *k.trovato ? vendita::EsitoRicerca::Trovato : vendita::EsitoRicerca::NonTrovato)
            << k.scritto << " " << errore.toStdString();
        if (*k.trovato) {
            EXPECT_EQ(a.codice, QString::fromUtf8(k.trovato)) << k.scritto;
            EXPECT_EQ(a.prezzo, k.prezzo) << k.scritto;
        }
    }
    const Caso casi[] = {
        {"època", "100000", "ÈPOCA època"},
        {"ÈPOCA", "100000", "ÈPOCA època"},
        {"àz", "110000", "ÀZ àz"},
        {"ÀZ", "010000", "ÀZ àz"},
    };
    verificaCasi(c, casi);
    EXPECT_TRUE(c.errori().isEmpty()) << c.ultimoErrore().toStdString();
}

// A shop large enough that the server would join the whole stock table to the articles a
// search finds (20,000 articles: the estimate of a search's matches passes the table's
// look-ups): each row still carries its own article's prices and stock, found by their
// keys, in code order, among articles whose price or stock rows are missing, doubled, kept
// under the code in other letters, of another warehouse or Null.
TEST_P(Ricerche, UnNegozioGrandeDaiPropriDati)
{
    Banco b(GetParam());
    RICHIEDE_BANCO(b);
    constexpr int Articoli = 20000;
    const bool pg = b.postgres();
    const QString serie = pg ? QStringLiteral("select i from generate_series(1, %1) as s(i)").arg(Articoli)
                             : QStringLiteral("with recursive s(i) as (select 1 union all select i + 1 from s where i < %1) "
                                              "select i from s").arg(Articoli);
    const QString codice = pg ? QStringLiteral("'ART' || lpad(i::text, 5, '0')") : QStringLiteral("printf('ART%05d', i)");
    const QString categoria = pg ? QStringLiteral("'CAT' || lpad((i % 100)::text, 2, '0')")
                                 : QStringLiteral("printf('CAT%02d', i % 100)");
    b.sql(QStringLiteral("insert into magazanag (codice, descrizione, categoria, iva) select %1, 'ARTICOLO ' || i, %2, '22' "
                         "from (%3) t where i not between 121 and 125").arg(codice, categoria, serie));
    b.sql(QStringLiteral("insert into magazlistini (codice, numero, listino) select %1, n, i * n + 0.25 from (%2) t, "
                         "(select 1 as n union all select 2 union all select 3) l where i not between 121 and 125")
              .arg(codice, serie));
    b.sql(QStringLiteral("insert into magazvalori (codice, magazzino, es_finale, impegnato, ordinato, disponibilita) "
                         "select %1, 1, i, 1, 2, i + 1 from (%2) t where i not between 121 and 125").arg(codice, serie));
    const QString articolo = QStringLiteral("insert into magazanag (codice, descrizione, categoria, iva) values (?, ?, ?, '22')");
    const QString prezzo = QStringLiteral("insert into magazlistini (codice, numero, listino) values (?, ?, ?)");
    const QString giacenza = QStringLiteral("insert into magazvalori (codice, magazzino, es_finale, impegnato, ordinato, "
                                            "disponibilita) values (?, ?, ?, ?, ?, ?)");
    for (int i = 121; i <= 125; ++i)
        b.sql(articolo, {QStringLiteral("ART%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("ARTICOLO %1").arg(i),
                         QStringLiteral("CAT%1").arg(i % 100, 2, 10, QLatin1Char('0'))});
    b.sql(prezzo, {QStringLiteral("ART00121"), 1, 2.5});   // list 1 twice: the first row counts
    b.sql(prezzo, {QStringLiteral("ART00121"), 1, 3.5});
    b.sql(prezzo, {QStringLiteral("art00122"), 2, 7});    // under the code in other letters
    b.sql(giacenza, {QStringLiteral("art00122"), 1, 5, 0, 0, 5});
    b.sql(giacenza, {QStringLiteral("ART00124"), 2, 9, 9, 9, 9});   // another warehouse only
    b.sql(prezzo, {QStringLiteral("ART00125"), 1, QVariant()});
    b.sql(giacenza, {QStringLiteral("ART00125"), 1, QVariant(), 1, QVariant(), 3});
    if (pg)
        b.sql(QStringLiteral("analyze"));

    auto attesa = [](int i) {
        auto p = [](double v) { return formattaPrezzo(v, 2); };
        auto q = [](double v) { return formattaQuantita(v, 2); };
        QStringList celle{QStringLiteral("ART%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("ARTICOLO %1").arg(i),
                          QString(), QString(), QStringLiteral("CAT%1").arg(i % 100, 2, 10, QLatin1Char('0')),
                          QString(), QString()};
        switch (i) {
        case 121: celle << p(2.5) << QString() << QString() << QString() << QString() << QString() << QString(); break;
        case 122: celle << QString() << p(7) << QString() << q(5) << q(0) << q(0) << q(5); break;
        case 123:
        case 124: celle << QString() << QString() << QString() << QString() << QString() << QString() << QString(); break;
        case 125: celle << QString() << QString() << QString() << QString() << q(1) << QString() << q(3); break;
        default: celle << p(i + 0.25) << p(i * 2 + 0.25) << p(i * 3 + 0.25) << q(i) << q(1) << q(2) << q(i + 1);
        }
        return (celle << QString()).join(QLatin1Char('|'));
    };
    struct CasoGrande {
        const char* testo;
        QList<int> articoli;
    };
    QList<int> categoria21, centinaiaCategorie2x;
    for (int i = 21; i <= Articoli; i += 100)
        categoria21 << i;
    for (int i = 1; i < 1000; ++i)
        if (i % 100 / 10 == 2)
            centinaiaCategorie2x << i;
    const CasoGrande casi[] = {
        {"art0012", {120, 121, 122, 123, 124, 125, 126, 127, 128, 129}},
        {"art00 cat2", centinaiaCategorie2x},
        {"cat21", categoria21},
    };
    for (const CasoGrande& k : casi) {
        const Preparata p = preparaRicerca(QString::fromLatin1(k.testo), caselle("111111"));
        QStringList lette;
        for (const RigaRisultato& r : leggiRighe(b.connessione(), p.query, {{1, 2, 3}, 1, 2, 2}))
            lette << QStringList(r.begin(), r.end()).join(QLatin1Char('|'));
        QStringList attese;
        for (int i : k.articoli)
            attese << attesa(i);
        EXPECT_EQ(lette, attese) << k.testo;
    }
    EXPECT_TRUE(b.connessione().errori().isEmpty()) << b.connessione().ultimoErrore().toStdString();
}

// A query that cannot run lists nothing and reports nothing; the connection's error list
// is left clean for the window that reports its own errors.
TEST_P(Ricerche, QueryNonEseguibile)
{
    Banco b(GetParam());
    RICHIEDE_BANCO(b);
    b.sql(QStringLiteral("drop table magazlistini"));
    const QList<RigaRisultato> righe =
        leggiRighe(b.connessione(), *ricercaSemplice(QStringLiteral("pen01"), caselle("100000")), {});
    ASSERT_EQ(righe.size(), 1);
    EXPECT_EQ(righe[0][7], QString());
    EXPECT_EQ(righe[0][10], QStringLiteral("10,50"));
    EXPECT_TRUE(b.connessione().errori().isEmpty());
    EXPECT_TRUE(leggiRighe(b.connessione(), {QStringLiteral("select codice from tabella_mancante"), {}}, {}).isEmpty());
    EXPECT_TRUE(b.connessione().errori().isEmpty());
}

// A code or a search word holding a NUL is held by no article (a server text cannot hold
// one): not found on either engine, with nothing reported. A search pattern the embedded
// engine refuses (longer than it takes) lists nothing and hands back why, where the
// server takes it and finds nothing.
TEST_P(Ricerche, TestiCheNessunArticoloContiene)
{
    Banco b(GetParam());
    RICHIEDE_BANCO(b);
    db::Connessione& c = b.connessione();
    QString nul = QStringLiteral("PEN01");
    nul.insert(3, QChar(0));

    vendita::ArticoloTrovato a;
    QString errore;
    EXPECT_EQ(vendita::cercaArticolo(c, nul, 1, &a, &errore), vendita::EsitoRicerca::NonTrovato)
        << errore.toStdString();
    EXPECT_TRUE(c.errori().isEmpty()) << c.ultimoErrore().toStdString();

    struct Caso {
        QString testo;
        bool rifiutato;
    };
    const Caso casi[] = {
        {nul, false},
        {QStringLiteral("penna ") + nul, false},
        {QString(100000, QLatin1Char('x')), !b.postgres()},
    };
    for (const Caso& k : casi) {
        const Preparata p = preparaRicerca(k.testo, caselle("111111"));
        ASSERT_EQ(p.richiesta, Richiesta::Cerca);
        QString perche;
        EXPECT_TRUE(leggiRighe(c, p.query, {}, &perche).isEmpty()) << k.testo.size();
        EXPECT_EQ(perche.isEmpty(), !k.rifiutato) << k.testo.size() << " " << perche.toStdString();
        EXPECT_TRUE(c.errori().isEmpty()) << c.ultimoErrore().toStdString();
    }
    EXPECT_EQ(codici(c, "pen01", "100000"), QStringLiteral("PEN01"));
}

// On a database whose text folding is ICU's, a capital may fold to more than one
// character (the dotted capital I to i and a combining dot) and a letter with a combining
// mark to fewer (under the Turkish rules): the search finds every article that the
// server's full comparison of every folded letter finds, whatever the quick first look at
// a field makes of such a word. Skipped on a server without ICU.
TEST(RicercheServer, SuUnDatabaseIcuTroviCioCheIlConfrontoPienoTrova)
{
    RICHIEDE_SERVER();
    const QString i = QString::fromUtf8("I\u0307");      // I and a combining dot above
    const QString dotta = QString::fromUtf8("\u0130");   // the dotted capital I
    const QString punto = QString::fromUtf8("i\u0307");  // i and a combining dot above
    struct Database {
        const char* nome;
        const char* locale;
    };
    const Database databases[] = {{"ICU, root rules", "und"}, {"ICU, Turkish rules", "tr"}};
    for (const Database& d : databases) {
        SCOPED_TRACE(d.nome);
        Banco b(true, QStringLiteral("TEMPLATE template0 ENCODING 'UTF8' LOCALE_PROVIDER icu ICU_LOCALE '%1'")
                          .arg(QString::fromLatin1(d.locale)));
        if (b.opzioniRifiutate())
            GTEST_SKIP() << "il server non crea database con le regole ICU: " << b.errore().toStdString();
        RICHIEDE_BANCO(b);
        const QString articolo = QStringLiteral("insert into magazanag (codice, descrizione, iva) values (?, ?, '22')");
        b.sql(articolo, {QStringLiteral("PUN"), QStringLiteral("x") + punto + QStringLiteral("y")});
        b.sql(articolo, {QStringLiteral("DOT"), QStringLiteral("X") + dotta + QStringLiteral("Y")});
        b.sql(articolo, {QStringLiteral("COM"), QStringLiteral("X") + i + QStringLiteral("Y")});
        b.sql(articolo, {QStringLiteral("LAT"), QStringLiteral("XIY")});
        int trovati = 0;
        for (const QString& parola : {QStringLiteral("x") + dotta + QStringLiteral("y"), QStringLiteral("x") + punto
                                          + QStringLiteral("y"), QStringLiteral("xi_y"), QStringLiteral("xiy"),
                                      QStringLiteral("x_y"), QStringLiteral("x") + i + QStringLiteral("y")}) {
            // What the full comparison finds, asked of the server alone.
            QStringList attesi;
            db::Lettura l = b.connessione().leggi(
                QStringLiteral("select codice from magazanag where lower(descrizione::text) like lower(cast(? as "
                               "text)) order by codice"),
                {modelloParola(parola)});
            ASSERT_TRUE(l.valida()) << b.connessione().ultimoErrore().toStdString();
            for (; !l.fine(); l.prossima())
                attesi << l.campo(0).testo();
            trovati += attesi.size();
            QStringList letti;
            for (const RigaRisultato& r : leggiRighe(b.connessione(), *ricercaSemplice(parola, caselle("010000")), {}))
                letti << r[0];
            std::sort(attesi.begin(), attesi.end());
            std::sort(letti.begin(), letti.end());
            EXPECT_EQ(letti, attesi) << parola.toStdString();
        }
        EXPECT_GT(trovati, 0);
        EXPECT_TRUE(b.connessione().errori().isEmpty()) << b.connessione().ultimoErrore().toStdString();
    }
}

// A list read from the server through a link that breaks in the middle of its answer:
// read again once, on a new connection, and listed whole; a link that breaks at every
// read is told, as a list that is incomplete with the rows it holds, or, where no row
// came, as a search that was not made, with the cause after it. Never a short list
// without a word.
TEST(RicercheServer, UnaLetturaInterrottaERilettaODetta)
{
    Banco b(true);
    RICHIEDE_BANCO(b);
    b.sql(QStringLiteral("insert into magazanag (codice, descrizione, categoria, iva) select 'ART' || lpad(i::text, 5, "
                         "'0'), 'ARTICOLO ' || i, 'CAT', '22' from generate_series(1, 20000) as s(i)"));
    const Interrogazione articoli = *ricercaSemplice(QStringLiteral("art"), caselle("100000"));
    const QList<RigaRisultato> tutte = leggiRighe(b.connessione(), articoli, {});
    ASSERT_EQ(tutte.size(), 20000);

    prova_supporto::Staffetta staffetta;
    ASSERT_TRUE(staffetta.pronta());
    db::ParametriConnessione p = b.connessione().parametri();
    p.server = staffetta.server();
    db::Connessione c;
    ASSERT_TRUE(c.apri(p)) << c.ultimoErrore().toStdString();

    enum class Lista { Intera, Incompleta, Vuota };
    struct Caso {
        const char* nome;
        qint64 byte;   // what passes of the server's answer before the link breaks
        int volte;     // the links that break; -1 every one
        Lista lista;
    };
    const Caso casi[] = {
        {"broken once", 300000, 1, Lista::Intera},
        {"broken at every read", 300000, -1, Lista::Incompleta},
        {"broken before any row", 0, -1, Lista::Vuota},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        const int tagliPrima = staffetta.tagliFatti();
        staffetta.tagliaDopo(k.byte, k.volte);
        QString perche;
        const QList<RigaRisultato> righe = leggiRighe(c, articoli, {}, &perche);
        staffetta.tagliaDopo(-1, 0);
        EXPECT_GE(staffetta.tagliFatti() - tagliPrima, k.volte == 1 ? 1 : 2);
        EXPECT_TRUE(c.errori().isEmpty()) << c.ultimoErrore().toStdString();
        switch (k.lista) {
        case Lista::Intera:
            EXPECT_EQ(perche, QString());
            EXPECT_TRUE(righe == tutte) << righe.size();
            break;
        case Lista::Incompleta: {
            ASSERT_GT(righe.size(), 0);
            ASSERT_LT(righe.size(), tutte.size());
            EXPECT_TRUE(righe == tutte.mid(0, righe.size()));
            const QString detto = QStringLiteral("L'elenco degli articoli è incompleto: la lettura si è interrotta "
                                                 "dopo %1 articoli. Ripetere la ricerca.\n")
                                      .arg(righe.size());
            EXPECT_TRUE(perche.startsWith(detto)) << perche.toStdString();
            EXPECT_GT(perche.size(), detto.size()) << "the cause follows";
            break;
        }
        case Lista::Vuota:
            EXPECT_TRUE(righe.isEmpty());
            EXPECT_TRUE(perche.startsWith(QStringLiteral("La ricerca non è stata eseguita.\n")))
                << perche.toStdString();
            EXPECT_GT(perche.size(), 40) << "the cause follows";
            break;
        }
    }
    // The link whole again: the same connection lists everything.
    EXPECT_EQ(leggiRighe(c, articoli, {}).size(), tutte.size());
}

INSTANTIATE_TEST_SUITE_P(Motori, Ricerche, ::testing::Bool(), nomeMotore);

}  // namespace
