// The counter receipt being entered, as the VAT breakdown and the posting see it: the
// row store of 400 rows, the 51 VAT slots and the document totals.
//
// Prices include VAT. calcola3 splits the VAT-inclusive sum of each VAT code into taxable
// amount and VAT in fixed point, cut to cents, with the one-cent correction that keeps
// taxable + VAT equal to the sum.
#pragma once

#include <QList>
#include <QString>

#include <array>

#include "comune/fisso.h"
#include "sellora/vendita/riga.h"

namespace db {
class Connessione;
class Lettura;
}

namespace vendita {

inline constexpr int UltimoSlotIva = 50;        // slots 0..50 are loaded
inline constexpr int UltimoSlotCalcolato = 49;  // slots 0..49 are computed and posted

// The rate of an article row's VAT code, as the breakdown last read it with the article:
// the posting values the row's stock movement with it.
struct AliquotaRiga {
    bool trovata = false;  // codici_iva has the code
    bool nulla = false;    // its aliq_iva is Null
    comune::Fisso valore;
};

struct RiepilogoIva {
    QString codice;            // codice_iva of the codici_iva row whose ID is the slot
    comune::Fisso aliquota;    // its rate in percent
    comune::Fisso imponibile;  // taxable amount of the sale for the code
    comune::Fisso imposta;     // VAT of the sale for the code
};

class Documento {
public:
    // Rows 1..400; row 0 is not used.
    std::array<RigaVendita, MassimoRighe + 1> righe{};
    std::array<RiepilogoIva, UltimoSlotIva + 1> slot{};
    // Beside rows 1..400: the rate of each article row's VAT code (calcola3).
    std::array<AliquotaRiga, MassimoRighe + 1> aliquote{};
    // Beside rows 1..400: the master's code of each article row's article, the row the
    // engine found for the row's code (calcola3). Rows of one article have the same one
    // however the sale spells it; two articles never do.
    std::array<QString, MassimoRighe + 1> articoli{};
    comune::Fisso totale_lordo;
    comune::Fisso totale_imponibile;
    comune::Fisso totale_iva;
    comune::Fisso totale_generale;

    // Every row back to empty texts and zeros.
    void svuotaRighe();
    // Rows 1..n from the values of the list's lines, the rest empty; no breakdown.
    void caricaRighe(const QList<RigaElenco>& elenco);

    // Fills code and rate of the slots from the rows of LetturaCodiciIva read by the
    // caller (with others; c is the connection they were read on, for its errors): every
    // codici_iva row with a code that is not blank. A row whose ID lies outside 0..50
    // stops the loading: false, with the reason in *errore; the slots filled before it stay.
    bool caricaCodiciIva(db::Lettura& l, db::Connessione& c, QString* errore);
    static const QString LetturaCodiciIva;

    // The VAT breakdown. Re-reads iva, categoria, libero1 and libero2 of every article
    // row, with the rate of that VAT code in codici_iva (aliquote) and the master's code
    // (articoli), in one read; then
    // recomputes the slots 0..49 and the four totals. A failure (a database
    // error, an article that is no longer in magazanag, a Null, an overflow) is reported
    // in an "Errore" box; what was done before it stays, and the result is false.
    // Given errore, the failure is not shown: a caller that tells more (the posting says
    // what became of the sale) gets its reason there, and the error list of a failure of
    // the database stays on the connection.
    bool calcola3(db::Connessione& c, QString* errore = nullptr);

    // The first row (1..400) with an amount whose VAT code equals no code of slots
    // 0..49, or 0 when every amount lands in a slot. Such a row would be left out of the
    // VAT lines and the document total.
    int rigaSenzaAliquota() const;

    // The split of one VAT-inclusive sum g at rate r (step by step as calcola3 does it).
    static void scorporo(comune::Fisso g, comune::Fisso r, comune::Fisso* imponibile,
                         comune::Fisso* imposta);
};

}  // namespace vendita
