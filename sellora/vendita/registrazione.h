// Posting a counter receipt: the stock movements and stock values of its article rows,
// the document header, its rows and VAT lines, and the counters that number them, all in
// one transaction.
//
// Postings of several counters on one company database run one after the other: the
// transaction takes the lock row "xx" of prog first, chooses the receipt number under it
// and releases it only at its end. The wait for another counter's posting is bounded by
// the connection's command time-out; when it runs out nothing is written and the clerk
// is told that another counter is posting.
//
// The posting needs no window: the counter window calls it with its list, number, date,
// payment and note, and so can anything else that holds a connection.
#pragma once

#include <QList>
#include <QString>

#include "sellora/vendita/documento.h"
#include "sellora/vendita/riga.h"

namespace db {
class Connessione;
}

namespace vendita {

// What the counter window hands to the posting.
struct DatiRegistrazione {
    int numero = 0;        // receipt number; raised to the first number no document uses
    QString data;          // sale date, "dd/mm/yyyy"
    QString pagamento;     // payment text
    QString riga_note;     // note line
    int magazzino = 1;     // warehouse
};

// The receipt key of number n: "1" followed by n with at least five digits (42 -> 100042).
QString chiaveRicevuta(int n);

// Posts the sale. The row store of doc is rebuilt from elenco and broken down by VAT;
// each article row receives its stock-movement id in rif_mov_mag. On success returns
// true with the new iddocumento in *iddoc. On failure everything written is rolled back,
// the failure has been reported in a message box, and false comes back; dati.numero may
// show the advanced receipt number.
bool registra(db::Connessione& c, Documento& doc, const QList<RigaElenco>& elenco,
              DatiRegistrazione& dati, QString* iddoc);

}  // namespace vendita
