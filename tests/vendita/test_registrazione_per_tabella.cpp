// The posting's statements per table against the former ones per row: the same sales
// leave the same rows in every table the posting writes, on both engines; on the server a
// sale of many rows waits for no more answers than a sale of one; and two tills posting
// the same articles in opposite orders never hold each other up.
#include "vendita_prova.h"

#include <QProcess>
#include <QSqlDriver>
#include <QThread>

#include <sqlite3.h>

#include "sellora/vendita/documento.h"
#include "sellora/vendita/registrazione.h"
#include "tests/supporto/staffetta.h"
#include "tests/vendita/registrazione_per_riga.h"

using namespace prova_vendita;

namespace {

constexpr int Articoli = 60;

QString codiceArticolo(int i)
{
    return QStringLiteral("ART%1").arg(i, 5, 10, QLatin1Char('0'));
}

// Sixty more articles over the four VAT codes, each seventh without a stock row.
void aggiungiArticoli(Negozio& n)
{
    const char* const iva[] = {"22", "10", "4", "E"};
    for (int i = 0; i < Articoli; ++i) {
        const QString c = codiceArticolo(i);
        n.sql(QStringLiteral("insert into magazanag (codice, descrizione, iva, categoria, libero1) values (?, ?, ?, ?, ?)"),
              {c, QStringLiteral("ARTICOLO %1").arg(i), QString::fromLatin1(iva[i % 4]),
               QStringLiteral("CAT%1").arg(i % 3), QStringLiteral("L%1").arg(i % 5)});
        if (i % 7 != 3)
            n.sql(QStringLiteral("insert into magazvalori (codice, magazzino, es_finale, disponibilita, val_scarico) "
                                 "values (?, 1, 50, 50, 0.1)"),
                  {c});
    }
}

// A sale of `righe` rows: articles of every VAT code, each coming back every 20 rows (so a
// long sale holds each several times, once in small letters), a text row, discounts.
QList<vendita::RigaElenco> venditaDi(int righe)
{
    QList<vendita::RigaElenco> r;
    for (int i = 0; i < righe; ++i) {
        if (i == 2) {
            r << vendita::componiRiga(QStringLiteral("*"), QStringLiteral("OFFERTA"), 0, 0, 0);
            continue;
        }
        QString c = codiceArticolo((i * 7) % 20 + (i / 20) % 3 * 20);
        if (i % 20 == 1 && i > 20)
            c = c.toLower();
        r << vendita::componiRiga(c, QStringLiteral("ARTICOLO %1").arg(i), 1 + i % 4, 0.35 + (i % 13) * 1.17,
                                  i % 5 == 0 ? 10 : 0);
    }
    return r;
}

// The embedded engine's limit of bound values lowered on one connection, so that the
// posting's statements over many rows go in several parts.
void limitaValori(db::Connessione& c, int n)
{
    const QVariant h = c.qt().driver()->handle();
    ASSERT_TRUE(h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0);
    sqlite3_limit(*static_cast<sqlite3* const*>(h.constData()), SQLITE_LIMIT_VARIABLE_NUMBER, n);
    ASSERT_EQ(c.massimoValori(), n);
}

class PerTabella : public SuMotore {};

TEST_P(PerTabella, ScriveLeStesseRigheDellaRegistrazionePerRiga)
{
    Negozio perRiga(GetParam());
    Negozio perTabella(GetParam());
    RICHIEDE_NEGOZIO(perRiga);
    RICHIEDE_NEGOZIO(perTabella);
    for (Negozio* n : {&perRiga, &perTabella}) {
        aggiungiArticoli(*n);
        // The second sale's number is taken: both move on to the next.
        n->sql(QStringLiteral("insert into documenti (iddocumento, RR) values (1000, 100002)"));
    }
    auto vecchia = perRiga.apri();
    auto nuova = perTabella.apri();
    if (!GetParam())
        limitaValori(*nuova, 999);
    vendita::Documento docVecchio, docNuovo;
    ASSERT_TRUE(prova_vendita::caricaCodiciIva(docVecchio, *vecchia, nullptr));
    ASSERT_TRUE(prova_vendita::caricaCodiciIva(docNuovo, *nuova, nullptr));

    int numero = 1;
    for (int righe : {1, 2, 50, 400, 3}) {
        SCOPED_TRACE(righe);
        const QList<vendita::RigaElenco> elenco = venditaDi(righe);
        vendita::DatiRegistrazione a;
        a.numero = numero;
        a.data = QStringLiteral("15/03/2011");
        a.pagamento = QStringLiteral("Contanti");
        a.riga_note = QStringLiteral("Grazie");
        vendita::DatiRegistrazione b = a;
        QString errore;
        ASSERT_TRUE(registraPerRiga(*vecchia, docVecchio, elenco, a, &errore)) << errore.toStdString();
        ASSERT_TRUE(vendita::registra(*nuova, docNuovo, elenco, b, nullptr)) << testiMessaggi().join(u'\n').toStdString();
        EXPECT_EQ(b.numero, a.numero);
        for (int k = 1; k <= vendita::MassimoRighe; ++k)
            ASSERT_EQ(docNuovo.righe[k].rif_mov_mag, docVecchio.righe[k].rif_mov_mag) << k;
        const QStringList nuove = istantanea(perTabella), vecchie = istantanea(perRiga);
        ASSERT_EQ(nuove.size(), vecchie.size());
        for (qsizetype i = 0; i < nuove.size(); ++i)
            EXPECT_EQ(nuove[i].toStdString(), vecchie[i].toStdString());
        numero = a.numero + 1;
    }
    EXPECT_EQ(perTabella.righe(QStringLiteral("select iddocumento from marche_registrazione order by iddocumento")),
              perRiga.righe(QStringLiteral("select iddocumento from marche_registrazione order by iddocumento")));
    // What the sales did is there: a 400-row receipt, stock rows changed several times.
    EXPECT_EQ(perTabella.intero(QStringLiteral("select count(*) from documenti_righe")), 1 + 2 + 50 + 400 + 3);
    EXPECT_GT(perTabella.intero(QStringLiteral("select max(scarico) from magazvalori")), 20);
}

// A stock row changes once per posting however many rows of its article the sale holds:
// their quantities and values are summed in the order of the sale, and codes that are one
// key to the engine in another letter case are one row. A trigger of the test's own
// counts the updates of the stock rows; the per-row posting shows that it counts them.
TEST_P(PerTabella, UnArticoloDiPiuRigheCambiaLaSuaGiacenzaUnaVolta)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    aggiungiArticoli(n);
    // Definitions go as they are, without values: the fixture's own statements are prepared.
    auto definizioni = n.apri();
    auto definisci = [&](const QString& sql) { ASSERT_TRUE(definizioni->esegui(sql)) << definizioni->ultimoErrore().toStdString(); };
    definisci(QStringLiteral("create table conta_scarichi (n integer)"));
    definisci(QStringLiteral("insert into conta_scarichi values (0)"));
    if (GetParam()) {
        definisci(QStringLiteral("create function conta_scarico() returns trigger language plpgsql as "
                                 "$$ begin update conta_scarichi set n = n + 1; return null; end $$"));
        definisci(QStringLiteral("create trigger conta after update on magazvalori for each row "
                                 "execute function conta_scarico()"));
    } else {
        definisci(QStringLiteral("create trigger conta after update on magazvalori "
                                 "begin update conta_scarichi set n = n + 1; end"));
    }
    auto c = n.apri();
    vendita::Documento doc;
    ASSERT_TRUE(prova_vendita::caricaCodiciIva(doc, *c, nullptr));
    // 30 rows of one article, 20 of another in either letter case, and one of a third.
    QList<vendita::RigaElenco> elenco;
    for (int i = 0; i < 50; ++i) {
        const QString codice = i % 5 < 3 ? codiceArticolo(0) : codiceArticolo(1);
        elenco << vendita::componiRiga(i % 2 ? codice.toLower() : codice, QStringLiteral("ARTICOLO"), 1 + i % 3,
                                       1.15 + i % 4, 0);
    }
    elenco << vendita::componiRiga(codiceArticolo(2), QStringLiteral("ARTICOLO"), 2, 3.5, 0);
    struct Caso {
        const char* nome;
        bool perRiga;
        qint64 aggiornamenti;
    };
    const Caso casi[] = {{"per tabella", false, 3}, {"per riga", true, 51}};
    int numero = 1;
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        n.sql(QStringLiteral("update conta_scarichi set n = 0"));
        vendita::DatiRegistrazione d;
        d.numero = numero++;
        d.data = QStringLiteral("15/03/2011");
        QString errore;
        ASSERT_TRUE(k.perRiga ? registraPerRiga(*c, doc, elenco, d, &errore)
                              : vendita::registra(*c, doc, elenco, d, nullptr))
            << errore.toStdString() << testiMessaggi().join(u'\n').toStdString();
        EXPECT_EQ(n.intero(QStringLiteral("select n from conta_scarichi")), k.aggiornamenti);
    }
    // Both postings took the same quantities off: the stock row is what the movements say.
    for (int a : {0, 1, 2}) {
        const QVariantList codice{codiceArticolo(a)};
        EXPECT_DOUBLE_EQ(n.valore(QStringLiteral("select scarico from magazvalori where codice = ?"), codice).toDouble(),
                         n.valore(QStringLiteral("select sum(Quantita) from Mov_magazzino where Codice = ?"), codice)
                             .toDouble());
        EXPECT_EQ(n.fisso(QStringLiteral("select val_scarico - 0.1 from magazvalori where codice = ?"), codice),
                  n.fisso(QStringLiteral("select sum(Valore) from Mov_magazzino where Codice = ?"), codice));
    }
}

// Two tills post again and again the same articles, one in the order of their codes and
// the other in the opposite order: every posting goes through at its first press (a wait
// past the other till's posting would end in the lock-wait box, a deadlock in an error).
TEST_P(PerTabella, DueCasseConGliStessiArticoliInOrdineOpposto)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    constexpr int Vendite = 60;
    std::vector<std::unique_ptr<QProcess>> casse;
    for (int seme : {0, 1}) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(CASSA_PROVA), {n.parametri().server, n.cartella(), n.nome(), QString::number(Vendite),
                                               QString::number(seme), QStringLiteral("opposte")});
        casse.push_back(std::move(p));
    }
    for (auto& p : casse) {
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    controllaNumerazione(n, 2 * Vendite);
    controllaMagazzino(n, 100);
}

// On the server, a posting waits for the same few answers whatever its rows: a 50-row sale
// takes the round trips of a 1-row sale (the statements per row took three more a row).
TEST(PerTabellaSulServer, GliStessiGiriPerUnaRigaEPerCinquanta)
{
    sellora::azzeraStato();
    ui::prova::avvia();
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    aggiungiArticoli(n);
    prova_supporto::Staffetta staffetta;
    ASSERT_TRUE(staffetta.pronta());
    db::ParametriConnessione p = n.parametri();
    p.server = staffetta.server();
    db::Connessione c;
    ASSERT_TRUE(c.apri(p)) << c.ultimoErrore().toStdString();
    vendita::Documento doc;
    ASSERT_TRUE(prova_vendita::caricaCodiciIva(doc, c, nullptr));
    int numero = 1;
    // The round trips of one posting of a sale of `righe` rows, each way.
    auto giri = [&](int righe, bool perRiga) {
        vendita::DatiRegistrazione d;
        d.numero = numero++;
        d.data = QStringLiteral("15/03/2011");
        QString errore;
        staffetta.azzera();
        const bool fatta = perRiga ? registraPerRiga(c, doc, venditaDi(righe), d, &errore)
                                   : vendita::registra(c, doc, venditaDi(righe), d, nullptr);
        EXPECT_TRUE(fatta) << errore.toStdString() << testiMessaggi().join(u'\n').toStdString();
        return staffetta.giri();
    };
    // The first posting of a connection prepares what the next ones reuse.
    giri(1, false);
    giri(1, true);
    const int una = giri(1, false);
    EXPECT_EQ(giri(50, false), una);
    EXPECT_LE(una, 4) << "the breakdown, the begin with the lock, the writes, the COMMIT";
    // The measure sees rows that cost round trips.
    EXPECT_GT(giri(50, true), giri(1, true) + 50);
    ui::prova::ferma();
}

// The statements a posting sends together are prepared on the server once per connection
// and run by name at every later posting; a connection the server ended is opened again
// and prepares them again. The session's own view of its prepared statements tells.
TEST(PerTabellaSulServer, LeIstruzioniSonoPreparateUnaVoltaPerConnessione)
{
    sellora::azzeraStato();
    ui::prova::avvia();
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    aggiungiArticoli(n);
    auto c = n.apri();
    vendita::Documento doc;
    ASSERT_TRUE(prova_vendita::caricaCodiciIva(doc, *c, nullptr));
    int numero = 1;
    auto registra = [&] {
        vendita::DatiRegistrazione d;
        d.numero = numero++;
        d.data = QStringLiteral("15/03/2011");
        EXPECT_TRUE(vendita::registra(*c, doc, venditaDi(3), d, nullptr)) << testiMessaggi().join(u'\n').toStdString();
    };
    // The statements this session prepared for its Lotti, and how often the server ran them.
    auto preparate = [&] {
        return c->valore(QStringLiteral("select count(*) from pg_prepared_statements where name like 'lotto\\_%'")).intero();
    };
    // What the session prepared before (the VAT codes read in a batch) is not the posting's.
    const qint64 primaDellaVendita = preparate();
    registra();
    const qint64 dopo = preparate();
    const qint64 prima = dopo - primaDellaVendita;
    EXPECT_GE(prima, 8) << "the posting's statements are named";
    registra();
    registra();
    EXPECT_EQ(preparate(), dopo) << "no statement is prepared again";

    // The server ends the session: the next posting opens the connection again and
    // prepares what it runs by name there.
    const qint64 pid = c->valore(QStringLiteral("select pg_backend_pid()")).intero();
    n.sql(QStringLiteral("select pg_terminate_backend(?)"), {pid});
    for (int i = 0; i < 50 && n.intero(QStringLiteral("select count(*) from pg_stat_activity where pid = ?"), {pid}) > 0; ++i)
        QThread::msleep(20);
    registra();
    EXPECT_NE(c->valore(QStringLiteral("select pg_backend_pid()")).intero(), pid);
    EXPECT_EQ(preparate(), prima);
    registra();
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 5);
    ui::prova::ferma();
}

INSTANTIATE_TEST_SUITE_P(Motori, PerTabella, ::testing::Bool(), nomeMotore);

}  // namespace
