// A company database made from the model for one test (the shared test database, on the
// embedded engine or on the PostgreSQL test server), whose company row is the test
// company's, with the warehouse counter the importer would have seeded.
#pragma once

#include <QString>

#include "tests/supporto/database_prova.h"
#include "tests/supporto/server_prova.h"

namespace prova_accesso {

using prova_supporto::pgObbligatorio;
using prova_supporto::serverPg;

class Azienda : public prova_supporto::DatabaseModello {
public:
    // postgres: on the test server, else the embedded engine. nome empty: a unique name.
    explicit Azienda(bool postgres, QString nome = {});
    ~Azienda();

    QString server() const { return parametri().server; }       // "(locale)" or host:port
    QString utente() const { return parametri().utente; }       // the test role, or "sa" on the embedded engine
    QString password() const { return parametri().password; }

    // Opens Stato.Connessione on this database, as the log-on does.
    bool apriStato();
};

}  // namespace prova_accesso
