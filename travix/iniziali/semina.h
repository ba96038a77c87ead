// The seeding run: its 17 steps in their fixed order, on the two recordsets of the run.
#pragma once

#include "travix/iniziali/iniziali.h"
#include "travix/iniziali/recordset.h"

#include "travix/console/registro.h"

#include <optional>

namespace iniziali {

class Semina {
public:
    Semina(db::Connessione& ConnNuovo, db::Connessione& ConnModello, Richiesta richiesta,
           Segnalazione::Mostra mostra = {});

    // The 17 steps in order; no step looks at the outcome of another. A failure of the
    // database itself ends the seeding after the step it met: the stop is returned.
    std::optional<registro::Interruzione> esegui();

    // Steps 1 to 3: the standard chart of accounts.
    void Mastri();
    void Conti();
    void Sottoconti();
    // Step 4: the counter rows.
    void Progressivi();
    // Step 5: the company row.
    void DatiAzienda();
    // Step 8: the warehouse names.
    void NomiMagazzini();
    // Step 9: the control row.
    void Controllo();
    // Steps 10 to 12: the balances and names of the standard accounts from "pc".
    void Saldi();

    // Copies every row of the model's table into the new database's, by column position
    // 0 to ultima; with prefisso, position 0 is stored as "@@" followed by the model's
    // value (Null stays Null). A model table that cannot be read ends the copy with one
    // box.
    void CopiaTabellaModello(const QString& tabella, int ultima, bool prefisso);

    const Segnalazione& segnalazione() const { return s_; }

private:
    db::Connessione& nuovo_;
    db::Connessione& modello_;
    Richiesta richiesta_;
    Segnalazione s_;
    Destinazione dst_;
    Origine src_;
};

}  // namespace iniziali
