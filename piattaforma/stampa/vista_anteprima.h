// The preview view: draws the engine's shown page at the engine's zoom, through the
// same renderer as the printer and the PDF file. It follows the engine's signals, so a
// change of page, zoom or document repaints it.
#pragma once

#include <QPointer>
#include <QScrollArea>

namespace stampa {

class MotoreStampa;

class VistaAnteprima : public QScrollArea {
    Q_OBJECT
public:
    explicit VistaAnteprima(MotoreStampa* motore, QWidget* genitore = nullptr);
    MotoreStampa* motore() const;
    // Size in pixels of the shown page at the current zoom (the drawn area).
    QSize dimensioniPagina() const;

protected:
    // Ctrl + wheel zooms by 10 (the engine then tells the window through zoomCambiato).
    void wheelEvent(QWheelEvent* evento) override;

private:
    void aggiorna();
    QPointer<MotoreStampa> m;
    class Foglio;
    Foglio* foglio;
};

}  // namespace stampa
