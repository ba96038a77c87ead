// The transfer's writer on the embedded engine. A statement the engine refuses undoes only
// itself, so every write runs at once, inside a transaction that is committed at the end
// of every group of source records (Scrittore::fineRecord); the rows go through SQLite's
// own interface (db::IstruzioneSqlite), and through the driver the few whose values it
// does not bind.
// Nothing is left to the engine while the transfer reads on: every line of the run log is
// written when it is given.
#pragma once

#include <memory>
#include <vector>

#include "piattaforma/db/istruzione_sqlite.h"
#include "travix/trasferimento/scrittura.h"

namespace trasferimento {

class ScrittoreSqlite final : public Scrittore {
public:
    ScrittoreSqlite(db::Connessione& c, int righePerGruppo);
    ~ScrittoreSqlite() override;

    using Scrittore::scrivi;
    void scrivi(int istruzione, const QVariantList& valori) override;

private:
    void fineGruppo() override { conferma(recordCompleti()); }
    void inviaTutto() override {}
    void completa() override {}
    void fermato() override {}
    void rigaInOrdine(const QString& testo) override;
    // A file has no connection to lose.
    bool connessionePersa(const QString&) override { return false; }
    QSqlError erroreConferma() override;
    // A commit that failed stored nothing.
    bool confermaIncerta() const override { return false; }
    void registrata(const QString&, const QStringList&, const std::vector<db::TipoColonna>&) override
    {
        dirette_.emplace_back();
    }
    void lasciaIstruzioni() override;

    bool esegui(int istruzione, const QVariantList& valori, QString* descrizione);

    // number -> prepared through the engine's own interface, once it is
    std::vector<std::unique_ptr<db::IstruzioneSqlite>> dirette_;
};

}  // namespace trasferimento
