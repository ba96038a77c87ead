// The message-box seam of both programs. A box is described as the programs describe it
// (text, a style made of buttons + icon + default button, and a title) and answers with
// the number of the button pressed. Tests record every box and script its answers; the
// programs show a real window.
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace ui {

// Style bits: buttons (low nibble), icon, default button.
namespace Stile {
inline constexpr int Ok = 0;
inline constexpr int OkAnnulla = 1;
inline constexpr int InterrompiRiprovaIgnora = 2;
inline constexpr int SiNoAnnulla = 3;
inline constexpr int SiNo = 4;
inline constexpr int RiprovaAnnulla = 5;
inline constexpr int Critico = 16;
inline constexpr int Domanda = 32;
inline constexpr int Esclamazione = 48;
inline constexpr int Informazione = 64;
inline constexpr int SecondoPredefinito = 256;
inline constexpr int TerzoPredefinito = 512;
}  // namespace Stile

// Answers.
namespace Risposta {
inline constexpr int Ok = 1;
inline constexpr int Annulla = 2;
inline constexpr int Interrompi = 3;
inline constexpr int Riprova = 4;
inline constexpr int Ignora = 5;
inline constexpr int Si = 6;
inline constexpr int No = 7;
}  // namespace Risposta

// The buttons of a style, in the order they stand in the box, and the answer of the
// default button (the first one unless the style names the second or the third).
QList<int> pulsanti(int stile);
int rispostaPredefinita(int stile);

struct Messaggio {
    QString testo;
    int stile = 0;
    QString titolo;
    int risposta = 0;
};

// Shows a box. titolo absent: the program's title (QCoreApplication::applicationName());
// an empty titolo stays empty. Returns the answer.
int mostra(const QString& testo, int stile = Stile::Ok, std::optional<QString> titolo = std::nullopt);

// A beep (QApplication::beep), recorded for tests.
void beep();

// The wait cursor: shown while a query or a run works; restored when the guard ends.
class CursoreAttesa {
public:
    CursoreAttesa();
    ~CursoreAttesa();
    void ripristina();
    CursoreAttesa(const CursoreAttesa&) = delete;
    CursoreAttesa& operator=(const CursoreAttesa&) = delete;
private:
    bool attivo_ = true;
};

// How boxes are really shown; a program may install its own window (Travix's box).
using Presentatore = std::function<int(const Messaggio&)>;
void impostaPresentatore(Presentatore p);

// Test seam: while registrazione is on, no window opens; each box is recorded and answered
// with the next scripted answer, or with the default button when none is left.
namespace prova {
void avvia();                      // start recording (clears earlier records and answers)
void ferma();
void prossimaRisposta(int risposta);
const QList<Messaggio>& messaggi();
int beep();                        // beeps since avvia()
void pulisci();
}  // namespace prova

}  // namespace ui
