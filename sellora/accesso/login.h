// Sellora's log-on: the databases of the program folder, the server of serv.dat, the one
// connection of the program, the company row, the warehouse counter row, the parameters.
// The logic lives in plain functions that tests call; LOGIN wires the dialog's controls.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "piattaforma/db/db.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace sellora {

// First field of a text file: up to the first comma or the end of the first line,
// leading blanks skipped, double quotes removed. ok false when the file cannot be read.
QString primoCampo(const QString& percorso, bool* ok = nullptr);

// What the dialog shows when it loads.
struct CaricamentoAccesso {
    QStringList database;   // the *.mdf files of the program folder, without ".mdf"
    int selezionato = -1;   // entry to select: the one named by www, else the first
    QString server;         // first field of serv.dat, "" when missing
};

// Loading the dialog: sets Stato.cartella_app (folder + "/") and archivio_predefinito.
CaricamentoAccesso caricaAccesso(const QString& cartellaProgramma);

enum class EsitoAccesso {
    DatabaseMancante,    // "Non è stato selezionato il database"
    ServerMancante,      // "Non è stato inserito il server": the server box opens
    UtenteMancante,      // "Non è stato inserito l'utente": focus on the user box
    DatabaseModello,     // the model chosen (any letter case): refused before it is opened
    ErroreConnessione,   // reported by MostraErroriConnessione; the dialog stays
    ErroreLettura,       // company or counter row unreadable; the server box opens
    ProgrammaTerminato,  // no company row: the program has been ended
    ImportazioneIncompleta,  // the company's import did not complete: the dialog stays
    Riuscito,            // state filled, parameters loaded: the dialog closes
};

// The parameters of a till's connection to the company database on server, in the
// program folder, as the clerk logs on.
db::ParametriConnessione parametriCassa(const QString& database, const QString& server, const QString& utente,
                                        const QString& password);

// The log-on proper (button "OK"): checks, a new Stato.Connessione, the company row into
// Stato, the "magaz" counter row, then LeggeParametri. Every message goes through ui::.
EsitoAccesso eseguiAccesso(const QString& database, const QString& server, const QString& utente,
                           const QString& password);

// Reports the error list of a failed connection. tipo_errore 1: the connection is open
// (only the error lines); 2: it is not (error lines, then a summary). Clears the list.
void MostraErroriConnessione(db::Connessione& connessione, int tipo_errore);

// The log-on dialog. Shown modally before the counter window finishes loading; accepted
// after a successful log-on. "&Termina", a missing company row, or the window closed by
// the window manager end the program (terminaProgramma); the dialog is then rejected.
class LOGIN : public QDialog {
    Q_OBJECT
public:
    explicit LOGIN(const QString& cartellaProgramma, QWidget* parent = nullptr);

    void SbloccaServer();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void command1_Click();
    void Command2_Click();

    QComboBox* Combo1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* text2 = nullptr;
    QLineEdit* text3 = nullptr;
    QPushButton* command1 = nullptr;
    QPushButton* Command2 = nullptr;
    bool finito_ = false;
};

}  // namespace sellora
