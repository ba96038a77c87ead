// Names of the company database's tables that both programs use. Names compare without
// regard to letter case in the database; these are the spellings the programs write.
// Columns are named where they are used.
#pragma once

namespace comune::tabelle {

inline constexpr const char* DatiAzienda = "dati_azienda";
inline constexpr const char* Parametri = "parametri";
inline constexpr const char* Prog = "prog";
inline constexpr const char* CodiciIva = "codici_iva";
inline constexpr const char* CodicePag = "codicepag";
inline constexpr const char* Sottoconti = "sottoconti";
inline constexpr const char* Clienti = "clienti";
inline constexpr const char* Fornitori = "fornitori";
inline constexpr const char* Moduli = "moduli";
inline constexpr const char* ModuloCampi = "modulo_campi";
inline constexpr const char* ModuloRighe = "modulo_righe";

}  // namespace comune::tabelle
