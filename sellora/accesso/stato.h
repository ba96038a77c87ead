// Sellora's shared state: one record for the whole process, filled by the log-on and the
// parameters loader, read by every window, and used by the dialogs to hand back their
// results. It is read and written directly on the one user-interface thread, without
// accessors or locks. Nothing of it is saved.
//
// Types follow the company database's values: qint16 for the 16-bit whole numbers,
// qint32 for the 32-bit ones, double, QString; everything starts 0 or empty.
#pragma once

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "piattaforma/db/db.h"
#include "sellora/accesso/lavoro_stampa.h"

namespace sellora {

// The company header: one text per column of the company's `dati_azienda` row.
struct DatiAziendaRec {
    QString Descrizione;
    QString indirizzo;
    QString citta;
    QString Iva;
    QString banca1;
    QString banca2;
    QString abi1;
    QString abi2;
    QString cab1;
    QString cab2;
    QString iban1;
    QString iban2;
    QString bic1;
    QString bic2;
    QString campo1;
    QString campo2;
    QString campo3;
};

// The program parameters: one field per column of `parametri` row 1, named as the column,
// in the order the loader reads them.
struct ParametriProgramma {
    // Columns that must be present and readable.
    qint32 colore_sfondo = 0;
    QString carattere_stampa;
    QString codice_iva_spese_trasporto;
    QString codice_iva_spese_imballo;
    QString codice_iva_spese_varie;
    QString codice_iva_spese_bollo;
    double importo_rb1 = 0;
    double importo_rb2 = 0;
    double importo_rb3 = 0;
    double importo_rb4 = 0;
    double importo_rb5 = 0;
    double importo_rb6 = 0;
    double bollo_rb1 = 0;
    double bollo_rb2 = 0;
    double bollo_rb3 = 0;
    double bollo_rb4 = 0;
    double bollo_rb5 = 0;
    double bollo_rb6 = 0;
    double importo_liquidazione_iva = 0;
    qint16 test_iva_accessori = 0;
    qint16 mostra_toolbar = 0;
    qint16 mostra_barra_stato = 0;
    qint16 inserimento_codice_barre = 0;   // 1 = the counter's code field takes bar codes
    qint16 inserimento_quantita = 0;
    qint16 segnala_fuori_scorta = 0;
    qint16 segnala_fuori_esistenza = 0;
    qint16 segnala_fuori_disponibilita = 0;
    qint16 mostra_scheda_visual = 0;
    qint16 mostra_scheda_varia = 0;
    qint16 registra_nota_credito_scad = 0;
    qint16 dimensioni_carattere = 0;
    qint16 lunghezza_modulo = 0;
    qint16 mostra_agenda = 0;
    qint16 precarica_emdoc = 0;
    qint16 scarico_nota_credito = 0;
    qint16 salto_righe_soll = 0;
    qint16 imposta_stampante = 0;
    qint16 max_ricerca = 0;                // row limit of the quick pickers
    qint16 des_precedenti = 0;
    qint16 completamento_automatico = 0;
    qint16 test_telefono = 0;
    qint16 test_porta = 0;
    qint16 test_numero_telefono = 0;
    qint16 test_iva_spese_varie = 0;
    qint16 giorni_backup = 0;
    qint16 test_immagine = 0;
    qint16 formato_immagine = 0;
    double mostra_listbar = 0;
    double test_immagine_sfondo = 0;
    double test_immagine_sfondo_listbar = 0;
    double tipo_toolbar = 0;
    double test_impostazioni = 0;
    double test_connessione_diretta = 0;
    double test_excel = 0;
    QString Zoom;                          // initial zoom of the preview, as text
    QString accesso_linea;
    QString telef_anteporre;
    QString telef_escluso;
    QString rif_controp;
    QString percorso_immagine;
    QString percorso_immagine_sfondo;      // moved to the program's drive at load
    QString percorso_excel;                // moved to C: at load unless the program is on C:
    qint16 Margine_alto = 0;
    qint16 Margine_sinistro = 0;
    qint16 orientamento = 0;
    double test_stampa_immediata = 0;
    qint16 numero_dec = 0;                 // decimals of prices in the article search
    qint16 numero_dec_distinta_base = 0;
    QString test_indetraibile;
    qint16 test_suono = 0;                 // 1 = sound after a row is added
    qint16 sfondo_finestra = 0;
    qint16 NOTES = 0;
    qint16 numero_copie = 0;               // index of the copies entry chosen at start
    qint16 A1 = 0;                         // 1 when the column A1 is 1, otherwise 0

    // Optional columns: a missing or unreadable one leaves the value shown.
    QString A16;                           // ""
    double a31 = 0;                        // 0
    qint16 a3 = 0;
    qint16 A4 = 0;
    qint16 A5 = 0;
    qint16 A6 = 0;
    qint16 decimali_quantita = 0;          // from column a7: 1 -> 0, 3 -> 3, else 2
    qint16 a8 = 0;                         // column a8 when it is 0..3
    QString a17;
    QString a18;
    qint16 a36 = 0;
};

inline constexpr int UltimoTestoAggiuntivo = 10;   // testi_aggiuntivi 0..10
inline constexpr int UltimoVettore = 50;           // nomi/indirizzi_vettori 0..50
inline constexpr int UltimoAspetto = 50;           // aspetti_esteriori 0..50
inline constexpr int UltimaRigaSollecito = 200;    // testi_sollecito 0..200

// The print job and print document (lavoro_stampa.h) are part of the same record, so
// their fields read as Stato.tipo_doc, Stato.righe_stampa[i] and so on.
struct StatoSellora : LavoroStampa {
    // The one connection to the company database: a new object at every log-on attempt
    // that passes the dialog's checks; never closed by the program.
    std::unique_ptr<db::Connessione> Connessione;
    QString cartella_app;        // program folder followed by "/"
    DatiAziendaRec DatiAzienda;
    QString anno_esercizio;      // company year, four digits as `anno` gives it
    QString maschera_data;       // "__/__/" + anno_esercizio: an empty date
    qint16 magazzino_corrente = 0;   // always 1 after the log-on
    QString data_odierna;        // day of the counter window's start, "dd/mm/yyyy"
    QString testo_ricerca;       // typed text handed to a quick picker
    QString codice_scelto;       // code chosen in a picker or search; "" when cancelled
    qint16 annulla_uscita = 0;   // 1 = cancel the closing of the counter window; stays 1
    qint16 contatore1 = 0;       // scratch counters; contatore1 and contatore4 carry
    qint16 contatore2 = 0;       // column and row from the text-line printers to the
    qint16 contatore3 = 0;       // field appender
    qint16 contatore4 = 0;
    ParametriProgramma Parametri;

    // Lists loaded with the parameters.
    std::array<QString, UltimoTestoAggiuntivo + 1> testi_aggiuntivi{};
    std::array<QString, UltimoVettore + 1> nomi_vettori{};
    std::array<QString, UltimoVettore + 1> indirizzi_vettori{};
    std::array<QString, UltimoAspetto + 1> aspetti_esteriori{};
    std::array<QString, UltimaRigaSollecito + 1> testi_sollecito{};

    // What the company database has of the postings' marks, read with the log-on's other
    // reads (none: not read there).
    std::optional<db::MarcheDatabase> marche;

    // Used by the log-on only.
    QString nome_database;          // database logged on to
    QString archivio_predefinito;   // database to preselect, from the file www
};

// The state of this process.
extern StatoSellora Stato;

// Back to the state of a fresh process (the connection is released): before every end of
// the program, and in tests.
void azzeraStato();
// What the session leaves in order before its connection closes (the counter's kept sale
// removes the marks its till told), within the same bounded wait on a server; called once,
// with the open connection (null: none), at the next azzeraStato.
void impostaCongedo(std::function<void(db::Connessione*)> congedo);

// Ends the program on the spot: no further window event runs and nothing is saved; the
// state is released (its connection closed) before the process ends. Used by the log-on's "&Termina", a missing company
// row and the exit dialog's "SI". Tests install their own handler, which records the call
// and returns; callers return right after calling it.
void terminaProgramma(int codice = 0);
void impostaTerminazione(std::function<void(int)> gestore);

}  // namespace sellora
