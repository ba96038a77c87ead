// The exit confirmation, as the counter window uses it at every attempt to close.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "comune_prova.h"
#include "sellora/accesso/esci.h"

namespace {

using prova_accesso::ProvaAccesso;
using sellora::Stato;

// A window that closes as the counter window does.
class Finestra : public QMainWindow {
protected:
    // Asks uscitaAnnullata at every close attempt; when it is true the event is ignored, so
    // close() returns false and the window stays up.
    void closeEvent(QCloseEvent* e) override
    {
        if (sellora::uscitaAnnullata(this))
            e->ignore();
        else
            e->accept();
    }
};

// Answers the next exit dialog by its button, once it is up.
void rispondi(const char* bottone, QString* domanda = nullptr)
{
    // The answer is queued before the close that opens the modal dialog, so it runs inside that
    // dialog's own event loop and finds it as the active modal widget.
    QTimer::singleShot(0, [bottone, domanda] {
        auto* d = qobject_cast<sellora::ESCI*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("  "));
        if (domanda)
            *domanda = d->findChild<QLabel*>(QStringLiteral("Label1"))->text();
        QTest::mouseClick(d->findChild<QPushButton*>(QString::fromLatin1(bottone)), Qt::LeftButton);
    });
}

class Uscita : public ProvaAccesso {};

// Each "Command3" keeps the window open and adds one beep, while annulla_uscita stays at 1 rather
// than counting up; only "Command2" records a single termination with status 0.
TEST_F(Uscita, NoTieneLaFinestraSiTermina)
{
    Finestra f;
    f.show();

    QString domanda;
    rispondi("Command3", &domanda);
    EXPECT_FALSE(f.close());
    EXPECT_EQ(domanda, QStringLiteral("Terminare il programma?"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(Stato.annulla_uscita, 1);
    EXPECT_EQ(ui::prova::beep(), 1);

    rispondi("Command3");
    EXPECT_FALSE(f.close());
    EXPECT_EQ(Stato.annulla_uscita, 1);
    EXPECT_EQ(ui::prova::beep(), 2);
    EXPECT_TRUE(terminazioni.empty());

    rispondi("Command2");
    f.close();
    EXPECT_EQ(terminazioni, std::vector<int>{0});
}

// A first answer of "Command2" terminates with status 0 and leaves annulla_uscita at 0, with no
// message box.
TEST_F(Uscita, SiAllaPrimaTermina)
{
    Finestra f;
    f.show();
    rispondi("Command2");
    f.close();
    EXPECT_EQ(terminazioni, std::vector<int>{0});
    EXPECT_EQ(Stato.annulla_uscita, 0);
    EXPECT_TRUE(ui::prova::messaggi().isEmpty());
}

}  // namespace
