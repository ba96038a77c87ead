// A model database and a new company database made from it, for one test: SQLite files
// in the test's own program folder, or databases on the PostgreSQL test server, named
// uniquely so that tests may run side by side. The model is the shipped one, loaded with
// modello::creaModello, and the test may change it before the new database takes its
// schema. The run state of the archive layer points at a source installation in the same
// folder, and every box is recorded.
#pragma once

#include "piattaforma/db/db.h"
#include "tests/supporto/server_prova.h"
#include "travix/archivi/installazione.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace prova_iniziali {

using prova_supporto::pgObbligatorio;
using prova_supporto::serverPg;

using Riga = std::vector<db::Campo>;

struct Box {
    QString testo;
    int stile = 0;
    QString titolo;
};

class Banco {
public:
    // ritocco: statements run on the model after it is loaded.
    // nomeNuovo: the new database's name as typed (a unique name when empty).
    explicit Banco(bool postgres, const QStringList& ritocco = {}, const QString& nomeNuovo = {});
    ~Banco();
    Banco(const Banco&) = delete;
    Banco& operator=(const Banco&) = delete;

    bool pronto() const { return pronto_; }
    const QString& errore() const { return errore_; }
    bool postgres() const { return postgres_; }

    db::Connessione modello;
    db::Connessione nuovo;
    const QString& nomeNuovo() const { return nomeNuovo_; }

    // The source installation of the run: company "001", year "2024".
    archivi::Installazione& installazione() { return *inst_; }
    // Writes the "pc" archive of the run's company and year.
    void scriviPc(const std::vector<std::pair<QString, archivi::RecordPianoConti>>& record);

    // Runs the seeding as the import run does.
    void semina();

    const QList<Box>& box() const { return box_; }

    // Reads of the new (or the model) database; a failed query fails the test.
    std::vector<Riga> righe(db::Connessione& c, const QString& sql, const QVariantList& valori = {});
    std::vector<Riga> righe(const QString& sql, const QVariantList& valori = {}) {
        return righe(nuovo, sql, valori);
    }
    void sql(db::Connessione& c, const QString& testo, const QVariantList& valori = {});

private:
    db::ParametriConnessione parametri(const QString& database) const;

    bool postgres_;
    QTemporaryDir dir_;
    QString nomeModello_;
    QString nomeNuovo_;
    std::unique_ptr<archivi::Installazione> inst_;
    QList<Box> box_;
    bool pronto_ = false;
    QString errore_;
};

}  // namespace prova_iniziali
