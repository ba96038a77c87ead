// The print form's own state: what the print entry works out for printing (number, date,
// totals, VAT summary, due dates, agents), the loaded layout of each family, and the
// working fields through which the layout printers and the field resolvers hand each
// other the current row, the field code and its text.
//
// There is one instance for the whole process (StatoStampa below), like the print form
// it belongs to; closing the preview window does not clear it. Each procedure sets the
// members it owns and leaves the others alone, so a member that a print does not set
// keeps the value of the previous print. Everything starts empty or 0.
#pragma once

#include <QHash>
#include <QString>

#include <array>

#include "comune/fisso.h"

namespace sellora {

inline constexpr int MassimoCampiModulo = 999;     // boxes and lines of a "tipo 1" layout, 1..999
inline constexpr int MassimoColonneModulo = 30;    // grid columns of a "tipo 1" layout, 1..30
inline constexpr int MassimoRigheModulo2 = 50;     // header / tail lines of a "tipo 2" layout, 1..50
inline constexpr int MassimoRigheIvaDoc = 50;      // VAT lines of a document, 1..50
inline constexpr int MassimoCastelletto = 5;       // VAT summary slots, 1..5
inline constexpr int MassimoScadenze = 4;          // due dates, 1..4

// One box or line of a "tipo 1" layout: a `modulo_campi` row, named after its columns.
struct CampoModuloRec {
    qint16 campo_linea = 0;          // 1 = box, 2 = line
    qint16 testa_coda = 0;           // 1 = every page, 2 = once after the last page's rows
    double campo_x = 0;              // centimetres
    double campo_y = 0;
    double campo_larghezza = 0;
    double campo_altezza = 0;
    QString campo_font;
    QString campo_dim;               // font size, as text
    qint16 campo_g = 0;              // bold
    qint16 campo_s = 0;              // underlined
    qint16 campo_c = 0;              // italic
    qint32 campo_colore = 0;
    QString campo_bordi;             // "Nessuno", "Tutti", "In basso", "In alto", "In alto/basso"
    QString campo_all;               // "Sinistra", "Centro", "Destra"
    qint32 campo_colore_bordo = 0;
    qint32 campo_colore_sfondo = 0;
    qint16 campo_codice_testo = 0;   // 1 = field code, 2 = fixed text
    qint16 immagine = 0;             // 1 = the box shows a picture
    QString immagine_percorso;       // file name inside ImmaginiModuli/
    QString campo_codice;            // field token; characters 2..4 are the code
    QString campo_testo;
    double linea_x1 = 0;             // centimetres
    double linea_y1 = 0;
    double linea_x2 = 0;
    double linea_y2 = 0;
    double linea_spessore = 0;       // millimetres
    qint32 linea_colore = 0;
};

// One column of the row grid of a "tipo 1" layout: a `modulo_righe` row.
struct ColonnaModuloRec {
    double riga_larghezza = 0;       // centimetres
    QString riga_font;
    QString riga_dim;
    qint16 riga_g = 0;
    qint16 riga_s = 0;
    qint16 riga_c = 0;
    qint32 riga_colore = 0;
    QString riga_all;
    qint32 riga_colore_sfondo = 0;
    qint16 riga_codice_testo = 0;    // 1 = field code for the row, 2 = fixed text
    QString riga_codice;
    QString riga_testo;
};

// The loaded "tipo 1" (graphic) layout. A load overwrites only what it reads: entries
// after numero_campi and columns after the last one loaded keep an earlier layout's
// values and are not used.
struct ModelloTipo1Rec {
    // From `moduli`.
    QString righe_bordi;             // "Nessuno", "Tutti", "Righe", "Colonne"
    qint32 righe_colore_bordo = 0;
    double righe_x = 0;              // centimetres
    double righe_y = 0;
    qint16 righe = 0;                // grid rows per page
    qint16 colonne = 0;              // grid columns used
    qint16 Test = 0;                 // 1 = row height from the columns' font size

    qint16 numero_campi = 0;         // `modulo_campi` rows loaded
    std::array<CampoModuloRec, MassimoCampiModulo + 1> CampoModulo{};     // 1..999; 0 unused
    std::array<ColonnaModuloRec, MassimoColonneModulo + 1> ColonnaModulo{};  // 1..30; 0 unused
};

// The loaded "tipo 2" (text-line) layout.
struct ModelloTipo2Rec {
    // From `moduli2`.
    qint16 num_colonne = 0;          // characters per line
    qint16 num_righe_testa = 0;
    qint16 num_righe_centro = 0;     // body lines per page
    qint16 num_righe_coda = 0;
    QString riga_movimento;          // body-line template
    qint16 dimensione_riga_centro = 0;
    qint16 grossetto_riga_centro = 0;
    QString immagine;                // picture file name; "" = none

    // From `modulo2_righe`, header (tipo 1) and tail (tipo 2) lines at 1..50; 0 unused.
    std::array<QString, MassimoRigheModulo2 + 1> righe_testa{};
    std::array<QString, MassimoRigheModulo2 + 1> righe_coda{};
    std::array<qint16, MassimoRigheModulo2 + 1> dimensioni_testa{};
    std::array<qint16, MassimoRigheModulo2 + 1> dimensioni_coda{};
    std::array<qint16, MassimoRigheModulo2 + 1> grossetto_testa{};
    std::array<qint16, MassimoRigheModulo2 + 1> grossetto_coda{};
};

// One slot of the printed VAT summary.
struct VoceCastelletto {
    QString codice;
    double aliquota = 0;
    comune::Fisso imponibile;
    comune::Fisso imposta;
    QString descrizione;             // des_iva of the code
    qint16 usato = 0;                // slot taken, during the euro reprint's rebuild
};

// One VAT line of the document as read.
struct RigaIvaDoc {
    QString codice;
    double aliquota = 0;
    comune::Fisso imponibile;
    comune::Fisso imposta;
    QString descrizione;
};

// What the article step takes of an article's row (into the art_ fields of StatoStampaRec).
struct ArticoloStampa {
    QString descrizione2;
    QString descrizione3;
    QString codice_forn;
    QString codice_barre;
    QString categoria;
    QString unita_mis;
    QString libero1;
    QString libero2;
    double peso = 0;
};

struct StatoStampaRec {
    // The document being printed.
    QString tipo_doc_stampa;         // copy of tipo_doc
    QString id_testo;                // id_doc as text, no leading blank
    QString numero_testo;            // number as printed
    QString data_testo;
    qint16 numero_righe = 0;         // rows in righe_stampa

    double totale_doc = 0;
    double imponibile_doc = 0;
    double iva_doc = 0;
    double sconto_doc = 0;
    double netto_merce_doc = 0;
    double imponibile_senza_iva = 0; // euro reprint only

    QString nome_agente1;
    QString nome_agente2;

    std::array<VoceCastelletto, MassimoCastelletto + 1> castelletto_iva{};  // 1..5
    std::array<RigaIvaDoc, MassimoRigheIvaDoc + 1> righe_iva{};             // 1..50
    std::array<QString, MassimoScadenze + 1> scadenza_data{};               // 1..4
    std::array<comune::Fisso, MassimoScadenze + 1> scadenza_importo{};      // 1..4

    // The loaded layout: famiglia_modulo says which model the print uses (1 or 2; 0
    // before any layout was loaded, and after a load that failed). Both stay from one
    // print to the next.
    qint16 famiglia_modulo = 0;
    ModelloTipo1Rec ModelloTipo1;
    ModelloTipo2Rec ModelloTipo2;

    // Working fields of the printers and the field resolvers.
    qint16 riga_corrente = 0;
    QString art_descrizione2;
    QString art_descrizione3;
    QString art_codice_forn;
    QString art_codice_barre;
    QString art_categoria;
    QString art_unita_mis;
    QString art_libero1;
    QString art_libero2;
    double art_peso = 0;
    // The articles of the print's rows read with its document, by each row's code as it
    // stands (a code without an article: all empty); emptied at every print entry.
    QHash<QString, ArticoloStampa> articoli_letti;
    double peso_totale = 0;
    double quantita_totale = 0;
    qint16 numero_pagina = 0;
    QString codice_campo;
    QString testo_campo;
    qint16 descrizione_in_riga = 0;
    QString codice_quantita;         // quantity letter code of the current row
};

// The print form's state of this process.
extern StatoStampaRec StatoStampa;

// Back to the state of a fresh process (tests).
void azzeraStatoStampa();

// VAT summary slots 1..5 emptied.
void svuotaCastelletto();
// Due dates 1..4 emptied, date and amount.
void svuotaScadenze();

}  // namespace sellora
