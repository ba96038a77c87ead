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

}  // namespace prova_supporto
