// The print form ANTEP, which is also the preview window ("Anteprima di stampa"). Its
// print engine holds the document that a layout printer builds; with modo_anteprima 1 the
// printer shows the window modally and goes on when it closes. The user pages, zooms,
// prints ("&Stampa"), prints after choosing a printer ("S&tampante"), saves a PDF
// ("&Crea PDF") or closes ("&Annulla").
//
// One instance for the whole program, made on first use; it is "loaded" (controls in
// their initial state, zoom from the Zoom parameter, all four buttons on) at its first
// touch and again after each closing, which discards the document. The print entries
// switch the three print buttons off for the preview of an unposted sale.
#pragma once

#include <QAbstractSpinBox>
#include <QDialog>
#include <QImage>
#include <QSpinBox>

class QLabel;
class QPushButton;

namespace stampa {
class MotoreStampa;
class VistaAnteprima;
}  // namespace stampa

namespace sellora {

// A spinner of two halves, down and up, with no value of its own.
class SpinSuGiu : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit SpinSuGiu(QWidget* parent = nullptr);
    void stepBy(int passi) override;
signals:
    void giu();
    void su();
protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

class ANTEP : public QDialog {
    Q_OBJECT
public:
    // The program's one print form, loaded.
    static ANTEP& istanza();
    // The instance when one was ever made, else null (nothing is made).
    static ANTEP* esistente();

    // The screen road: "&Stampa", "S&tampante" and "&Crea PDF" off for the preview that
    // follows; closing the window turns them on again.
    void spegniPulsantiStampa();

    // The print engine on which the layout printers build the document. A closing of the
    // window discards it with its document.
    ::stampa::MotoreStampa& motore() { return *Motore; }

    // Shows the window modally with the document of the engine; returns when closed.
    void mostraAnteprima();

    // Whether the window is loaded (touched since it was made or last closed).
    bool caricata() const { return caricata_; }

    // Controls, by the names the window gives them.
    QLabel* Label1 = nullptr;   // page shown
    QLabel* Label2 = nullptr;   // "Zoom"
    QLabel* Label3 = nullptr;   // zoom in percent
    QLabel* Label4 = nullptr;   // "Pagina"
    QLabel* Label5 = nullptr;   // "1/" + page count
    QSpinBox* Spin = nullptr;   // page
    SpinSuGiu* Spin2 = nullptr; // zoom down / up by 5
    SpinSuGiu* Spin3 = nullptr; // first / last page
    QPushButton* command1 = nullptr;   // "&Stampa"
    QPushButton* Command2 = nullptr;   // "S&tampante"
    QPushButton* Commad5 = nullptr;    // "&Crea PDF"
    QPushButton* command3 = nullptr;   // "&Annulla"
    ::stampa::MotoreStampa* Motore = nullptr;
    ::stampa::VistaAnteprima* vista = nullptr;   // the engine's pages on the screen
    QImage Image1;   // picture holder of the layout printers; emptied at every load

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    ANTEP();
    void carica();      // the load step
    void scarica();     // closing: the controls and the document are discarded
    void chiudi();

    void cambioPagina();
    void zoomGiu();
    void zoomSu();
    void primaPagina();
    void ultimaPagina();
    void aggiornaZoom();
    void documentoPronto();
    void stampa();
    void stampante();
    void creaPdf();

    bool caricata_ = false;
};

}  // namespace sellora
