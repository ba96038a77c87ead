// A file system of a test's own, mounted on a folder for the length of a scope: a small
// one (a disk that fills up), or another folder seen again there, either of them then
// made read-only (a disc, a share mounted so). Only the superuser can mount: a test skips
// when a mount fails. Unmounted when the scope ends.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace prova_supporto {

class Montaggio {
public:
    explicit Montaggio(const QString& cartella) : cartella_(cartella) {}
    ~Montaggio()
    {
        if (montato_)
            QProcess::execute(QStringLiteral("umount"), {cartella_});
    }
    Montaggio(const Montaggio&) = delete;
    Montaggio& operator=(const Montaggio&) = delete;

    static bool possibile() { return ::geteuid() == 0; }

    // A memory file system of `dimensione` ("1m", "4m") on the folder.
    bool piccolo(const QString& dimensione)
    {
        return monta({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                      QStringLiteral("size=") + dimensione, QStringLiteral("tmpfs"), cartella_});
    }
    // The folder `origine` seen again on the folder.
    bool vista(const QString& origine) { return monta({QStringLiteral("--bind"), origine, cartella_}); }
    // From now on nothing can be written through the folder.
    bool soloLettura()
    {
        return QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-o"), vista_ ? QStringLiteral("remount,bind,ro") : QStringLiteral("remount,ro"),
                                  cartella_})
               == 0;
    }

private:
    bool monta(const QStringList& argomenti)
    {
        montato_ = QProcess::execute(QStringLiteral("mount"), argomenti) == 0;
        vista_ = argomenti.first() == QLatin1String("--bind");
        return montato_;
    }

    QString cartella_;
    bool montato_ = false;
    bool vista_ = false;
};

}  // namespace prova_supporto
