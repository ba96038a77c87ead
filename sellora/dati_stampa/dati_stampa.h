// The print data: what turns a document in memory into the texts a layout prints, and
// the loaders that fill the counterpart and the VAT summary of a document printed from
// the screen.
//
// Like the layout printers, these operations take no arguments and return nothing: they
// read and write Sellora's shared state (Stato: the print job, the print document, the
// scratch counters, the connection) and the print form's state (StatoStampa).
#pragma once

#include <QString>

namespace sellora {

// An error of the payment schedule, passed to its caller with the description a message
// box would show.
struct ErroreScadenze {
    QString descrizione;
};

// Field code of a graphic layout: codice_campo holds the layout's token (the code is its
// characters 2 to 4); on return codice_campo holds the three-character code and
// testo_campo the field's text ("" for a code without value). Reads only what is in
// memory; never fails towards its caller and shows nothing. Codes 158 and 159 may empty
// the transport date and time of the print document.
void ValoreCampo();

// Whether a field code's value is a number, and the decimal separator its format prints:
// ',' for a mask with decimals, '.' for a plain number text, none for a whole number. A
// number is never cut to its field: too wide for it, it loses zeros after that separator
// as far as it must, and prints as marks when a digit that counts would be lost.
struct FormatoNumero {
    bool numero = false;
    QChar decimale;
};

// The format of the three-character field code (as ValoreCampo leaves codice_campo).
FormatoNumero FormatoCampo(const QString& codice);

// The number of the document being printed as its layouts print it (field code 6): the
// last five characters of StatoStampa.numero_testo without leading zeros.
QString NumeroDocumentoStampato();

// Field code of a text-line layout: codice_campo holds the three characters after the
// "[", Stato.contatore1 the column of that "[", Stato.contatore4 the document row of the
// row codes, StatoStampa.riga_corrente the row of the quantity letter code. Appends the
// value, fitted to the code's width, to testo_campo and moves contatore1 past the
// field's place in the template (by 1 for a code without entry).
void AccodaCampo();

// Counterpart, balance, destinations, agents' names, totals and VAT summary of a
// document printed from the screen (Stato.stampa_da_video = 1), read from the company
// database through Stato.Connessione. Everything it fills is emptied first, so an early
// end leaves empty values, never those of the previous print. A missing counterpart or a
// failed read ends it with a message (ui::mostra); the print goes on with what is loaded.
void CaricaNominativo();

// The supplier-only variant of CaricaNominativo for component documents printed from
// the screen: supplier, balance, destinations and totals; the VAT summary, the agents'
// names and the due dates are emptied (a component document has none of them).
void CaricaFornitore();

// The letter code of the quantity of row StatoStampa.riga_corrente into
// StatoStampa.codice_quantita ("" for a quantity of exactly 0). A row outside 0..4000
// leaves codice_quantita as it was.
void CodificaQuantita();

// Payment schedule of the document being printed: up to four due dates and amounts in
// StatoStampa.scadenza_data / scadenza_importo (slots 1..4), from the payment term
// TestataStampa.pagamento in `codicepag`, the date data_testo and the total totale_doc.
// It traps nothing: a failed query, a Null where a number is needed, a term of more than
// four instalments or a working value out of range throw ErroreScadenze to the caller.
// An unknown term is reported with a message, except on counter receipts ("rr").
void CalcolaScadenze();

}  // namespace sellora
