#include "tests/supporto/programma_prova.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace prova_supporto {

EsitoProgramma eseguiProgramma(const QString& programma, const QString& cartella, const QString& passi,
                               qint64 limiteFile)
{
    EsitoProgramma e;
    const QString copia = cartella + QLatin1Char('/') + QFileInfo(programma).fileName();
    QFile::remove(copia);
    if (!QFile::copy(programma, copia)) {
        ADD_FAILURE() << "copia non riuscita: " << programma.toStdString();
        return e;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PILOTA));
    env.insert(QStringLiteral("PILOTA"), passi);
    // The importer's own message box, confirmed like the platform's.
    env.insert(QStringLiteral("PILOTA_AVVISI"), QStringLiteral("MESSAGG"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(cartella);
    if (limiteFile > 0)
        p.setChildProcessModifier([limiteFile] {
            const rlimit r{static_cast<rlim_t>(limiteFile), static_cast<rlim_t>(limiteFile)};
            setrlimit(RLIMIT_FSIZE, &r);
        });
    p.start(copia, {});
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "non avviato: " << programma.toStdString();
        return e;
    }
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << "ancora in esecuzione dopo 30 s";
    }
    e.stato = p.exitStatus();
    e.codice = p.exitCode();
    e.errori = QString::fromUtf8(p.readAllStandardError());
    return e;
}

}  // namespace prova_supporto
