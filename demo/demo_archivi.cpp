// demo_archivi CARTELLA [ANNO...]: writes a small source installation into CARTELLA,
// through our own ISAM library, for trying the importer by hand: two companies, the
// first with every archive the importer reads for each year given (by default 2023 and
// 2024). Archives already in the folder are written over record by record.
#include "demo/installazione_demo.h"
#include "piattaforma/isam/isam.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList argomenti = app.arguments().mid(1);
    if (argomenti.isEmpty()) {
        err << "uso: demo_archivi CARTELLA [ANNO...]\n";
        return 2;
    }
    QStringList anni = argomenti.mid(1);
    static const QRegularExpression quattroCifre(QStringLiteral("^(19|20)\\d\\d$"));
    for (const QString& a : anni) {
        if (!quattroCifre.match(a).hasMatch()) {
            err << "anno non valido: " << a << " (quattro cifre, dal 1900 al 2099)\n";
            return 2;
        }
    }
    if (anni.isEmpty())
        anni = demo::AnniDemo;
    const QString cartella = QDir(argomenti.first()).absolutePath();
    const int esito = demo::ScriviInstallazioneDemo(cartella, anni);
    if (esito != 0) {
        err << "archivi non scritti: stato " << esito << " (" << isam::UltimoErrore() << ")\n";
        return 1;
    }
    QTextStream(stdout) << "Installazione d'esempio scritta in " << cartella << "\n";
    return 0;
}
