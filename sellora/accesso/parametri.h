// The program parameters: row 1 of `parametri` into Stato.Parametri, row 2's extra texts,
// the carriers, the outer-aspect texts and the reminder lines into their lists.
#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <utility>

namespace sellora {

class LettureAnticipate;

// Loads once, on the open Stato.Connessione, right after the log-on has read the company
// row. Never fails towards its caller: an error ends the loading with a message titled
// "Errore (legge parametri)" and whatever was loaded by then stays loaded. The optional
// columns (A16 ... a36) are read one by one and a missing or unreadable one is passed
// over silently. Reads that anticipate sent ahead (lettureParametri among them) are taken
// from there.
void LeggeParametri(LettureAnticipate* anticipate = nullptr);
// The reads LeggeParametri makes, with their values, for a caller that sends them ahead.
QList<std::pair<QString, QVariantList>> lettureParametri();

}  // namespace sellora
