// The machine's print service: where a print goes when it names no file. Every print
// asks the service again which queue it goes to (the default queue as the service knows
// it now, or the queue the printer dialog chose), whether that queue accepts jobs and
// whether it is paused, and sends the pages as one job; the print is out only when the
// service answered with the job's number. The waits on the service are bounded in all:
// a service that takes the connection and never answers (hung, overloaded, its machine
// swapping) is told as such within AttesaServizioMs, never as a missing printer.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QSizeF>
#include <QString>

namespace stampa {

// One print as the service receives it.
struct LavoroServizio {
    QByteArray pdf;     // the pages
    QString nome;       // the job's name in the queue; "" = none
    QString coda;       // "" = the default queue, looked up now
    int copie = 1;
    QString facciate;   // "one-sided", "two-sided-long-edge", ...; "" = the queue's own
    QString pagine;     // "1-3,5"; "" = every page
    QSizeF cartaMm;     // the paper in millimetres, either way round; empty = the queue's own
    bool orizzontale = false;  // the pages lie on the paper in landscape
};

// What the service did with it.
struct EsitoServizio {
    bool preso = false;   // the service took the job
    int lavoro = 0;       // the job's number, when taken
    QString coda;         // the queue it went to
    bool inPausa = false; // taken by a paused queue: it prints when the queue resumes
    QString motivo;       // why it was not taken, for the user
};

// The longest one press waits for the print service, every request of every copy
// together: a service that has not answered by then does not answer.
inline constexpr int AttesaServizioMs = 15000;

// The reasons a print was not taken.
inline const QString NessunaStampante = QStringLiteral("Nessuna stampante disponibile.");
// A service that took the connection and gave no answer within the bound.
inline const QString ServizioNonRisponde = QStringLiteral("Il servizio di stampa non risponde.");
// Nothing took the connection where the service should be (stopped, never started, its
// machine not reachable): not a hung service, which is another fault to look for.
inline const QString ServizioNonRaggiungibile =
    QStringLiteral("Il servizio di stampa non è in esecuzione o non è raggiungibile.");
QString stampanteNonEsistePiu(const QString& coda);
QString stampanteNonAccetta(const QString& coda);

// While one lives, the prints of this thread share one bound of AttesaServizioMs (the
// copies of one press); without one each print has its own. The outermost one holds.
class AttesaServizio {
public:
    AttesaServizio();
    ~AttesaServizio();
    AttesaServizio(const AttesaServizio&) = delete;
    AttesaServizio& operator=(const AttesaServizio&) = delete;

private:
    QDeadlineTimer scadenza_;
    bool propria_ = false;
};

// Sends one print. codaPrecedente is the queue the caller's last print went to: when the
// queue looked for is gone, the user is told that printer no longer exists rather than
// that there is none.
EsitoServizio inviaAlServizio(const LavoroServizio& lavoro, const QString& codaPrecedente = {});

}  // namespace stampa
