// The print records filled from the company database and worked on before a layout
// printer runs: the posted document of the print entry's database road, the component
// document, the VAT summary helpers and the euro conversion. Failures that end a print
// with the handler's message raise stampa::ErroreStampa (letture.h).
#pragma once

#include <QString>

#include <optional>

#include "comune/fisso.h"

namespace sellora::stampa {

struct ErroreStampa;

// The posted document id_doc of kind StatoStampa.tipo_doc_stampa into TestataStampa,
// Nominativo, righe_stampa and StatoStampa (number, date, rows, VAT lines and summary,
// due dates, agents, totals). False when the print ends here: no documenti row or a
// kind "bb" counterpart without its sottoconti row (both silent), or a counterpart that
// does not exist (its message shown).
bool caricaDocumento();

// The component document id_doc (compo_doc, compo_doc_righe, the supplier). False when
// it does not exist (silent) or its supplier does not (message shown).
bool caricaCompo();

// The print entries' handler: a beep and the error's description under "Errore".
void gestoreErrore(const ErroreStampa& e);

// A message that ends a print: a beep, then the box with the exclamation icon (titolo
// absent: the program's own). The box shows the normal pointer even while the print
// entry still holds its wait cursor, as a box that waits for the user must. While a
// RaccoltaSegnalazioni is alive the message is kept for its owner instead.
void segnala(const QString& testo, std::optional<QString> titolo = std::nullopt);

// A print that went out but does not come out now (its printer is paused): not a
// failure, but the user must not wait at the printer for it. An information box, or
// kept apart from the failures while a RaccoltaSegnalazioni is alive.
void avvisa(const QString& testo);

// For a caller that tells the user itself how a print went (the counter, after a posting,
// says in one box that the sale is registered and why its receipt did not print): while
// alive, what segnala would show is kept here, the first message of all, and so is the
// first of what avvisa would show.
class RaccoltaSegnalazioni {
public:
    RaccoltaSegnalazioni();
    ~RaccoltaSegnalazioni();
    RaccoltaSegnalazioni(const RaccoltaSegnalazioni&) = delete;
    RaccoltaSegnalazioni& operator=(const RaccoltaSegnalazioni&) = delete;

    bool vuota() const { return !segnalata_; }
    const QString& testo() const { return testo_; }
    void tieni(const QString& testo);
    const QString& avviso() const { return avviso_; }
    void tieniAvviso(const QString& testo);

private:
    RaccoltaSegnalazioni* precedente_;
    bool segnalata_ = false;
    QString testo_;
    QString avviso_;
};


// The euro conversion of one amount: x * cambio to the cent, half up, after the sum is
// taken to four decimals. Of a row price: cut to the cent after adding half a cent.
comune::Fisso convertiInEuro(comune::Fisso importo, double cambio);
double convertiPrezzoInEuro(double prezzo, double cambio);
// Converts the document in the print records and rebuilds its VAT lines, totals and
// summary (the euro reprint without its layout load and print).
void convertiDocumentoInEuro();

}  // namespace sellora::stampa
