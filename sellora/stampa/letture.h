// How the print form reads the company database: every query through the one connection,
// with its values bound, and every value converted as the print records type it. A query
// that fails, a Null where the record allows none, or a value that does not fit its type
// raises ErroreStampa, which the print entries catch in their handler: the print ends
// with the error's description and nothing is printed. The print data's counterpart
// loaders read through the same functions and show ErroreStampa in their own handler.
#pragma once

#include <utility>
#include <vector>

#include <QString>
#include <QVariantList>

#include "comune/fisso.h"
#include "piattaforma/db/db.h"

namespace sellora {
struct NominativoStampa;
}

namespace sellora::stampa {

struct ErroreStampa {
    QString descrizione;
};

// The descriptions of the conversions' failures, in the words the handler shows.
inline const QString ErroreNullo = QStringLiteral("Utilizzo non valido di Null");
inline const QString ErroreOverflow = QStringLiteral("Overflow");
inline const QString ErroreTipo = QStringLiteral("Tipo non corrispondente");
inline const QString ErroreIndice = QStringLiteral("Indice non incluso nell'intervallo");
// What reading a row that is not there reports.
inline const QString ErroreNessunRecord = QStringLiteral(
    "BOF o EOF è True oppure il record corrente è stato eliminato. "
    "L'operazione richiesta richiede un record corrente.");

[[noreturn]] void fallisci(const QString& descrizione);

// The shared connection; raises when there is none or it is not open.
db::Connessione& connessione();

// A forward-only read (its rows are not changed in place); raises when the query fails.
db::Lettura leggi(const QString& sql, const QVariantList& valori = {});
// Reads that do not wait for each other, sent together (one round trip on the server),
// each as its own Lettura in the same order; raises when one fails.
std::vector<db::Lettura> leggiInsieme(const QList<std::pair<QString, QVariantList>>& letture);

// One column of the current row, converted. A missing column, a Null or a value outside
// the type raise; the ...ONullo forms give "" for a Null.
QString testo(const db::Lettura& l, const char* colonna);
QString testoONullo(const db::Lettura& l, const char* colonna);
qint16 intero(const db::Lettura& l, const char* colonna);    // 16-bit
qint32 lungo(const db::Lettura& l, const char* colonna);     // 32-bit
double doppio(const db::Lettura& l, const char* colonna);
comune::Fisso fisso(const db::Lettura& l, const char* colonna);

// The counterpart's record (a row of clienti or fornitori, the current row of l) into n:
// name, address, tax codes, bank and contacts, and a customer's own fields, which a
// supplier leaves empty.
void leggiControparte(const db::Lettura& l, NominativoStampa& n, bool cliente);
// The counterpart's balance, from its sub-account (id bound as given); the row is
// expected, its absence raises ErroreNessunRecord.
void leggiSaldo(NominativoStampa& n, const QVariant& id);
// The counterpart's destinations (id bound as given): the chosen one into dest1..3, empty
// for 0 or for a number without a row, and number 1, its base address, into
// dest_base1..3.
void leggiDestinazioni(NominativoStampa& n, bool cliente, const QVariant& id, int destinazione);

// des_iva of a VAT code, "" when the code has no row.
QString descrizioneIva(const QString& codice);
// The read descrizioneIva makes, and what it gives from that read's rows.
std::pair<QString, QVariantList> letturaDescrizioneIva(const QString& codice);
QString descrizioneIva(const db::Lettura& l);
// An agent's name (agents are suppliers; id bound as given), "" when there is none.
QString nomeAgente(const QVariant& id);
// The read nomeAgente makes, and what it gives from that read's rows.
std::pair<QString, QVariantList> letturaNomeAgente(const QVariant& id);
QString nomeAgente(const db::Lettura& l);

// The summary of a document whose VAT is included (test_iva 1): the document's VAT code
// with the taxable amount, and the stamp duty and other charges on lines of their own.
void riepilogoSenzaIva();

// A number written as the ids enter the queries: a blank before a number that is zero or
// positive, "-" before a negative one ("signed number text").
QString conSegno(qint64 n);

}  // namespace sellora::stampa
