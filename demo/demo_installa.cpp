// demo_installa CARTELLA: lays the demo company into the program folder CARTELLA (which
// holds modello.mdf): the demo source installation under CARTELLA/demo_archivi, imported
// by the importer's own run into the company database "demo", then the articles, prices
// and stock of a small shop, and www preselecting it at log-on. Does nothing when
// CARTELLA already holds demo.mdf. Boxes the run would have shown go to stderr; any of
// them fails the installation, which then leaves no database behind.
#include "demo/installa.h"
#include "piattaforma/ui/processo.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv) {
    // A file size limit fails the write, which the installation reports, instead of
    // killing the process half way.
    ui::ignoraLimiteDimensioneFile();
    // The importer's code runs with a graphical application but shows no window: it
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("demo_installa"));
    QTextStream err(stderr);
    QTextStream out(stdout);
    const QStringList argomenti = app.arguments().mid(1);
    if (argomenti.size() != 1) {
        err << "uso: demo_installa CARTELLA\n";
        return 2;
    }
    const QString cartella = QDir(argomenti.first()).absolutePath();
    QString errore;
    const auto esito = demo::InstallaDemo(cartella, &errore, [&err](const QString& riga) {
        err << "demo_installa: " << riga << "\n";
        err.flush();
    });
    switch (esito) {
    case demo::EsitoInstallazione::GiaPresente:
        out << "L'azienda dimostrativa \"" << demo::NomeDatabaseDemo << "\" esiste già in " << cartella << "\n";
        return 0;
    case demo::EsitoInstallazione::Installata:
        out << "Azienda dimostrativa \"" << demo::NomeDatabaseDemo << "\" creata in " << cartella << "\n";
        return 0;
    case demo::EsitoInstallazione::Fallita:
        break;
    }
    err << "demo_installa: azienda dimostrativa non creata: " << errore << "\n";
    return 1;
}
