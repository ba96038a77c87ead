// The article search dialog: up to three words over the article fields chosen by the
// field boxes, the matching articles with their prices in three chosen price lists and
// their stock, and the chosen article's code handed back in Stato.codice_scelto ("" when
// the dialog is left without choosing). The field boxes, the shown columns and the price
// lists are remembered in ricm.dat and ricm2.dat in the program folder.
//
// Made afresh at every opening and destroyed when it closes: apriRicercam7 is what the
// counter window's F7 runs.
#pragma once

#include <QDialog>

#include <array>

#include "sellora/ricerca/ricerca.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QModelIndex;
class QTreeView;

namespace ricerca {

class ModelloRisultati;

class ricercam7 : public QDialog {
    Q_OBJECT
public:
    explicit ricercam7(QWidget* parent = nullptr);
    ~ricercam7() override;

    // Enter in the search box: cleans the text, refuses more than three words, otherwise
    // searches one word (RicercaSemplice) or all the words.
    void RicercaParole();
    void RicercaSemplice();

    // The settings as the controls hold them now.
    Impostazioni impostazioni() const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    // Every closing passes here: the settings are written first.
    void done(int esito) override;

private:
    void creaControlli();
    void Form_Load();
    void CreaColonne();
    void ImpostaColonne();
    void Form_QueryUnload();
    void applica(const Impostazioni& imp);
    void sceltaColonna(int k);
    void didascaliaListino(int k);
    void riempiLista(const Interrogazione& q);
    void prendiRiga(const QModelIndex& indice);

    std::array<QCheckBox*, NumeroCampi> Check{};
    std::array<QCheckBox*, NumeroScelteColonne> Checkx{};
    std::array<QComboBox*, NumeroListini> Combo{};
    QFrame* Image1 = nullptr;
    QFrame* Image2 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QTreeView* XPLV1 = nullptr;
    ModelloRisultati* modello_ = nullptr;
    bool chiusa_ = false;
};

// Shows the dialog modally and returns when it has closed; the result is in
// Stato.codice_scelto.
void apriRicercam7(QWidget* padre);

}  // namespace ricerca
