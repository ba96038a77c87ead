#include "sellora/accesso/stato.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace sellora {

StatoSellora Stato;

namespace {
std::function<void(int)>& gestoreTerminazione()
{
    static std::function<void(int)> g;
    return g;
}
}  // namespace

void azzeraStato()
{
    Stato = StatoSellora{};
}

void terminaProgramma(int codice)
{
    if (auto& g = gestoreTerminazione()) {
        g(codice);
        return;
    }
    // What the state holds goes first, while the application and Qt's registry of database
    // connections still exist: the process's static objects are destroyed after Qt's, and
    // a connection released then would outlive the registry it has to leave. Closing it
    // here also rolls back what it left open and lets the engine close its file.
    azzeraStato();
    std::fflush(nullptr);
    std::exit(codice);
}

void impostaTerminazione(std::function<void(int)> gestore)
{
    gestoreTerminazione() = std::move(gestore);
}

}  // namespace sellora
