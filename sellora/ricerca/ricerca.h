// The article search without its window: the remembered settings of the dialog, the
// cleaning and splitting of the typed words, the two search queries over the article
// master, and the result rows with prices and stock. The dialog (ricercam7.h) reads its
// controls into these values and shows what comes back; tests and benchmarks call them
// directly.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <optional>

namespace db {
class Connessione;
}

namespace ricerca {

inline constexpr int NumeroCampi = 6;        // field boxes Check1..Check6
inline constexpr int NumeroScelteColonne = 13;  // column boxes Checkx(1)..Checkx(13)
inline constexpr int NumeroListini = 3;      // Combo1..Combo3
inline constexpr int NumeroColonne = 15;     // columns of the result list
inline constexpr int UltimoListino = 50;     // the lists offer 1..50

// Widths of the result columns, in pixels.
inline constexpr int LarghezzaCodice = 110;
inline constexpr int LarghezzaColonna = 120;
inline constexpr int LarghezzaUltima = 15;

// What the dialog remembers between two uses. A box is on when its value is 1.
struct Impostazioni {
    std::array<int, NumeroCampi> campi{1, 1, 1, 1, 1, 1};
    std::array<int, NumeroScelteColonne> colonne{1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1};
    std::array<int, NumeroListini> listini{1, 2, 3};
};

// The two files in the program folder.
inline constexpr const char* FileCampi = "ricm.dat";
inline constexpr const char* FileColonne = "ricm2.dat";

// Reads ricm.dat and ricm2.dat from the folder into imp. What a file does not give (the
// file missing or unreadable, an empty line, a price-list line that is no list number)
// leaves imp as it was; a character that is not a digit, or a line too short for its
// boxes, gives 0 (the box off). The sixth field box always takes the line's last
// character. Never fails: a damaged file changes only what it can be read for.
void leggiImpostazioni(const QString& cartella, Impostazioni& imp);
// Writes both files (lines ended by CR LF). False when a file cannot be written; the
// dialog passes over it, as it closes all the same.
bool scriviImpostazioni(const QString& cartella, const Impostazioni& imp);

// The search text as the search box keeps it: blanks trimmed at both ends, then every
// pair of blanks made one, three times over (a run of up to eight blanks becomes one).
QString pulisciTesto(const QString& testo);

// A query with its values, bound in order.
struct Interrogazione {
    QString sql;
    QVariantList valori;
};

// The pattern a word is compared with: the word anywhere in the field. "%" and "_" keep
// their meaning of any text and any one character, as clerks use them; only the escape
// character itself is escaped, so a backslash matches on both engines alike.
QString modelloParola(const QString& parola);

// One word over the fields whose boxes are on (campi[i] == 1), or nothing when no box is on.
std::optional<Interrogazione> ricercaSemplice(const QString& parola, const std::array<int, NumeroCampi>& campi);
// Two or three words, each of which must occur in one of the seven field places; a place
// whose box is off searches the description instead.
Interrogazione ricercaParole(const QStringList& parole, const std::array<int, NumeroCampi>& campi);

// What a cleaned text asks for.
enum class Richiesta { TroppeParole, NienteDaCercare, Cerca };
struct Preparata {
    Richiesta richiesta = Richiesta::NienteDaCercare;
    Interrogazione query;
};
// Splits the cleaned text at its blanks: more than two blanks is too many words, none is
// a single-word search, one or two a word search (two adjacent blanks give an empty word).
Preparata preparaRicerca(const QString& testoPulito, const std::array<int, NumeroCampi>& campi);

// The text of a price or a stock quantity by the parameters' decimals; "" where the
// setting has no pattern (numero_dec 6 or more; decimali_quantita other than 0, 2, 3).
QString formattaPrezzo(double valore, int numero_dec);
QString formattaQuantita(double valore, int decimali_quantita);

// The list shows "&" doubled; a taken row's code is undoubled and trimmed of blanks.
QString raddoppiaE(const QString& testo);
QString codiceDellaCella(const QString& cella);

// One result row, cells in the column order of the list (index 0 = the code).
using RigaRisultato = std::array<QString, NumeroColonne>;

struct OpzioniRighe {
    std::array<int, NumeroListini> listini{1, 2, 3};
    int magazzino = 1;
    int numero_dec = 2;
    int decimali_quantita = 2;
};

// What is said of a search that listed nothing because it could not be made.
inline const QString RicercaNonEseguita = QStringLiteral("La ricerca non è stata eseguita.");
// What is said of a list whose read broke off after `righe` articles.
QString elencoIncompleto(qsizetype righe);

// Runs the article query (the seven text columns of magazanag, as ricercaSemplice and
// ricercaParole build it) and builds one row per article, in the query's order, with the
// prices of the three lists and the stock of the warehouse, all read by one query.
// A list comes back whole, or *errore (when given) says why not, as the clerk reads it
// (a sentence of the search, then the database's description), so that a short or empty
// list is never taken for all there is: a read that broke off with its connection is read
// again once, on a new connection; one that breaks off again, or for another failure of
// the database, gives the rows read with elencoIncompleto, or none with
// RicercaNonEseguita. A query the engine refuses (a price or stock table missing or
// damaged) falls back on reading each article's prices and stock alone, a price or stock
// that cannot be read leaving its cells empty; when the articles themselves cannot be
// read, nothing comes back, with RicercaNonEseguita. A word holding a NUL is in no article
// (a server text cannot hold one): nothing is found, on either engine, without asking the
// database. Errors the search leaves in the connection's list are cleared.
QList<RigaRisultato> leggiRighe(db::Connessione& c, const Interrogazione& query, const OpzioniRighe& opzioni,
                               QString* errore = nullptr);

}  // namespace ricerca
