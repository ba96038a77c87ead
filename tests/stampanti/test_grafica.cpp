// The graphic layout printers: pages and the rows each grid shows, the boxes drawn on
// every page and after the last one with the sums they see, text rows by document kind,
// the article and component lookups, measures and fonts as the engine receives them,
// pictures, and what becomes of the finished document.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTimer>

#include <algorithm>

#include "piattaforma/ui/messaggi.h"
#include "prova_stampanti.h"
#include "sellora/accesso/stato.h"
#include "sellora/stampa/antep.h"
#include "sellora/stampa/stampa_grafica.h"
#include "sellora/stampa/stampa_testo.h"

namespace prova_stampanti {
namespace {

using sellora::CampoModuloRec;
using sellora::ColonnaModuloRec;
using sellora::Stato;
using sellora::StatoStampa;
using stampa::Elemento;
using stampa::Tipo;

constexpr double XCaselle = 15;  // boxes stand right of the grid

class Grafica : public Stampanti {
protected:
    sellora::ModelloTipo1Rec& mod() { return StatoStampa.ModelloTipo1; }

    // A grid at (1cm, 5cm): column 1 prints the row's code, column 2 its description.
    void griglia(int righePerPagina)
    {
        mod().righe_x = 1;
        mod().righe_y = 5;
        mod().righe = static_cast<qint16>(righePerPagina);
        mod().righe_bordi = QStringLiteral("Tutti");
        colonne({QStringLiteral("[045]"), QStringLiteral("[048]")});
    }
    void colonne(const QStringList& codici)
    {
        mod().colonne = static_cast<qint16>(codici.size());
        for (int c = 1; c <= codici.size(); ++c) {
            ColonnaModuloRec& col = mod().ColonnaModulo[static_cast<size_t>(c)];
            col = ColonnaModuloRec();
            col.riga_larghezza = 3;
            col.riga_font = QStringLiteral("Arial");
            col.riga_dim = QStringLiteral("10");
            col.riga_codice_testo = 1;
            col.riga_codice = codici[c - 1];
        }
    }
    // A box at (15cm, y) showing a field code.
    CampoModuloRec& casella(qint16 testaCoda, double y, const QString& codice)
    {
        CampoModuloRec& c = mod().CampoModulo[static_cast<size_t>(++mod().numero_campi)];
        c = CampoModuloRec();
        c.campo_linea = 1;
        c.testa_coda = testaCoda;
        c.campo_x = XCaselle;
        c.campo_y = y;
        c.campo_larghezza = 4;
        c.campo_altezza = 0.5;
        c.campo_font = QStringLiteral("Arial");
        c.campo_dim = QStringLiteral("10");
        c.campo_codice_testo = 1;
        c.campo_codice = codice;
        return c;
    }

    QList<Elemento> elementiPagina(int pagina) const
    {
        return pagina >= 1 && pagina <= pagine() ? documento().pagine[pagina - 1].elementi : QList<Elemento>();
    }
    const Elemento* cellaA(int pagina, int x, int y) const
    {
        if (pagina < 1 || pagina > pagine())
            return nullptr;
        for (const Elemento& e : documento().pagine[pagina - 1].elementi)
            if (e.tipo == Tipo::Cella && e.x == x && e.y == y)
                return &e;
        return nullptr;
    }
    // The text of the box at (15cm, y) on a page; "<nessuna>" when none is there.
    QString casellaA(int pagina, double y) const
    {
        const Elemento* e = cellaA(pagina, cm(XCaselle), cm(y));
        return e ? e->testo : QStringLiteral("<nessuna>");
    }
    // The texts of one grid column on a page, row after row.
    QStringList colonnaGriglia(int pagina, int c) const
    {
        QList<Elemento> celle;
        for (const Elemento& e : elementiPagina(pagina))
            if (e.tipo == Tipo::Cella && e.x < cm(XCaselle) && e.colonna == c)
                celle << e;
        std::sort(celle.begin(), celle.end(), [](const Elemento& a, const Elemento& b) { return a.riga < b.riga; });
        QStringList t;
        for (const Elemento& e : celle)
            t << e.testo;
        return t;
    }
};

QStringList vuote(int n)
{
    return QStringList(n, QString());
}

// Pages follow the rows: the boxes of a page see the sums of the pages before it and
// the last grid row before it; the boxes after the last page see the document's totals.
TEST_F(Grafica, PagineRigheESommeDelleCaselle)
{
    struct Caso {
        int righeDoc;
        int righePagina;
        int pagine;
        QStringList primaColonnaUltima;  // grid column 1 of the last page
        QStringList quantitaPerPagina;   // the every-page box [199] on each page
        QString codicePerUltima;         // the every-page box [045] on the last page
        QString totaleDopo;              // the after-last-page box, on the last page
        int rigaFinale;
    };
    const Caso casi[] = {
        {0, 20, 1, vuote(20), {"0,00"}, "", "0,00", 20},
        {40, 20, 2, [] { QStringList l; for (int i = 21; i <= 40; ++i) l << QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0')); return l; }(),
         {"0,00", "20,00"}, "A020", "40,00", 40},
        {45, 20, 3, QStringList{"A041", "A042", "A043", "A044", "A045"} + vuote(15),
         {"0,00", "20,00", "40,00"}, "A040", "45,00", 60},
        // No grid rows: one page of the page count, then a page for the rows never shown.
        {3, 0, 2, {}, {"0,00"}, "", "0,00", 0},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(testing::Message() << k.righeDoc << " righe, " << k.righePagina << " per pagina");
        sellora::azzeraStatoStampa();
        StatoStampa.tipo_doc_stampa = QStringLiteral("rr");
        griglia(k.righePagina);
        casella(1, 1, QStringLiteral("[010]"));
        casella(1, 2, QStringLiteral("[199]"));
        casella(1, 3, QStringLiteral("[045]"));
        casella(2, 4, QStringLiteral("[199]"));
        righeNumerate(k.righeDoc);

        sellora::stampamodulo2();

        ASSERT_EQ(pagine(), k.pagine);
        EXPECT_EQ(StatoStampa.numero_pagina, k.pagine);
        EXPECT_EQ(StatoStampa.riga_corrente, k.rigaFinale);
        EXPECT_EQ(colonnaGriglia(k.pagine, 1), k.primaColonnaUltima);
        for (int p = 1; p <= k.quantitaPerPagina.size(); ++p) {
            EXPECT_EQ(casellaA(p, 1), QString::number(p)) << "pagina " << p;
            EXPECT_EQ(casellaA(p, 2), k.quantitaPerPagina[p - 1]) << "pagina " << p;
        }
        EXPECT_EQ(casellaA(k.quantitaPerPagina.size(), 3), k.codicePerUltima);
        EXPECT_EQ(casellaA(k.pagine, 4), k.totaleDopo);
        for (int p = 1; p < k.pagine; ++p)
            EXPECT_EQ(casellaA(p, 4), QStringLiteral("<nessuna>")) << "pagina " << p;
    }
}

// "*" rows: text rows, except in the kinds that drop them (sale documents only); "**"
// rows are text rows everywhere. Text rows are neither looked up nor summed.
TEST_F(Grafica, RigheDiTestoPerTipoDiDocumento)
{
    struct Caso {
        bool componenti;
        const char* tipo;
        const char* codice;
        QStringList descrizioni;  // grid column 2, rows 1 and 2
        const char* codiceDopo;
        double peso;
    };
    const Caso casi[] = {
        {false, "rr", "*", {"NOTA", "SACCO"}, "*", 5},
        {false, "fv", "*", {"", "SACCO"}, "", 5},
        {false, "bb", "*", {"", "SACCO"}, "", 5},
        {false, "fv", "**", {"NOTA", "SACCO"}, "**", 5},
        {true, "fv", "*", {"NOTA", "SACCO"}, "*", 0},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(testing::Message() << (k.componenti ? "componenti " : "documento ") << k.tipo << " " << k.codice);
        sellora::azzeraStatoStampa();
        StatoStampa.tipo_doc_stampa = QString::fromLatin1(k.tipo);
        griglia(2);
        righe({{k.codice, "NOTA", 3}, {"PESO2", "SACCO", 2}});

        k.componenti ? sellora::stampamodulo2_compo() : sellora::stampamodulo2();

        EXPECT_EQ(colonnaGriglia(1, 2), k.descrizioni);
        EXPECT_EQ(colonnaGriglia(1, 1), QStringList({"", "PESO2"}));
        EXPECT_EQ(Stato.righe_stampa[1].cod_art, QString::fromLatin1(k.codiceDopo));
        EXPECT_DOUBLE_EQ(StatoStampa.quantita_totale, 2);
        EXPECT_DOUBLE_EQ(StatoStampa.peso_totale, k.peso);
    }
}

// Article data from the article master, or category and unit from the component master;
// a code that neither holds prints empty data and still counts its quantity; a quote in a
// code is a character like any other.
TEST_F(Grafica, DatiDellArticoloODelComponente)
{
    struct Caso {
        bool componenti;
        QList<QStringList> righeAttese;  // category, unit, second description per row
        double quantita;
        double peso;
    };
    const Caso casi[] = {
        {false, {{"CAT-A", "KG", "SECONDA RIGA"}, {"", "", ""}, {"", "", ""}, {"", "", ""}}, 10, 5},
        {true, {{"COMPO-C", "PZ", ""}, {"", "", ""}, {"", "", ""}, {"PRIMA", "NR", ""}}, 10, 0},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.componenti ? "componenti" : "articoli");
        sellora::azzeraStatoStampa();
        StatoStampa.tipo_doc_stampa = QStringLiteral("rr");
        griglia(4);
        colonne({QStringLiteral("[053]"), QStringLiteral("[056]"), QStringLiteral("[049]")});
        righe({{"PESO2", "SACCO", 2}, {"NONCE", "IGNOTO", 3}, {"C300", "LIBRO", 1}, {"DOPPIO", "DUE VOLTE", 4}});

        k.componenti ? sellora::stampamodulo2_compo() : sellora::stampamodulo2();

        for (int c = 1; c <= 3; ++c) {
            QStringList attese;
            for (const QStringList& r : k.righeAttese)
                attese << r[c - 1];
            EXPECT_EQ(colonnaGriglia(1, c), attese) << "colonna " << c;
        }
        EXPECT_DOUBLE_EQ(StatoStampa.quantita_totale, k.quantita);
        EXPECT_DOUBLE_EQ(StatoStampa.peso_totale, k.peso);
    }

    // The quote: the code reaches the lookup as it stands and finds its article.
    sellora::azzeraStatoStampa();
    negozio->sql(QStringLiteral("update magazanag set categoria = 'APOS' where codice = 'L''ABC'"));
    griglia(1);
    colonne({QStringLiteral("[053]")});
    righe({{"L'ABC", "ARTICOLO", 1}});
    sellora::stampamodulo2();
    EXPECT_EQ(colonnaGriglia(1, 1), QStringList({"APOS"}));
}

// The lookups on both engines: the code bound as it stands (a quote included) and
// compared without regard to letter case, as every code of the company database.
class GraficaSuMotore : public Grafica, public ::testing::WithParamInterface<bool> {
protected:
    bool suPostgres() const override { return GetParam(); }
};

TEST_P(GraficaSuMotore, RicercaDelCodice)
{
    negozio->sql(QStringLiteral("update magazanag set categoria = 'APOS' where codice = 'L''ABC'"));
    struct Caso {
        bool componenti;
        QStringList categorie;
    };
    const Caso casi[] = {
        {false, {"CAT-A", "CAT-A", "APOS", ""}},
        {true, {"COMPO-C", "COMPO-C", "", ""}},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.componenti ? "componenti" : "articoli");
        sellora::azzeraStatoStampa();
        griglia(4);
        colonne({QStringLiteral("[053]")});
        righe({{"PESO2", "", 1}, {"peso2", "", 1}, {"L'ABC", "", 1}, {"PESO2 ", "", 1}});
        k.componenti ? sellora::stampamodulo2_compo() : sellora::stampamodulo2();
        EXPECT_EQ(colonnaGriglia(1, 1), k.categorie);
        EXPECT_DOUBLE_EQ(StatoStampa.quantita_totale, 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Motori, GraficaSuMotore, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "PostgreSQL" : "SQLite"; });

TEST_F(Grafica, TestoDelleMisure)
{
    struct Caso {
        double valore;
        const char* unita;
        const char* testo;
    };
    const Caso casi[] = {
        {2.26, "cm", "02.3cm"}, {12, "cm", "12.0cm"}, {0, "cm", "00.0cm"},
        {0.04, "cm", "00.0cm"}, {0.5, "mm", "00.5mm"}, {123.45, "cm", "123.5cm"},
    };
    const QLocale prima;
    QLocale::setDefault(QLocale(QLocale::German));  // a decimal comma
    for (const Caso& k : casi)
        EXPECT_EQ(sellora::testoMisura(k.valore, k.unita), QString::fromLatin1(k.testo)) << k.valore;
    QLocale::setDefault(prima);
}

// Where the engine puts a box, its font and a line, from the layout's centimetres.
TEST_F(Grafica, PosizioniCaratteriELinee)
{
    griglia(1);
    CampoModuloRec& b = casella(1, 1, QString());
    b.campo_x = 2.26;
    b.campo_dim = QStringLiteral("14");
    b.campo_g = 1;
    b.campo_c = 1;
    b.campo_s = 2;  // only 1 sets a flag
    b.campo_codice_testo = 2;
    b.campo_testo = QStringLiteral("FISSO");
    b.campo_all = QStringLiteral("Destra");
    CampoModuloRec& l = mod().CampoModulo[static_cast<size_t>(++mod().numero_campi)];
    l.campo_linea = 2;
    l.testa_coda = 1;
    l.linea_x1 = 1;
    l.linea_y1 = 2;
    l.linea_x2 = 10.04;
    l.linea_y2 = 2;
    l.linea_spessore = 0.5;
    l.linea_colore = 255;
    righe({{"PESO2", "SACCO", 1}});

    sellora::stampamodulo2();

    const Elemento* e = cellaA(1, *stampa::misuraInTwip(QStringLiteral("02.3cm")), cm(1));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->testo, QStringLiteral("FISSO"));
    EXPECT_EQ(e->carattere, (stampa::Carattere{QStringLiteral("Arial"), 14, true, true, false}));
    EXPECT_EQ(e->allineamento, stampa::Allineamento::Destra);
    EXPECT_EQ(e->larghezza, cm(4));

    const auto linee = documento().elementi();
    const auto it = std::find_if(linee.begin(), linee.end(), [](const Elemento& x) {
        return x.tipo == Tipo::Linea && x.colorePenna == QColor(Qt::red);
    });
    ASSERT_NE(it, linee.end());
    EXPECT_EQ(it->x, cm(1));
    EXPECT_EQ(it->y, cm(2));
    EXPECT_EQ(it->x + it->larghezza, cm(10));  // 10.04 reaches the engine as 10.0cm
    EXPECT_EQ(it->altezza, 0);
    EXPECT_EQ(it->spessore, *stampa::misuraInTwip(QStringLiteral("0.5mm")));
}

// With Test = 1 the grid's rows take the height of the columns' font size.
TEST_F(Grafica, AltezzaDelleRigheDallaDimensione)
{
    struct Caso {
        const char* dimensione;
        const char* altezza;
    };
    const Caso casi[] = {{"8", "0.4cm"}, {"11", "0.45cm"}, {"12", "0.55cm"}};
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.dimensione);
        sellora::azzeraStatoStampa();
        griglia(2);
        colonne({QStringLiteral("[045]")});
        mod().Test = 1;
        mod().ColonnaModulo[1].riga_dim = QString::fromLatin1(k.dimensione);
        righe({{"PESO2", "SACCO", 1}});
        sellora::stampamodulo2();
        int trovate = 0;
        for (const Elemento& e : elementiPagina(1))
            if (e.tipo == Tipo::Cella && e.colonna == 1 && e.x < cm(XCaselle)) {
                EXPECT_EQ(e.altezza, *stampa::misuraInTwip(QString::fromLatin1(k.altezza)));
                ++trovate;
            }
        EXPECT_EQ(trovate, 2);
    }
}

// A number wider than its cell loses the zeros after its decimal comma first, and prints
// as marks only when a digit that counts would be lost; in a grid whose rows grow with
// their text (Test = 0) a number that wraps on two lines with every digit shows whole.
TEST_F(Grafica, NumeriPiuLarghiDellaCella)
{
    const QString segni = QStringLiteral("<segni>");
    struct Caso {
        qint16 test;
        QString prezzo3;     // [196], "#####0.000"
        QString raggruppato; // [067], "###,##0.00": "1.234.567,89" wraps after its "1."
        QString cambio;      // the box [042], "#0.0000000"
    };
    const Caso casi[] = {
        {0, QStringLiteral("1234567,89"), QStringLiteral("1.234.567,89"), QStringLiteral("1936,27000")},
        {1, QStringLiteral("1234567,89"), segni, QStringLiteral("1936,27000")},
    };
    auto comeSegni = [&](const QString& t) { return !t.isEmpty() && t == QString(t.size(), '*') ? segni : t; };
    for (const Caso& k : casi) {
        SCOPED_TRACE(testing::Message() << "Test " << k.test);
        sellora::azzeraStatoStampa();
        StatoStampa.tipo_doc_stampa = QStringLiteral("rr");
        griglia(1);
        colonne({QStringLiteral("[196]"), QStringLiteral("[067]")});
        mod().Test = k.test;
        for (int c = 1; c <= 2; ++c)
            mod().ColonnaModulo[static_cast<size_t>(c)].riga_larghezza = 2.2;
        casella(1, 1, QStringLiteral("[042]")).campo_larghezza = 2.2;
        righe({{"PESO2", "SACCO", 1}});
        Stato.righe_stampa[1].prezzo = 1234567.89;
        Stato.TestataStampa.cambio = 1936.27;

        sellora::stampamodulo2();

        EXPECT_EQ(comeSegni(colonnaGriglia(1, 1).value(0)), k.prezzo3);
        EXPECT_EQ(comeSegni(colonnaGriglia(1, 2).value(0)), k.raggruppato);
        EXPECT_EQ(comeSegni(casellaA(1, 1)), k.cambio);
    }
}

// A box whose picture file is missing shows no picture, also after a box that had one.
TEST_F(Grafica, ImmagineMancanteNonStampaNulla)
{
    scriviImmagine(QStringLiteral("logo.png"));
    griglia(1);
    CampoModuloRec& a = casella(1, 1, QString());
    a.immagine = 1;
    a.immagine_percorso = QStringLiteral("logo.png");
    CampoModuloRec& b = casella(1, 2, QString());
    b.immagine = 1;
    b.immagine_percorso = QStringLiteral("manca.png");

    sellora::stampamodulo2();

    const Elemento* ea = cellaA(1, cm(XCaselle), cm(1));
    const Elemento* eb = cellaA(1, cm(XCaselle), cm(2));
    ASSERT_TRUE(ea && eb);
    EXPECT_EQ(ea->immagine.size(), QSize(96, 96));
    EXPECT_TRUE(eb->immagine.isNull());
}

// Pictures come from the layouts' picture folder only: a name that leads out of it (up
// the tree, an absolute path, a link to a file elsewhere) draws no picture.
TEST_F(Grafica, ImmaginiSoloDallaCartellaDelleImmagini)
{
    scriviImmagine(QStringLiteral("logo.png"));
    scriviImmagine(QStringLiteral("../fuori.png"));   // in the program folder, beside it
    const QString fuori = QDir(negozio->cartella()).filePath(QStringLiteral("fuori.png"));
    ASSERT_TRUE(QFile::link(fuori, negozio->cartella() + QStringLiteral("/ImmaginiModuli/collegamento.png")));
    struct Caso {
        QString nome;
        bool disegnata;
    };
    const Caso casi[] = {
        {QStringLiteral("logo.png"), true},
        {QStringLiteral("../fuori.png"), false},
        {QStringLiteral("../ImmaginiModuli/../fuori.png"), false},
        {fuori, false},
        {QStringLiteral("collegamento.png"), false},
    };
    griglia(1);
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome.toStdString());
        mod().numero_campi = 0;
        CampoModuloRec& c = casella(1, 1, QString());
        c.immagine = 1;
        c.immagine_percorso = k.nome;
        sellora::stampamodulo2();
        const Elemento* e = cellaA(1, cm(XCaselle), cm(1));
        ASSERT_TRUE(e);
        EXPECT_EQ(!e->immagine.isNull(), k.disegnata);
    }
}

// Nothing of one job shows in the next: the article data of the last row, which a box of
// the first page would print, and the picture held for the boxes.
TEST_F(Grafica, NienteDelLavoroPrecedente)
{
    scriviImmagine(QStringLiteral("logo.png"));
    griglia(2);
    casella(1, 1, QStringLiteral("[053]"));
    casella(1, 2, QStringLiteral("[199]"));
    CampoModuloRec& im = casella(1, 3, QString());
    im.immagine = 1;
    im.immagine_percorso = QStringLiteral("logo.png");
    righe({{"NONCE", "X", 1}, {"PESO2", "SACCO", 2}});
    sellora::stampamodulo2();
    ASSERT_EQ(StatoStampa.art_categoria, QStringLiteral("CAT-A"));
    ASSERT_FALSE(cellaA(1, cm(XCaselle), cm(3))->immagine.isNull());

    // The second job: another picture name that does not exist, and no rows.
    mod().CampoModulo[3].immagine_percorso = QStringLiteral("manca.png");
    righe({});
    sellora::stampamodulo2();
    EXPECT_EQ(casellaA(1, 1), QString());
    EXPECT_EQ(casellaA(1, 2), QStringLiteral("0,00"));
    EXPECT_TRUE(cellaA(1, cm(XCaselle), cm(3))->immagine.isNull());
    EXPECT_TRUE(sellora::ANTEP::istanza().Image1.isNull());
}

// The font a text-line job leaves on the engine (a bold tail line) is not the font of the
// next job: only the boxes and the grid column that ask for bold print bold.
TEST_F(Grafica, IlCarattereDelLavoroPrecedenteNonPassaAlSeguente)
{
    sellora::ModelloTipo2Rec& testo = StatoStampa.ModelloTipo2;
    testo.num_colonne = 20;
    testo.num_righe_centro = 1;
    testo.riga_movimento = QStringLiteral("[047]");
    testo.dimensione_riga_centro = 10;
    testo.num_righe_coda = 1;
    testo.righe_coda[1] = QStringLiteral("TOTALE");
    testo.dimensioni_coda[1] = 14;
    testo.grossetto_coda[1] = 1;
    righe({{"A001", "", 1}});
    sellora::stampamodulo_TIPO2();
    ASSERT_TRUE(sellora::ANTEP::istanza().motore().carattere().grassetto);

    griglia(2);
    mod().ColonnaModulo[2].riga_g = 1;
    casella(1, 1, QStringLiteral("[045]"));
    casella(1, 2, QStringLiteral("[199]")).campo_g = 1;
    righe({{"PESO2", "SACCO", 1}, {"A002", "SECONDA", 1}});
    sellora::stampamodulo2();

    QStringList grassetto;
    QStringList tutte;
    for (const Elemento& e : elementiPagina(1)) {
        if (e.tipo != Tipo::Cella)
            continue;
        const QString dove = e.x >= cm(XCaselle) ? QStringLiteral("casella %1").arg(e.y)
                                                 : QStringLiteral("r%1c%2").arg(e.riga).arg(e.colonna);
        tutte << dove;
        if (e.carattere.grassetto)
            grassetto << dove;
    }
    ASSERT_EQ(tutte.size(), 6);
    grassetto.sort();
    EXPECT_EQ(grassetto, (QStringList{QStringLiteral("casella %1").arg(cm(2)), QStringLiteral("r1c2"),
                                      QStringLiteral("r2c2")}));
}

// What becomes of the finished document, by printer set-up and job mode; a print that
// cannot go out is told to the user.
TEST_F(Grafica, FineDelLavoro)
{
    struct Caso {
        qint16 impostaStampante;
        qint16 modoAnteprima;
        bool inviaRiesce;
        bool anteprima;   // the engine's preview mode
        bool mostrata;    // the preview window was shown
        int inviate;      // prints that went out
        int messaggi;
    };
    const Caso casi[] = {
        {0, 1, true, true, true, 0, 0},
        {0, 0, true, false, false, 1, 0},
        {1, 1, true, true, true, 0, 0},
        {1, 0, true, true, false, 1, 0},
        {2, 1, true, true, true, 0, 0},
        {2, 0, true, true, false, 0, 0},
        {0, 0, false, false, false, 0, 1},
        {1, 0, false, true, false, 0, 1},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(testing::Message() << "imposta_stampante " << k.impostaStampante << ", modo_anteprima "
                                        << k.modoAnteprima << (k.inviaRiesce ? "" : ", stampante in errore"));
        ui::prova::pulisci();
        int tentativi = 0;
        stampa::impostaInvioStampante([&](const stampa::Documento&, QPrinter&) {
            ++tentativi;
            return k.inviaRiesce;
        });
        Stato.Parametri.imposta_stampante = k.impostaStampante;
        Stato.modo_anteprima = k.modoAnteprima;
        griglia(2);
        righe({{"PESO2", "SACCO", 1}});
        bool mostrata = false;
        int pagineMostrate = 0;
        bool anteprima = false;
        if (k.modoAnteprima == 1)
            QTimer::singleShot(0, [&] {
                if (QWidget* w = QApplication::activeModalWidget()) {
                    mostrata = w->objectName() == QLatin1String("ANTEP");
                    pagineMostrate = pagine();
                    anteprima = sellora::ANTEP::istanza().motore().anteprima();
                    w->close();
                }
            });
        const int prima = sellora::ANTEP::istanza().motore().stampeInviate();
        sellora::stampamodulo2();
        if (!k.mostrata)
            anteprima = sellora::ANTEP::istanza().motore().anteprima();
        EXPECT_EQ(mostrata, k.mostrata);
        if (k.mostrata) {
            EXPECT_EQ(pagineMostrate, 1);
        }
        EXPECT_EQ(anteprima, k.anteprima);
        if (!k.mostrata) {
            EXPECT_EQ(sellora::ANTEP::istanza().motore().stampeInviate() - prima, k.inviate);
        }
        EXPECT_EQ(tentativi, k.inviaRiesce ? k.inviate : 1);
        EXPECT_EQ(ui::prova::messaggi().size(), k.messaggi);
    }
}

}  // namespace
}  // namespace prova_stampanti
