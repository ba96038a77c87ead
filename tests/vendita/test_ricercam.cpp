// The quick pickers: the list from the typed text on, the line layout, the code taken back.
#include "vendita_prova.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include "sellora/vendita/docdoc.h"
#include "sellora/vendita/ricercam.h"

using namespace prova_vendita;
using vendita::Ricercam;

namespace {

class Pickers : public SuMotore {
protected:
    QStringList righe(Ricercam& r)
    {
        QStringList t;
        auto* l = r.findChild<QListWidget*>(QStringLiteral("List1"));
        for (int i = 0; i < l->count(); ++i)
            t << l->item(i)->text();
        return t;
    }
    QListWidget* lista(Ricercam& r) { return r.findChild<QListWidget*>(QStringLiteral("List1")); }
};

TEST_P(Pickers, ListsFromTheTypedTextOnAndTakesTheCodeBack)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    ASSERT_TRUE(n.apriStato());

    sellora::Stato.testo_ricerca = QStringLiteral("PAN");
    Ricercam perDescrizione(Ricercam::Tipo::PerDescrizione);
    EXPECT_EQ(perDescrizione.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
              QStringLiteral("Descrizione").leftJustified(31) + QStringLiteral("Codice"));
    EXPECT_EQ(righe(perDescrizione),
              (QStringList{QStringLiteral("PANE").leftJustified(31) + QStringLiteral("B200"),
                           QStringLiteral("PENNA BLU").leftJustified(31) + QStringLiteral("A100"),
                           QStringLiteral("SENZA LISTINO").leftJustified(31) + QStringLiteral("NOPREZZO")}));
    EXPECT_EQ(lista(perDescrizione)->currentRow(), 0);
    lista(perDescrizione)->setCurrentRow(1);
    QTest::keyClick(lista(perDescrizione), Qt::Key_Return);
    EXPECT_EQ(sellora::Stato.codice_scelto, QStringLiteral("A100"));

    sellora::Stato.testo_ricerca = QStringLiteral("c");
    Ricercam perCodice(Ricercam::Tipo::PerCodice);
    EXPECT_EQ(righe(perCodice),
              (QStringList{QStringLiteral("C300").leftJustified(14) + QStringLiteral("LIBRO"),
                           QStringLiteral("L'ABC").leftJustified(14) + QStringLiteral("ARTICOLO CON APOSTROFO"),
                           QStringLiteral("NOPREZZO").leftJustified(14) + QStringLiteral("SENZA LISTINO")}));
    emit lista(perCodice)->itemDoubleClicked(lista(perCodice)->item(0));
    EXPECT_EQ(sellora::Stato.codice_scelto, QStringLiteral("C300"));

    // A quote in the search text is an ordinary character.
    sellora::Stato.testo_ricerca = QStringLiteral("L'");
    Ricercam apostrofo(Ricercam::Tipo::PerCodice);
    ASSERT_FALSE(righe(apostrofo).isEmpty());
    EXPECT_TRUE(righe(apostrofo).first().startsWith(QStringLiteral("L'ABC")));

    // No code or description holds a NUL (a server text cannot): the list starts where
    // the text before it would put it, on both engines, and the database refuses nothing.
    sellora::Stato.testo_ricerca = QStringLiteral("PAN") + QChar(u'\0') + QStringLiteral("X");
    Ricercam conNul(Ricercam::Tipo::PerDescrizione);
    ASSERT_FALSE(righe(conNul).isEmpty());
    EXPECT_TRUE(righe(conNul).first().startsWith(QStringLiteral("PANE")));
    EXPECT_TRUE(ui::prova::messaggi().isEmpty());

    // Esc leaves without a choice.
    Ricercam esc(Ricercam::Tipo::PerCodice);
    QTest::keyClick(lista(esc), Qt::Key_Escape);
    EXPECT_EQ(sellora::Stato.codice_scelto, QString());
    EXPECT_TRUE(ui::prova::messaggi().isEmpty());
}

TEST_P(Pickers, RowLimitAndOverlongValues)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    ASSERT_TRUE(n.apriStato());
    const QString lunga = QStringLiteral("DESCRIZIONE CHE NON STA NELLA SUA COLONNA");
    n.sql(QStringLiteral("insert into magazanag (codice, descrizione) values ('ZZLUNGOCODICE1234', ?)"), {lunga});
    n.sql(QStringLiteral("insert into magazanag (codice, descrizione) values ('R&S', 'RICAMBI & SERVIZI')"));

    sellora::Stato.Parametri.max_ricerca = 2;
    sellora::Stato.testo_ricerca = QString();
    Ricercam due(Ricercam::Tipo::PerCodice);
    EXPECT_EQ(righe(due).size(), 2);

    sellora::Stato.Parametri.max_ricerca = 0;
    Ricercam nessuna(Ricercam::Tipo::PerCodice);
    EXPECT_TRUE(righe(nessuna).isEmpty());
    QTest::keyClick(lista(nessuna), Qt::Key_Return);
    EXPECT_EQ(sellora::Stato.codice_scelto, QString());

    // A description or code longer than its column is cut, not refused.
    sellora::Stato.Parametri.max_ricerca = 100;
    sellora::Stato.testo_ricerca = QStringLiteral("DESCRIZIONE");
    Ricercam desc(Ricercam::Tipo::PerDescrizione);
    ASSERT_FALSE(righe(desc).isEmpty());
    EXPECT_EQ(righe(desc).first(), lunga.left(31) + QStringLiteral("ZZLUNGOCODICE1234"));
    QTest::keyClick(lista(desc), Qt::Key_Return);
    EXPECT_EQ(sellora::Stato.codice_scelto, QStringLiteral("ZZLUNGOCODICE"));
    sellora::Stato.testo_ricerca = QStringLiteral("ZZ");
    Ricercam cod(Ricercam::Tipo::PerCodice);
    EXPECT_EQ(righe(cod).first(), QStringLiteral("ZZLUNGOCODICE1") + lunga);
    EXPECT_TRUE(ui::prova::messaggi().isEmpty());

    // "&" is shown and taken back as it is.
    sellora::Stato.testo_ricerca = QStringLiteral("R&");
    Ricercam e(Ricercam::Tipo::PerCodice);
    ASSERT_FALSE(righe(e).isEmpty());
    EXPECT_EQ(righe(e).first(), QStringLiteral("R&S").leftJustified(14) + QStringLiteral("RICAMBI & SERVIZI"));
    QTest::keyClick(lista(e), Qt::Key_Return);
    EXPECT_EQ(sellora::Stato.codice_scelto, QStringLiteral("R&S"));

    // A negative limit is an error shown in the "Errore" box; the list stays empty.
    sellora::Stato.Parametri.max_ricerca = -1;
    Ricercam negativo(Ricercam::Tipo::PerCodice);
    EXPECT_TRUE(righe(negativo).isEmpty());
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    EXPECT_EQ(ui::prova::messaggi().first().titolo, QStringLiteral("Errore"));
}

// F6 in the code field hands the typed text over and puts the chosen code back.
TEST_P(Pickers, OpenedFromTheCodeField)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    ASSERT_TRUE(n.apriStato());
    vendita::DOCDOC::impostaAccesso([] { return true; });
    vendita::DOCDOC f;
    ASSERT_TRUE(f.Form_Load());
    f.show();
    auto* codice = f.findChild<QLineEdit*>(QStringLiteral("Codice"));
    codice->setFocus();
    QTest::keyClicks(codice, QStringLiteral("B"));
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<Ricercam*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        auto* l = d->findChild<QListWidget*>(QStringLiteral("List1"));
        l->setCurrentRow(1);
        QTest::keyClick(l, Qt::Key_Return);
    });
    QTest::keyClick(codice, Qt::Key_F6);
    EXPECT_EQ(sellora::Stato.testo_ricerca, QStringLiteral("B"));
    EXPECT_EQ(codice->text(), QStringLiteral("C300"));

    // F7 opens the article search; left with Esc, it leaves the field empty.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    QTest::keyClick(codice, Qt::Key_F7);
    EXPECT_EQ(codice->text(), QString());
    vendita::DOCDOC::impostaAccesso({});
}

INSTANTIATE_TEST_SUITE_P(Motori, Pickers, ::testing::Bool(), nomeMotore);

}  // namespace
