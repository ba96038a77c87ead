// The article lookup of the code field: by code, then by bar code, with the price of the
// chosen price list.
#pragma once

#include <QString>

namespace db {
class Connessione;
}

namespace vendita {

struct ArticoloTrovato {
    QString codice;        // the article's own code (a bar code is replaced by it)
    QString descrizione;
    double prezzo = 0;     // 0 when the price list has no row for the article
};

enum class EsitoRicerca { Trovato, NonTrovato, Errore };

// Looks testo up (without its trailing blanks) as an article code, then as a bar code;
// when found, reads the price of price list `listino`. On Errore, *errore holds the
// database's description. A text holding a NUL is no article's code: NonTrovato.
EsitoRicerca cercaArticolo(db::Connessione& c, const QString& testo, int listino, ArticoloTrovato* articolo,
                           QString* errore);

}  // namespace vendita
