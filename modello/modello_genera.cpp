// Builds the embedded model database: modello_genera FILE.mdf
// The file is made afresh (an older one is replaced), so the build always ships the
// schema of the current description.
#include "modello/modello.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList argomenti = app.arguments();
    if (argomenti.size() != 2) {
        err << "Uso: modello_genera FILE.mdf\n";
        return 2;
    }
    const QString file = argomenti[1];
    const QString temporaneo = file + ".nuovo";
    QFile::remove(temporaneo);

    bool ok = false;
    QString errore;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "modello_genera");
        db.setDatabaseName(temporaneo);
        // A plain connection: the file's indexes are in the engine's own order of texts,
        // as every SQLite tool keeps them.
        if (!db.open()) {
            errore = db.lastError().text();
        } else {
            ok = modello::creaModello(db, false, &errore);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase("modello_genera");

    // The finished file replaces the old one only when it is complete.
    if (ok && QFile::exists(file) && !QFile::remove(file)) {
        ok = false;
        errore = "impossibile sostituire " + file;
    }
    if (ok && !QFile::rename(temporaneo, file)) {
        ok = false;
        errore = "impossibile scrivere " + file;
    }
    if (!ok) {
        QFile::remove(temporaneo);
        err << "modello_genera: " << errore << "\n";
        return 1;
    }
    return 0;
}
