// Records of the source archives that several steps of the importer share. Each is one
// type with its field table (piattaforma/isam/tracciato.h says how to write one); the
// transfer's own records follow the same pattern.
#pragma once

#include "piattaforma/isam/tracciato.h"

#include <QString>

#include <array>
#include <cstdint>
#include <tuple>

namespace archivi {

// Archive "dataz": one record per company of the installation, under the company code.
// Nobody reads its members; index 1 is keyed by the name the company list shows, which
// is `dato1`.
struct RecordAzienda {
    QString dato1;  // company name (index 1)
    QString dato2;
    QString dato3;
    QString dato4;
    std::int32_t dato5 = 0;
    QString dato6;

    static constexpr int dimensione = 24;
    static constexpr auto campi() {
        using R = RecordAzienda;
        return std::tuple{isam::chiaveIndice("dato1", &R::dato1, 40), isam::campo("dato2", &R::dato2),
                          isam::campo("dato3", &R::dato3),           isam::campo("dato4", &R::dato4),
                          isam::campo("dato5", &R::dato5),           isam::campo("dato6", &R::dato6)};
    }
    bool operator==(const RecordAzienda&) const = default;
};

// Archive "pr": a counter, under its name ("conto", "regia1", "is", ...).
struct RecordProgressivo {
    std::int32_t prnumero = 0;
    QString prdata;  // eight digits year, month, day (a number as text for "regia"/"regiv")

    static constexpr int dimensione = 8;
    static constexpr auto campi() {
        using R = RecordProgressivo;
        return std::tuple{isam::campo("prnumero", &R::prnumero), isam::campo("prdata", &R::prdata)};
    }
    bool operator==(const RecordProgressivo&) const = default;
};

// Archives "is" and "if": invoices whose VAT is collected or deducted later. Indexes 1
// and 2 (registro_numero_data and data_fattura) are those of the layout the importer
// creates the two archives with.
struct RecordIvaSospesa {
    QString registro_numero_data;
    QString numero;
    QString data_fattura;
    QString registro;
    QString cliente;
    QString data_incasso;
    double imponibile = 0;
    double iva = 0;
    double totale = 0;
    QString riservato1;
    double riservato2 = 0;
    QString prot;
    QString data_reg;
    double riservato3 = 0;
    double riservato4 = 0;

    static constexpr int dimensione = 84;
    static constexpr auto campi() {
        using R = RecordIvaSospesa;
        return std::tuple{
            isam::chiaveIndice("registro_numero_data", &R::registro_numero_data, 20),
            isam::campo("numero", &R::numero),
            isam::chiaveIndice("data_fattura", &R::data_fattura, 8),
            isam::campo("registro", &R::registro),
            isam::campo("cliente", &R::cliente),
            isam::campo("data_incasso", &R::data_incasso),
            isam::campo("imponibile", &R::imponibile),
            isam::campo("iva", &R::iva),
            isam::campo("totale", &R::totale),
            isam::campo("riservato1", &R::riservato1),
            isam::campo("riservato2", &R::riservato2),
            isam::campo("prot", &R::prot),
            isam::campo("data_reg", &R::data_reg),
            isam::campo("riservato3", &R::riservato3),
            isam::campo("riservato4", &R::riservato4)};
    }
    bool operator==(const RecordIvaSospesa&) const = default;
};

// Archive "pc": the chart of accounts, with customers, suppliers and agents, under a
// five-digit key. `genere` tells the kinds apart ("m", "cc", "s", "c", "f", "ag").
struct RecordPianoConti {
    QString descrizione;
    QString indirizzo;
    QString citta;
    QString iva;
    QString note;
    QString idmastro;
    QString genere;
    QString tipo;
    double saldo_iniz = 0;
    double prog_dare = 0;
    double prog_avere = 0;
    double saldo_finale = 0;
    QString descrizione2;
    QString tipo_cliente;
    QString zona;
    QString agente1;
    QString idconto;
    QString codice_struttura;
    QString cap;
    QString provincia;
    QString iva_estero;
    QString cf;
    QString pagamento;
    QString riservato1;
    QString banca;
    QString abi;
    QString cab;
    QString riservato2;
    double provv1 = 0;
    std::int16_t test_provv1 = 0;
    std::int16_t sconto1 = 0;
    std::int16_t sconto2 = 0;
    std::int16_t sconto3 = 0;
    std::int16_t test_sconto = 0;
    std::int16_t listino = 0;
    std::int16_t riservato3 = 0;
    QString data_ult_fatt;
    double fido = 0;
    QString tel;
    QString fax;
    double sconto_cassa = 0;
    std::int16_t esente_iva = 0;
    QString cod_iva;
    double fatturato = 0;
    double fatturato_ap = 0;
    std::int16_t iva_sospensione = 0;
    QString agente2;
    double provv2 = 0;
    std::int16_t test_provv2 = 0;
    QString riservato4;
    QString email;
    std::int16_t spese_bollo = 0;
    QString data_nascita;
    QString comune_nascita;
    QString provincia_nascita;
    isam::Byte<16> riservato5;
    QString ricerca1;
    QString ricerca2;
    std::array<QString, 31> dest1;  // destinations 1 to 30; element 0 is not used
    std::array<QString, 31> dest2;
    std::array<QString, 31> dest3;

    static constexpr int dimensione = 644;
    static constexpr auto campi() {
        using R = RecordPianoConti;
        using isam::campo;
        return std::tuple{
            campo("descrizione", &R::descrizione),   campo("indirizzo", &R::indirizzo),
            campo("citta", &R::citta),               campo("iva", &R::iva),
            campo("note", &R::note),                 campo("idmastro", &R::idmastro),
            campo("genere", &R::genere),             campo("tipo", &R::tipo),
            campo("saldo_iniz", &R::saldo_iniz),     campo("prog_dare", &R::prog_dare),
            campo("prog_avere", &R::prog_avere),     campo("saldo_finale", &R::saldo_finale),
            campo("descrizione2", &R::descrizione2), campo("tipo_cliente", &R::tipo_cliente),
            campo("zona", &R::zona),                 campo("agente1", &R::agente1),
            campo("idconto", &R::idconto),           campo("codice_struttura", &R::codice_struttura),
            campo("cap", &R::cap),                   campo("provincia", &R::provincia),
            campo("iva_estero", &R::iva_estero),     campo("cf", &R::cf),
            campo("pagamento", &R::pagamento),       campo("riservato1", &R::riservato1),
            campo("banca", &R::banca),               campo("abi", &R::abi),
            campo("cab", &R::cab),                   campo("riservato2", &R::riservato2),
            campo("provv1", &R::provv1),             campo("test_provv1", &R::test_provv1),
            campo("sconto1", &R::sconto1),           campo("sconto2", &R::sconto2),
            campo("sconto3", &R::sconto3),           campo("test_sconto", &R::test_sconto),
            campo("listino", &R::listino),           campo("riservato3", &R::riservato3),
            isam::vuoto(2),
            campo("data_ult_fatt", &R::data_ult_fatt), campo("fido", &R::fido),
            campo("tel", &R::tel),                   campo("fax", &R::fax),
            campo("sconto_cassa", &R::sconto_cassa), campo("esente_iva", &R::esente_iva),
            isam::vuoto(2),
            campo("cod_iva", &R::cod_iva),           campo("fatturato", &R::fatturato),
            campo("fatturato_ap", &R::fatturato_ap), campo("iva_sospensione", &R::iva_sospensione),
            isam::vuoto(2),
            campo("agente2", &R::agente2),           campo("provv2", &R::provv2),
            campo("test_provv2", &R::test_provv2),
            isam::vuoto(2),
            campo("riservato4", &R::riservato4),     campo("email", &R::email),
            campo("spese_bollo", &R::spese_bollo),
            isam::vuoto(2),
            campo("data_nascita", &R::data_nascita), campo("comune_nascita", &R::comune_nascita),
            campo("provincia_nascita", &R::provincia_nascita),
            campo("riservato5", &R::riservato5),
            campo("ricerca1", &R::ricerca1),         campo("ricerca2", &R::ricerca2),
            campo("dest1", &R::dest1),               campo("dest2", &R::dest2),
            campo("dest3", &R::dest3)};
    }
    bool operator==(const RecordPianoConti&) const = default;
};

// Prepares a chart-of-accounts record for storing: every text empty, every number 0, the
// reserved bytes zero, the destinations 1 to 30 empty; element 0 of each destination
// list keeps its value.
void PulisciRecordPianoConti(RecordPianoConti& r);

}  // namespace archivi

static_assert(isam::dimensioneScambio<archivi::RecordAzienda>() == archivi::RecordAzienda::dimensione);
static_assert(isam::dimensioneScambio<archivi::RecordProgressivo>() == archivi::RecordProgressivo::dimensione);
static_assert(isam::dimensioneScambio<archivi::RecordIvaSospesa>() == archivi::RecordIvaSospesa::dimensione);
static_assert(isam::dimensioneScambio<archivi::RecordPianoConti>() == archivi::RecordPianoConti::dimensione);
