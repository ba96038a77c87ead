// What the tests of the log-on area share: a fresh state and a recording message seam per
// test, and the program's end recorded instead of happening.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "azienda.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/stato.h"
#include "tests/supporto/messaggi_prova.h"

namespace prova_accesso {

class ProvaAccesso : public ::testing::Test {
protected:
    void SetUp() override
    {
        sellora::azzeraStato();
        ui::prova::avvia();
        terminazioni.clear();
        sellora::impostaTerminazione([this](int codice) { terminazioni.push_back(codice); });
    }
    void TearDown() override
    {
        sellora::impostaTerminazione({});
        ui::prova::ferma();
        sellora::azzeraStato();
    }

    static QStringList testi() { return prova_supporto::testiMessaggi(); }

    std::vector<int> terminazioni;
};

}  // namespace prova_accesso

// A database that could not be made: a missing PostgreSQL server skips the test unless
// the run requires the server.
#define RICHIEDE_AZIENDA(a) RICHIEDE_PRONTO((a).pronto(), (a).postgres(), (a).errore())
