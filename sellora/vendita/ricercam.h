// The quick pickers of the code field: a small modal list of articles from the typed text
// on, by description (F5, ricercam) or by code (F6, ricercam2). The typed text comes in
// Stato.testo_ricerca; the chosen code goes back in Stato.codice_scelto ("" when the
// picker is left without a choice).
#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace vendita {

class Ricercam : public QDialog {
    Q_OBJECT
public:
    enum class Tipo { PerDescrizione, PerCodice };

    explicit Ricercam(Tipo tipo, QWidget* parent = nullptr);

    // The line of an article as the list shows it: the sort column padded (or cut) to its
    // width, then the other column.
    static QString lineaArticolo(Tipo tipo, const QString& codice, const QString& descrizione);
    // The code taken back from a line.
    static QString codiceDellaLinea(Tipo tipo, const QString& linea);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Form_Load();
    void scegli();

    Tipo tipo_;
    QLabel* Label1;
    QListWidget* List1;
};

}  // namespace vendita
