#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace prova_vendita {

// A file that can be neither removed nor replaced while the object lives, or a folder
// nothing can be written into, as on a file system turned read-only, or a file that
// another program (an antivirus, a backup) holds open where the program runs on Windows. Only the superuser can, on a file system that
// keeps the flag.
class FileBloccato {
public:
    explicit FileBloccato(const QString& file) : file_(file) { bloccato_ = imposta(true); }
    ~FileBloccato() { libera(); }
    FileBloccato(const FileBloccato&) = delete;
    FileBloccato& operator=(const FileBloccato&) = delete;
    bool bloccato() const { return bloccato_; }
    void libera()
    {
        if (bloccato_)
            bloccato_ = !imposta(false);
    }

private:
    bool imposta(bool immutabile)
    {
        const int f = ::open(QFile::encodeName(file_).constData(), O_RDONLY | O_CLOEXEC);
        if (f < 0)
            return false;
        int flag = 0;
        bool fatto = ::ioctl(f, FS_IOC_GETFLAGS, &flag) == 0;
        flag = immutabile ? flag | FS_IMMUTABLE_FL : flag & ~FS_IMMUTABLE_FL;
        fatto = fatto && ::ioctl(f, FS_IOC_SETFLAGS, &flag) == 0;
        ::close(f);
        return fatto;
    }
    QString file_;
    bool bloccato_ = false;
};

}  // namespace prova_vendita
