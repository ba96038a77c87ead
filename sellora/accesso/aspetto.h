// The look Sellora's windows share: geometry in twips, the light blue background, Courier
// New for edit fields and lists, MS Sans Serif for other captions (with metric-compatible
// substitutes where those families are not installed).
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

class QWidget;

namespace sellora::aspetto {

inline const QColor SfondoFinestra(215, 232, 253);
inline const QColor SfondoBloccato(0xE0, 0xE0, 0xE0);
inline const QColor SfondoBianco(0xFF, 0xFF, 0xFF);

// Twips (1/1440 inch) to pixels at the widget's logical resolution, and a rectangle given
// as left, top, width, height in twips.
int pixel(int twips, const QWidget* w);
QRect rettangolo(const QWidget* w, int sinistra, int alto, int larghezza, int altezza);

// Places the widget at a twips rectangle of its parent.
void colloca(QWidget* w, int sinistra, int alto, int larghezza, int altezza);
// Client area of a window in twips.
void dimensioni(QWidget* finestra, int larghezza, int altezza);

QFont carattereCampi();      // Courier New, 10 point
QFont carattereDidascalie(); // MS Sans Serif, 8 point

// Background of a window (its children keep their own field colours), and of an edit
// field or list.
void sfondo(QWidget* finestra, const QColor& colore);
void sfondoCampo(QWidget* campo, const QColor& colore);

// Centres a top-level window on its screen: left at half the difference of the widths,
// top likewise with the heights.
void centra(QWidget* finestra);

}  // namespace sellora::aspetto
