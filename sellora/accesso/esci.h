// The exit confirmation asked at every attempt to close the counter window.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace sellora {

// "Terminare il programma?": "SI" ends the program on the spot, "NO" sets
// Stato.annulla_uscita to 1 and closes. No close box; beeps and centres itself at
// every showing.
class ESCI : public QDialog {
    Q_OBJECT
public:
    explicit ESCI(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Command2_Click();
    void Command3_Click();

    QLabel* Label1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
};

// For the counter window's close handler: shows ESCI modally and tells whether the
// closing must be cancelled (Stato.annulla_uscita is 1 once the dialog has gone).
bool uscitaAnnullata(QWidget* finestra);

}  // namespace sellora
