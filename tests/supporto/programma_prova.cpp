/*
 * Runs a copy of a built program with the pilot library preloaded and its steps in the
 * environment, then collects its standard error until it ends or is killed. ProgrammaAvviato
 * gathers what it reads from standard error in errori_, so attendiTesto, fine and uccidi each see
 * the whole record so far, not just the latest part. eseguiProgramma is the start-and-wait case,
 * bounded at 30 s. DisplayVirtuale either takes a display named in the environment or starts Xvfb
 * and reads back the display number that Xvfb picks.
 */
#include "tests/supporto/programma_prova.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/resource.h>

namespace prova_supporto {

ProgrammaAvviato::ProgrammaAvviato(const QString& programma, const QString& cartella, const QString& passi,
                                   qint64 limiteFile, const QString& display)
{
    // The old copy is removed first because QFile::copy does not overwrite an existing file, so a
    // second run in the same folder would otherwise fail to copy.
    const QString copia = cartella + QLatin1Char('/') + QFileInfo(programma).fileName();
    QFile::remove(copia);
    if (!QFile::copy(programma, copia)) {
        ADD_FAILURE() << "copia non riuscita: " << programma.toStdString();
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (display.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
    }
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PILOTA));
    env.insert(QStringLiteral("PILOTA"), passi);
    // The importer's own message box, confirmed like the platform's.
    env.insert(QStringLiteral("PILOTA_AVVISI"), QStringLiteral("MESSAGG"));
    p_.setProcessEnvironment(env);
    p_.setWorkingDirectory(cartella);
    if (limiteFile > 0)
        p_.setChildProcessModifier([limiteFile] {
            const rlimit r{static_cast<rlim_t>(limiteFile), static_cast<rlim_t>(limiteFile)};
            setrlimit(RLIMIT_FSIZE, &r);
        });
    p_.start(copia, {});
    // fine returns the default EsitoProgramma (CrashExit, code -1) when the program did not start.
    avviato_ = p_.waitForStarted(10000);
    if (!avviato_)
        ADD_FAILURE() << "non avviato: " << programma.toStdString();
}

ProgrammaAvviato::~ProgrammaAvviato()
{
    if (p_.state() != QProcess::NotRunning) {
        p_.kill();
        p_.waitForFinished(5000);
    }
}

bool ProgrammaAvviato::attendiTesto(const QString& testo, int ms)
{
    QElapsedTimer orologio;
    orologio.start();
    for (;;) {
        // errori_ keeps growing across calls, so a text written before an earlier wait still
        // matches here.
        errori_ += QString::fromUtf8(p_.readAllStandardError());
        if (errori_.contains(testo))
            return true;
        // Waits in slices of at most 100 ms: with ms 250 and 180 elapsed, 70 remain and the last
        // wait is 70 ms.
        const qint64 resto = ms - orologio.elapsed();
        if (resto <= 0 || p_.state() == QProcess::NotRunning)
            return false;
        p_.waitForReadyRead(static_cast<int>(std::min<qint64>(resto, 100)));
    }
}

EsitoProgramma ProgrammaAvviato::uccidi()
{
    if (avviato_ && p_.state() != QProcess::NotRunning) {
        p_.kill();
        p_.waitForFinished(5000);
    }
    EsitoProgramma e;
    e.stato = p_.exitStatus();
    e.codice = p_.exitCode();
    // Output not yet read by attendiTesto is appended, so errori holds all of standard error in
    // order.
    e.errori = errori_ + QString::fromUtf8(p_.readAllStandardError());
    return e;
}

EsitoProgramma ProgrammaAvviato::fine(int ms)
{
    EsitoProgramma e;
    if (!avviato_)
        return e;
    // A program that has already ended has nothing to wait for (waitForFinished would say
    // it timed out).
    if (p_.state() != QProcess::NotRunning && !p_.waitForFinished(ms)) {
        p_.kill();
        p_.waitForFinished(5000);
        // Integer division: 30000 ms prints 30, and 500 ms prints 0.
        ADD_FAILURE() << "ancora in esecuzione dopo " << ms / 1000 << " s";
    }
    e.stato = p_.exitStatus();
    e.codice = p_.exitCode();
    e.errori = errori_ + QString::fromUtf8(p_.readAllStandardError());
    return e;
}

EsitoProgramma eseguiProgramma(const QString& programma, const QString& cartella, const QString& passi,
                               qint64 limiteFile)
{
    ProgrammaAvviato p(programma, cartella, passi, limiteFile);
    return p.fine(30000);
}

DisplayVirtuale::DisplayVirtuale()
{
    nome_ = qEnvironmentVariable("TEST_DISPLAY");
    if (!nome_.isEmpty())
        return;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        errore_ = QStringLiteral("Xvfb non installato (scripts/setup.sh lo installa)");
        return;
    }
    // It writes its display's number on standard output once it takes clients.
    p_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1280x1024x24")});
    QByteArray numero;
    QElapsedTimer orologio;
    orologio.start();
    // Standard output may come in pieces, so it is accumulated until a newline arrives, 10 s pass,
    // or Xvfb exits.
    while (!numero.endsWith('\n') && orologio.elapsed() < 10000 && p_.state() != QProcess::NotRunning) {
        p_.waitForReadyRead(100);
        numero += p_.readAllStandardOutput();
    }
    if (!numero.endsWith('\n')) {
        errore_ = QStringLiteral("Xvfb non avviato: ") + QString::fromUtf8(p_.readAllStandardError());
        return;
    }
    // For output "93\n" the name becomes ":93".
    nome_ = QLatin1Char(':') + QString::fromLatin1(numero.trimmed());
}

DisplayVirtuale::~DisplayVirtuale()
{
    if (p_.state() == QProcess::NotRunning)
        return;
    // Asks Xvfb to stop first, and kills it only if it is still running after 5 s.
    p_.terminate();
    if (!p_.waitForFinished(5000)) {
        p_.kill();
        p_.waitForFinished(5000);
    }
}

}  // namespace prova_supporto
