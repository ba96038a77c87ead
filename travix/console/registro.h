// The run log of the import: the list of lines on the main window, the running record
// count beside it, and the yields that let the window repaint during a run.
//
// The window installs itself as the destination; until one is installed (the transfer's
// own tests, a run without a window) the lines are kept in memory, so every caller can
// add, count and read lines the same way. Nothing here depends on a widget.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace registro {

// What shows the run log. Form1 implements it with its list and its count label.
class Destinazione {
public:
    virtual ~Destinazione() = default;
    virtual void aggiungi(const QString& riga) = 0;
    virtual void pulisci() = 0;
    virtual int conteggio() const = 0;
    virtual QString riga(int i) const = 0;
    virtual void seleziona(int indice) = 0;
    virtual void mostraContatore(bool visibile) = 0;
    // Sets the count label's caption. The window may draw it a little later (as often as
    // an eye can follow), but draws the last caption given before the next line added or
    // the next turn of its events.
    virtual void scriviContatore(const QString& testo) = 0;
    // Lets the window process its pending events (repaint, clicks on "&Annulla").
    virtual void elaboraEventi() = 0;
};

// Installs the window that shows the log; nullptr goes back to the in-memory log.
void installa(Destinazione* d);

// Records handled by the current transfer step. The transfer sets it to 0 at the start
// of each step; ContaRecord adds one.
extern qint32 ContatoreRecord;

// Adds a line at the end of the log (no scrolling, no repaint).
void AggiungiRiga(const QString& riga);
// Empties the log.
void PulisciElenco();
int NumeroRighe();
QString Riga(int i);
QStringList Righe();

// Selects the last line of the log, then lets the window process its pending events.
void ScorriElenco();
// Lets the window process its pending events without selecting the last line.
void Ridisegna();

// Adds one to ContatoreRecord and shows the count after one leading blank in the count
// label (drawn as Destinazione::scriviContatore says). Past 2,147,483,647 the addition
// overflows: the count and the label stay as they were and false is returned, so the
// caller can treat it as the failure of its statement.
bool ContaRecord();
// Shows or hides the count label (the transfer shows it when it starts).
void MostraContatore(bool visibile = true);

// A run stopped by a failure of the database itself: at which step (its run-log line) and
// what happened (in Italian, then the engine's own text). The run log's last line says
// the same and names the first source record that was not stored.
struct Interruzione {
    QString passo;
    QString motivo;
};

// The stop line of a step at which no record of the archives had been transferred yet.
QString RigaInterruzione(const QString& passo, const QString& motivo);

// A number as the run log writes it: one blank before it, or a minus sign when negative.
QString NumeroConSegno(qint64 n);

}  // namespace registro
