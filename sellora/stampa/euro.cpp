// The euro conversion of a foreign-currency document held in the print records.
#include "sellora/accesso/stato.h"
#include "sellora/stampa/documento_stampa.h"
#include "sellora/stampa/letture.h"
#include "sellora/stampa/stato_stampa.h"

#include <cmath>
#include <optional>

namespace sellora {

namespace stampa {

namespace {

using comune::Fisso;

// To four decimals, halves to the even digit; an amount the type cannot hold stops.
Fisso quattro(double x)
{
    // daDoubleControllato gives no value when x cannot be held, and fallisci then throws
    // ErroreOverflow, so a caller never receives a partial amount.
    const std::optional<Fisso> f = Fisso::daDoubleControllato(x);
    if (!f)
        fallisci(ErroreOverflow);
    return *f;
}

// Into euro and to the cent, half up, the sum first taken to four decimals.
Fisso convertito(Fisso x, double cambio)
{
    // Adding half a cent and then cutting to the cent gives half up: 10.00 at a rate of 0.1235
    // gives 1.235 + 0.005 = 1.2400 to four decimals, then 1.24.
    return quattro(x.aDouble() * cambio + 0.005).tagliaCentesimi();
}

constexpr int RigheIvaConvertite = 24;

}  // namespace

Fisso convertiInEuro(Fisso importo, double cambio)
{
    return convertito(importo, cambio);
}

double convertiPrezzoInEuro(double prezzo, double cambio)
{
    // Row prices skip the four-decimal step. For example, 3.33 at 1.5 gives 4.995 + 0.005 = 5.0,
    // and floor(500) / 100 gives 5.00.
    const double p = cambio * prezzo + 0.005;
    return std::floor(p * 100) / 100;
}

void convertiDocumentoInEuro()
{
    TestataStampaDoc& t = Stato.TestataStampa;
    const double cambio = t.cambio;
    auto& iva = StatoStampa.righe_iva;
    const Fisso zero;

    // Rows, all of them: the ones past the document are empty and stay 0.
    t.totale_merce = zero;
    // totale_merce is rebuilt from the converted row amounts alone.
    for (int r = 1; r <= MassimoRigheStampa; ++r) {
        RigaStampa& riga = Stato.righe_stampa[r];
        riga.prezzo = convertiPrezzoInEuro(riga.prezzo, cambio);
        riga.importo = convertito(riga.importo, cambio);
        t.totale_merce += riga.importo;
    }

    // The codes stay but every amount is cleared, so taxables and taxes below come only from the
    // converted rows and charges.
    for (int s = 0; s <= 49; ++s) {
        iva[s].imponibile = zero;
        iva[s].imposta = zero;
    }
    // A row adds its amount to every line among 1 to 24 whose code equals its own, with no break
    // after the first. A code that no line carries adds nothing.
    for (int r = 1; r <= MassimoRigheStampa; ++r) {
        const RigaStampa& riga = Stato.righe_stampa[r];
        if (riga.Iva.isEmpty())
            continue;
        for (int s = 1; s <= RigheIvaConvertite; ++s)
            if (iva[s].codice == riga.Iva)
                iva[s].imponibile += riga.importo;
    }

    t.trasporto = convertito(t.trasporto, cambio);
    t.imballo = convertito(t.imballo, cambio);
    t.varie = convertito(t.varie, cambio);
    t.spese_bollo = convertito(t.spese_bollo, cambio);
    // spese leaves out the stamp duty, which goes only to the line with the stamp duty's own code.
    const Fisso spese = t.trasporto + t.imballo + t.varie;

    // For example, a 200.00 taxable with sconto_cassa 2 loses 4.00 and becomes 196.00.
    for (int s = 1; s <= RigheIvaConvertite; ++s)
        if (iva[s].imponibile != zero)
            iva[s].imponibile -= quattro(iva[s].imponibile.aDouble() * t.sconto_cassa / 100);

    // Computed here because the spreading of charges below divides by it. It is recomputed from
    // sconto_doc further down.
    StatoStampa.netto_merce_doc = (t.totale_merce - quattro(t.totale_merce.aDouble() * t.sconto_cassa / 100)).aDouble();

    const ParametriProgramma& par = Stato.Parametri;
    // With switch 1 the charges are spread in proportion to each line's share of the net goods.
    // With lines of 60 and 40, a net of 100 and charges of 10, the lines gain 6.005 and 4.005
    // before the cut to cents. A net of zero or less spreads nothing. A switch other than 0 or 1
    // adds no charges to any line.
    if (par.test_iva_accessori == 1) {
        if (StatoStampa.netto_merce_doc > 0) {
            for (int s = 1; s <= RigheIvaConvertite; ++s) {
                const double quota = (iva[s].imponibile * spese).aDouble() / StatoStampa.netto_merce_doc + 0.005;
                iva[s].imponibile += quattro(quota);
            }
        }
    } else if (par.test_iva_accessori == 0) {
        // With switch 0, each charge goes whole to the line whose code equals its parameter code.
        // A line matching several codes gets each of them.
        for (int s = 1; s <= RigheIvaConvertite; ++s) {
            const QString& c = iva[s].codice;
            if (c.isEmpty())
                continue;
            if (c == par.codice_iva_spese_trasporto)
                iva[s].imponibile += t.trasporto;
            if (c == par.codice_iva_spese_imballo)
                iva[s].imponibile += t.imballo;
            if (c == par.codice_iva_spese_varie)
                iva[s].imponibile += t.varie;
        }
    }
    for (int s = 1; s <= RigheIvaConvertite; ++s)
        if (!iva[s].codice.isEmpty() && iva[s].codice == par.codice_iva_spese_bollo)
            iva[s].imponibile += t.spese_bollo;

    // Taxables are cut to the cent before the tax is worked out, so the tax is computed on the
    // amounts that get printed.
    for (int s = 1; s <= RigheIvaConvertite; ++s)
        iva[s].imponibile = iva[s].imponibile.tagliaCentesimi();
    // For example, 66.00 at rate 22 gives 14.52 + 0.005 = 14.525 to four decimals, then 14.52. A
    // rate of 0 keeps the zero set by the clearing.
    for (int s = 1; s <= RigheIvaConvertite; ++s)
        if (iva[s].aliquota != 0)
            iva[s].imposta = quattro(iva[s].imponibile.aDouble() * iva[s].aliquota / 100 + 0.005).tagliaCentesimi();

    t.totale_provv1 = convertito(t.totale_provv1, cambio);
    t.totale_provv2 = convertito(t.totale_provv2, cambio);

    Fisso imponibile;
    Fisso imposta;
    Fisso senzaIva;
    // A line whose tax is zero, from rate 0 or an empty taxable, counts as taxable without VAT.
    // imponibile_doc adds both groups.
    for (int s = 1; s <= RigheIvaConvertite; ++s) {
        if (iva[s].imposta != zero) {
            imponibile += iva[s].imponibile;
            imposta += iva[s].imposta;
        } else {
            senzaIva += iva[s].imponibile;
        }
    }
    StatoStampa.imponibile_senza_iva = senzaIva.aDouble();
    StatoStampa.imponibile_doc = (senzaIva + imponibile).aDouble();
    StatoStampa.iva_doc = imposta.aDouble();
    // VAT is included in the prices, so it adds nothing to the total, and totale_doc equals
    // imponibile_doc.
    if (t.test_iva == 1)
        StatoStampa.iva_doc = 0;
    StatoStampa.totale_doc = StatoStampa.imponibile_doc + StatoStampa.iva_doc;
    StatoStampa.sconto_doc = t.totale_merce.aDouble() * t.sconto_cassa / 100;
    StatoStampa.netto_merce_doc = (t.totale_merce - quattro(StatoStampa.sconto_doc)).aDouble();

    // The summary: the first five lines with a taxable amount, in line order.
    svuotaCastelletto();
    // k is pre-incremented, so the summary fills entries from 1.
    int k = 0;
    for (int s = 1; s <= RigheIvaConvertite && k < MassimoCastelletto; ++s) {
        if (iva[s].imponibile == zero)
            continue;
        VoceCastelletto& v = StatoStampa.castelletto_iva[++k];
        v.usato = 1;
        v.codice = iva[s].codice;
        v.aliquota = iva[s].aliquota;
        v.imponibile = iva[s].imponibile;
        v.imposta = iva[s].imposta;
        v.descrizione = descrizioneIva(v.codice);
    }

    // voci stays empty, keeping the line-based summary built above, when there is no stamp duty
    // and either no other charges or a switch other than 1. It also stays empty when both charges
    // are present and the switch is neither 0 nor 1. Only code, taxable and description are
    // written on the rebuilt lines.
    if (t.test_iva == 1) {
        const Fisso B = t.spese_bollo;
        const Fisso V = t.varie;
        const int F = par.test_iva_spese_varie;
        const Fisso I = quattro(StatoStampa.imponibile_doc);
        QList<std::pair<QString, Fisso>> voci;
        if (B != zero && (V == zero || F == 0))
            voci = {{t.codice_iva, I - B}, {par.codice_iva_spese_bollo, B}};
        else if (B == zero && V != zero && F == 1)
            voci = {{t.codice_iva, I - V}, {par.codice_iva_spese_varie, V}};
        else if (B != zero && V != zero && F == 1)
            voci = {{t.codice_iva, I - V - B}, {par.codice_iva_spese_varie, V}, {par.codice_iva_spese_bollo, B}};
        if (!voci.isEmpty()) {
            svuotaCastelletto();
            int n = 0;
            for (const auto& [codice, importo] : voci) {
                VoceCastelletto& v = StatoStampa.castelletto_iva[++n];
                v.codice = codice;
                v.imponibile = importo;
                v.descrizione = descrizioneIva(codice);
            }
        }
    }
}

}  // namespace stampa

}  // namespace sellora
