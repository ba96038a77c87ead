// A disk that fails the embedded engine's journal: while the object lives, the engine's
// files are reached through a layer of the test's own in front of the system's, and the
// next syncs of a write-ahead log (NOME.mdf-wal) that rifiuta asks for fail with the
// engine's I/O error, as on a failing disk or a network share. Every other file and step
// goes through as usual. Connections opened while it lives use it.
#pragma once

namespace prova_vendita {

class GiornaleGuasto {
public:
    GiornaleGuasto();
    ~GiornaleGuasto();
    GiornaleGuasto(const GiornaleGuasto&) = delete;
    GiornaleGuasto& operator=(const GiornaleGuasto&) = delete;
    bool installato() const { return installato_; }
    // The next n syncs of a journal fail (n < 0: every one, until rifiuta is called again).
    void rifiuta(int n);
    // The syncs refused so far.
    int rifiutate() const;

private:
    bool installato_ = false;
};

}  // namespace prova_vendita
