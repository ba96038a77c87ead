// Whether a folder lies on a file system of another machine. The embedded engine keeps a
// company file in write-ahead-log mode, whose companion "-shm" file is memory shared by
// the programs of one machine: two machines opening one file on a network share can
// damage it, so such a folder is refused before anything is written.
#include "piattaforma/db/dialetto.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace db {

namespace {

constexpr unsigned long Fuse = 0x65735546;

// The kinds of the system's file systems that live on another machine (their statfs
// f_type), with the name said to the user.
struct TipoRete {
    unsigned long tipo;
    const char* nome;
};
constexpr TipoRete TipiRete[] = {
    {0x6969, "NFS"},
    {0x517B, "SMB"},
    {0xFF534D42, "SMB/CIFS"},
    {0xFE534D42, "SMB/CIFS"},
    {0x564C, "NCP"},
    {0x73757245, "Coda"},
    {0x5346414F, "AFS"},
    {0x6B414653, "AFS"},
    {0x01021997, "9P"},
    {0x00C36400, "Ceph"},
    {0x0BD00BD0, "Lustre"},
    {0x01161970, "GFS2"},
    {0x7461636F, "OCFS2"},
};

// FUSE file systems whose data is on another machine, by their type in the mount table
// ("fuse.sshfs"); a FUSE file system of this machine (an encrypted folder, a disk of
// another format) is no share.
const char* const FuseDiRete[] = {
    "sshfs", "rclone", "s3fs", "gcsfuse", "goofys", "smbnetfs", "curlftpfs", "glusterfs", "ceph-fuse",
    "gvfsd-fuse", "juicefs", "mfs", "lizardfs", "davfs2", "davfs", "afpfs", "blobfuse", "blobfuse2",
};

// The type the mount table gives to the file system of the device dispositivo.
QString tipoNellaTabella(dev_t dispositivo)
{
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString cercato = QStringLiteral("%1:%2").arg(major(dispositivo)).arg(minor(dispositivo));
    QTextStream in(&f);
    for (QString riga = in.readLine(); !riga.isNull(); riga = in.readLine()) {
        const QStringList campi = riga.split(QLatin1Char(' '));
        const qsizetype trattino = campi.indexOf(QStringLiteral("-"));
        if (campi.size() > 2 && campi[2] == cercato && trattino > 0 && trattino + 1 < campi.size())
            return campi[trattino + 1];
    }
    return {};
}

}  // namespace

QString fileSystemDiRete(unsigned long tipo, const QString& tipoMontaggio)
{
    for (const TipoRete& t : TipiRete)
        if (t.tipo == tipo)
            return QString::fromLatin1(t.nome);
    if (tipo != Fuse)
        return {};
    const QString sotto = tipoMontaggio.section(QLatin1Char('.'), 1);
    for (const char* nome : FuseDiRete)
        if (sotto == QLatin1String(nome))
            return QStringLiteral("FUSE %1").arg(sotto);
    return {};
}

QString fileSystemDiReteDellaCartella(const QString& cartella)
{
    const QByteArray percorso = QFile::encodeName(cartella.isEmpty() ? QStringLiteral(".") : cartella);
    struct statfs fs {};
    if (::statfs(percorso.constData(), &fs) != 0)
        return {};
    const auto tipo = static_cast<unsigned long>(fs.f_type);
    QString montaggio;
    struct stat st {};
    if (tipo == Fuse && ::stat(percorso.constData(), &st) == 0)
        montaggio = tipoNellaTabella(st.st_dev);
    return fileSystemDiRete(tipo, montaggio);
}

QString testoCartellaDiRete(const QString& cartella, const QString& tipo)
{
    return QStringLiteral("la cartella %1 è in un file system di rete (%2). Il motore incorporato serve le casse "
                          "di una sola macchina: due macchine che aprono lo stesso file in una cartella condivisa "
                          "lo possono danneggiare. Tenere la cartella del programma su un disco di questa macchina; "
                          "per più macchine usare un server PostgreSQL (il README spiega come).")
        .arg(cartella, tipo);
}

}  // namespace db
