// The server's bulk load: a row loaded from the values the layer would bind must be the
// row the statement stores, or the load must leave the value to the statement.
#include "ambiente.h"

#include "piattaforma/db/carico_server.h"

#include <QDate>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <limits>

using db::Connessione;
using db::Motore;

namespace {

// Each test gets a new server database with one table, valori: a text key and a column for each
// kind a transfer writes. Without a server the test is skipped before anything is created.
class Copia : public ::testing::Test {
protected:
    void SetUp() override
    {
        RICHIEDI_MOTORE(Motore::Postgres);
        ASSERT_TRUE(cartella_.isValid());
        // Members end in reverse order, so the connection c_ goes before the database and its
        // folder.
        database_ = std::make_unique<prova::Database>(Motore::Postgres, cartella_.path());
        ASSERT_TRUE(database_->creato()) << database_->errori().toStdString();
        ASSERT_TRUE(c_.apri(database_->parametri())) << prova::testo(c_.errori()).toStdString();
        // The extension comes first, because the column testo is of type citext.
        for (const char* s : {"CREATE EXTENSION IF NOT EXISTS citext",
                              "CREATE TABLE valori (chiave text PRIMARY KEY, testo citext, intero integer, "
                              "lungo bigint, doppio double precision, denaro numeric(19,4), data date)"})
            ASSERT_TRUE(c_.esegui(QString::fromLatin1(s))) << s << prova::testo(c_.errori()).toStdString();
    }

    // The column's stored text, or "<nessuna riga>".
    QString memorizzato(const QString& colonna, const QString& chiave)
    {
        QSqlQuery q(c_.qtPerIstruzioniProprie());
        // Casting to text and turning Null into '<null>' keeps a stored Null, an empty text and a
        // missing row apart.
        q.prepare(QStringLiteral("SELECT coalesce(%1::text, '<null>') FROM valori WHERE chiave = ?").arg(colonna));
        q.addBindValue(chiave);
        // This is EXPECT, not ASSERT, because an assertion cannot stand in a method that returns a
        // value.
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        return q.next() ? q.value(0).toString() : QStringLiteral("<nessuna riga>");
    }

    QTemporaryDir cartella_;
    std::unique_ptr<prova::Database> database_;
    Connessione c_;
};

TEST_F(Copia, UnValoreCaricatoEQuelloCheScriveLIstruzione)
{
    const QStringList colonne = {QStringLiteral("testo"), QStringLiteral("intero"), QStringLiteral("lungo"),
                                 QStringLiteral("doppio"), QStringLiteral("denaro"), QStringLiteral("data")};
    // There is one type per column of valori, the key first, so column k of colonne has type k +
    // 1.
    const QList<db::TipoColonna> tipi = c_.tipiColonne(QStringLiteral("valori"));
    ASSERT_EQ(tipi.size(), colonne.size() + 1) << prova::testo(c_.errori()).toStdString();
    // These are texts the load must escape (quote, backslash, tab, newline, carriage return),
    // empty and Null texts, numbers as text, a whole number past 32 bits, fractions, negative
    // zero, NaN, infinity, a bool, a date and NUL characters: 23 values on six columns, 138 pairs.
    const QList<QVariant> valori = {
        QStringLiteral("O'Neil \\ a\tcapo\nritorno\rfine àè €"),
        QStringLiteral(""),
        QStringLiteral("12"),
        QStringLiteral("12,5"),
        QStringLiteral("2024-02-29"),
        QVariant(QMetaType::fromType<QString>()),
        QVariant(),
        QVariant(int(-7)),
        QVariant(qint64(3000000000LL)),
        QVariant(51.0),
        QVariant(51.5),
        QVariant(-2.5),
        QVariant(-0.0),
        QVariant(1e15),
        QVariant(1e20),
        QVariant(1e-05),
        QVariant(0.1 + 0.2),
        QVariant(123456789.12345679),
        QVariant(std::numeric_limits<double>::quiet_NaN()),
        QVariant(std::numeric_limits<double>::infinity()),
        QVariant(true),
        QVariant(QDate(2024, 2, 29)),
        QVariant(QStringLiteral("nul\0dentro").append(QChar(u'\0'))),
    };
    int caricati = 0;
    for (qsizetype i = 0; i < valori.size(); ++i) {
        for (qsizetype k = 0; k < colonne.size(); ++k) {
            const QString& colonna = colonne.at(k);
            // For example, 2/intero is the text 12 in the integer column; with s or c before it,
            // it keys the row of each path.
            const QString caso = QStringLiteral("%1/%2").arg(i).arg(colonna);
            QByteArray riga = caso.toUtf8() + '\t';
            const qsizetype prima = riga.size();
            // A value the load leaves to the statement must leave the row as it was, and that pair
            // is tried by neither path.
            if (!db::campoCopia(riga, valori.at(i), tipi.at(k + 1), c_.qtPerIstruzioniProprie().driver())) {
                EXPECT_EQ(riga.size(), prima) << caso.toStdString();
                continue;
            }
            ++caricati;
            riga += '\n';
            QSqlQuery q(c_.qtPerIstruzioniProprie());
            q.prepare(QStringLiteral("INSERT INTO valori (chiave, %1) VALUES (?, ?)").arg(colonna));
            q.addBindValue(QStringLiteral("s") + caso);
            q.addBindValue(valori.at(i));
            // The statement may refuse the value; the load must then refuse it too, and both reads
            // give <nessuna riga>.
            const bool scritta = q.exec();
            QString perche;
            // prepend changes riga in place, so the loaded row is keyed c plus caso and sits
            // beside the statement's row under the primary key.
            const bool caricata = db::copiaDentro(c_.qtPerIstruzioniProprie(), QStringLiteral("valori"),
                                                  {QStringLiteral("chiave"), colonna}, riga.prepend('c'), &perche);
            EXPECT_EQ(caricata, scritta) << caso.toStdString() << " " << perche.toStdString() << " "
                                          << q.lastError().text().toStdString();
            EXPECT_EQ(memorizzato(colonna, QStringLiteral("c") + caso), memorizzato(colonna, QStringLiteral("s") + caso))
                << caso.toStdString();
        }
    }
    // Texts, whole numbers and fractions for decimal columns (nearly everything a
    // transfer writes) go by load.
    EXPECT_GE(caricati, 60);
}

// A refused row refuses the whole load, and the connection takes the next statement.
TEST_F(Copia, UnCaricoRifiutatoNonLasciaRigheELaConnessioneProsegue)
{
    const QStringList colonne = {QStringLiteral("chiave"), QStringLiteral("intero")};
    QString perche;
    // The uno in the second row is no integer, so the load is refused and its reason quotes the
    // value.
    EXPECT_FALSE(db::copiaDentro(c_.qtPerIstruzioniProprie(), QStringLiteral("valori"), colonne,
                                 "a\t1\nb\tuno\nc\t3\n", &perche));
    EXPECT_TRUE(perche.contains(QStringLiteral("uno"))) << perche.toStdString();
    EXPECT_TRUE(db::copiaDentro(c_.qtPerIstruzioniProprie(), QStringLiteral("valori"), colonne, "d\t4\n", &perche))
        << perche.toStdString();
    EXPECT_EQ(memorizzato(QStringLiteral("intero"), QStringLiteral("a")), QStringLiteral("<nessuna riga>"));
    EXPECT_EQ(memorizzato(QStringLiteral("intero"), QStringLiteral("d")), QStringLiteral("4"));
    QByteArray fuori;
    ASSERT_TRUE(db::copiaFuori(c_.qtPerIstruzioniProprie(), QStringLiteral("SELECT chiave, intero FROM valori"),
                               &fuori, &perche))
        << perche.toStdString();
    // copiaFuori gives the rows in the load's text format, with a tab between fields and a newline
    // after each: only d was stored.
    EXPECT_EQ(fuori, QByteArray("d\t4\n"));
}

}  // namespace
