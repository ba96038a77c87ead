// Which writer a connection gets: the one of its engine.
#include <memory>

#include "travix/trasferimento/scrittura.h"
#include "travix/trasferimento/scrittura_postgres.h"
#include "travix/trasferimento/scrittura_sqlite.h"

namespace trasferimento {

std::unique_ptr<Scrittore> Scrittore::crea(db::Connessione& c, int righePerGruppo)
{
    if (c.motore() == db::Motore::Postgres)
        return std::make_unique<ScrittorePostgres>(c, righePerGruppo);
    return std::make_unique<ScrittoreSqlite>(c, righePerGruppo);
}

}  // namespace trasferimento
