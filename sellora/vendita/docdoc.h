// Sellora's counter window: one counter receipt at a time. The clerk types or scans codes,
// the rows go into the row list with their total, the amount received gives the change,
// and the sale is posted and printed, or previewed.
//
// The window wires its controls to the sale's logic: the row line and its values
// (riga.h), the VAT breakdown (documento.h) and the posting (registrazione.h), which
// work without it. Controls carry their names as object names, so tests find them.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

#include "sellora/vendita/documento.h"
#include "sellora/vendita/registrazione.h"
#include "sellora/vendita/riga.h"
#include "sellora/vendita/sospesa.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSoundEffect;

namespace ui {
class CampoData;
class CampoNumero;
}

namespace vendita {

class DOCDOC : public QWidget {
    Q_OBJECT
public:
    explicit DOCDOC(QWidget* parent = nullptr);
    ~DOCDOC() override;

    // The window's load: the log-on first (modal), then the set-up. False when the log-on
    // ended without a connection (the program has then been ended).
    bool Form_Load();

    // Public operations of the window: the VAT breakdown of the row store, and the posting
    // of the sale on the screen.
    void calcola3();
    void Registrazione();

    // How the load shows the log-on; by default the log-on dialog of the program folder.
    // Returns true when the log-on succeeded.
    static void impostaAccesso(std::function<bool()> accesso);
    // What F7 opens: the article search ricercam7 unless another is installed.
    static void impostaRicercaArticoli(std::function<void(QWidget*)> ricerca);

    // State read by the sale commands and by tests.
    const QList<RigaElenco>& elenco() const { return elenco_; }
    Documento& documento() { return documento_; }
    int errore_registrazione = 0;
    QString iddoc_registrato;
    QString codice_trovato;
    QString descrizione_trovata;
    int suoniRiprodotti() const { return suoni_; }
    bool venditaSospesa() const { return tenuta_.presente(); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // What a posting would take from the screen now.
    Schermo schermo() const;
    void creaControlli();
    void caricaFinestra();

    // Receipt number, date, amounts (the number, date and amount fields).
    void ProssimoNumero();
    void ControllaNumero();
    void DataPredefinita();
    void CalcolaResto();
    void ConfermaResto();
    void ConfermaTotale();
    void UscitaNote();
    void CancellaRiga();
    void AzzeraTutto();
    void List1_DblClick();

    // Article entry.
    void AzzeraArticolo();
    void TastiRicerca(int tasto);
    void CercaArticolo();
    void ConfermaQuantita();
    void ConfermaPrezzo();
    void AggiungiRiga();
    void TotaleLista();
    void CaricaRighe();
    void sbloccaPrezzo(bool sblocca);
    void togliRiga(int indice);

    // Sale commands.
    void StampaERegistra();
    void SoloRegistrazione();
    void Anteprima();
    void chiudiVendita(bool stampa);
    void impostaTrasporto();

    // Focus handling: a lost-focus handler runs only for a control that really had the
    // focus, and neither a message box nor another window taking the focus counts.
    void entrata(QWidget* w);
    void uscita(QWidget* w);

    ui::CampoNumero* Text1 = nullptr;
    ui::CampoData* text2 = nullptr;
    QComboBox* Combo1 = nullptr;
    ui::CampoNumero* Sconto1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QLineEdit* Codice = nullptr;
    QLabel* Label5 = nullptr;
    ui::CampoNumero* Quantita = nullptr;
    ui::CampoNumero* text10 = nullptr;
    QListWidget* List1 = nullptr;
    ui::CampoNumero* text50 = nullptr;
    ui::CampoNumero* text3 = nullptr;
    ui::CampoNumero* text4 = nullptr;
    QComboBox* Combo2 = nullptr;
    QLabel* Label11 = nullptr;
    QLineEdit* Riganote = nullptr;
    QComboBox* Combo3 = nullptr;
    QPushButton* command1 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command2 = nullptr;
    QSoundEffect* MMControl1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;

    QList<RigaElenco> elenco_;   // the values beside each line of List1, in the same order
    // A posting whose fate the server could not tell yet.
    VenditaSospesa tenuta_;
    // What the company has of the postings' marks (learned at the log-on).
    db::MarcheDatabase marche_ = db::MarcheDatabase::Complete;
    Documento documento_;
    QWidget* conFuoco_ = nullptr;
    int suoni_ = 0;
};

}  // namespace vendita
