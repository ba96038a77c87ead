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
std::function<void(db::Connessione*)>& congedo()
{
    static std::function<void(db::Connessione*)> g;
    return g;
}
}  // namespace

void azzeraStato()
{
    // The server's connection says farewell on its socket, a wait bounded as every wait on
    // the server: whoever watches a till that takes its time to close reads on standard
    // error what it waits for, and what the bound ended.
    db::Connessione* aperta = Stato.Connessione && Stato.Connessione->aperta() ? Stato.Connessione.get() : nullptr;
    // Once: a program ends once, and what set it may be gone after.
    const std::function<void(db::Connessione*)> g = std::exchange(congedo(), {});
    if (!aperta || aperta->motore() != db::Motore::Postgres) {
        if (g)
            g(aperta);
    } else {
        db::Connessione& c = *aperta;
        const qsizetype prima = c.errori().size();
        std::fprintf(stderr, "Sellora: chiusura della connessione con il database\n");
        std::fflush(stderr);
        if (g)
            g(&c);
        c.chiudi();
        for (qsizetype i = prima; i < c.errori().size(); ++i)
            std::fprintf(stderr, "Sellora: %s\n", db::unaRiga(c.errori()[i].descrizione).toLocal8Bit().constData());
        std::fflush(stderr);
    }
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

void impostaCongedo(std::function<void(db::Connessione*)> g)
{
    congedo() = std::move(g);
}

void impostaTerminazione(std::function<void(int)> gestore)
{
    gestoreTerminazione() = std::move(gestore);
}

}  // namespace sellora
