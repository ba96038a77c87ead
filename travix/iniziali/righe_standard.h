// The standard rows of every new company database: the chart of accounts (ledger groups,
// accounts, sub-accounts numbered up to 26, leaving 1 to 50 to the standard chart), the
// counters, and the accounts whose balances come from the source chart of accounts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace iniziali {

struct Mastro {
    std::int16_t idmastro;
    const char* Descrizione;
    const char* Tipo;
};

struct Conto {
    std::int16_t idconto;
    const char* Descrizione;
    std::int16_t idmastro;
    const char* Tipo;
};

struct Sottoconto {
    std::int16_t idsottoconto;
    const char* Descrizione;
    std::int16_t idmastro;
    std::int16_t idconto;
    const char* Tipo;
    const char* idmastroconto;  // group, account, sub-account: five digits each
    const char* tipo2;
};

inline constexpr std::array<Mastro, 4> MastriStandard{{
    {1, "Crediti", "p"},
    {2, "Debiti", "p"},
    {3, "Ricavi", "e"},
    {4, "Costi", "e"},
}};

inline constexpr std::array<Conto, 7> ContiStandard{{
    {5, "Crediti clienti", 1, "p"},
    {6, "Debiti verso fornitori", 2, "p"},
    {7, "Agenti", 2, "p"},
    {8, "Imposta Valore Aggiunto", 2, "p"},
    {9, "Ricavi diversi", 3, "e"},
    {10, "Costi diversi", 4, "e"},
    {21, "Portafoglio effetti", 1, "p"},
}};

inline constexpr std::array<Sottoconto, 13> SottocontiStandard{{
    {11, "Iva acquisti", 2, 8, "p", "000020000800011", "s"},
    {12, "Iva vendite", 2, 8, "p", "000020000800012", "s"},
    {13, "Iva corrispettivi", 2, 8, "p", "000020000800013", "s"},
    {14, "Iva indetraibile", 2, 8, "p", "000020000800014", "s"},
    {15, "Abbuoni su acquisti", 3, 9, "e", "000030000900015", "s"},
    {16, "Rivalsa spese trasporto", 3, 9, "e", "000030000900016", "s"},
    {17, "Rivalsa spese imballo", 3, 9, "e", "000030000900017", "s"},
    {18, "Rivalsa spese varie", 3, 9, "e", "000030000900018", "s"},
    {19, "Rivalsa spese bollo", 3, 9, "e", "000030000900019", "s"},
    {20, "Abbuoni su vendite", 4, 10, "e", "000040001000020", "s"},
    {22, "Crediti clienti ric. bancarie", 1, 21, "p", "000010002100022", "s"},
    {25, "Iva ad esigibilità differita", 2, 8, "p", "000020000800025", "s"},
    {26, "Iva a detraibilità differita", 2, 8, "p", "000020000800026", "s"},
}};

// A counter row: its key and, for three of them, the starting number ("conto" starts
// above every standard account, where the transfer's own accounts begin).
struct Progressivo {
    const char* idprog;
    std::optional<std::int32_t> prnumero;
};

inline constexpr std::array<Progressivo, 102> ProgressiviStandard{{
    {"conto", 50}, {"magaz", 1},
    {"dati", {}}, {"giornale", {}}, {"scaclird", {}}, {"scaclitr", {}}, {"scafornrd", {}},
    {"prot1", {}}, {"prot2", {}}, {"prot3", {}}, {"prot4", {}}, {"prot5", {}},
    {"prot6", {}}, {"prot7", {}}, {"prot8", {}}, {"prot9", {}},
    {"fv1", {}}, {"fv2", {}}, {"fv3", {}}, {"fv4", {}}, {"fv5", {}},
    {"fv6", {}}, {"fv7", {}}, {"fv8", {}}, {"fv9", {}},
    {"regiv1", {}}, {"regiv2", {}}, {"regiv3", {}}, {"regiv4", {}}, {"regiv5", {}},
    {"regiv6", {}}, {"regiv7", {}}, {"regiv8", {}}, {"regiv9", {}},
    {"regia1", {}}, {"regia2", {}}, {"regia3", {}}, {"regia4", {}}, {"regia5", {}},
    {"regia6", {}}, {"regia7", {}}, {"regia8", {}}, {"regia9", {}},
    {"co1", {}}, {"co2", {}}, {"co3", {}}, {"co4", {}}, {"co5", {}},
    {"co6", {}}, {"co7", {}}, {"co8", {}}, {"co9", {}},
    {"mm", {}}, {"agente", {}}, {"of", {}}, {"co", {}}, {"bp", {}}, {"bv", {}}, {"or", {}},
    {"rr", {}}, {"fp", {}}, {"bc", {}}, {"xx", {}}, {"xx1", {}}, {"xx2", {}}, {"xx3", {}},
    {"mc", {}}, {"mp", {}}, {"ba", {}}, {"mra", {}}, {"ba2", {}}, {"po", {}},
    {"proggiorn", {}}, {"is", {}}, {"paggiorn", {}},
    {"compodoc", {}}, {"compodoc1", {}}, {"compodoc2", {}}, {"compocar", {}},
    {"compousc", {}}, {"compoentr", {}},
    {"a1", {}}, {"a2", {}}, {"a3", {}}, {"a4", {}}, {"a5", {}},
    {"a6", {}}, {"a7", {}}, {"a8", {}}, {"a9", {}}, {"a10", {}},
    {"a11", {}}, {"a12", {}}, {"a13", {}}, {"a14", {}}, {"a15", {}},
    {"a16", {}}, {"a17", {}}, {"a18", {}}, {"a19", {}}, {"a20", {}},
    {"v", 110000},
}};

// The balances of the standard accounts: the source chart's key of each read, the table
// and key column of the standard row it lands on, in the order of the reads. The
// sub-accounts 25 and 26 are not read: they keep their standard names.
enum class Livello { Mastro, Conto, Sottoconto };

struct LetturaSaldo {
    const char* chiave;
    Livello livello;
    std::int16_t numero;
};

inline constexpr std::array<LetturaSaldo, 22> LettureSaldi{{
    {"00001", Livello::Mastro, 1}, {"00002", Livello::Mastro, 2},
    {"00003", Livello::Mastro, 3}, {"00004", Livello::Mastro, 4},
    {"00005", Livello::Conto, 5},  {"00006", Livello::Conto, 6},
    {"00007", Livello::Conto, 7},  {"00008", Livello::Conto, 8},
    {"00009", Livello::Conto, 9},  {"00010", Livello::Conto, 10},
    {"00021", Livello::Conto, 21},
    {"00011", Livello::Sottoconto, 11}, {"00012", Livello::Sottoconto, 12},
    {"00013", Livello::Sottoconto, 13}, {"00014", Livello::Sottoconto, 14},
    {"00015", Livello::Sottoconto, 15}, {"00016", Livello::Sottoconto, 16},
    {"00017", Livello::Sottoconto, 17}, {"00018", Livello::Sottoconto, 18},
    {"00019", Livello::Sottoconto, 19}, {"00020", Livello::Sottoconto, 20},
    {"00022", Livello::Sottoconto, 22},
}};

}  // namespace iniziali
