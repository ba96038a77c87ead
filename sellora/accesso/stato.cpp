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
    std::fflush(nullptr);
    std::exit(codice);
}

void impostaTerminazione(std::function<void(int)> gestore)
{
    gestoreTerminazione() = std::move(gestore);
}

}  // namespace sellora
