/*
 * Holds the print form's one state instance, with helpers that reset it whole or empty its VAT
 * summary and due-date slots.
 */
#include "sellora/stampa/stato_stampa.h"

namespace sellora {

StatoStampaRec StatoStampa;

void azzeraStatoStampa()
{
    StatoStampa = StatoStampaRec{};
}

void svuotaCastelletto()
{
    // Index 0 is unused, so the loop runs 1..5 inclusive, which the array's size of
    // MassimoCastelletto + 1 allows.
    for (int i = 1; i <= MassimoCastelletto; ++i)
        StatoStampa.castelletto_iva[static_cast<std::size_t>(i)] = VoceCastelletto{};
}

void svuotaScadenze()
{
    for (int i = 1; i <= MassimoScadenze; ++i) {
        StatoStampa.scadenza_data[static_cast<std::size_t>(i)].clear();
        StatoStampa.scadenza_importo[static_cast<std::size_t>(i)] = comune::Fisso();
    }
}

}  // namespace sellora
