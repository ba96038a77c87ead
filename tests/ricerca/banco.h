// A shop's company database for one test of the article search: made from the model on
// the embedded engine (a SQLite file in the test's own folder, which is also the program
// folder of the settings files) or on the PostgreSQL test server, with a unique name so
// tests run side by side, and filled with a small catalogue whose texts hold the
// characters a search must take literally (quote, %, _, &, backslash).
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include <gtest/gtest.h>

#include "piattaforma/db/db.h"
#include "tests/supporto/server_prova.h"

#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace prova_ricerca {

using prova_supporto::pgObbligatorio;

class Banco {
public:
    // opzioniServer: on the server, the database is made with these options of CREATE
    // DATABASE (such as its locale provider) instead of as the importer makes it.
    explicit Banco(bool postgres, const QString& opzioniServer = {});
    ~Banco();
    Banco(const Banco&) = delete;
    Banco& operator=(const Banco&) = delete;

    bool pronto() const { return pronto_; }
    bool postgres() const { return postgres_; }
    const QString& errore() const { return errore_; }
    // The server refused to make the database with opzioniServer (it has no such provider).
    bool opzioniRifiutate() const { return opzioniRifiutate_; }
    // The program folder: ends with "/", as Stato.cartella_app does.
    QString cartella() const { return dir_.path() + QLatin1Char('/'); }
    db::Connessione& connessione() { return c_; }

    // Fills the shared state as the log-on does (connection, folder, year, warehouse 1)
    // with the given decimals of prices and quantities.
    void apriStato(int numero_dec = 2, int decimali_quantita = 2);
    void sql(const QString& testo, const QVariantList& valori = {});

private:
    bool postgres_;
    QTemporaryDir dir_;
    db::ParametriConnessione p_;
    db::Connessione c_;
    bool pronto_ = false;
    bool opzioniRifiutate_ = false;
    QString errore_;
};

// One fixture per engine: false is the embedded engine, true the PostgreSQL server.
class SuMotore : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override;
    void TearDown() override;
};

std::string nomeMotore(const ::testing::TestParamInfo<bool>& i);

}  // namespace prova_ricerca

#define RICHIEDE_BANCO(b) RICHIEDE_PRONTO((b).pronto(), (b).postgres(), (b).errore())
