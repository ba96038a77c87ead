// The counterpart loaders of a document printed from the screen: the document is already
// in the print document, so only its counterpart (customer or supplier, with balance and
// destinations), the agents' names and the VAT descriptions are read from the database.
//
// Everything a loader fills is emptied first: a loader that stops early (a counterpart
// that is not there, a failed read) leaves empty fields, never the counterpart, agents,
// totals or due dates of the previous print.
#include "sellora/dati_stampa/dati_stampa.h"

#include <QVariant>

#include "comune/fisso.h"
#include "piattaforma/db/db.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/stato.h"
#include "sellora/stampa/letture.h"
#include "sellora/stampa/stato_stampa.h"

namespace sellora {

namespace {

const QString TitoloErrore = QStringLiteral("Errore");
const QString NominativoMancante = QStringLiteral("Non è stato trovato il nominativo corrispondente");
// The loaders read through the print form's readers: a failed step raises
// stampa::ErroreStampa, which the loader's handler shows. Every column is read on a row
// the loader has seen.
using stampa::leggi;
using stampa::testo;

// An id is bound as a number.
QVariant id(qint64 n)
{
    return QVariant::fromValue(n);
}

// What the loaders fill from the database or from the header: emptied before they start.
void svuotaDatiPrecedenti(bool agentiEScadenze)
{
    Stato.Nominativo = NominativoStampa{};
    StatoStampa.totale_doc = 0;
    StatoStampa.sconto_doc = 0;
    StatoStampa.netto_merce_doc = 0;
    if (agentiEScadenze) {
        StatoStampa.nome_agente1.clear();
        StatoStampa.nome_agente2.clear();
        svuotaScadenze();
    }
}

void intestazione()
{
    StatoStampa.numero_testo = Stato.numero_stampa;
    StatoStampa.data_testo = Stato.data_stampa;
    StatoStampa.numero_righe = Stato.numero_righe_stampa;
}

void totali()
{
    const TestataStampaDoc& t = Stato.TestataStampa;
    StatoStampa.totale_doc = t.totale_fattura.aDouble();
    StatoStampa.sconto_doc = t.importo_sconto_cassa.aDouble();
    StatoStampa.netto_merce_doc = t.totale_merce_meno_sc.aDouble();
}

// The counterpart row, its balance and its destinations into Nominativo. false when the
// row is not there (the caller shows the message).
bool caricaControparte(bool cliente)
{
    const TestataStampaDoc& t = Stato.TestataStampa;
    NominativoStampa& n = Stato.Nominativo;
    const QVariant idc = id(t.cliente);

    db::Lettura r = leggi(cliente ? QStringLiteral("select * from clienti where idcliente = ?")
                                  : QStringLiteral("select * from fornitori where idfornitore = ?"),
                          {idc});
    if (r.fine())
        return false;

    stampa::leggiControparte(r, n, cliente);
    // The balance row is expected: a counterpart without it ends the load.
    stampa::leggiSaldo(n, idc);

    // A chosen destination that has no row prints empty, as no destination does.
    stampa::leggiDestinazioni(n, cliente, idc, t.destinazione_merce);
    return true;
}

void gestore(const stampa::ErroreStampa& e)
{
    ui::beep();
    ui::mostra(e.descrizione, ui::Stile::Esclamazione, TitoloErrore);
}

void nominativoMancante()
{
    ui::beep();
    ui::mostra(NominativoMancante, ui::Stile::Esclamazione, TitoloErrore);
}

}  // namespace

void CaricaNominativo()
{
    StatoStampaRec& s = StatoStampa;
    const TestataStampaDoc& t = Stato.TestataStampa;
    try {
        intestazione();

        svuotaCastelletto();
        s.imponibile_doc = 0;
        s.iva_doc = 0;
        Stato.contatore2 = 0;
        svuotaDatiPrecedenti(true);

        // The VAT lines with a taxable amount: all enter the sums, the first five the
        // summary.
        for (Stato.contatore1 = 0; Stato.contatore1 < MassimoIvaStampa; ++Stato.contatore1) {
            const IvaStampa& riga = Stato.iva_stampa[static_cast<std::size_t>(Stato.contatore1)];
            if (riga.imponibile == comune::Fisso())
                continue;
            ++Stato.contatore2;
            s.imponibile_doc = (comune::Fisso::daDouble(s.imponibile_doc) + riga.imponibile).aDouble();
            s.iva_doc = (comune::Fisso::daDouble(s.iva_doc) + riga.Iva).aDouble();
            if (Stato.contatore2 <= MassimoCastelletto) {
                VoceCastelletto& v = s.castelletto_iva[static_cast<std::size_t>(Stato.contatore2)];
                v.codice = riga.Codice;
                v.aliquota = riga.Aliquota;
                v.imponibile = riga.imponibile;
                v.imposta = riga.Iva;
                v.descrizione = stampa::descrizioneIva(v.codice);
            }
        }

        if (t.cliente != 0) {
            QString tipo;
            // A "bb" document names a sub-account: its kind says customer or supplier.
            if (s.tipo_doc_stampa == QLatin1String("bb")) {
                db::Lettura l = leggi(QStringLiteral("select descrizione,tipo2 from sottoconti where idsottoconto = ?"),
                                      {id(t.cliente)});
                if (l.fine())
                    return;
                tipo = testo(l, "tipo2");
            }
            const bool cliente = tipo != QLatin1String("f") && s.tipo_doc_stampa != QLatin1String("or")
                && s.tipo_doc_stampa != QLatin1String("br") && s.tipo_doc_stampa != QLatin1String("bc");
            if (!caricaControparte(cliente)) {
                nominativoMancante();
                return;
            }
        }

        s.nome_agente1 = stampa::nomeAgente(id(t.agente1));
        s.nome_agente2 = stampa::nomeAgente(id(t.agente2));

        if (t.test_iva == 1)
            s.iva_doc = 0;
        totali();
        if (t.test_iva == 1)
            stampa::riepilogoSenzaIva();

        svuotaScadenze();
    } catch (const stampa::ErroreStampa& e) {
        gestore(e);
    }
}

void CaricaFornitore()
{
    StatoStampaRec& s = StatoStampa;
    const TestataStampaDoc& t = Stato.TestataStampa;
    try {
        intestazione();
        for (Stato.contatore1 = 1; Stato.contatore1 <= MassimoCastelletto; ++Stato.contatore1)
            s.castelletto_iva[static_cast<std::size_t>(Stato.contatore1)] = VoceCastelletto{};
        s.imponibile_doc = 0;
        s.iva_doc = 0;
        // A component document has no agents and no due dates: nothing of an earlier
        // print may stand in their place.
        svuotaDatiPrecedenti(true);

        if (t.cliente != 0 && !caricaControparte(false)) {
            nominativoMancante();
            return;
        }
        totali();
    } catch (const stampa::ErroreStampa& e) {
        gestore(e);
    }
}

}  // namespace sellora
