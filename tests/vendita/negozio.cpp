/*
 * Builds a shop database from the model under a unique name, fills it with the rows every sale
 * test needs, and lets tests read it back through the fixture's own Qt connection or through new
 * program connections. istantanea, controllaNumerazione and controllaMagazzino read the database
 * after postings: the first takes a snapshot of every table a sale touches, the other two check
 * the counters and the stock against the rows actually written. Failures are non-fatal gtest
 * expectations, so a query that fails gives an empty result and the test goes on.
 */
#include "negozio.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <atomic>

#include "sellora/accesso/stato.h"
#include "vendite_cassa.h"

namespace prova_vendita {

namespace {

// Shared by every Negozio in the process and atomic, so fixtures built on different threads never
// get the same suffix.
std::atomic<int> progressivo{0};

QString nomeUnico()
{
    // The process id keeps names apart across test processes run side by side and the counter
    // keeps them apart within one, e.g. ven_4120_1 then ven_4120_2.
    return QStringLiteral("ven_%1_%2").arg(QCoreApplication::applicationPid()).arg(++progressivo);
}

// What every shop of the tests sells.
const char* const RigheNegozio[] = {
    "insert into prog (idprog, prnumero, prdata) values ('magaz', 0, '')",
    "insert into prog (idprog, prnumero, prdata) values ('xx', 0, '')",
    "insert into prog (idprog, prnumero, prdata) values ('mm', 0, '')",
    "insert into prog (idprog, prnumero, prdata) values ('xx1', 0, '')",
    "insert into prog (idprog, prnumero, prdata) values ('xx2', 0, '')",
    "insert into prog (idprog, prnumero, prdata) values ('xx3', 0, '')",
    "insert into prog (idprog, prnumero, prdata) values ('co1', 0, '')",
    "insert into codici_iva (ID, codice_iva, aliq_iva, des_iva) values (1, '22', 22, 'Aliquota 22%')",
    "insert into codici_iva (ID, codice_iva, aliq_iva, des_iva) values (2, '10', 10, 'Aliquota 10%')",
    "insert into codici_iva (ID, codice_iva, aliq_iva, des_iva) values (3, '4', 4, 'Aliquota 4%')",
    "insert into codici_iva (ID, codice_iva, aliq_iva, des_iva) values (4, 'E', 0, 'Esente')",
    "insert into magazanag (codice, codice_barre, descrizione, iva, categoria, libero1, libero2) "
    "values ('A100', '8000000000017', 'PENNA BLU', '22', 'CANC', 'L1', 'L2')",
    "insert into magazanag (codice, codice_barre, descrizione, iva, categoria) "
    "values ('B200', '8001234567890', 'PANE', '4', 'ALIM')",
    "insert into magazanag (codice, codice_barre, descrizione, iva) values ('C300', '', 'LIBRO', 'E')",
    "insert into magazanag (codice, codice_barre, descrizione, iva) values ('L''ABC', '', 'ARTICOLO CON APOSTROFO', '10')",
    "insert into magazanag (codice, codice_barre, descrizione, iva) values ('NOPREZZO', '', 'SENZA LISTINO', '22')",
    "insert into magazlistini (codice, numero, listino) values ('A100', 1, 1.20)",
    "insert into magazlistini (codice, numero, listino) values ('A100', 2, 1.10)",
    "insert into magazlistini (codice, numero, listino) values ('B200', 1, 2.35)",
    "insert into magazlistini (codice, numero, listino) values ('C300', 1, 10.00)",
    "insert into magazlistini (codice, numero, listino) values ('L''ABC', 1, 12.20)",
    "insert into magazvalori (codice, magazzino, es_finale, disponibilita) values ('A100', 1, 100, 100)",
    "insert into magazvalori (codice, magazzino, es_finale, disponibilita) values ('B200', 1, 100, 100)",
    "insert into magazvalori (codice, magazzino, es_finale, disponibilita) values ('C300', 1, 100, 100)",
    "insert into magazvalori (codice, magazzino, es_finale, disponibilita) values ('L''ABC', 1, 100, 100)",
};

}  // namespace

Negozio::Negozio(bool postgres, const QString& localeServer)
    : DatabaseModello(postgres, nomeUnico(), localeServer)
{
    // The rows after the first one that completa rejects are not inserted.
    for (const char* r : RigheNegozio)
        if (!completa(QString::fromUtf8(r)))
            return;
}

Negozio::~Negozio()
{
    // Drops whatever connection the shared state holds, such as the one apriStato put there, so it
    // does not outlive this database.
    sellora::Stato.Connessione.reset();
}

std::unique_ptr<db::Connessione> Negozio::apri(int timeoutComando) const
{
    auto c = std::make_unique<db::Connessione>();
    // EXPECT, not ASSERT: the connection is returned even when it did not open, so a caller that
    // goes on must check it.
    EXPECT_TRUE(c->apri(parametri(timeoutComando))) << c->ultimoErrore().toStdString();
    return c;
}

bool Negozio::apriStato()
{
    using sellora::Stato;
    // The folder is given with a trailing slash.
    Stato.cartella_app = cartella() + QLatin1Char('/');
    Stato.Connessione = apri();
    Stato.anno_esercizio = QString::number(QDate::currentDate().year());
    // The date mask ends with the fiscal year, which is the current one, leaving day and month to
    // fill.
    Stato.maschera_data = QStringLiteral("__/__/") + Stato.anno_esercizio;
    Stato.magazzino_corrente = 1;
    Stato.Parametri.max_ricerca = 100;
    // True only if the new connection opened; apri has already recorded any failure.
    return Stato.Connessione->aperta();
}

void Negozio::chiudi()
{
    QSqlDatabase d = qt();
    // Closing releases the file, so the next opener finds it as after a crash.
    d.close();
}

bool Negozio::riapri()
{
    QSqlDatabase d = qt();
    // Closed first, so a connection the stopped server broke is dropped before the fresh open.
    d.close();
    return d.open();
}

QVariant Negozio::valore(const QString& testo, const QVariantList& valori)
{
    QSqlQuery q(qt());
    // Forward-only: each result is read once, in order.
    q.setForwardOnly(true);
    EXPECT_TRUE(q.prepare(testo)) << testo.toStdString() << ": " << q.lastError().text().toStdString();
    // Values bind in order to the ? placeholders.
    for (const QVariant& v : valori)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << testo.toStdString() << ": " << q.lastError().text().toStdString();
    // No row, or a failed query, gives an invalid QVariant, which intero reads as 0.
    return q.next() ? q.value(0) : QVariant();
}

qint64 Negozio::intero(const QString& testo, const QVariantList& valori)
{
    return valore(testo, valori).toLongLong();
}

comune::Fisso Negozio::fisso(const QString& testo, const QVariantList& valori)
{
    const QVariant v = valore(testo, valori);
    comune::Fisso f;
    // Tried as text first, so an exact decimal the driver returns as a string keeps all its
    // digits; only a value that does not parse goes through a double.
    if (!comune::Fisso::daTesto(v.toString(), &f))
        f = comune::Fisso::daDouble(v.toDouble());
    return f;
}

QStringList Negozio::righe(const QString& testo, const QVariantList& valori)
{
    QStringList r;
    QSqlQuery q(qt());
    q.setForwardOnly(true);
    EXPECT_TRUE(q.prepare(testo)) << testo.toStdString() << ": " << q.lastError().text().toStdString();
    for (const QVariant& v : valori)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << testo.toStdString() << ": " << q.lastError().text().toStdString();
    while (q.next()) {
        QStringList campi;
        // Columns are counted from the record, so select * gives every column in its table order.
        for (int i = 0; i < q.record().count(); ++i)
            campi << q.value(i).toString();
        // Columns joined by '|': null and empty text both become nothing, so a snapshot does not
        // tell them apart.
        r << campi.join(QLatin1Char('|'));
    }
    return r;
}

QStringList istantanea(Negozio& n)
{
    QStringList s;
    // Each table is ordered by its key, so two snapshots of the same data compare equal line by
    // line.
    s << n.righe(QStringLiteral("select idprog, prnumero, prdata from prog order by idprog"));
    s << n.righe(QStringLiteral("select * from Mov_magazzino order by idmov_magazzino"));
    s << n.righe(QStringLiteral("select * from documenti order by iddocumento"));
    s << n.righe(QStringLiteral("select * from documenti_righe order by iddocumenti_riga"));
    s << n.righe(QStringLiteral("select * from documenti_iva order by iddocumenti_iva"));
    // The stock value at its column's scale: the embedded engine keeps a fixed-point
    // column as a binary double, where amounts added once as their exact sum and added one
    // by one differ past the fourth decimal (the program reads four).
    s << n.righe(QStringLiteral("select codice, magazzino, es_finale, disponibilita, ordinato, impegnato, scarico, "
                                "round(val_scarico, 4), data_ult_vend from magazvalori order by codice, magazzino"));
    return s;
}

void controllaNumerazione(Negozio& n, qint64 ricevute)
{
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), ricevute);
    // Receipt keys run from 100001 up, one per receipt: with 3 receipts, three distinct keys from
    // 100001 to 100003 mean none is missing or taken twice.
    EXPECT_EQ(n.intero(QStringLiteral("select count(distinct RR) from documenti")), ricevute);
    // With no documents, min and max are null and read as 0.
    EXPECT_EQ(n.intero(QStringLiteral("select min(RR) from documenti")), ricevute > 0 ? 100001 : 0);
    EXPECT_EQ(n.intero(QStringLiteral("select max(RR) from documenti")), ricevute > 0 ? 100000 + ricevute : 0);
    // co1 holds the last receipt number and xx1 the last document id; both match the count because
    // the counters start at 0 and ids leave no gap.
    EXPECT_EQ(n.intero(QStringLiteral("select prnumero from prog where idprog = 'co1'")), ricevute);
    EXPECT_EQ(n.intero(QStringLiteral("select prnumero from prog where idprog = 'xx1'")), ricevute);
    // mm, xx2 and xx3 must each equal the highest id of their table, 0 for an empty table through
    // coalesce.
    EXPECT_EQ(n.intero(QStringLiteral("select prnumero from prog where idprog = 'mm'")),
              n.intero(QStringLiteral("select coalesce(max(idmov_magazzino), 0) from Mov_magazzino")));
    EXPECT_EQ(n.intero(QStringLiteral("select prnumero from prog where idprog = 'xx2'")),
              n.intero(QStringLiteral("select coalesce(max(iddocumenti_riga), 0) from documenti_righe")));
    EXPECT_EQ(n.intero(QStringLiteral("select prnumero from prog where idprog = 'xx3'")),
              n.intero(QStringLiteral("select coalesce(max(iddocumenti_iva), 0) from documenti_iva")));
    // One stock movement per document row, so every row the counters post must be an article with
    // stock.
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti_righe")),
              n.intero(QStringLiteral("select count(*) from Mov_magazzino")));
}

void controllaMagazzino(Negozio& n, double iniziale)
{
    for (const ArticoloCassa& a : ArticoliCassa) {
        // Names the article in any failure below.
        SCOPED_TRACE(a.codice);
        const QVariantList c{QString::fromUtf8(a.codice)};
        const double q = n.valore(QStringLiteral("select sum(Quantita) from Mov_magazzino where Codice = ?"), c).toDouble();
        // Each article must have sold, so the checks cannot pass on a stock row nothing touched.
        EXPECT_GT(q, 0);
        // Quantities are compared as doubles, within the few units of rounding EXPECT_DOUBLE_EQ
        // allows.
        EXPECT_DOUBLE_EQ(n.valore(QStringLiteral("select scarico from magazvalori where codice = ?"), c).toDouble(), q);
        EXPECT_DOUBLE_EQ(n.valore(QStringLiteral("select es_finale from magazvalori where codice = ?"), c).toDouble(),
                         iniziale - q);
        EXPECT_DOUBLE_EQ(n.valore(QStringLiteral("select disponibilita from magazvalori where codice = ?"), c).toDouble(),
                         iniziale - q);
        // Values are compared as Fisso, so the stock value must equal the sum of the movement
        // values at fixed-point precision.
        EXPECT_EQ(n.fisso(QStringLiteral("select val_scarico from magazvalori where codice = ?"), c),
                  n.fisso(QStringLiteral("select sum(Valore) from Mov_magazzino where Codice = ?"), c));
    }
}

}  // namespace prova_vendita
