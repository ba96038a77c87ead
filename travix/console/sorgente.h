// What the main window reads of the source installation, through the archive layer and
// its run state (archivi::stato): the company list of "dataz" by its second index, the
// years whose "ct" archive exists, and the company check of a request.
#pragma once

#include <QString>
#include <QStringList>

namespace travix::sorgente {

// Points the archive layer's message box at Messaggio. (Its run-log lines already go to
// the run log, which the window installs itself into.)
void installaUscite();

// The company names of "dataz" in the order of its second index. An archive that is
// there but cannot be opened or read gives what was read so far, and *guasto (when given)
// names the file and the reason; "" otherwise.
QStringList elencoAziende(QString* guasto = nullptr);

// Reads the company back by its name (a failed read is reported as an archive error),
// then gives the years 1990 to 2030, as four digits, whose "ct" archive of that company
// opens. stato.ChiaveRecord is left with the company code.
QStringList anniAzienda(const QString& azienda);

// The company check of a request: true when the company reads back by its name, its code
// then in stato.ChiaveRecord. "dataz" is closed whatever the outcome.
bool leggiAzienda(const QString& azienda);

}  // namespace travix::sorgente
