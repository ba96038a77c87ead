// The till's files on the disk, apart from what they mean: their names, the lock that
// makes one program their writer, a record written whole and durably or read back, the
// notes beside it, and a file that cannot be read set aside. Every file is its own system
// user's alone (0600) from the moment it is created: the marks it holds settle the
// postings of this till only. Every step is checked where it happens and its system error
// given back; what the steps mean to the clerk is the kept sale's (sospesa.h).
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "sellora/vendita/registrazione.h"

class QLockFile;

namespace db {
class Connessione;
}

namespace vendita {

// The company database a kept sale belongs to: the server as serv.dat names it
// ("(locale)" for the embedded engine) and the database's name.
// The same database is also known by what the server says of it (identita), whatever
// name serv.dat gives the server; "" where it was not read (a file of the last version,
// the embedded engine).
struct DatabaseSospesa {
    QString server;
    QString database;
    QString identita = {};
    static DatabaseSospesa di(const db::Connessione& c);
    bool operator==(const DatabaseSospesa& o) const { return server == o.server && database == o.database; }
    // The same database as o, under another name of its server, as what the server says of
    // both tells.
    bool stessoDatabase(const DatabaseSospesa& o) const
    {
        return database == o.database && !identita.isEmpty() && identita == o.identita;
    }
};

// How far a record's write in the till's file went: not at all (the file holds what it
// held), in place but its folder not synced (a power cut may bring back what it held), or
// whole and durable; and, where it fell short, the system's error and whether it was the
// record's replacement of the file that was refused.
enum class Scrittura { NonFatta, NonSincronizzata, Fatta };
struct EsitoScrittura {
    Scrittura esito = Scrittura::NonFatta;
    int errore = 0;
    bool sostituzione = false;
};

namespace filecassa {

// The names of this version's files ("vendita_sospesa-AZIENDA-HOST-UTENTE.json"), each
// name written so that two different names never give one file, on any file system; and
// the beginning and end of the last version's names, which folded every character outside
// [A-Za-z0-9.-] and so could give two companies one file.
extern const QString InizioFile;
extern const QString InizioFileVecchio;
extern const QString Estensione;
QString nome(const QString& database, const QString& computer, const QString& utente);
QString nome(const QString& database);
// What follows the company in this till's names, this version's and the last one's.
QString coda();
QString codaVecchia();
// The note of this till's told marks beside the record file.
QString notaMarche(const QString& file);
// Beside the record, the mark of a record whose fate was told and that could not be
// removed.
QString notaDetta(const QString& file);

// A rename or a removal in the folder of file reaches the disk: a power cut right after
// it keeps it. False (errno set) when it cannot be made sure.
bool sincronizzaCartella(const QString& file);

// What a lock file records of the program that holds it: its process, its machine's name
// and the machine itself (tills made from one image share the name).
struct TitolareBlocco {
    qint64 processo = 0;
    QString computer;
    QByteArray macchina;
    // Of this machine: its name and, when it records one, its machine are this one's. A
    // lock that records nothing readable (cut short by a full disk) names no other machine.
    bool qui() const;
};
TitolareBlocco titolare(const QString& file);

// The lock of file, held while this program runs. One left by a program of this machine
// that no longer runs (killed, or ended where the folder could not let the lock go) is
// taken over; never one a running program holds, nor one of another machine, whose
// program cannot be checked. *errore: why it was not had, when the folder refused it (0:
// a program holds it).
std::unique_ptr<QLockFile> blocca(const QString& file, int* errore = nullptr);

// The record of s, of the company database luogo, written whole in place of file: a file
// beside it written and synced, renamed over it, then the folder synced.
EsitoScrittura scrivi(const QString& file, const RegistrazioneSospesa& s, const DatabaseSospesa& luogo);
// The same for any bytes (a note that must last).
EsitoScrittura scriviIntero(const QString& file, const QByteArray& testo);
// A note written in place, not synced: what a power cut takes of it harms nothing.
bool scriviNota(const QString& file, const QByteArray& testo);

enum class Lettura { Letta, Assente, Illeggibile };
// A file of the last version names no server: it is the folder's (one folder serves one
// server), luogo->server stays empty.
Lettura leggi(const QString& file, RegistrazioneSospesa* s, DatabaseSospesa* luogo);
// The text of a note, "" when there is none.
QString leggiNota(const QString& file);

// The file is gone: removed now, or not there. Not synced.
bool togli(const QString& file);

// A file that cannot be read (or not be settled here) is never overwritten nor removed:
// it goes aside under a name of its own, given back ("" when it could not be renamed).
QString mettiDaParte(const QString& file, const QString& coda = QStringLiteral(".illeggibile"));

}  // namespace filecassa

}  // namespace vendita
