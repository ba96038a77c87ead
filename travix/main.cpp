// Travix: imports one company and one year of the older product's archives into a new
// company database created from the model database.
#include "travix/console/form1.h"
#include "travix/console/messaggio.h"

#include <QApplication>

#include "piattaforma/ui/processo.h"

int main(int argc, char** argv) {
    ui::ignoraLimiteDimensioneFile();
    QApplication app(argc, argv);
    QApplication::setApplicationName(travix::TitoloApplicazione);
    travix::InstallaMessagg();
    // The program folder is the executable's: model databases, serv.dat, the new
    // database's files and the reports live there.
    travix::Form1 finestra(QCoreApplication::applicationDirPath());
    finestra.show();
    return app.exec();
}
