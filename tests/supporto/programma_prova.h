// A built program run as itself in a program folder of its own (a copy of it there: the
// program folder is the executable's), driven by the clerk's hands (pilota.cpp) to its end.
#pragma once

#include <QProcess>
#include <QString>

namespace prova_supporto {

struct EsitoProgramma {
    QProcess::ExitStatus stato = QProcess::CrashExit;
    int codice = -1;
    QString errori;   // standard error, with the pilot's lines

    // The pilot's record of a box with this text.
    bool mostrato(const QString& testo) const { return errori.contains(QStringLiteral("pilota: ") + testo); }
    // Every step of the pilot was carried out.
    bool passiEseguiti() const { return !errori.contains(QStringLiteral("pilota: passo non eseguibile")); }
};

// Copies programma into cartella, starts it there on the offscreen platform with the
// pilot's steps (see pilota.cpp) and waits at most 30 s for its end (a program still
// running then is killed and the test fails). limiteFile > 0: the size limit of every
// file the process writes, in bytes (as "ulimit -f" sets it).
EsitoProgramma eseguiProgramma(const QString& programma, const QString& cartella, const QString& passi,
                               qint64 limiteFile = 0);

// The same, for a test that acts while the program runs: started as eseguiProgramma
// starts it, on the X display named (":93") instead of the offscreen platform when one
// is, then followed by the test.
class ProgrammaAvviato {
public:
    ProgrammaAvviato(const QString& programma, const QString& cartella, const QString& passi,
                     qint64 limiteFile = 0, const QString& display = {});
    ~ProgrammaAvviato();
    ProgrammaAvviato(const ProgrammaAvviato&) = delete;
    ProgrammaAvviato& operator=(const ProgrammaAvviato&) = delete;

    bool avviato() const { return avviato_; }
    // Waits at most ms for testo on the program's standard error (a pilot's line);
    // false when it did not come, or the program ended first.
    bool attendiTesto(const QString& testo, int ms);
    // Waits at most ms for the program's end; a program still running then is killed and
    // the test fails.
    EsitoProgramma fine(int ms);
    // Kills the program at once (SIGKILL), as a crash or a power cut; its record so far.
    EsitoProgramma uccidi();

private:
    QProcess p_;
    QString errori_;
    bool avviato_ = false;
};

// A display for a program run under X as a shop runs it: the one that TEST_DISPLAY names
// (":93", a virtual X server the run provides to tests that may run side by side), or
// else an X server of the test's own (Xvfb) on a free display it picks, stopped by its
// process when the object goes.
class DisplayVirtuale {
public:
    DisplayVirtuale();
    ~DisplayVirtuale();
    DisplayVirtuale(const DisplayVirtuale&) = delete;
    DisplayVirtuale& operator=(const DisplayVirtuale&) = delete;

    // False (with the reason in errore()) when the server did not start.
    bool avviato() const { return !nome_.isEmpty(); }
    const QString& nome() const { return nome_; }   // ":N"
    const QString& errore() const { return errore_; }

private:
    QProcess p_;
    QString nome_;
    QString errore_;
};

}  // namespace prova_supporto
