// What the counter's tests on a server share: statements run as the test role on the
// shop's database, clerks' roles of the group cassa, the faults a trigger of the test
// database plays inside a posting, and a thread that acts once a posting sleeps in one.
#pragma once

#include <QString>

#include <functional>
#include <thread>

#include "negozio.h"

namespace prova_vendita {

// Statements that cannot be prepared (definitions, roles, grants), on a connection of
// the test role's own to the shop's database, kept until chiudiDefinizioni.
void definisci(Negozio& n, const QString& testo);
void chiudiDefinizioni(Negozio& n);

// A clerk's role (password "giusta"), a member of the clerks' group, which has on the shop
// the grants a company made by the importer gives it.
QString cassiere(Negozio& n);

// Lets new connections into the shop's database, or not (those open stay).
void ammetti(Negozio& n, bool si);

// Inside the COMMIT of every posting, as guasto_prova.modo says: 'termina' ends the
// posting's own server process (the transaction is rolled back with it), 'attendi' holds
// the COMMIT half a second, long enough for the test to cut the connection under it,
// after which the server commits with no client to answer ('lungo' five seconds, for a
// test that stops the server or a process under it); 'riga' holds each row's
// insertion instead, before the COMMIT. definisciGuasto puts it in the shop's database.
void definisciGuasto(Negozio& n);

// A thread that, once the server process processo sleeps in the fault (within 5 s),
// runs azione.
std::thread quandoDorme(qint64 processo, std::function<void()> azione);

}  // namespace prova_vendita
