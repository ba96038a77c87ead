// The two edit fields of the counter window that are more than a line of text: the
// numeric field, which shows what the clerk types and keeps its value apart until the
// field is committed, and the date field with its "__/__/____" mask.
#pragma once

#include <QLineEdit>

namespace vendita {

class CampoNumerico : public QLineEdit {
    Q_OBJECT
public:
    // decimali 0: whole numbers of at most cifre digits; decimali 2: money, shown "0,00".
    CampoNumerico(int cifre, int decimali, QWidget* parent = nullptr);

    double valore() const { return valore_; }
    // Sets the value and shows it formatted (a whole number, or two decimals with comma).
    void impostaValore(double v);
    // Shows an empty text; the value becomes 0.
    void svuota();
    // The typed text becomes the value: the comma is the decimal separator, a point typed
    // as a thousands mark is ignored, what does not read as a number counts as 0.
    void committa();

    // The value of a text as this field reads it.
    static double valoreDi(const QString& testo);

private:
    int decimali_;
    double valore_ = 0;
};

class CampoData : public QLineEdit {
    Q_OBJECT
public:
    explicit CampoData(QWidget* parent = nullptr);
    // The text as the field shows it: "__/__/____" when empty.
    QString testo() const { return displayText(); }
    void impostaTesto(const QString& t);
};

}  // namespace vendita
