// A row of a counter receipt: the 76-character line that the row list shows, and the
// values of the row kept beside it.
//
// The line has fixed columns (code 1-14, description 15-44, quantity 45-53, unit price
// 54-62, discount 65-66, amount 67-76) that cannot carry a code longer than 13
// characters, a price of 100000 or more or an amount wider than its column. The values
// beside the line are what the total, the VAT breakdown and the posting use, so such a
// row is posted as it was entered while its line still looks as the clerk expects.
#pragma once

#include <QString>

namespace vendita {

inline constexpr int LunghezzaLinea = 76;
inline constexpr int MassimoRighe = 400;

// One row of the row store. sconto holds the discount percentage negated (10 % is -10).
struct RigaVendita {
    QString cod_art;
    QString des_art;
    double quantita = 0;
    double prezzo = 0;
    qint16 sconto = 0;
    double importo = 0;
    QString iva;
    QString categoria;
    QString libero1;
    QString libero2;
    QString rif_mov_mag;
};

// A line of the row list with its values.
struct RigaElenco {
    QString linea;
    RigaVendita valori;
};

// Amount of a row: q x p - (q x p x s) / 100, in double precision.
double importoRiga(double quantita, double prezzo, double sconto);

// The line of an article row, in the exact columns the list shows.
QString componiLinea(const QString& codice, const QString& descrizione, double quantita,
                     double prezzo, double sconto, double importo);

// The whole row appended by the article entry: the line and the values as the line's
// columns round them (quantity to a whole number, price and amount to cents, discount
// to a whole number), but without the columns' width limits.
RigaElenco componiRiga(const QString& codice, const QString& descrizione, double quantita,
                       double prezzo, double sconto);

// Reads a line back the way the receipt has always read its lines: the code from
// characters 1-13 trimmed, the description 15-44 as it stands, the quantity from 45-53,
// the price from 55-63 and the amount from the last ten characters with the comma put
// back as a point, the discount from 65-66 negated. Used for lines that come without
// values, and by tests to show that the line still says what the values say.
RigaVendita leggiLinea(const QString& linea);

// The amount column of a line, as the total has always read it.
double importoLinea(const QString& linea);

// A text row carries a line of text and no article: code "*" or "**".
inline bool rigaDiTesto(const QString& codice) { return codice == u"*" || codice == u"**"; }
// An article row: neither empty nor a text row.
inline bool rigaArticolo(const QString& codice) { return !codice.isEmpty() && !rigaDiTesto(codice); }

}  // namespace vendita
