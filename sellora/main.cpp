// Sellora's start: the log-on comes first, modally, before the counter window finishes
// loading; the counter window asks before it closes.
#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>

#include "sellora/accesso/aspetto.h"
#include "sellora/accesso/esci.h"
#include "sellora/accesso/login.h"
#include "sellora/accesso/stato.h"

namespace {

// Stands in for the counter window until it is built: its caption, its background and
// its closing protocol.
class FinestraBanco : public QMainWindow {
public:
    FinestraBanco()
    {
        setObjectName(QStringLiteral("Form1"));
        setWindowTitle(QStringLiteral("Sellora  -   scarico interno/corrispettivo ric.fiscale"));
        sellora::aspetto::sfondo(this, sellora::aspetto::SfondoFinestra);
        resize(sellora::aspetto::pixel(10080, this), sellora::aspetto::pixel(8115, this));
    }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        if (sellora::uscitaAnnullata(this))
            e->ignore();
        else
            e->accept();
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sellora"));

    FinestraBanco finestra;
    {
        sellora::LOGIN accesso(QCoreApplication::applicationDirPath());
        if (accesso.exec() != QDialog::Accepted)
            return 0;
    }
    sellora::aspetto::centra(&finestra);
    finestra.show();
    const int esito = app.exec();
    sellora::Stato.Connessione.reset();
    return esito;
}
