// Travix's main window: the request (source folder, company, year, server, new database
// name), its checks, the model database's check, the confirmation and the import run
// with its run log, count label and report.
#pragma once

#include "travix/console/nuovo_database.h"
#include "travix/console/registro.h"

#include "piattaforma/db/db.h"

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace travix {

// What the end of a completed run adds after "Operazione effettuata..." when its log
// reports an archive that was there but could not be opened, read or written.
inline const QString ConErroriArchivi =
    QStringLiteral("L'importazione è stata completata con errori, elencati nel report (Salva report).");

class Form1 : public QWidget, public registro::Destinazione {
    Q_OBJECT
public:
    // cartellaProgramma: the folder of the model databases, of serv.dat and of the new
    // database's files (the executable's folder in the program, a folder of their own in
    // tests).
    explicit Form1(const QString& cartellaProgramma, QWidget* parent = nullptr);
    ~Form1() override;

    // How the program ends ("&Annulla", or a model database without its company row).
    // The program exits the process; tests record the call. After it the run goes no
    // further.
    void impostaUscita(std::function<void()> uscita) { uscita_ = std::move(uscita); }
    // How the source folder is chosen: by default the picker SCANN2; it returns the folder
    // without a trailing separator, or "" when cancelled.
    void impostaSceltaCartella(std::function<QString()> scelta) { sceltaCartella_ = std::move(scelta); }
    // The system date's year, for the year that SceltaAzienda selects.
    void impostaAnnoCorrente(std::function<int()> anno) { annoCorrente_ = std::move(anno); }

    // Operations of the window (the click handlers and the run).
    void Form_Load();
    void Sfoglia();
    void SceltaAzienda();
    void Avvia();
    void EseguiOperazione();
    void SalvaReport();
    void Annulla();

    // State that outlives one run.
    qint16 InCorso = 0;
    QString UltimoDatabase;
    qint16 TipoErroreAdo = 0;
    bool terminato() const { return terminato_; }
    const QString& cartellaProgramma() const { return cartella_; }
    NuovoDatabase& nuovoDatabase() { return nuovo_; }
    db::Connessione& ConnModello() { return connModello_; }
    // The report file that "Salva report" writes now.
    QString fileReport() const;

    // registro::Destinazione: the run log is list1, the count label is Label100.
    void aggiungi(const QString& riga) override;
    void pulisci() override;
    int conteggio() const override;
    QString riga(int i) const override;
    void seleziona(int indice) override;
    void mostraContatore(bool visibile) override;
    void scriviContatore(const QString& testo) override;
    void elaboraEventi() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void MostraErroriAdo(const QString& erroreIntercettato);
    bool controllaRichiesta();
    void bloccaRichiesta(bool inCorso);
    void termina();
    bool esisteDatabase(const QString& nome, QString* trovato = nullptr) const;
    void aggiungiPasso(const QString& riga);
    // The count label's text given last, drawn if it is not yet.
    void disegnaContatore();

    QString cartella_;
    std::function<void()> uscita_;
    std::function<QString()> sceltaCartella_;
    std::function<int()> annoCorrente_;
    bool terminato_ = false;
    QString nomeReport_;
    QElapsedTimer contatoreDisegnato_;
    QString contatoreDaDisegnare_;
    bool contatoreInSospeso_ = false;
    bool contatoreProgrammato_ = false;

    db::Connessione connModello_;
    NuovoDatabase nuovo_;

    QLabel* Label7 = nullptr;
    QLabel* Label28 = nullptr;
    QPushButton* command9 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* Combo10 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* Combo2 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* text50 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* text1 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* text3 = nullptr;
    QListWidget* list1 = nullptr;
    QLabel* Label100 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
};

}  // namespace travix
