// The dialog driven through its widgets on the offscreen platform: its first use and the
// settings it remembers, the searches typed into it, the row taken back, and F7 in the
// counter window's code field.
#include "banco.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/stato.h"
#include "sellora/ricerca/ricercam7.h"
#include "sellora/vendita/docdoc.h"

using namespace prova_ricerca;
using ricerca::ricercam7;
using sellora::Stato;

namespace {

template <class T = QWidget>
T* w(QWidget* d, const QString& nome)
{
    T* x = d->findChild<T*>(nome);
    EXPECT_NE(x, nullptr) << nome.toStdString();
    return x;
}
QCheckBox* campo(QWidget* d, int i) { return w<QCheckBox>(d, QStringLiteral("Check%1").arg(i)); }
QCheckBox* colonna(QWidget* d, int k) { return w<QCheckBox>(d, QStringLiteral("Checkx(%1)").arg(k)); }
QComboBox* listino(QWidget* d, int k) { return w<QComboBox>(d, QStringLiteral("Combo%1").arg(k)); }
QLineEdit* testo(QWidget* d) { return w<QLineEdit>(d, QStringLiteral("Text1")); }
QTreeView* lista(QWidget* d) { return w<QTreeView>(d, QStringLiteral("XPLV1")); }

// The widths of the fifteen columns, and the captions of the three price columns.
QString larghezze(QWidget* d)
{
    QStringList l;
    for (int i = 0; i < ricerca::NumeroColonne; ++i)
        l << QString::number(lista(d)->header()->sectionSize(i));
    return l.join(QLatin1Char(' '));
}
QString didascalieListini(QWidget* d)
{
    QStringList l;
    for (int i = 7; i < 10; ++i)
        l << lista(d)->model()->headerData(i, Qt::Horizontal).toString();
    return l.join(QLatin1Char('|'));
}
QString stato(QWidget* d)
{
    QString s;
    for (int i = 1; i <= 6; ++i)
        s += campo(d, i)->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    s += QLatin1Char('|');
    for (int k = 1; k <= 13; ++k)
        s += colonna(d, k)->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    for (int k = 1; k <= 3; ++k)
        s += QLatin1Char('|') + listino(d, k)->currentText();
    return s;
}
QStringList codici(QWidget* d)
{
    QStringList r;
    const QAbstractItemModel* m = lista(d)->model();
    for (int i = 0; i < m->rowCount(); ++i)
        r << m->index(i, 0).data().toString();
    return r;
}
QByteArray leggi(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<mancante>");
}
void cerca(QWidget* d, const QString& t)
{
    testo(d)->setFocus();
    testo(d)->clear();
    QTest::keyClicks(testo(d), t);
    QTest::keyClick(testo(d), Qt::Key_Return);
}

// The dialog without a database: what it shows and remembers.
class Impostazioni : public ::testing::Test {
protected:
    void SetUp() override
    {
        sellora::azzeraStato();
        ui::prova::avvia();
        Stato.cartella_app = dir.path() + QLatin1Char('/');
    }
    void TearDown() override
    {
        ui::prova::ferma();
        sellora::azzeraStato();
    }
    QString file(const char* nome) const { return dir.filePath(QLatin1String(nome)); }
    QTemporaryDir dir;
};

TEST_F(Impostazioni, PrimoUsoEChiusuraConEsc)
{
    Stato.testo_ricerca = QStringLiteral("XYZ");
    Stato.codice_scelto = QStringLiteral("VECCHIO");
    ricercam7 d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.objectName(), QStringLiteral("ricercam7"));
    EXPECT_EQ(d.windowTitle(), QString());
    EXPECT_EQ(Stato.codice_scelto, QString());
    EXPECT_EQ(stato(&d), QStringLiteral("111111|1000001001111|1|2|3"));
    EXPECT_EQ(larghezze(&d), QStringLiteral("110 120 0 0 0 0 0 120 0 0 120 120 120 120 15"));
    EXPECT_EQ(didascalieListini(&d), QStringLiteral("Listino 1|Listino 2|Listino 3"));
    EXPECT_EQ(lista(&d)->model()->headerData(13, Qt::Horizontal).toString(), QStringLiteral("Disponibilità"));
    EXPECT_EQ(lista(&d)->model()->headerData(14, Qt::Horizontal).toString(), QString());
    EXPECT_EQ(lista(&d)->model()->rowCount(), 0);
    EXPECT_EQ(testo(&d)->text(), QString());   // the handed-over text is not shown
    EXPECT_EQ(QApplication::focusWidget(), testo(&d));

    // Esc from any control leaves without a choice and writes both files.
    QTest::keyClicks(testo(&d), QStringLiteral("penna"));
    QTest::keyClick(colonna(&d, 4), Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(Stato.codice_scelto, QString());
    EXPECT_EQ(leggi(file("ricm.dat")), QByteArray("111111\r\n"));
    EXPECT_EQ(leggi(file("ricm2.dat")), QByteArray("1000001001111\r\n1\r\n2\r\n3\r\n"));
}

TEST_F(Impostazioni, LeSceltePassanoAllaProssimaApertura)
{
    {
        ricercam7 d;
        d.show();
        campo(&d, 1)->click();
        campo(&d, 5)->click();
        // A column box shows or hides its column at once; shown again it is 120 wide.
        colonna(&d, 3)->click();
        EXPECT_EQ(lista(&d)->header()->sectionSize(3), 120);
        colonna(&d, 1)->click();
        EXPECT_EQ(lista(&d)->header()->sectionSize(1), 0);
        lista(&d)->header()->resizeSection(3, 60);   // the user narrows it
        colonna(&d, 3)->click();
        EXPECT_EQ(lista(&d)->header()->sectionSize(3), 0);
        colonna(&d, 3)->click();
        EXPECT_EQ(lista(&d)->header()->sectionSize(3), 120);
        // Choosing a price list changes only its column's caption.
        listino(&d, 1)->setCurrentIndex(6);
        listino(&d, 3)->setCurrentIndex(49);
        EXPECT_EQ(didascalieListini(&d), QStringLiteral("Listino 7|Listino 2|Listino 50"));
        d.close();   // the window's own close command
        EXPECT_EQ(Stato.codice_scelto, QString());
    }
    EXPECT_EQ(leggi(file("ricm.dat")), QByteArray("011101\r\n"));
    ricercam7 d;
    EXPECT_EQ(stato(&d), QStringLiteral("011101|0010001001111|7|2|50"));
    EXPECT_EQ(larghezze(&d), QStringLiteral("110 0 0 120 0 0 0 120 0 0 120 120 120 120 15"));
    EXPECT_EQ(didascalieListini(&d), QStringLiteral("Listino 7|Listino 2|Listino 50"));
}

TEST_F(Impostazioni, FileDanneggiatiOIllegibili)
{
    struct Caso {
        QByteArray ricm, ricm2;
        const char* stato;
        const char* larghezze;
    };
    const Caso casi[] = {
        {QByteArray("\xff\xfe\x00garbage", 10), QByteArray(100000, 'x'), "000000|0000000000000|1|2|3",
         "110 0 0 0 0 0 0 0 0 0 0 0 0 0 15"},
        {"11", "0110000000000\r\n7\r\n0\r\n51", "110001|0110000000000|7|2|3",
         "110 0 120 120 0 0 0 0 0 0 0 0 0 0 15"},
    };
    for (const Caso& c : casi) {
        QFile a(file("ricm.dat")), b(file("ricm2.dat"));
        ASSERT_TRUE(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
        a.write(c.ricm);
        b.write(c.ricm2);
        a.close();
        b.close();
        ricercam7 d;
        EXPECT_EQ(stato(&d), QString::fromLatin1(c.stato));
        EXPECT_EQ(larghezze(&d), QString::fromLatin1(c.larghezze));
    }
    // A settings file that cannot be opened (a folder in its place) leaves the defaults,
    // and the closing still ends even though it cannot write it.
    QFile::remove(file("ricm.dat"));
    QFile::remove(file("ricm2.dat"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ricm.dat")));
    ricercam7 d;
    d.show();
    EXPECT_EQ(stato(&d), QStringLiteral("111111|1000001001111|1|2|3"));
    QTest::keyClick(testo(&d), Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(leggi(file("ricm2.dat")), QByteArray("1000001001111\r\n1\r\n2\r\n3\r\n"));
}

// The dialog on a company database, on both engines.
class Dialogo : public SuMotore {};

TEST_P(Dialogo, RicercheDallaCasellaDiTesto)
{
    Banco b(GetParam());
    RICHIEDE_BANCO(b);
    b.apriStato();
    ricercam7 d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));

    cerca(&d, QStringLiteral("  penna   "));
    EXPECT_EQ(testo(&d)->text(), QStringLiteral("penna"));
    EXPECT_EQ(codici(&d), (QStringList{"PEN01", "PEN02", "pen03"}));
    const QAbstractItemModel* m = lista(&d)->model();
    EXPECT_EQ(m->index(0, 7).data().toString(), QStringLiteral("1,50"));
    EXPECT_EQ(m->index(0, 7).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(m->index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

    // More than three words: the message with an empty title; the rows stay.
    cerca(&d, QStringLiteral("uno  due tre   quattro"));
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    const ui::Messaggio& msg = ui::prova::messaggi().first();
    EXPECT_EQ(msg.testo, QStringLiteral("Si possono ricercare massimo 3 parole"));
    EXPECT_EQ(msg.stile, ui::Stile::Ok | ui::Stile::Esclamazione);
    EXPECT_EQ(msg.titolo, QString());
    EXPECT_EQ(ui::prova::beep(), 0);
    EXPECT_EQ(testo(&d)->text(), QStringLiteral("uno due tre quattro"));
    EXPECT_EQ(codici(&d).size(), 3);

    // An empty box ignores Enter; one word with every field box off searches nothing.
    cerca(&d, QString());
    EXPECT_EQ(codici(&d).size(), 3);
    for (int i = 1; i <= 6; ++i)
        campo(&d, i)->setChecked(false);
    cerca(&d, QStringLiteral("matita"));
    EXPECT_EQ(codici(&d).size(), 3);
    // Two words still search the description.
    cerca(&d, QStringLiteral("matita hb"));
    EXPECT_EQ(codici(&d), QStringList{"MAT01"});
    cerca(&d, QStringLiteral("legno hb"));
    EXPECT_EQ(codici(&d), QStringList());

    // A price list chosen after the search changes the caption, not the prices listed.
    listino(&d, 1)->setCurrentIndex(1);
    campo(&d, 1)->setChecked(true);
    cerca(&d, QStringLiteral("PEN01"));
    EXPECT_EQ(m->index(0, 7).data().toString(), QStringLiteral("1.234,57"));
    listino(&d, 1)->setCurrentIndex(49);
    EXPECT_EQ(m->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Listino 50"));
    EXPECT_EQ(m->index(0, 7).data().toString(), QStringLiteral("1.234,57"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A search the embedded engine refuses (a pattern longer than it takes) empties the list
// and says that the search was not made, with the engine's reason; the server takes the
// same text and finds nothing, which the empty list says.
TEST_P(Dialogo, RicercaRifiutataDalDatabase)
{
    Banco b(GetParam());
    RICHIEDE_BANCO(b);
    b.apriStato();
    ricercam7 d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    cerca(&d, QStringLiteral("penna"));
    ASSERT_EQ(codici(&d).size(), 3);

    testo(&d)->setText(QString(30000, QChar(u'è')));
    QTest::keyClick(testo(&d), Qt::Key_Return);
    EXPECT_EQ(codici(&d), QStringList());
    if (b.postgres()) {
        EXPECT_TRUE(ui::prova::messaggi().isEmpty());
    } else {
        ASSERT_EQ(ui::prova::messaggi().size(), 1);
        const ui::Messaggio& msg = ui::prova::messaggi().first();
        EXPECT_TRUE(msg.testo.startsWith(QStringLiteral("La ricerca non è stata eseguita.\n"))) << msg.testo.toStdString();
        EXPECT_GT(msg.testo.size(), 40);   // the engine's reason follows
        EXPECT_EQ(msg.stile, ui::Stile::Esclamazione);
        EXPECT_EQ(msg.titolo, QStringLiteral("Errore"));
        EXPECT_EQ(ui::prova::beep(), 1);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    cerca(&d, QStringLiteral("penna"));
    EXPECT_EQ(codici(&d).size(), 3);
}

// A row is taken by Enter on the list or by a double click; its code comes back with a
// single ampersand.
TEST_P(Dialogo, LaRigaPresaRestituisceIlCodice)
{
    Banco b(GetParam());
    RICHIEDE_BANCO(b);
    b.apriStato();
    for (const bool doppioClic : {false, true}) {
        ricercam7 d;
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        cerca(&d, QStringLiteral("servizi"));
        ASSERT_EQ(codici(&d), QStringList{"R&&S"});
        QTreeView* l = lista(&d);
        const QModelIndex riga = l->model()->index(0, 1);
        if (doppioClic) {
            // A double click as the mouse gives it: a click, then the second press.
            QCoreApplication::processEvents();   // the list lays its rows out
            const QPoint punto = l->visualRect(riga).center();
            QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, punto);
            QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, punto);
        } else {
            l->setFocus();
            l->setCurrentIndex(riga);
            QTest::keyClick(l, Qt::Key_Return);
        }
        EXPECT_FALSE(d.isVisible()) << doppioClic;
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(Stato.codice_scelto, QStringLiteral("R&S")) << doppioClic;
        EXPECT_EQ(leggi(b.cartella() + QStringLiteral("ricm.dat")), QByteArray("111111\r\n"));
    }
}

// F7 in the counter window's code field opens the search; the code taken goes into the
// field, and leaving without a choice empties it.
TEST_P(Dialogo, F7DalCampoCodice)
{
    Banco b(GetParam());
    RICHIEDE_BANCO(b);
    b.apriStato();
    vendita::DOCDOC::impostaAccesso([] { return true; });
    vendita::DOCDOC f;
    ASSERT_TRUE(f.Form_Load());
    f.show();
    auto* codice = f.findChild<QLineEdit*>(QStringLiteral("Codice"));
    ASSERT_NE(codice, nullptr);
    codice->setFocus();
    QTest::keyClicks(codice, QStringLiteral("QUA"));

    bool aperto = false;
    QTimer::singleShot(0, [&aperto] {
        auto* d = qobject_cast<ricercam7*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        aperto = true;
        EXPECT_EQ(testo(d)->text(), QString());
        cerca(d, QStringLiteral("l'albero"));
        QTreeView* l = lista(d);
        l->setFocus();
        l->setCurrentIndex(l->model()->index(0, 0));
        QTest::keyClick(l, Qt::Key_Return);
    });
    QTest::keyClick(codice, Qt::Key_F7);
    EXPECT_TRUE(aperto);
    EXPECT_EQ(Stato.testo_ricerca, QStringLiteral("QUA"));
    EXPECT_EQ(codice->text(), QStringLiteral("L'ALB"));

    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<ricercam7*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        QTest::keyClicks(testo(d), QStringLiteral("penna"));
        QTest::keyClick(testo(d), Qt::Key_Escape);
    });
    QTest::keyClick(codice, Qt::Key_F7);
    EXPECT_EQ(codice->text(), QString());
    vendita::DOCDOC::impostaAccesso({});
}

INSTANTIATE_TEST_SUITE_P(Motori, Dialogo, ::testing::Bool(), nomeMotore);

}  // namespace
