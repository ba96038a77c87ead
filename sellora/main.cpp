// Sellora's start: the counter window loads, and its load shows the log-on first,
// modally; the counter window asks before it closes.
#include <QApplication>

#include "piattaforma/ui/processo.h"
#include "sellora/accesso/stato.h"
#include "sellora/vendita/docdoc.h"

int main(int argc, char* argv[])
{
    ui::ignoraLimiteDimensioneFile();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sellora"));

    // On every return the state is released before the application goes: its connection
    // must leave Qt's registry of connections while that still exists.
    struct Rilascio {
        ~Rilascio() { sellora::azzeraStato(); }
    } rilascio;
    vendita::DOCDOC finestra;
    if (!finestra.Form_Load())
        return 0;
    finestra.show();
    return app.exec();
}
