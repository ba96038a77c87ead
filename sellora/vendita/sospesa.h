// The kept sale: a posting whose COMMIT was under way when the connection to the server
// was lost, and whose fate the server could not tell yet. The counter keeps it until it
// is settled, before anything else is posted, and never posts it twice:
//
//   - whether the sale on the screen is that sale (everything the posting takes from the
//     screen is equal);
//   - what the counter does and tells the clerk once the server is asked, at a posting,
//     at the exit and at the next log-on;
//   - remembered in a file of the program folder, so that a till that stops before the
//     sale is settled settles it at its next log-on to the company.
//
// The counter window and the log-on call it; it shows boxes only through mostra and
// verificaAllAccesso.
#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "piattaforma/db/db.h"
#include "sellora/vendita/registrazione.h"
#include "sellora/vendita/riga.h"

class QLockFile;

namespace vendita {

// What a posting would take from the screen now.
struct Schermo {
    QList<RigaElenco> righe;
    int numero = 0;
    QString data;        // as typed: empty, or the bare mask, is oggi
    QString pagamento;
    QString riga_note;
};

// The screen is the kept sale when every value the posting would write from it is equal:
// each row's values, the receipt number, the date (empty taken as oggi, as the posting
// takes it), the payment and the note. The lines of the list, which cut wide values,
// are not compared.
bool stessaVendita(const RegistrazioneSospesa& s, const Schermo& schermo, const QString& oggi,
                   const QString& mascheraData);

// When the kept sale is asked about.
enum class Momento { Registrazione, Uscita, Accesso };

// What the counter does once the server has been asked.
struct Decisione {
    QString testo;            // the box ("" none)
    int stile = 0;
    QString titolo;
    bool beep = false;
    bool rilascia = false;    // the kept sale is settled or given up: forgotten, its file removed
    bool registraSchermo = false;  // at a posting: the screen is posted now
    bool avanti = false;      // at a posting: the screen was the kept sale, registered; the
                              // window moves on as after its posting
};
Decisione decidi(Momento momento, EsitoRegistrazione esito, const RegistrazioneSospesa& s, bool stessa);
// Shows what the decision tells, if anything, with coda after it.
void mostra(const Decisione& d, const QString& coda = {});

// What the kept sale held, its rows as the list showed them and its total, after a blank
// line: a clerk who no longer has it on the screen must be able to enter it again.
QString contenuto(const RegistrazioneSospesa& s);

// The kept sale of one counter, and its file "vendita_sospesa_AZIENDA_HOST_UTENTE.json" in
// the program folder (company, host name, operating-system user), written whole or not
// at all and held with a lock file while the program runs. A file another Sellora holds
// is never read nor removed.
class VenditaSospesa {
public:
    VenditaSospesa();
    ~VenditaSospesa();
    VenditaSospesa(const VenditaSospesa&) = delete;
    VenditaSospesa& operator=(const VenditaSospesa&) = delete;

    bool presente() const { return dati_.presente(); }
    const RegistrazioneSospesa& dati() const { return dati_; }
    const QString& azienda() const { return azienda_; }

    // Keeps s and writes its file; false (s still kept in memory) when the file could not
    // be written.
    bool tieni(const RegistrazioneSospesa& s, const QString& cartella, const QString& azienda);
    // Forgets the kept sale and removes its file.
    void rilascia();
    // Asks the server, with the wait pointer.
    EsitoRegistrazione verifica(db::Connessione& c, QString* iddoc) const;

    // The kept sale of azienda on this till, read from its file when this program can hold
    // it; false when there is none. *altre receives "company (numero N)" of the kept sales
    // of the till's other companies that this program can hold, read and let go again.
    bool carica(const QString& cartella, const QString& azienda, QStringList* altre);

    // The file's name for a company of this till.
    static QString nomeFile(const QString& azienda);

private:
    RegistrazioneSospesa dati_;
    QString azienda_;
    QString file_;
    std::unique_ptr<QLockFile> blocco_;
};

// What the clerk is told when the file of a kept sale cannot be written.
extern const QString SospesaNonRicordata;

// At the log-on to a company, before the counter opens: its kept sale on this till, if
// any, is settled and the clerk told as at the exit (still not known: it stays kept, for
// the next posting); a kept sale of another company is named, not settled.
void verificaAllAccesso(VenditaSospesa& tenuta, db::Connessione& c, const QString& cartella,
                        const QString& azienda);

}  // namespace vendita
