// Travix's message box: the function Messaggio and its window MESSAGG. The box takes the
// style values of the platform's box (buttons, icon, default button), sizes itself to
// the length of the text, beeps when it opens and answers 1 (OK), 6 (SI) or 7 (NO), or 0
// when it was closed without a button.
//
// Messaggio goes through the message-box seam of piattaforma/ui, so tests record and
// answer every box; the program installs MESSAGG as the seam's presenter.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace travix {

// Caption of the program and of every box shown without a title.
inline const QString TitoloApplicazione = QStringLiteral("Importazione da Brisca ");

// Hand-over between Messaggio and its window, kept for the life of the process.
extern QString TestoMessaggio;
extern qint16 StileMessaggio;
extern QString TitoloMessaggio;
extern qint16 EsitoMessaggio;

// Shows the box and waits for it. An empty title shows the program's title.
int Messaggio(const QString& testo, qint16 stile, const QString& titolo = QString());

// Makes MESSAGG the window that shows Travix's boxes (styles 4, 16, 36, 48, 64, 292, 308);
// other styles keep the platform's box.
void InstallaMessagg();

// Width of a text on one line, in twips, as the hidden measuring label of MESSAGG sees it.
double LarghezzaTesto(const QString& testo);

// The window. Built from TestoMessaggio, StileMessaggio and TitoloMessaggio; the
// positions and widths are kept in twips as the box is designed, and applied at
// 15 twips per pixel.
class MESSAGG : public QDialog {
    Q_OBJECT
public:
    explicit MESSAGG(QWidget* parent = nullptr);

    // Layout after the load, in twips.
    int larghezzaFinestra() const { return larghezzaFinestra_; }
    int larghezzaLabel1() const { return l1Larghezza_; }
    int sinistraLabel1() const { return l1Sinistra_; }
    int altoLabel1() const { return l1Alto_; }
    bool label1Centrato() const;
    int sinistraOk() const { return okSinistra_; }
    int sinistraSi() const { return siSinistra_; }
    int sinistraNo() const { return noSinistra_; }
    double larghezzaTesto() const { return larghezzaTesto_; }
    // Which of Image1..Image4 is visible (1 to 4), 0 when none.
    int iconaVisibile() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Form_Load();
    void command1_Click();
    void Command2_Click();
    void Command3_Click();
    void applica();

    QLabel* Image[4] = {};
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* primoFuoco_ = nullptr;

    int larghezzaFinestra_ = 4785;
    int l1Sinistra_ = 960, l1Alto_ = 480, l1Larghezza_ = 3375;
    int okSinistra_ = 1665, siSinistra_ = 1050, noSinistra_ = 2385;
    double larghezzaTesto_ = 0;
};

}  // namespace travix
