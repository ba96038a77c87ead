/*
 * Holds the one shared run state and the message-box function, which stays empty until
 * ImpostaMessaggio installs one.
 */
#include "travix/archivi/stato.h"

#include <utility>

namespace archivi {

StatoTravix stato;

namespace {
FunzioneMessaggio& messaggio() {
    // A function-local static is built on its first call, so it exists even when another static's
    // initializer uses it.
    static FunzioneMessaggio f;
    return f;
}
}  // namespace

void AzzeraStato() { stato = StatoTravix{}; }

void ImpostaMessaggio(FunzioneMessaggio f) { messaggio() = std::move(f); }

int MostraMessaggio(const QString& testo, int stile, const QString& titolo) {
    return messaggio() ? messaggio()(testo, stile, titolo) : 0;
}

}  // namespace archivi
