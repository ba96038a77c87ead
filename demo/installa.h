// The demo company of a program folder: a company database "demo" that the counter can
// sell on at once.
//
// It is made the way a user would make it: the demo source installation is written under
// the program folder, and its first company is imported by the importer's own run (new
// database from the model, seeding, transfer), with no window and no message box. The
// run must be clean: a box it would have shown, or a line of the run log that is neither
// a step nor a count, makes the installation fail and the half-made database go.
//
// Then come the rows that no program writes and a shop needs: articles with bar codes,
// three price lists, the stock of warehouse 1, the receipt layout the model ships (the
// seeding copies only the graphic layouts), and any counter the counter window needs that
// is missing. Last, `www` preselects the demo company at log-on, and the payment texts
// (tippag.dat) and the row sound (suono.wav) are written when the folder has none.
#pragma once

#include <QDate>
#include <QString>

#include <functional>

namespace demo {

// The demo company's database, NOME.mdf in the program folder.
inline const QString NomeDatabaseDemo = QStringLiteral("demo");
// Where the demo source installation goes, under the program folder.
inline const QString CartellaArchiviDemo = QStringLiteral("demo_archivi");

enum class EsitoInstallazione {
    Installata,   // the demo company was made now
    GiaPresente,  // the program folder already holds demo.mdf: nothing was touched
    Fallita,      // nothing of the database stays; the reason is in *errore
};

// One article of the demo shop, with its prices in lists 1 to 3 (0: no price in that
// list, the clerk types it) and its stock in warehouse 1.
struct ArticoloDemo {
    const char* codice;
    const char* codice_barre;
    const char* descrizione;
    const char* descrizione2;
    const char* iva;
    const char* categoria;
    const char* unita_mis;
    double peso;
    double listini[3];
    double giacenza;
};

// The articles the demo company sells.
const ArticoloDemo* ArticoliDemo(int* quanti);

// Makes the demo company in `cartellaProgramma`, which must hold modello.mdf (the model
// file, or its marker when serv.dat names a server: the company is then made on that
// server, with the server's own authentication, as Travix makes it). On a server a
// demo.mdf whose database the server no longer has is a failure, and stays as it is; one
// whose database is there (another till's folder of the server) gets the www, tippag.dat
// and suono.wav that the folder lacks. A demo company whose import never completed (an
// installation cut off) is deleted and made again; on a server only while no other
// session is on it. The company year is the year of
// `oggi`, so the counter's date check accepts today's sales: the installation is written
// for that year and the one before, and that year is imported (the year the importer
// itself proposes). Every box the run would have shown and every problem goes to
// `avviso` (stderr in the program).
EsitoInstallazione InstallaDemo(const QString& cartellaProgramma, QString* errore,
                                const std::function<void(const QString&)>& avviso = {},
                                const QDate& oggi = QDate::currentDate());

}  // namespace demo
