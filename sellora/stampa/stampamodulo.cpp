#include "sellora/stampa/stampamodulo.h"

#include "sellora/accesso/stato.h"

namespace sellora {

namespace {
bool registra_ = false;
QList<LavoroStampa> chiamate_;
}  // namespace

void stampamodulo()
{
    if (registra_)
        chiamate_.append(static_cast<const LavoroStampa&>(Stato));
}

namespace provastampa {
void avvia()
{
    registra_ = true;
    chiamate_.clear();
}
void ferma()
{
    registra_ = false;
}
const QList<LavoroStampa>& chiamate()
{
    return chiamate_;
}
}  // namespace provastampa

}  // namespace sellora
