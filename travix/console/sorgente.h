// What the main window reads of the source installation, through the archive layer:
// the company list of "dataz" by its second index, the years whose "ct" archive exists,
// the company check of a request, and the run state the import starts from.
#pragma once

#include <QString>
#include <QStringList>

namespace travix::sorgente {

// Wires the archive layer's message box to Messaggio and its run-log line to the run log.
void installaUscite();

void impostaCartellaArchivi(const QString& cartella);  // ends with the separator
QString cartellaArchivi();
void impostaAzienda(const QString& codice, const QString& anno);
void impostaServer(const QString& server, const QString& modello);
QString nomeServer();
QString databaseModello();

// The company names of "dataz" in the order of its second index. Nothing is reported:
// an archive that cannot be opened or read gives what was read so far.
// chiaveRecord receives the primary key of the last record read.
QStringList elencoAziende(QString& chiaveRecord);

// Reads the company back by its name (a failed read is reported as an archive error),
// then the years 1990 to 2030, as four digits, whose "ct" archive of that company opens.
// chiaveRecord receives the company code.
QStringList anniAzienda(const QString& azienda, QString& chiaveRecord);

// The company check of a request: true when the company reads back by its name, with its
// code in codice. "dataz" is closed whatever the outcome.
bool leggiAzienda(const QString& azienda, QString& codice);

}  // namespace travix::sorgente
