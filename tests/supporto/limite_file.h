// The process's file size limit (as "ulimit -f" sets it) for the length of a scope, as on
// a disk that fills up: the signal the kernel sends past it is ignored, as the programs
// ignore it, so the writes fail instead. Both are put back when the scope ends.
#pragma once

#include <csignal>

#include <sys/resource.h>

namespace prova_supporto {

class LimiteFile {
public:
    LimiteFile()
    {
        getrlimit(RLIMIT_FSIZE, &prima_);
        segnale_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~LimiteFile()
    {
        setrlimit(RLIMIT_FSIZE, &prima_);
        std::signal(SIGXFSZ, segnale_);
    }
    LimiteFile(const LimiteFile&) = delete;
    LimiteFile& operator=(const LimiteFile&) = delete;

    // Files may not grow past byte bytes from now on; false when the limit cannot be set.
    bool imposta(rlim_t byte)
    {
        rlimit r = prima_;
        r.rlim_cur = byte;
        return setrlimit(RLIMIT_FSIZE, &r) == 0;
    }

private:
    rlimit prima_{};
    void (*segnale_)(int) = SIG_DFL;
};

}  // namespace prova_supporto
