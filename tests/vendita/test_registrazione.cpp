// Posting a counter receipt: what it writes, how it numbers, and that it writes all or
// nothing, on both engines.
#include "vendita_prova.h"

#include <QElapsedTimer>
#include <QTemporaryFile>

#include <cstdio>
#include <functional>

#include <unistd.h>

#include "sellora/vendita/documento.h"
#include "sellora/vendita/registrazione.h"
#include "tests/supporto/fisso_prova.h"
#include "tests/supporto/righe_prova.h"
#include "giornale_guasto.h"

using comune::Fisso;
using namespace prova_vendita;

namespace {

using prova_supporto::f;

// What every failure box of a posting tells the clerk.
const QString NonRegistrata = QStringLiteral("La vendita non è stata registrata.");

class Registrazione : public SuMotore {
protected:
    // Posts a sale with the VAT slots loaded as the window loads them.
    bool registra(Negozio& n, const QList<vendita::RigaElenco>& righe, vendita::DatiRegistrazione& dati,
                  QString* iddoc = nullptr)
    {
        conn = n.apri();
        QString errore;
        EXPECT_TRUE(prova_vendita::caricaCodiciIva(doc, *conn, &errore)) << errore.toStdString();
        QString id;
        const bool esito = vendita::registra(*conn, doc, righe, dati, &id);
        if (iddoc)
            *iddoc = id;
        return esito;
    }
    static vendita::DatiRegistrazione dati(int numero)
    {
        vendita::DatiRegistrazione d;
        d.numero = numero;
        d.data = QStringLiteral("15/03/2011");
        d.pagamento = QStringLiteral("Contanti");
        d.riga_note = QStringLiteral("Grazie e arrivederci");
        d.magazzino = 1;
        return d;
    }

    std::unique_ptr<db::Connessione> conn;
    vendita::Documento doc;
};

TEST_P(Registrazione, WritesMovementsHeaderRowsVatLinesAndCounters)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    auto d = dati(1);
    QString iddoc;
    ASSERT_TRUE(registra(n, vendita_({{"A100", "PENNA BLU", 2, 1.20, 0},
                                      {"*", "OFFERTA DEL GIORNO", 0, 0, 0},
                                      {"B200", "PANE", 1, 2.35, 0}}),
                         d, &iddoc))
        << testiMessaggi().join(u'\n').toStdString();
    EXPECT_EQ(iddoc, QStringLiteral("1"));
    EXPECT_TRUE(ui::prova::messaggi().isEmpty());

    // Stock: one movement per article row, none for the text row.
    EXPECT_EQ(n.righe(QStringLiteral("select idmov_magazzino, tipo, Data, num_documento, Codice, Quantita, "
                                     "categoria, libero1, libero2, magazzino from Mov_magazzino "
                                     "order by idmov_magazzino")),
              (QStringList{QStringLiteral("1|sc|15/03/2011|1|A100|2|CANC|L1|L2|1"),
                           QStringLiteral("2|sc|15/03/2011|1|B200|1|ALIM|||1")}));
    EXPECT_EQ(n.fisso(QStringLiteral("select Valore from Mov_magazzino where idmov_magazzino = 1")), f("1.96"));
    EXPECT_EQ(n.fisso(QStringLiteral("select Valore from Mov_magazzino where idmov_magazzino = 2")), f("2.25"));
    EXPECT_EQ(n.righe(QStringLiteral("select scarico, es_finale, disponibilita, data_ult_vend from magazvalori "
                                     "where codice = 'A100'")),
              QStringList{QStringLiteral("2|98|98|15/03/2011")});
    EXPECT_EQ(n.fisso(QStringLiteral("select val_scarico from magazvalori where codice = 'A100'")), f("1.96"));

    // The header.
    EXPECT_EQ(n.righe(QStringLiteral("select iddocumento, RR, data_rr, pagamento, riga_note, registro, "
                                     "spedizione, porto, causale_trasporto, magazzino, cliente from documenti")),
              QStringList{QStringLiteral("1|100001|15/03/2011|Contanti|Grazie e arrivederci|1|3|1|Vendita|1|0")});
    EXPECT_EQ(n.fisso(QStringLiteral("select totale_merce from documenti")), f("4.75"));
    EXPECT_EQ(n.fisso(QStringLiteral("select totale_merce_meno_sc from documenti")), f("4.75"));
    EXPECT_EQ(n.fisso(QStringLiteral("select totale_fattura from documenti")), f("4.75"));
    EXPECT_EQ(n.righe(QStringLiteral("select a4, A1, a3, scadenza1_data from documenti")).size(), 1);

    // Every line of the sale in list order, the text row without VAT code or movement.
    EXPECT_EQ(n.righe(QStringLiteral("select iddocumenti_riga, iddocumento, cod_art, Quantita, Sconto1, Iva, "
                                     "rif_mov_mag from documenti_righe order by iddocumenti_riga")),
              (QStringList{QStringLiteral("1|1|A100|2|0|22|1"), QStringLiteral("2|1|*|0|0||"),
                           QStringLiteral("3|1|B200|1|0|4|2")}));
    EXPECT_EQ(n.valore(QStringLiteral("select des_art from documenti_righe where iddocumenti_riga = 2")).toString(),
              QStringLiteral("OFFERTA DEL GIORNO").leftJustified(30));

    // One VAT line per code with a taxable amount, in slot order.
    EXPECT_EQ(n.righe(QStringLiteral("select iddocumenti_iva, iddocumento, Codice from documenti_iva "
                                     "order by iddocumenti_iva")),
              (QStringList{QStringLiteral("1|1|22"), QStringLiteral("2|1|4")}));
    EXPECT_EQ(n.fisso(QStringLiteral("select imponibile from documenti_iva where iddocumenti_iva = 1")), f("1.97"));
    EXPECT_EQ(n.fisso(QStringLiteral("select Iva from documenti_iva where iddocumenti_iva = 1")), f("0.43"));
    EXPECT_EQ(n.fisso(QStringLiteral("select imponibile from documenti_iva where iddocumenti_iva = 2")), f("2.26"));
    EXPECT_EQ(n.fisso(QStringLiteral("select Iva from documenti_iva where iddocumenti_iva = 2")), f("0.09"));

    EXPECT_EQ(n.righe(QStringLiteral("select idprog, prnumero, prdata from prog where idprog <> 'magaz' "
                                     "order by idprog")),
              (QStringList{QStringLiteral("co1|1|15/03/2011"), QStringLiteral("mm|2|"), QStringLiteral("xx|0|"),
                           QStringLiteral("xx1|1|"), QStringLiteral("xx2|3|"), QStringLiteral("xx3|2|")}));

    // Texts the posting leaves empty are empty, not Null.
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from Mov_magazzino where prov is null or Zona is null "
                                      "or tipo_cliente is null")), 0);
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti where codice_iva is null or valuta is null "
                                      "or rif_ordine is null or ora_trasporto is null or a4 is null")), 0);
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti_righe where Iva is null "
                                      "or rif_mov_mag is null")), 0);

    // The row store keeps the movement ids of its article rows.
    EXPECT_EQ(doc.righe[1].rif_mov_mag, QStringLiteral("1"));
    EXPECT_EQ(doc.righe[2].rif_mov_mag, QString());
    EXPECT_EQ(doc.righe[3].rif_mov_mag, QStringLiteral("2"));
}

struct CasoNumero {
    std::vector<int> chiaviEsistenti;
    int co1Prima;
    int numero;
    int numeroRegistrato;
    int co1Dopo;
};

class NumeroRicevuta : public SuMotore {};

TEST_P(NumeroRicevuta, FirstFreeNumberUnderTheLock)
{
    for (const CasoNumero& c : {CasoNumero{{100042, 100043}, 0, 42, 44, 44},
                                CasoNumero{{}, 50, 42, 42, 50},
                                CasoNumero{{100007}, 7, 7, 8, 8},
                                CasoNumero{{}, 0, 100000, 100000, 100000}}) {
        SCOPED_TRACE(c.numero);
        ui::prova::avvia();
        Negozio n(GetParam());
        RICHIEDE_NEGOZIO(n);
        int id = 1000;
        for (int chiave : c.chiaviEsistenti)
            n.sql(QStringLiteral("insert into documenti (iddocumento, RR) values (?, ?)"), {++id, chiave});
        n.sql(QStringLiteral("update prog set prnumero = ? where idprog = 'co1'"), {c.co1Prima});

        auto conn = n.apri();
        vendita::Documento doc;
        ASSERT_TRUE(prova_vendita::caricaCodiciIva(doc, *conn, nullptr));
        vendita::DatiRegistrazione d;
        d.numero = c.numero;
        d.data = QStringLiteral("15/03/2011");
        ASSERT_TRUE(vendita::registra(*conn, doc, vendita_({{"A100", "PENNA BLU", 1, 1.20}}), d, nullptr))
            << testiMessaggi().join(u'\n').toStdString();
        EXPECT_EQ(d.numero, c.numeroRegistrato);
        EXPECT_EQ(n.intero(QStringLiteral("select RR from documenti where iddocumento = 1")),
                  vendita::chiaveRicevuta(c.numeroRegistrato).toLongLong());
        EXPECT_EQ(n.intero(QStringLiteral("select num_documento from Mov_magazzino")), c.numeroRegistrato);
        EXPECT_EQ(n.intero(QStringLiteral("select prnumero from prog where idprog = 'co1'")), c.co1Dopo);
        EXPECT_EQ(n.valore(QStringLiteral("select prdata from prog where idprog = 'co1'")).toString(),
                  c.co1Dopo > c.co1Prima ? QStringLiteral("15/03/2011") : QString());
    }
}

TEST(ChiaveRicevuta, OneThenFiveDigits)
{
    EXPECT_EQ(vendita::chiaveRicevuta(42), QStringLiteral("100042"));
    EXPECT_EQ(vendita::chiaveRicevuta(7), QStringLiteral("100007"));
    EXPECT_EQ(vendita::chiaveRicevuta(99999), QStringLiteral("199999"));
    EXPECT_EQ(vendita::chiaveRicevuta(100000), QStringLiteral("1100000"));
}

// The stock value is the amount without VAT, cut (not rounded) to cents, while the VAT
// breakdown of the same sale rounds.
TEST_P(Registrazione, StockValueIsCutToCents)
{
    struct Caso {
        double prezzo;
        const char* valore;
        const char* imponibile;
    };
    for (const Caso& c : {Caso{12.20, "10.00", "10.00"}, Caso{1.00, "0.81", "0.82"}, Caso{10.06, "8.24", "8.24"}}) {
        SCOPED_TRACE(c.prezzo);
        Negozio n(GetParam());
        RICHIEDE_NEGOZIO(n);
        auto d = dati(1);
        ASSERT_TRUE(registra(n, vendita_({{"A100", "PENNA BLU", 1, c.prezzo}}), d));
        EXPECT_EQ(n.fisso(QStringLiteral("select Valore from Mov_magazzino")), f(c.valore));
        EXPECT_EQ(n.fisso(QStringLiteral("select val_scarico from magazvalori where codice = 'A100'")), f(c.valore));
        EXPECT_EQ(n.fisso(QStringLiteral("select imponibile from documenti_iva")), f(c.imponibile));
    }
}

// A quote in a code is an ordinary character: the article is sold, posted and unloaded.
TEST_P(Registrazione, CodeWithApostropheIsPostedAndUnloaded)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    auto d = dati(1);
    ASSERT_TRUE(registra(n, vendita_({{"L'ABC", "ARTICOLO CON APOSTROFO", 3, 12.20}}), d))
        << testiMessaggi().join(u'\n').toStdString();
    EXPECT_EQ(n.righe(QStringLiteral("select Codice, Quantita from Mov_magazzino")),
              QStringList{QStringLiteral("L'ABC|3")});
    EXPECT_EQ(n.righe(QStringLiteral("select scarico, es_finale, disponibilita from magazvalori "
                                     "where codice = 'L''ABC'")),
              QStringList{QStringLiteral("3|97|97")});
    EXPECT_EQ(n.valore(QStringLiteral("select cod_art from documenti_righe")).toString(), QStringLiteral("L'ABC"));
}

// Which spellings of a code are one article is the database's own rule, for the VAT code
// each row takes as for the stock row it unloads. Where keys fold A to Z only (the
// embedded engine, a server database of the plain C locale) CAFFÈ and caffè are two
// articles: each row takes its own article's VAT code and category, and each stock row
// its own rows and the sale's date. Where keys fold every letter they are one article,
// whose stock row takes every row.
TEST_P(Registrazione, CodesAreOneArticleAsTheDatabaseFoldsThem)
{
    struct Caso {
        bool postgres;
        const char* locale;  // of the server's database
        bool unArticolo;
    };
    const Caso casi[] = {{false, "", false}, {true, "C", false}, {true, "C.UTF-8", true}};
    const QString grani = QString::fromUtf8("CAFFÈ"), macinato = QString::fromUtf8("caffè");
    for (const Caso& k : casi) {
        if (k.postgres != GetParam())
            continue;
        SCOPED_TRACE(k.locale);
        Negozio n(k.postgres, QString::fromLatin1(k.locale));
        RICHIEDE_NEGOZIO(n);
        const auto articolo = [&](const QString& codice, const char* iva, const char* categoria, int giacenza) {
            n.sql(QStringLiteral("insert into magazanag (codice, descrizione, iva, categoria) values (?, ?, ?, ?)"),
                  {codice, codice, QString::fromLatin1(iva), QString::fromLatin1(categoria)});
            n.sql(QStringLiteral("insert into magazvalori (codice, magazzino, es_finale, disponibilita) "
                                 "values (?, 1, ?, ?)"),
                  {codice, giacenza, giacenza});
        };
        articolo(grani, "22", "BAR", 100);
        if (!k.unArticolo)
            articolo(macinato, "10", "DROGHERIA", 200);
        auto d = dati(1);
        ASSERT_TRUE(registra(n, vendita_({{"CAFFÈ", "CAFFÈ IN GRANI", 1, 5.00},
                                          {"caffè", "caffè macinato", 5, 4.00},
                                          {"CAFFÈ", "CAFFÈ IN GRANI", 2, 5.00}}),
                             d))
            << testiMessaggi().join(u'\n').toStdString();
        const QString ivaMacinato = k.unArticolo ? QStringLiteral("22") : QStringLiteral("10");
        const QString categoriaMacinato = k.unArticolo ? QStringLiteral("BAR") : QStringLiteral("DROGHERIA");
        EXPECT_EQ(n.righe(QStringLiteral("select cod_art, Iva from documenti_righe order by iddocumenti_riga")),
                  (QStringList{grani + QStringLiteral("|22"), macinato + u'|' + ivaMacinato, grani + QStringLiteral("|22")}));
        EXPECT_EQ(n.righe(QStringLiteral("select categoria from Mov_magazzino order by idmov_magazzino")),
                  (QStringList{QStringLiteral("BAR"), categoriaMacinato, QStringLiteral("BAR")}));
        const QStringList giacenze = k.unArticolo
                                         ? QStringList{grani + QStringLiteral("|8|92|92|15/03/2011")}
                                         : QStringList{grani + QStringLiteral("|3|97|97|15/03/2011"),
                                                       macinato + QStringLiteral("|5|195|195|15/03/2011")};
        EXPECT_EQ(n.righe(QStringLiteral("select codice, scarico, es_finale, disponibilita, data_ult_vend "
                                         "from magazvalori where scarico <> 0 or es_finale = 200 order by es_finale")),
                  giacenze);
    }
}

// What the row line cannot carry is posted from the values kept beside it.
TEST_P(Registrazione, LongCodeAndHighPriceArePostedAsEntered)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    n.sql(QStringLiteral("insert into magazanag (codice, descrizione, iva) values ('ABCDEFGHIJKLMN', 'PIANOFORTE', '22')"));
    n.sql(QStringLiteral("insert into magazvalori (codice, magazzino, es_finale) values ('ABCDEFGHIJKLMN', 1, 5)"));
    auto d = dati(1);
    ASSERT_TRUE(registra(n, vendita_({{"ABCDEFGHIJKLMN", "PIANOFORTE", 1, 123456.78}}), d))
        << testiMessaggi().join(u'\n').toStdString();
    EXPECT_EQ(n.valore(QStringLiteral("select cod_art from documenti_righe")).toString(),
              QStringLiteral("ABCDEFGHIJKLMN"));
    EXPECT_DOUBLE_EQ(n.valore(QStringLiteral("select prezzo from documenti_righe")).toDouble(), 123456.78);
    EXPECT_EQ(n.fisso(QStringLiteral("select importo from documenti_righe")), f("123456.78"));
    EXPECT_EQ(n.fisso(QStringLiteral("select totale_fattura from documenti")), f("123456.78"));
    EXPECT_EQ(n.intero(QStringLiteral("select es_finale from magazvalori where codice = 'ABCDEFGHIJKLMN'")), 4);
}

// The third row's VAT code vanished from codici_iva after the window loaded it: the
// posting fails inside its transaction, after two movements, and nothing stays.
TEST_P(Registrazione, AllOrNothingWhenTheThirdRowFails)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    conn = n.apri();
    ASSERT_TRUE(prova_vendita::caricaCodiciIva(doc, *conn, nullptr));
    n.sql(QStringLiteral("delete from codici_iva where codice_iva = 'E'"));
    const QStringList prima = istantanea(n);

    auto d = dati(1);
    EXPECT_FALSE(vendita::registra(*conn, doc,
                                   vendita_({{"A100", "PENNA BLU", 1, 1.20},
                                             {"B200", "PANE", 1, 2.35},
                                             {"C300", "LIBRO", 1, 10.00}}),
                                   d, nullptr));
    EXPECT_EQ(istantanea(n), prima);
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    EXPECT_EQ(ui::prova::messaggi().first().titolo, QStringLiteral("Errore"));
    EXPECT_TRUE(ui::prova::messaggi().first().testo.contains(QStringLiteral("C300")));
    EXPECT_TRUE(ui::prova::messaggi().first().testo.contains(NonRegistrata)) << ui::prova::messaggi().first().testo.toStdString();
    EXPECT_EQ(ui::prova::beep(), 1);

    // The connection is still good for the next sale.
    ui::prova::avvia();
    n.sql(QStringLiteral("insert into codici_iva (ID, codice_iva, aliq_iva) values (4, 'E', 0)"));
    EXPECT_TRUE(vendita::registra(*conn, doc, vendita_({{"C300", "LIBRO", 1, 10.00}}), d, nullptr))
        << testiMessaggi().join(u'\n').toStdString();
    EXPECT_EQ(n.intero(QStringLiteral("select prnumero from prog where idprog = 'mm'")), 1);
}

// An amount that would land in no VAT slot stops the posting before anything is written,
// and the message names the article.
TEST_P(Registrazione, VatCodeInNoSlotStopsWithTheArticle)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    n.sql(QStringLiteral("insert into magazanag (codice, descrizione, iva) values ('X1', 'SENZA ALIQUOTA', 'ZZ')"));
    n.sql(QStringLiteral("insert into magazanag (codice, descrizione, iva) values ('X2', 'SENZA CODICE', '')"));
    for (const char* codice : {"X1", "X2"}) {
        ui::prova::avvia();
        const QStringList prima = istantanea(n);
        auto d = dati(1);
        EXPECT_FALSE(registra(n, vendita_({{"A100", "PENNA BLU", 1, 1.20}, {codice, "ARTICOLO", 1, 5}}), d));
        EXPECT_EQ(istantanea(n), prima);
        ASSERT_EQ(ui::prova::messaggi().size(), 1);
        EXPECT_TRUE(ui::prova::messaggi().first().testo.contains(QString::fromLatin1(codice)))
            << ui::prova::messaggi().first().testo.toStdString();
    }
}

// A breakdown that fails (the article left the master) stops the posting, and its box
// says the sale was not registered.
TEST_P(Registrazione, FailedBreakdownStopsThePosting)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    n.sql(QStringLiteral("delete from magazanag where codice = 'B200'"));
    const QStringList prima = istantanea(n);
    auto d = dati(1);
    EXPECT_FALSE(registra(n, vendita_({{"A100", "PENNA BLU", 1, 1.20}, {"B200", "PANE", 1, 2.35}}), d));
    EXPECT_EQ(istantanea(n), prima);
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    EXPECT_EQ(ui::prova::messaggi().first().testo,
              QStringLiteral("L'articolo B200 non è più presente in anagrafica\n") + NonRegistrata);
}

// A row the engine refuses (a stock movement id already taken, by a program that does not
// keep to the counters): the box says the sale was not registered, then the engine's text.
TEST_P(Registrazione, ARefusedRowSaysTheSaleWasNotRegistered)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    n.sql(QStringLiteral("insert into Mov_magazzino (idmov_magazzino, tipo, Codice) values (1, 'sc', 'A100')"));
    const QStringList prima = istantanea(n);
    auto d = dati(1);
    EXPECT_FALSE(registra(n, vendita_({{"A100", "PENNA BLU", 1, 1.20}}), d));
    EXPECT_EQ(istantanea(n), prima);
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    const QString t = ui::prova::messaggi().first().testo;
    if (GetParam()) {
        EXPECT_TRUE(t.startsWith(NonRegistrata + QStringLiteral("\n\n"))) << t.toStdString();
        EXPECT_GT(t.size(), NonRegistrata.size() + 2) << "the server's text, for the technician";
    } else {
        // The embedded engine's words are English: its code says the cause.
        EXPECT_EQ(t, QStringLiteral("Il database ha rifiutato i dati: un valore è già presente o non è ammesso.\n")
                         + NonRegistrata);
    }
}

// Missing counters: one box each, titled "Errore" with the exclamation icon and one beep;
// xx1, xx2 and xx3 name the missing reference, the others the missing counter.
TEST_P(Registrazione, MissingCounterRowsFailWithNothingWritten)
{
    struct Caso {
        const char* contatore;
        bool riferimento;   // told as a missing reference of prog
    };
    for (const Caso& c : {Caso{"xx", false}, Caso{"mm", false}, Caso{"xx1", true}, Caso{"xx2", true},
                          Caso{"xx3", true}, Caso{"co1", false}}) {
        SCOPED_TRACE(c.contatore);
        ui::prova::avvia();
        Negozio n(GetParam());
        RICHIEDE_NEGOZIO(n);
        n.sql(QStringLiteral("delete from prog where idprog = ?"), {QString::fromLatin1(c.contatore)});
        const QStringList prima = istantanea(n);
        auto d = dati(1);
        EXPECT_FALSE(registra(n, vendita_({{"A100", "PENNA BLU", 1, 1.20}}), d));
        EXPECT_EQ(istantanea(n), prima);
        ASSERT_EQ(ui::prova::messaggi().size(), 1) << testiMessaggi().join(u'\n').toStdString();
        const ui::Messaggio& m = ui::prova::messaggi().first();
        EXPECT_EQ(m.titolo, QStringLiteral("Errore"));
        EXPECT_EQ(m.stile, ui::Stile::Esclamazione);
        EXPECT_EQ(ui::prova::beep(), 1);
        if (c.riferimento)
            EXPECT_EQ(m.testo, QStringLiteral("Non è stato trovato il riferimento nei prog (%1)\n")
                                       .arg(QString::fromLatin1(c.contatore)) + NonRegistrata);
        else
            EXPECT_TRUE(m.testo.contains(NonRegistrata)) << m.testo.toStdString();
    }
}

// Another counter holds the lock row: the wait ends after a few seconds, even on a
// connection with the log-on's long command time-out, with a clear message and nothing
// written.
TEST_P(Registrazione, LockWaitIsBoundedAndWritesNothing)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    auto altra = n.apri();
    ASSERT_TRUE(altra->iniziaTransazione()) << altra->ultimoErrore().toStdString();
    db::Lettura blocco = prova_supporto::leggiBloccando(*altra, QStringLiteral("select * from prog where IDprog = ?"),
                                               {QStringLiteral("xx")});
    ASSERT_TRUE(blocco.valida()) << altra->ultimoErrore().toStdString();
    const QStringList prima = istantanea(n);

    auto lenta = n.apri(300);
    vendita::Documento d2;
    ASSERT_TRUE(prova_vendita::caricaCodiciIva(d2, *lenta, nullptr));
    auto d = dati(1);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(vendita::registra(*lenta, d2, vendita_({{"A100", "PENNA BLU", 1, 1.20}}), d, nullptr));
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_GE(t.elapsed(), 4000);
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    // Whatever holds it (a till, or an administrator's statement in another program).
    EXPECT_EQ(ui::prova::messaggi().first().testo,
              QStringLiteral("Il database è occupato da un'altra sessione (un'altra cassa o un altro programma) che "
                             "non ha terminato in tempo.\nLa vendita non è stata registrata: riprovare fra qualche "
                             "istante."));
    altra->annullaTransazione();
    EXPECT_EQ(istantanea(n), prima);

    // Once the other counter is done, the same sale goes through.
    ui::prova::avvia();
    EXPECT_TRUE(vendita::registra(*lenta, d2, vendita_({{"A100", "PENNA BLU", 1, 1.20}}), d, nullptr))
        << testiMessaggi().join(u'\n').toStdString();
}

// What the program writes on standard error while fai runs.
QString erroreStandard(const std::function<void()>& fai)
{
    std::fflush(stderr);
    QTemporaryFile file;
    if (!file.open())
        return {};
    const int salvato = ::dup(2);
    ::dup2(file.handle(), 2);
    fai();
    std::fflush(stderr);
    ::dup2(salvato, 2);
    ::close(salvato);
    file.seek(0);
    return QString::fromLocal8Bit(file.readAll());
}

// The embedded engine's failures a posting meets, each made as a shop meets it: the box
// says in Italian what happened and that the sale was not registered, never the engine's
// English words, which go to the terminal for the technician; nothing is written.
TEST(RegistrazioneMotoreIncorporato, OgniCodiceDelMotoreEDettoInItaliano)
{
    struct Caso {
        const char* nome;
        std::function<void(Negozio&, db::Connessione&, GiornaleGuasto&)> guasta;
        QString detto;         // the box's beginning
        const char* inglese;   // the engine's words
    };
    const Caso casi[] = {
        // The file's page limit gives the very error of a full file system.
        {"SQLITE_FULL",
         [](Negozio&, db::Connessione& c, GiornaleGuasto&) {
             ASSERT_TRUE(c.esegui(QStringLiteral("pragma max_page_count = ")
                                  + QString::number(c.valore(QStringLiteral("pragma page_count")).intero())));
         },
         db::descrizioneGuasto(db::Guasto::DiscoPieno) + u'\n' + NonRegistrata, "database or disk is full"},
        {"SQLITE_READONLY",
         [](Negozio&, db::Connessione& c, GiornaleGuasto&) {
             ASSERT_TRUE(c.esegui(QStringLiteral("pragma query_only = 1")));
         },
         db::descrizioneGuasto(db::Guasto::SoloLettura) + u'\n' + NonRegistrata, "readonly database"},
        // The journal's sync at the COMMIT fails: the posting asks the file, which answers.
        {"SQLITE_IOERR_FSYNC", [](Negozio&, db::Connessione&, GiornaleGuasto& g) { g.rifiuta(1); },
         QStringLiteral("Il disco del database ha dato un errore mentre la vendita veniva registrata: la vendita NON "
                        "è stata registrata."),
         "disk I/O error"},
        // A receipt's id already taken: the counter behind the receipts.
        {"SQLITE_CONSTRAINT",
         [](Negozio& n, db::Connessione&, GiornaleGuasto&) {
             n.sql(QStringLiteral("insert into documenti (iddocumento) select prnumero + 1 from prog where idprog = "
                                  "'xx1'"));
         },
         QStringLiteral("Il database ha rifiutato i dati: un valore è già presente o non è ammesso.\n")
             + NonRegistrata,
         "UNIQUE constraint failed"},
        // A column the posting writes, gone from the file.
        {"SQLITE_ERROR",
         [](Negozio& n, db::Connessione&, GiornaleGuasto&) {
             n.sql(QStringLiteral("alter table documenti_iva drop column imponibile"));
         },
         QStringLiteral("Il database ha rifiutato un'istruzione del programma: la sua struttura non è quella "
                        "attesa.\n")
             + NonRegistrata,
         "no column named"},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        sellora::azzeraStato();
        ui::prova::avvia();
        Negozio n(false);
        RICHIEDE_NEGOZIO(n);
        GiornaleGuasto giornale;
        ASSERT_TRUE(giornale.installato());
        auto c = n.apri();
        vendita::Documento doc;
        ASSERT_TRUE(prova_vendita::caricaCodiciIva(doc, *c, nullptr));
        k.guasta(n, *c, giornale);
        const QStringList prima = istantanea(n);
        vendita::DatiRegistrazione d;
        d.numero = 1;
        d.data = oggi();
        d.pagamento = QStringLiteral("Contanti");
        // Rows enough to need pages the full file does not have.
        QList<vendita::RigaElenco> righe;
        for (int i = 0; i < 100; ++i)
            righe << vendita_({{"A100", "PENNA BLU", 1, 1.20}});
        bool fatta = true;
        const QString terminale = erroreStandard([&] { fatta = vendita::registra(*c, doc, righe, d, nullptr); });
        EXPECT_FALSE(fatta);
        ASSERT_EQ(ui::prova::messaggi().size(), 1) << testiMessaggi().join(u'\n').toStdString();
        const QString t = ui::prova::messaggi().first().testo;
        EXPECT_TRUE(t.startsWith(k.detto)) << t.toStdString();
        EXPECT_FALSE(t.contains(QLatin1String(k.inglese))) << t.toStdString();
        EXPECT_TRUE(terminale.contains(QLatin1String(k.inglese))) << terminale.toStdString();
        c.reset();
        giornale.rifiuta(0);
        EXPECT_EQ(istantanea(n), prima);
        ui::prova::ferma();
    }
}

INSTANTIATE_TEST_SUITE_P(Motori, Registrazione, ::testing::Bool(), nomeMotore);
INSTANTIATE_TEST_SUITE_P(Motori, NumeroRicevuta, ::testing::Bool(), nomeMotore);

}  // namespace
