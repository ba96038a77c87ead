#include "sellora/stampa/stato_stampa.h"

namespace sellora {

StatoStampaRec StatoStampa;

void azzeraStatoStampa()
{
    StatoStampa = StatoStampaRec{};
}

}  // namespace sellora
