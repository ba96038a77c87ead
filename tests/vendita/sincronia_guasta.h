// A folder whose syncs fail, as on a disk that reports an error, while a scope lasts: the
// syncs of that folder fail with EIO; every other file and folder is synced as usual. The
// test program's own fsync stands in front of the system's for the whole program.
#pragma once

#include <QString>

namespace prova_vendita {

class SincroniaGuasta {
public:
    explicit SincroniaGuasta(const QString& cartella);
    ~SincroniaGuasta();
    SincroniaGuasta(const SincroniaGuasta&) = delete;
    SincroniaGuasta& operator=(const SincroniaGuasta&) = delete;
    // The syncs of the folder refused so far.
    int rifiutate() const;
};

}  // namespace prova_vendita
