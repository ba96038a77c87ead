// The new company database of an import: created under the name the user typed, given
// the model database's schema without data, and opened as ConnNuovo for the seeding and
// the transfer. Each step shows its own boxes on failure and leaves its flag at 1; the
// run stops on a flag at 1. After a refusal (a name taken, a right missing) nothing is
// undone; after a failure of the database itself (see guasto) the run removes what it
// made, so that the name is free again once the cause is gone.
#pragma once

#include "piattaforma/db/db.h"

#include <QString>

namespace travix {

// Advice added to a creation failure that comes from missing rights, where another user
// could write the program folder.
inline const QString ConsiglioAmministratore =
    QStringLiteral("   Lanciare di nuovo il programma con: Esegui come amministratore");
// Advice added where the program folder is on a read-only medium, which no user can write.
inline const QString ConsiglioSolaLettura =
    QStringLiteral("   La cartella del programma deve stare su un disco che si può scrivere: copiarla su un disco "
                   "scrivibile di questa macchina e avviare il programma da lì.");

// Error numbers of a creation failure that get the advice: the database file could not be
// written in the program folder, or the server refused the creation for lack of rights.
inline constexpr long ErroreFileNegato = 5120;
inline constexpr long ErrorePermessoCreazione = 262;

class NuovoDatabase {
public:
    // Inputs, set before the run.
    QString cartella;         // program folder
    QString NomeServer;       // "(locale)" or a PostgreSQL host[:porta]
    QString DatabaseModello;  // the model database
    QString nome;             // the new database's name, as typed (not trimmed)

    qint16 ErroreCreazione = 0;
    qint16 ErroreCopia = 0;
    qint16 ErroreConnessione = 0;
    db::Connessione ConnNuovo;

    // Why the last step failed, when it was a failure of the database itself (a lost
    // connection, a full disk, a file size limit, a database that cannot be written):
    // Nessuno after a success or a refusal. motivoGuasto says it in Italian, the engine's
    // text after it.
    db::Guasto guasto = db::Guasto::Nessuno;
    QString motivoGuasto;
    // CreaDatabase made the database. rimasto: a failed creation may have left it on the
    // server all the same (see db::amministrazione::creaDatabase).
    bool creato = false;
    bool rimasto = false;
    // After a refused creation: why the program folder could not take the new file, for
    // the run's stop line; "" when the refusal was not the folder's.
    QString motivoCartella;

    // The database is created with the mark of an import not yet completed; the run
    // clears it with ConcludiImportazione once the transfer has ended.
    void CreaDatabase();
    void CopiaStruttura();
    void ApriNuovoDatabase();
    // Records in the new database that its import has completed. A failure shows its box
    // and returns false: the database keeps its mark and the run has not completed.
    bool ConcludiImportazione();
    // Removes the database that CreaDatabase made (nothing when it made none). False with
    // the reason in *motivo when it cannot: the database then stays, marked as an import
    // not completed.
    bool EliminaCreato(QString* motivo);

    // Whether the database nome of the program folder is one whose import did not
    // complete (false when that cannot be told: the database cannot be opened).
    static bool ImportazioneIncompleta(const QString& server, const QString& cartella, const QString& nome);
    // What the name check says of the database nome that the program folder already
    // lists, when it is more than a name taken: an import that did not complete, a
    // database the server left invalid, a server that cannot be reached. "" otherwise.
    static QString DatabaseEsistente(const QString& server, const QString& cartella, const QString& nome);

    // The connection parameters of the server with its own authentication.
    db::ParametriConnessione parametri(const QString& database) const;

    // The number that decides the advice of a failed creation: the backend's rights
    // errors become ErroreFileNegato (the program folder cannot be written) or
    // ErrorePermessoCreazione (the server refuses to create databases).
    static long numeroErroreCreazione(const db::ErroreDb& e, const QString& cartella);
    // The advice for a program folder that refused a new file with errno errore, for a
    // program run by the superuser (amministratore) or not: ConsiglioSolaLettura for a
    // read-only medium, ConsiglioAmministratore for a permission another user could have;
    // "" otherwise.
    static QString consiglioCartella(int errore, bool amministratore);

private:
    // Records the first failure of the database itself among a step's errors.
    void registraGuasto(const QList<db::ErroreDb>& errori);
};

}  // namespace travix
