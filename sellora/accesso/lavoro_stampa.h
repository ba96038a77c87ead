// The print job and the print document: what a caller hands to the print entry. It lives
// inside Sellora's shared state (stato.h) for the life of the process; each print fills
// it anew and nothing clears it between prints, so a road that leaves a field alone
// keeps the value of the previous print.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

#include "comune/fisso.h"

namespace sellora {

// Transport texts of the document, in the order the layouts know them.
struct DatiTrasportoStampa {
    QString porto;
    QString spedizione;
    QString aspetto;
    QString numero_colli;
    QString peso_netto;
    QString peso_lordo;
    QString causale_trasporto;
    QString data_trasporto;
    QString ora_trasporto;
    QString nome_vettore;
    QString indirizzo_vettore;
};

// Document header; each field is named after the `documenti` column it comes from.
struct TestataStampaDoc {
    qint32 cliente = 0;          // customer or supplier id; 0 = no counterpart
    qint32 agente1 = 0;
    qint32 agente2 = 0;
    QString data_ordine;
    QString data_consegna;
    comune::Fisso trasporto;
    comune::Fisso imballo;
    comune::Fisso varie;
    comune::Fisso spese_bollo;
    qint16 test_iva = 0;         // 1 = the document charges no VAT
    QString codice_iva;
    double sconto_cassa = 0;
    qint16 test_estero = 0;      // 1 = foreign-currency document
    double cambio = 0;
    QString valuta;
    qint16 magazzino = 0;
    QString pagamento;
    QString riga_note;
    qint16 destinazione_merce = 0;
    qint16 registro = 0;
    QString rif_ordine;
    comune::Fisso totale_provv1;
    comune::Fisso totale_provv2;
    comune::Fisso totale_merce;
    comune::Fisso importo_sconto_cassa;
    comune::Fisso totale_merce_meno_sc;
    comune::Fisso totale_fattura;
    qint16 test_fa = 0;          // 3 = service document
    qint32 bv = 0;
    QString data_bv;
    comune::Fisso A1;
    comune::Fisso A2;
    double a3 = 0;
};

// The document's counterpart (customer or supplier).
struct NominativoStampa {
    QString Descrizione;
    QString descrizione2;
    QString indirizzo;
    QString citta;
    QString Cap;
    QString provincia;
    QString nazione;
    QString Iva;
    QString iva_estero;
    QString cf;
    QString banca;
    QString abi;
    QString cab;
    QString tel;
    QString fax;
    QString tipo_cliente;
    QString Zona;
    QString libero1;
    QString libero2;
    QString data_ult_fatt;
    comune::Fisso fido;
    comune::Fisso fatturato;
    comune::Fisso fatturato_ap;
    comune::Fisso saldo_finale;
    QString dest1;
    QString dest2;
    QString dest3;
    QString dest_base1;
    QString dest_base2;
    QString dest_base3;
    QString riga_note;
    QString cellulare;
    QString email;
    QString bic;
    QString iban;
};

// One document row; "*" and "**" in cod_art mark a text row.
struct RigaStampa {
    QString cod_art;
    QString des_art;
    double Quantita = 0;
    double prezzo = 0;
    qint16 Sconto1 = 0;
    qint16 sconto2 = 0;
    qint16 sconto3 = 0;
    comune::Fisso importo;
    QString Iva;
};

// One VAT line of a document that is not posted yet.
struct IvaStampa {
    QString Codice;
    double Aliquota = 0;
    comune::Fisso imponibile;
    comune::Fisso Iva;
};

inline constexpr int MassimoRigheStampa = 4000;   // rows 1..4000; row 0 unused
inline constexpr int MassimoIvaStampa = 50;       // slots 0..50

struct LavoroStampa {
    // The print job.
    QString tipo_doc;                // "rr" for a counter receipt
    qint32 id_doc = 0;               // iddocumento of a posted document
    qint16 prefisso_modulo = 0;      // 1 = the layout-choice key gets "1" appended
    qint16 modo_anteprima = 0;       // 1 = build for the preview window
    qint16 stampa_da_video = 0;      // 1 = the caller filled the print document itself
    QString numero_stampa;
    QString data_stampa;
    qint16 numero_righe_stampa = 0;

    // The print document.
    DatiTrasportoStampa DatiTrasporto;
    TestataStampaDoc TestataStampa;
    NominativoStampa Nominativo;
    std::array<RigaStampa, MassimoRigheStampa + 1> righe_stampa{};
    std::array<IvaStampa, MassimoIvaStampa + 1> iva_stampa{};
};

}  // namespace sellora
