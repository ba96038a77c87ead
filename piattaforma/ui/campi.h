// Small edit fields the windows share: a date typed into a "__/__/____" mask, and a
// numeric field that shows what the user types and keeps its value apart until the text
// is committed.
#pragma once

#include <QLineEdit>

namespace ui {

// A date typed into the mask dd/mm/yyyy. Its text is the text as shown, underscores
// included: "__/__/____" when empty, "__/__/2014" when only the year is filled.
class CampoData : public QLineEdit {
    Q_OBJECT
public:
    static constexpr const char* Vuota = "__/__/____";

    explicit CampoData(QWidget* parent = nullptr);

    QString testo() const { return displayText(); }
    // Takes a "dd/mm/yyyy" text or a mask such as "__/__/2014"; "" empties the field.
    void impostaTesto(const QString& testo);
    bool vuota() const { return testo() == QLatin1String(Vuota); }
};

// A number field: the text is what the user types; the value changes only when the text
// is committed with conferma(), which the window's handlers call where they need the
// value (leaving the field, Return). Decimals are typed with a comma, and the
// numeric-pad decimal key gives a comma whatever the keyboard.
class CampoNumero : public QLineEdit {
    Q_OBJECT
public:
    explicit CampoNumero(QWidget* parent = nullptr);

    // Decimals shown when a value is set (0 for whole numbers: "12"; 2: "12,50").
    void impostaDecimali(int decimali);
    int decimali() const { return decimali_; }
    // Whether a minus sign may be typed.
    void impostaNegativi(bool ammessi);

    double valore() const { return valore_; }
    // Sets the value and shows it with Italian separators and the field's decimals.
    void impostaValore(double v);
    // Makes the typed text the value: the leading number of the text, comma as the
    // decimal separator, 0 when it begins with no number. Returns the new value.
    double conferma();
    // The value the text would give if committed now.
    double valoreDelTesto() const;

signals:
    void valoreConfermato(double valore);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void aggiornaValidatore();

    double valore_ = 0;
    int decimali_ = 0;
    bool negativi_ = false;
};

}  // namespace ui
