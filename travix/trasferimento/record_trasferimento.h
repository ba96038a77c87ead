// The records of the source archives that only the transfer reads, member by member in
// the order the archives exchange them. A String travels as 4 bytes, a Double as 8, an
// Integer as 2 (all little-endian); gaps and members no step reads keep their place as
// raw bytes, so that every record keeps its exchanged size. Each type's field table
// (campi) drives the archive codec and the fixture writer alike; the codec refuses to
// compile a table that does not add up to `dimensione`.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <tuple>

#include "piattaforma/isam/tracciato.h"

namespace trasferimento {

// Builds one field-table entry from a member: its name as text (through the # operator) and its
// member pointer on the R that each campi() declares just before using it. The macro is undefined
// at the end of the file.
#define TRASF_CAMPO(m) isam::campo(#m, &R::m)

// "gg", 8 bytes.
struct RecordAgenda {
    QString testo;
    QString testortf;

    // Two Strings of 4 bytes each: 2 × 4 = 8.
    static constexpr int dimensione = 8;
    // The tuple order is the byte order: moving an entry shifts every later member's offset even
    // though the sum, and so the size check, stays the same.
    static constexpr auto campi() {
        using R = RecordAgenda;
        return std::tuple{TRASF_CAMPO(testo), TRASF_CAMPO(testortf)};
    }
    // Defaulted member-by-member comparison; the isam::vuoto gaps have no member and take no part,
    // while isam::Byte members do.
    bool operator==(const RecordAgenda&) const = default;
};

// One of the 14 lines of an automatic posting scheme, 12 bytes.
struct RigaCausale {
    QString codice;
    QString descr_agg;
    QString da;

    // Three Strings: 3 × 4 = 12 bytes per line.
    static constexpr int dimensione = 12;
    static constexpr auto campi() {
        using R = RigaCausale;
        return std::tuple{TRASF_CAMPO(codice), TRASF_CAMPO(descr_agg), TRASF_CAMPO(da)};
    }
    bool operator==(const RigaCausale&) const = default;
};

// "ax", 172 bytes: a description and the lines 0 to 13 (codiceN, descr_aggN, daN).
struct RecordCausaleAutomatica {
    QString descrizione_mov;
    std::array<RigaCausale, 14> righe;

    // 4 for the description plus 14 lines of 12: 4 + 168 = 172.
    static constexpr int dimensione = 172;
    static constexpr auto campi() {
        using R = RecordCausaleAutomatica;
        return std::tuple{TRASF_CAMPO(descrizione_mov), TRASF_CAMPO(righe)};
    }
    bool operator==(const RecordCausaleAutomatica&) const = default;
};

// "ba", 4508 bytes: the asset and its yearly lines 0 to 60.
struct RecordBeneAmm {
    // The yearly arrays hold UltimaRiga + 1 = 61 entries, indices 0 to 60 inclusive.
    static constexpr int UltimaRiga = 60;
    QString descrizione;
    QString categoria;
    QString classe;
    double percentuale = 0;
    QString num_doc;
    QString data;
    double importo = 0;
    double importo_gia_amm = 0;
    double importo_amm = 0;
    // A 2-byte Integer at offset 52 (three Strings, a Double, two Strings, three Doubles before
    // it); the vuoto(2) after it brings note to offset 56.
    std::int16_t righe = 0;
    QString note;
    // Three Integers from offset 60 to 66, then a 2-byte gap so data_dimissione starts at 68.
    std::int16_t test_riduzione = 0;
    std::int16_t test_dimissione = 0;
    std::int16_t test2 = 0;
    QString data_dimissione;
    QString note_dimissione;
    // 61 Integers fill 122 bytes, offsets 76 to 198; the 2-byte gap after them puts costo at 200.
    std::array<std::int16_t, 61> anno{};
    // Eight Double arrays of 61 × 8 = 488 bytes each, 3904 in all, from offset 200 to 4104.
    std::array<double, 61> costo{};
    std::array<double, 61> perc_ordinario{};
    std::array<double, 61> perc_rit_acc{};
    std::array<double, 61> perc_totale{};
    std::array<double, 61> quota_ordinaria{};
    std::array<double, 61> perc_anticipata{};
    std::array<double, 61> quota_anticipata{};
    std::array<double, 61> quota_totale{};
    // 61 Strings of 4 bytes, 244 bytes; with quota_test's 122 and a 2-byte gap they end at offset
    // 4472.
    std::array<QString, 61> quota_note;
    std::array<std::int16_t, 61> quota_test{};
    QString riservato1;
    QString riservato2;
    QString riservato3;
    // Raw bytes from offset 4484 to the end of the record.
    isam::Byte<24> riservato4;

    // 76 bytes of leading members, 122 + 2 for anno and its gap, 3904 for the Double arrays, 244 +
    // 122 + 2 for the notes, tests and gap, 12 for three Strings and 24 raw bytes: 76 + 124 + 3904
    // + 368 + 36 = 4508.
    static constexpr int dimensione = 4508;
    static constexpr auto campi() {
        using R = RecordBeneAmm;
        return std::tuple{TRASF_CAMPO(descrizione), TRASF_CAMPO(categoria), TRASF_CAMPO(classe),
                          TRASF_CAMPO(percentuale), TRASF_CAMPO(num_doc), TRASF_CAMPO(data),
                          TRASF_CAMPO(importo), TRASF_CAMPO(importo_gia_amm), TRASF_CAMPO(importo_amm),
                          TRASF_CAMPO(righe), isam::vuoto(2), TRASF_CAMPO(note),
                          TRASF_CAMPO(test_riduzione), TRASF_CAMPO(test_dimissione), TRASF_CAMPO(test2),
                          isam::vuoto(2), TRASF_CAMPO(data_dimissione), TRASF_CAMPO(note_dimissione),
                          TRASF_CAMPO(anno), isam::vuoto(2), TRASF_CAMPO(costo), TRASF_CAMPO(perc_ordinario),
                          TRASF_CAMPO(perc_rit_acc), TRASF_CAMPO(perc_totale), TRASF_CAMPO(quota_ordinaria),
                          TRASF_CAMPO(perc_anticipata), TRASF_CAMPO(quota_anticipata), TRASF_CAMPO(quota_totale),
                          TRASF_CAMPO(quota_note), TRASF_CAMPO(quota_test), isam::vuoto(2),
                          TRASF_CAMPO(riservato1), TRASF_CAMPO(riservato2), TRASF_CAMPO(riservato3),
                          TRASF_CAMPO(riservato4)};
    }
    // The 61-entry arrays compare entry by entry; the four vuoto gaps have no member and never
    // take part.
    bool operator==(const RecordBeneAmm&) const = default;
};

// "bp", 128 bytes.
struct RecordBilancioPrev {
    QString codice;
    // Thirteen Doubles, 104 bytes, from offset 4 to 108.
    std::array<double, 13> importi{};
    QString riservato1;
    // Sixteen raw bytes close the record, offset 112 to 128.
    isam::Byte<16> riservato2;

    // 4 + 104 + 4 + 16 = 128.
    static constexpr int dimensione = 128;
    static constexpr auto campi() {
        using R = RecordBilancioPrev;
        return std::tuple{TRASF_CAMPO(codice), TRASF_CAMPO(importi), TRASF_CAMPO(riservato1), TRASF_CAMPO(riservato2)};
    }
    bool operator==(const RecordBilancioPrev&) const = default;
};

// "civa", 20 bytes.
struct RecordCodiceIva {
    QString codice_iva;
    double aliq_iva = 0;
    std::int16_t indetr_iva = 0;
    QString des_iva;

    // After the 2-byte indetr_iva the vuoto(2) brings des_iva to offset 16: 4 + 8 + 2 + 2 + 4 =
    // 20.
    static constexpr int dimensione = 20;
    static constexpr auto campi() {
        using R = RecordCodiceIva;
        return std::tuple{TRASF_CAMPO(codice_iva), TRASF_CAMPO(aliq_iva), TRASF_CAMPO(indetr_iva), isam::vuoto(2),
                          TRASF_CAMPO(des_iva)};
    }
    bool operator==(const RecordCodiceIva&) const = default;
};

// "cpag", 20 bytes.
struct RecordPagamento {
    QString pag_des;
    QString pag_tipo;
    std::int16_t pag_rate = 0;
    std::int16_t pag_salto = 0;
    std::int16_t pag_scadenza = 0;
    std::int16_t pag_agosto_fm = 0;
    std::int16_t pag_agosto_salta = 0;

    // Two Strings, five Integers and a trailing 2-byte gap that fills no member: 8 + 10 + 2 = 20.
    static constexpr int dimensione = 20;
    static constexpr auto campi() {
        using R = RecordPagamento;
        return std::tuple{TRASF_CAMPO(pag_des), TRASF_CAMPO(pag_tipo), TRASF_CAMPO(pag_rate), TRASF_CAMPO(pag_salto),
                          TRASF_CAMPO(pag_scadenza), TRASF_CAMPO(pag_agosto_fm), TRASF_CAMPO(pag_agosto_salta),
                          isam::vuoto(2)};
    }
    bool operator==(const RecordPagamento&) const = default;
};

// "tt", 20 bytes.
struct RecordTesti {
    QString riferimento;
    QString testo1;
    QString testo2;
    QString testo3;
    QString testo4;

    // Five Strings: 5 × 4 = 20.
    static constexpr int dimensione = 20;
    static constexpr auto campi() {
        using R = RecordTesti;
        return std::tuple{TRASF_CAMPO(riferimento), TRASF_CAMPO(testo1), TRASF_CAMPO(testo2), TRASF_CAMPO(testo3),
                          TRASF_CAMPO(testo4)};
    }
    bool operator==(const RecordTesti&) const = default;
};

// "ia", 60 bytes.
struct RecordIvaAcquisti {
    QString mese_registrazione;
    QString numero_prot;
    QString numero_fattura;
    QString data_fattura;
    QString fornitore;
    double imponibile = 0;
    QString codice_iva;
    // aliquota is a 4-byte String here, while the rate in RecordCodiceIva is a Double.
    QString aliquota;
    double importo_iva = 0;
    QString registro;
    QString registro_numero_prot;
    QString data_registrazione;
    QString riservato1;

    // Eleven Strings and two Doubles: 44 + 16 = 60.
    static constexpr int dimensione = 60;
    static constexpr auto campi() {
        using R = RecordIvaAcquisti;
        return std::tuple{TRASF_CAMPO(mese_registrazione), TRASF_CAMPO(numero_prot), TRASF_CAMPO(numero_fattura),
                          TRASF_CAMPO(data_fattura), TRASF_CAMPO(fornitore), TRASF_CAMPO(imponibile),
                          TRASF_CAMPO(codice_iva), TRASF_CAMPO(aliquota), TRASF_CAMPO(importo_iva),
                          TRASF_CAMPO(registro), TRASF_CAMPO(registro_numero_prot), TRASF_CAMPO(data_registrazione),
                          TRASF_CAMPO(riservato1)};
    }
    bool operator==(const RecordIvaAcquisti&) const = default;
};

// "ic", 60 bytes.
struct RecordIvaCorrispettivi {
    QString mese_registrazione;
    QString numero_doc;
    QString data_registrazione;
    double imponibile = 0;
    QString codice_iva;
    QString aliquota;
    double importo_iva = 0;
    QString riservato1;
    QString registro;
    QString registro_num_doc;
    QString riservato2;
    // Eight raw bytes at offset 52, the last of the record.
    isam::Byte<8> riservato3;

    // Nine Strings, two Doubles and 8 raw bytes: 36 + 16 + 8 = 60.
    static constexpr int dimensione = 60;
    static constexpr auto campi() {
        using R = RecordIvaCorrispettivi;
        return std::tuple{TRASF_CAMPO(mese_registrazione), TRASF_CAMPO(numero_doc), TRASF_CAMPO(data_registrazione),
                          TRASF_CAMPO(imponibile), TRASF_CAMPO(codice_iva), TRASF_CAMPO(aliquota),
                          TRASF_CAMPO(importo_iva), TRASF_CAMPO(riservato1), TRASF_CAMPO(registro),
                          TRASF_CAMPO(registro_num_doc), TRASF_CAMPO(riservato2), TRASF_CAMPO(riservato3)};
    }
    bool operator==(const RecordIvaCorrispettivi&) const = default;
};

// "iv", 52 bytes.
struct RecordIvaVendite {
    QString mese_registrazione;
    QString numero_fattura;
    QString data_fattura;
    QString cliente;
    double imponibile = 0;
    QString codice_iva;
    QString aliquota;
    double importo_iva = 0;
    QString registro;
    QString registro_numero_fattura;
    QString data_registrazione;

    // Nine Strings and two Doubles: 36 + 16 = 52.
    static constexpr int dimensione = 52;
    static constexpr auto campi() {
        using R = RecordIvaVendite;
        return std::tuple{TRASF_CAMPO(mese_registrazione), TRASF_CAMPO(numero_fattura), TRASF_CAMPO(data_fattura),
                          TRASF_CAMPO(cliente), TRASF_CAMPO(imponibile), TRASF_CAMPO(codice_iva),
                          TRASF_CAMPO(aliquota), TRASF_CAMPO(importo_iva), TRASF_CAMPO(registro),
                          TRASF_CAMPO(registro_numero_fattura), TRASF_CAMPO(data_registrazione)};
    }
    bool operator==(const RecordIvaVendite&) const = default;
};

// "mc", 72 bytes.
struct RecordMovimento {
    QString data_reg;
    QString num_doc;
    QString data_doc;
    QString num_prot;
    QString conto;
    double dare = 0;
    double avere = 0;
    QString rif;
    QString des;
    QString partita;
    QString conto_data_reg;
    QString data_reg_num_doc;
    QString tipo;
    QString registro;
    // An Integer at offset 64, then a 2-byte gap so riservato1 starts at 68.
    std::int16_t test = 0;
    QString riservato1;

    // Twelve Strings, two Doubles, one Integer, a 2-byte gap and one more String: 48 + 16 + 2 + 2
    // + 4 = 72.
    static constexpr int dimensione = 72;
    static constexpr auto campi() {
        using R = RecordMovimento;
        return std::tuple{TRASF_CAMPO(data_reg), TRASF_CAMPO(num_doc), TRASF_CAMPO(data_doc), TRASF_CAMPO(num_prot),
                          TRASF_CAMPO(conto), TRASF_CAMPO(dare), TRASF_CAMPO(avere), TRASF_CAMPO(rif),
                          TRASF_CAMPO(des), TRASF_CAMPO(partita), TRASF_CAMPO(conto_data_reg),
                          TRASF_CAMPO(data_reg_num_doc), TRASF_CAMPO(tipo), TRASF_CAMPO(registro),
                          TRASF_CAMPO(test), isam::vuoto(2), TRASF_CAMPO(riservato1)};
    }
    bool operator==(const RecordMovimento&) const = default;
};

// "ra", 108 bytes.
struct RecordRitenuta {
    QString data;
    QString fornitore;
    QString riservato1;
    // Five Doubles in a row, offsets 12 to 52.
    double soggetto = 0;
    double non_soggetto = 0;
    double aliquota = 0;
    double ritenuta = 0;
    double corrisposto = 0;
    QString causale;
    // Eight raw bytes between causale and riservato3, offsets 56 to 64.
    isam::Byte<8> riservato2;
    QString riservato3;
    QString riservato4;
    QString riservato5;
    isam::Byte<32> riservato6;

    // Seven Strings, five Doubles and 8 + 32 raw bytes: 28 + 40 + 40 = 108.
    static constexpr int dimensione = 108;
    static constexpr auto campi() {
        using R = RecordRitenuta;
        return std::tuple{TRASF_CAMPO(data), TRASF_CAMPO(fornitore), TRASF_CAMPO(riservato1), TRASF_CAMPO(soggetto),
                          TRASF_CAMPO(non_soggetto), TRASF_CAMPO(aliquota), TRASF_CAMPO(ritenuta),
                          TRASF_CAMPO(corrisposto), TRASF_CAMPO(causale), TRASF_CAMPO(riservato2),
                          TRASF_CAMPO(riservato3), TRASF_CAMPO(riservato4), TRASF_CAMPO(riservato5),
                          TRASF_CAMPO(riservato6)};
    }
    bool operator==(const RecordRitenuta&) const = default;
};

// "si", 104 bytes: the thirteen balances saldo_iva_mese1 to saldo_iva_mese13.
struct RecordSaldiIva {
    // Index 0 holds saldo_iva_mese1, index 12 holds saldo_iva_mese13.
    std::array<double, 13> saldo_iva_mese{};

    // 13 × 8 = 104.
    static constexpr int dimensione = 104;
    static constexpr auto campi() {
        using R = RecordSaldiIva;
        return std::tuple{TRASF_CAMPO(saldo_iva_mese)};
    }
    bool operator==(const RecordSaldiIva&) const = default;
};

// "sd", 64 bytes.
struct RecordScadenzaCliente {
    QString num_fatt;
    QString data_fatt;
    QString cliente;
    double importo = 0;
    QString scadenza;
    QString data_pag;
    QString riservato1;
    QString riservato2;
    QString riservato3;
    QString riservato4;
    QString riservato5;
    // Raw bytes from offset 48 to the end at 64.
    isam::Byte<16> riservato6;

    // Ten Strings, one Double and 16 raw bytes: 40 + 8 + 16 = 64.
    static constexpr int dimensione = 64;
    static constexpr auto campi() {
        using R = RecordScadenzaCliente;
        return std::tuple{TRASF_CAMPO(num_fatt), TRASF_CAMPO(data_fatt), TRASF_CAMPO(cliente), TRASF_CAMPO(importo),
                          TRASF_CAMPO(scadenza), TRASF_CAMPO(data_pag), TRASF_CAMPO(riservato1),
                          TRASF_CAMPO(riservato2), TRASF_CAMPO(riservato3), TRASF_CAMPO(riservato4),
                          TRASF_CAMPO(riservato5), TRASF_CAMPO(riservato6)};
    }
    bool operator==(const RecordScadenzaCliente&) const = default;
};

// "st", 36 bytes.
struct RecordScadenzaRb {
    QString num_fatt;
    QString data_fatt;
    QString cliente;
    double importo = 0;
    QString scadenza;
    QString riservato1;
    QString controllo;
    QString riservato2;

    // Seven Strings and one Double: 28 + 8 = 36.
    static constexpr int dimensione = 36;
    static constexpr auto campi() {
        using R = RecordScadenzaRb;
        return std::tuple{TRASF_CAMPO(num_fatt), TRASF_CAMPO(data_fatt), TRASF_CAMPO(cliente), TRASF_CAMPO(importo),
                          TRASF_CAMPO(scadenza), TRASF_CAMPO(riservato1), TRASF_CAMPO(controllo),
                          TRASF_CAMPO(riservato2)};
    }
    bool operator==(const RecordScadenzaRb&) const = default;
};

// "sf", 40 bytes.
struct RecordScadenzaFornitore {
    QString num_fatt;
    QString data_fatt;
    QString fornitore;
    double importo = 0;
    QString scadenza;
    QString data_pag;
    QString riservato1;
    QString tipo;
    QString riservato2;

    // Eight Strings and one Double: 32 + 8 = 40.
    static constexpr int dimensione = 40;
    static constexpr auto campi() {
        using R = RecordScadenzaFornitore;
        return std::tuple{TRASF_CAMPO(num_fatt), TRASF_CAMPO(data_fatt), TRASF_CAMPO(fornitore), TRASF_CAMPO(importo),
                          TRASF_CAMPO(scadenza), TRASF_CAMPO(data_pag), TRASF_CAMPO(riservato1), TRASF_CAMPO(tipo),
                          TRASF_CAMPO(riservato2)};
    }
    bool operator==(const RecordScadenzaFornitore&) const = default;
};

// "ff", 16 bytes.
struct RecordFf {
    QString riservato1;
    QString riservato2;
    double kk = 0;

    // 4 + 4 + 8 = 16.
    static constexpr int dimensione = 16;
    static constexpr auto campi() {
        using R = RecordFf;
        return std::tuple{TRASF_CAMPO(riservato1), TRASF_CAMPO(riservato2), TRASF_CAMPO(kk)};
    }
    bool operator==(const RecordFf&) const = default;
};

// "ct", 24 bytes; controllo_bil is a date of eight digits, year, month, day.
struct RecordControllo {
    QString controllo_1;
    QString controllo_2;
    QString controllo_3;
    QString controllo_4;
    QString controllo_5;
    QString controllo_bil;

    // Six Strings: 6 × 4 = 24.
    static constexpr int dimensione = 24;
    static constexpr auto campi() {
        using R = RecordControllo;
        return std::tuple{TRASF_CAMPO(controllo_1), TRASF_CAMPO(controllo_2), TRASF_CAMPO(controllo_3),
                          TRASF_CAMPO(controllo_4), TRASF_CAMPO(controllo_5), TRASF_CAMPO(controllo_bil)};
    }
    bool operator==(const RecordControllo&) const = default;
};

// "param", 1024 bytes: the settings of the source company and the reminder-letter lines.
struct RecordParametri {
    // Three blocks of 51 Strings, 204 bytes each, fill offsets 0 to 612.
    std::array<QString, 51> riservato1;
    std::array<QString, 51> riservato2;
    std::array<QString, 51> riservato3;
    isam::Byte<4> riservato4;
    QString carattere_stampa;
    QString codice_iva_spese_trasporto;
    QString codice_iva_spese_imballo;
    QString codice_iva_spese_varie;
    QString codice_iva_spese_bollo;
    // The two Double arrays take 48 bytes each, from offset 636 to 732.
    std::array<double, 6> importo_rb{};   // importo_rb1 to importo_rb6
    std::array<double, 6> bollo_rb{};     // bollo_rb1 to bollo_rb6
    double importo_liquidazione_iva = 0;
    // The Integers and raw-byte runs from test_iva_accessori to formato_immagine cover offsets 740
    // to 804; riservato10 then takes 48 bytes up to 852.
    std::int16_t test_iva_accessori = 0;
    isam::Byte<4> riservato5;
    std::int16_t inserimento_codice_barre = 0;
    std::int16_t inserimento_quantita = 0;
    std::int16_t segnala_fuori_scorta = 0;
    std::int16_t segnala_fuori_esistenza = 0;
    std::int16_t segnala_fuori_disponibilita = 0;
    isam::Byte<2> riservato6;
    std::int16_t test_suono = 0;
    isam::Byte<4> riservato7;
    std::int16_t numero_dec_distinta_base = 0;
    std::int16_t numero_dec = 0;
    std::int16_t registra_nota_credito_scad = 0;
    std::int16_t dimensioni_carattere = 0;
    std::int16_t lunghezza_modulo = 0;
    isam::Byte<4> riservato8;
    std::int16_t scarico_nota_credito = 0;
    std::int16_t salto_righe_soll = 0;
    std::int16_t imposta_stampante = 0;
    std::int16_t max_ricerca = 0;
    isam::Byte<4> riservato9;
    std::int16_t test_telefono = 0;
    std::int16_t test_porta = 0;
    std::int16_t test_numero_telefono = 0;
    std::int16_t test_iva_spese_varie = 0;
    std::int16_t giorni_backup = 0;
    std::int16_t test_immagine = 0;
    std::int16_t formato_immagine = 0;
    isam::Byte<48> riservato10;
    // Four Doubles from offset 852 to 884.
    double test_connessione_diretta = 0;
    double test_excel = 0;
    double margine_alto = 0;
    double margine_sinistro = 0;
    QString zoom;
    // 21 Strings, 84 bytes, from offset 888 to 972.
    std::array<QString, 21> testo;
    QString riservato11;
    QString telef_anteporre;
    QString telef_escluso;
    QString rif_controp;
    QString percorso_immagine;
    QString riservato12;
    QString percorso_excel;
    QString test_indetraibile;
    std::array<QString, 5> riservato13;

    // 612 + 4 + 20 + 96 + 8 + 64 + 48 + 32 + 4 + 84 + 32 + 20 = 1024.
    static constexpr int dimensione = 1024;
    static constexpr auto campi() {
        using R = RecordParametri;
        return std::tuple{
            TRASF_CAMPO(riservato1), TRASF_CAMPO(riservato2), TRASF_CAMPO(riservato3), TRASF_CAMPO(riservato4),
            TRASF_CAMPO(carattere_stampa), TRASF_CAMPO(codice_iva_spese_trasporto),
            TRASF_CAMPO(codice_iva_spese_imballo), TRASF_CAMPO(codice_iva_spese_varie),
            TRASF_CAMPO(codice_iva_spese_bollo), TRASF_CAMPO(importo_rb), TRASF_CAMPO(bollo_rb),
            TRASF_CAMPO(importo_liquidazione_iva), TRASF_CAMPO(test_iva_accessori), TRASF_CAMPO(riservato5),
            TRASF_CAMPO(inserimento_codice_barre), TRASF_CAMPO(inserimento_quantita),
            TRASF_CAMPO(segnala_fuori_scorta), TRASF_CAMPO(segnala_fuori_esistenza),
            TRASF_CAMPO(segnala_fuori_disponibilita), TRASF_CAMPO(riservato6), TRASF_CAMPO(test_suono),
            TRASF_CAMPO(riservato7), TRASF_CAMPO(numero_dec_distinta_base), TRASF_CAMPO(numero_dec),
            TRASF_CAMPO(registra_nota_credito_scad), TRASF_CAMPO(dimensioni_carattere),
            TRASF_CAMPO(lunghezza_modulo), TRASF_CAMPO(riservato8), TRASF_CAMPO(scarico_nota_credito),
            TRASF_CAMPO(salto_righe_soll), TRASF_CAMPO(imposta_stampante), TRASF_CAMPO(max_ricerca),
            TRASF_CAMPO(riservato9), TRASF_CAMPO(test_telefono), TRASF_CAMPO(test_porta),
            TRASF_CAMPO(test_numero_telefono), TRASF_CAMPO(test_iva_spese_varie), TRASF_CAMPO(giorni_backup),
            TRASF_CAMPO(test_immagine), TRASF_CAMPO(formato_immagine), TRASF_CAMPO(riservato10),
            TRASF_CAMPO(test_connessione_diretta), TRASF_CAMPO(test_excel), TRASF_CAMPO(margine_alto),
            TRASF_CAMPO(margine_sinistro), TRASF_CAMPO(zoom), TRASF_CAMPO(testo), TRASF_CAMPO(riservato11),
            TRASF_CAMPO(telef_anteporre), TRASF_CAMPO(telef_escluso), TRASF_CAMPO(rif_controp),
            TRASF_CAMPO(percorso_immagine), TRASF_CAMPO(riservato12), TRASF_CAMPO(percorso_excel),
            TRASF_CAMPO(test_indetraibile), TRASF_CAMPO(riservato13)};
    }
    // Compares the three 51-String blocks and every raw-byte member too, so records that differ
    // only in the reserved bytes are unequal.
    bool operator==(const RecordParametri&) const = default;
};

#undef TRASF_CAMPO

}  // namespace trasferimento
