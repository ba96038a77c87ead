// The text-line layout printers: header, body, blank fill and tail lines page by page,
// the building of a line from its template, text rows by document kind, the article and
// component data with the tail's sums, the page picture, and the leak check between jobs.
#include "prova_stampanti.h"
#include "sellora/accesso/stato.h"
#include "sellora/stampa/stampa_testo.h"

namespace prova_stampanti {
namespace {

using sellora::Stato;
using sellora::StatoStampa;

class Testo : public Stampanti {
protected:
    sellora::ModelloTipo2Rec& mod() { return StatoStampa.ModelloTipo2; }

    // A layout of `colonne` characters a line: header and tail lines as given, the body
    // line from its template.
    void modello(int colonne, int centro, const QString& movimento, const QStringList& testa = {},
                 const QStringList& coda = {})
    {
        mod() = sellora::ModelloTipo2Rec();
        mod().num_colonne = static_cast<qint16>(colonne);
        mod().num_righe_centro = static_cast<qint16>(centro);
        mod().riga_movimento = movimento;
        mod().dimensione_riga_centro = 10;
        mod().num_righe_testa = static_cast<qint16>(testa.size());
        for (int i = 0; i < testa.size(); ++i) {
            mod().righe_testa[static_cast<size_t>(i + 1)] = testa[i];
            mod().dimensioni_testa[static_cast<size_t>(i + 1)] = 12;
            mod().grossetto_testa[static_cast<size_t>(i + 1)] = 1;
        }
        mod().num_righe_coda = static_cast<qint16>(coda.size());
        for (int i = 0; i < coda.size(); ++i) {
            mod().righe_coda[static_cast<size_t>(i + 1)] = coda[i];
            mod().dimensioni_coda[static_cast<size_t>(i + 1)] = 9;
        }
    }

    QList<QStringList> tutteLePagine() const
    {
        QList<QStringList> l;
        for (int p = 1; p <= pagine(); ++p)
            l << righeTesto(p);
        return l;
    }
};

// Pages: the header on each, one body line per printed row, the break after a full
// body unless the last row was printed, blank lines up to the body's height and the tail
// on the last page; the page number in the header follows the page.
TEST_F(Testo, PagineTestataCorpoECoda)
{
    const QString vuota;
    struct Caso {
        const char* nome;
        QList<Stampanti::Riga> righe;
        int centro;
        QList<QStringList> pagine;
    };
    const QList<Stampanti::Riga> quattro = {{"A001", "", 1}, {"A002", "", 1}, {"A003", "", 1}, {"A004", "", 1}};
    const QList<Caso> casi = {
        {"nessuna riga", {}, 3, {{"PAG  1   xx", vuota, vuota, vuota, "FINE"}}},
        {"pagine piene", quattro, 2,
         {{"PAG  1   xx", "A001      |", "A002      |"}, {"PAG  2   xx", "A003      |", "A004      |", "FINE"}}},
        {"quinta riga vuota", quattro + QList<Stampanti::Riga>{{"", "", 1}}, 4,
         {{"PAG  1   xx", "A001      |", "A002      |", "A003      |", "A004      |"},
          {"PAG  2   xx", vuota, vuota, vuota, vuota, "FINE"}}},
        {"corpo di zero righe", {{"A001", "", 1}, {"A002", "", 1}, {"A003", "", 1}}, 0,
         {{"PAG  1   xx", "A001      |"}, {"PAG  2   xx", "A002      |"}, {"PAG  3   xx", "A003      |", "FINE"}}},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        sellora::azzeraStatoStampa();
        StatoStampa.tipo_doc_stampa = QStringLiteral("rr");
        modello(12, k.centro, QStringLiteral("[047]12345|"), {QStringLiteral("PAG [010]xx")}, {QStringLiteral("FINE")});
        righe(k.righe);

        sellora::stampamodulo_TIPO2();

        EXPECT_EQ(tutteLePagine(), k.pagine);
        EXPECT_EQ(StatoStampa.numero_pagina, k.pagine.size());
    }
}

// A line is its template with every field filled to its width, cut to the line width.
TEST_F(Testo, CostruzioneDellaRiga)
{
    struct Caso {
        int colonne;
        const char* modello;
        const char* riga;
    };
    const Caso casi[] = {
        {12, "[047]12345|", "A001      |"},
        {5, "[047]12345|", "A001 "},    // a field that runs past the line is cut with it
        {20, "AB", "AB"},               // a short template is not padded
        {6, "[005]xyz", "005]x"},       // a code without entry: the "[" is dropped
        {5, "AB[04", "AB04"},           // a "[" too near the end for a whole code
        {0, "ABC", ""},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.modello);
        sellora::azzeraStatoStampa();
        modello(k.colonne, 1, QString::fromLatin1(k.modello));
        righe({{"A001", "PRIMA", 1}});
        sellora::stampamodulo_TIPO2();
        EXPECT_EQ(righeTesto(1), QStringList({QString::fromLatin1(k.riga)}));
    }
}

// The body line's font is the layout's, the header's and tail's their slots'.
TEST_F(Testo, CaratteriDelleRighe)
{
    modello(12, 1, QStringLiteral("[047]"), {QStringLiteral("T")}, {QStringLiteral("C")});
    righe({{"A001", "PRIMA", 1}});
    sellora::stampamodulo_TIPO2();
    QList<std::pair<double, bool>> caratteri;
    for (const stampa::Elemento& e : documento().elementi())
        if (e.tipo == stampa::Tipo::Testo)
            caratteri << std::pair{e.carattere.punti, e.carattere.grassetto};
    EXPECT_EQ(caratteri, (QList<std::pair<double, bool>>{{12, true}, {10, false}, {9, false}}));
}

// "*" rows by document kind and printer, as in the graphic printers; a row left out is
// neither printed nor counted, so the body's blank fill takes its place.
TEST_F(Testo, RigheDiTestoPerTipoDiDocumento)
{
    struct Caso {
        bool componenti;
        const char* tipo;
        const char* codice;
        QStringList righe;
        const char* codiceDopo;
    };
    const Caso casi[] = {
        {false, "rr", "*", {"NOTA", "SACC"}, "*"},
        {false, "fv", "*", {"SACC", ""}, ""},
        {false, "nc", "**", {"NOTA", "SACC"}, "**"},
        {true, "fv", "*", {"NOTA", "SACC"}, "*"},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(testing::Message() << (k.componenti ? "componenti " : "documento ") << k.tipo << " " << k.codice);
        sellora::azzeraStatoStampa();
        StatoStampa.tipo_doc_stampa = QString::fromLatin1(k.tipo);
        modello(4, 2, QStringLiteral("[048]"));
        righe({{k.codice, "NOTA", 3}, {"PESO2", "SACCO", 2}});
        k.componenti ? sellora::stampamodulo_tipo2_compo() : sellora::stampamodulo_TIPO2();
        EXPECT_EQ(righeTesto(1), k.righe);
        EXPECT_EQ(Stato.righe_stampa[1].cod_art, QString::fromLatin1(k.codiceDopo));
        EXPECT_DOUBLE_EQ(StatoStampa.quantita_totale, 2);
    }
}

// Category and unit per row from the article or the component master, the tail's
// quantity and weight sums; a component document weighs nothing.
TEST_F(Testo, DatiDelleRigheESommeInCoda)
{
    struct Caso {
        bool componenti;
        QStringList righe;
    };
    const Caso casi[] = {
        {false, {"CAT-A     KG   ", "               ", "     3,00      5,00"}},
        {true, {"COMPO-C   PZ   ", "               ", "     3,00      0,00"}},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.componenti ? "componenti" : "articoli");
        sellora::azzeraStatoStampa();
        StatoStampa.tipo_doc_stampa = QStringLiteral("rr");
        modello(40, 2, QStringLiteral("[053]xxxxx[056]"), {}, {QStringLiteral("[199]xxxx[166]xxxxx")});
        righe({{"PESO2", "SACCO", 2}, {"NONCE", "IGNOTO", 1}});
        k.componenti ? sellora::stampamodulo_tipo2_compo() : sellora::stampamodulo_TIPO2();
        EXPECT_EQ(righeTesto(1), k.righe);
    }
}

TEST_F(Testo, DescrizioneInRiga)
{
    struct Caso {
        const char* movimento;
        qint16 atteso;
    };
    const Caso casi[] = {
        {"[048][049]", 1}, {"[048]x[050]", 1}, {"[049][050]", 0}, {"[048]", 0}, {"[048 [049]", 0},
    };
    for (const Caso& k : casi) {
        sellora::azzeraStatoStampa();
        StatoStampa.descrizione_in_riga = 1;
        modello(10, 1, QString::fromLatin1(k.movimento));
        sellora::stampamodulo_TIPO2();
        EXPECT_EQ(StatoStampa.descrizione_in_riga, k.atteso) << k.movimento;
    }
}

// The page picture at the top left of every page, at its size in twips, narrowed to the
// page less its right margin; a missing file draws nothing.
TEST_F(Testo, ImmagineDellaPagina)
{
    scriviImmagine(QStringLiteral("logo.png"), 96);       // one inch
    scriviImmagine(QStringLiteral("largo.png"), 2000);    // wider than the page
    struct Caso {
        const char* file;
        int larghezza;  // of the drawn frame, on each page; 0 = no picture
        int altezza;
    };
    const int destra = 11906 - 720;  // A4 less the default right margin
    // 2000 pixels at 96 dots per inch: 52910 hundredths of a millimetre, 29996 twips.
    const Caso casi[] = {
        {"logo.png", 1440 - 50, 1440 - 50},
        {"largo.png", destra - 50, 29996 - 50},
        {"manca.png", 0, 0},
        {"", 0, 0},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.file);
        sellora::azzeraStatoStampa();
        modello(10, 1, QStringLiteral("[047]"));
        mod().immagine = QString::fromLatin1(k.file);
        righe({{"A001", "", 1}, {"A002", "", 1}});
        sellora::stampamodulo_TIPO2();
        ASSERT_EQ(pagine(), 2);
        for (int p = 1; p <= 2; ++p) {
            const auto im = immagini(p);
            if (k.larghezza == 0) {
                EXPECT_TRUE(im.isEmpty()) << "pagina " << p;
                continue;
            }
            ASSERT_EQ(im.size(), 1) << "pagina " << p;
            EXPECT_EQ(im[0].x, 50);
            EXPECT_EQ(im[0].y, 50);
            EXPECT_EQ(im[0].larghezza, k.larghezza);
            EXPECT_EQ(im[0].altezza, k.altezza);
        }
    }
}

// The first page's header of a second job shows nothing of the first: no sums, no row
// of the first job's row counter, no picture.
TEST_F(Testo, NienteDelLavoroPrecedente)
{
    scriviImmagine(QStringLiteral("logo.png"));
    modello(40, 3, QStringLiteral("[047]"), {QStringLiteral("[199]xxxx[166]xxxxx[047]xxxxx|")});
    mod().immagine = QStringLiteral("logo.png");
    righe({{"PESO2", "SACCO", 2}, {"A002", "", 1}});
    sellora::stampamodulo_TIPO2();
    ASSERT_EQ(immagini(1).size(), 1);
    ASSERT_EQ(Stato.contatore4, 3);

    mod().immagine = QStringLiteral("manca.png");
    righe({{"A001", "", 1}, {"A002", "", 1}, {"TERZA", "", 1}});
    sellora::stampamodulo_TIPO2();
    EXPECT_EQ(righeTesto(1).value(0), QStringLiteral("               0,00          |"));
    EXPECT_TRUE(immagini(1).isEmpty());
}

}  // namespace
}  // namespace prova_stampanti
