// The kept sale: a posting whose COMMIT was under way when the connection to the server
// was lost, and whose fate the server could not tell yet, or a posting the till recorded
// before its COMMIT and stopped before telling its fate. The counter keeps it until it
// is settled, before anything else is posted, and never posts it twice:
//
//   - whether the sale on the screen is that sale (everything the posting takes from the
//     screen is equal);
//   - what the counter does and tells the clerk once the server is asked, at a posting,
//     at the exit and at the next log-on;
//   - remembered in a file of the program folder, so that a till that stops before the
//     sale is settled settles it at its next log-on to the company.
//
// VenditaSospesa owns the kept sale's whole life (load, check, tell, release), one way for
// the log-on, the press and the exit: asking its fate changes nothing, and it is released
// (its file removed, then its mark) only once the clerk has been told, so that a till
// stopped at any instant tells the truth at its next start. The counter window calls it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "piattaforma/db/db.h"
#include "sellora/vendita/documento.h"
#include "sellora/vendita/file_cassa.h"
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
    bool rilascia = false;    // the kept sale is settled or given up: released once told
    bool registraSchermo = false;  // at a posting: the screen is posted now
    bool avanti = false;      // at a posting: the screen was the kept sale, registered; the
                              // window moves on as after its posting
};
// server: the database is on a server (false: the embedded engine, whose disk is what may
// not answer yet).
Decisione decidi(Momento momento, EsitoRegistrazione esito, const RegistrazioneSospesa& s, bool stessa,
                 bool server = true);
// Shows what the decision tells, if anything, with coda after it.
void mostra(const Decisione& d, const QString& coda = {});

// What the kept sale held, its rows as the list showed them and its total, after a blank
// line: a clerk who no longer has it on the screen must be able to enter it again.
QString contenuto(const RegistrazioneSospesa& s);

// This till's marks on one company database whose postings' fates the clerk was told, and
// whose records are gone from the till's file. Only they are ever removed, and only by this
// till: a mark is never removed because its name looks like this till's (tills made from
// one machine image share their machine's name, user and folder path). A mark is noted as
// told only once its record is known gone, and removed from the database only once that
// is for good: the folder synced after its record was removed, so that a power cut cannot
// bring back a record whose mark is gone, which would be told as not registered. A posting
// deletes them in its own transaction; the log-on and the exit remove them. Until then
// they are noted in a file of the till's folder, without a sync: a note lost with the
// power leaves a mark that harms nothing, and a copy of the folder names only marks whose
// fates are known.
class MarcheCassa {
public:
    // The note in the file nota (read now) in the till's folder; empty: the marks are kept
    // in memory only. Those kept in memory before (postings made while another program
    // held the note) join it. A noted mark is taken as gone for good only after the next
    // sync.
    void prendi(const QString& nota);
    // The fate of the posting whose mark is marca was told and its record is gone:
    // removed now (perSempre false: until the folder is synced), or never written, or
    // replaced by a record synced after it (perSempre true).
    void detta(const QString& marca, bool perSempre);
    // The folder was synced: every record removed before is gone for good.
    void sincronizzate();
    // The marks whose records are gone for good: the ones a posting may delete.
    QStringList sicure() const;
    // These marks were deleted from the database (by a posting that committed, or alone).
    void tolte(const QStringList& marche);
    // Deletes every mark whose record is gone for good but tenere (the mark of a record
    // the till's file still holds), syncing the folder first when a record was removed
    // since the last sync. What fails stays in c's error list and the marks stay noted.
    void togli(db::Connessione& c, const QString& tenere = {});

private:
    void scrivi();
    QString nota_;
    QStringList dette_;
    QStringList daSincronizzare_;   // noted, their records' removal not yet synced
};

// What the window does after a posting asked about the kept sale first.
struct PassoRegistrazione {
    bool registraSchermo = false;   // post the screen now
    bool avanti = false;            // the screen was the kept sale, registered: move on
    int numero = 0;                 // with avanti: its receipt number and document
    QString iddoc;
};

// The kept sale of one till (this machine's user, in this program folder) on one company
// database, and its file "vendita_sospesa-AZIENDA-HOST-UTENTE.json" in the program folder,
// each name written so that two different names never give one file, on any file system.
// The file records the database it belongs to, is written whole or not at all (and
// durably), and is held with a lock file: by this program from its log-on to its end,
// never read nor removed by another Sellora while it holds it.
class VenditaSospesa {
public:
    VenditaSospesa();
    ~VenditaSospesa();
    VenditaSospesa(const VenditaSospesa&) = delete;
    VenditaSospesa& operator=(const VenditaSospesa&) = delete;

    bool presente() const { return dati_.presente(); }
    const RegistrazioneSospesa& dati() const { return dati_; }

    // At the log-on to the company of c, before the counter opens: takes this till's file
    // of that database for the program's run; settles its kept sale, or the posting the
    // till stopped in, and tells the clerk (still not known: it stays kept, for the next
    // posting); names the kept sales of this till's other databases, a file that cannot be
    // read (set aside under another name) and one that another program holds; removes
    // the marks this till noted as told (marche: the database has their table, as the
    // log-on learned). A file of the last version's name is settled here once, at the
    // log-on of the company it names.
    void allAccesso(db::Connessione& c, const QString& cartella, bool marche);
    // At a posting, before anything else is posted: the till's file tried for again where
    // another program held it; what became of the kept sale, told; what the window does
    // next.
    PassoRegistrazione allaRegistrazione(db::Connessione& c, const Schermo& schermo, const QString& oggi,
                                         const QString& mascheraData);
    // At the exit (c null: no connection): asked once more and told.
    void allUscita(db::Connessione* c);
    // At the program's clean end, on its connection c (null: none): the marks told are
    // removed and the file let go.
    void allaFine(db::Connessione* c);

    // Posts the sale on the screen as the till does, and is the one place where a
    // posting's record and mark pass, in this order: the mark made (by the posting, first);
    // the posting recorded in the till's file, written and synced before the posting
    // takes the shop's lock (inRegistrazione), or the clerk told before it why the file
    // cannot keep it; the posting, which deletes the told marks whose records are gone for
    // good; a fate not known kept (tieni); the fate told (in the posting's box on a
    // failure, at registrazioneDetta on a success); the record removed and, only once it
    // is gone, its mark noted as told (rilascia), deleted by a later posting, the exit or
    // the next log-on after the folder is synced (MarcheCassa).
    bool registra(db::Connessione& c, Documento& doc, const QList<RigaElenco>& elenco, DatiRegistrazione& dati,
                  QString* iddoc);
    // The posting, before its transaction: recorded in the till's file, durably, or the
    // clerk told now, before it, why it goes without its record (once in the run while the
    // cause stays). The marks the posting deletes in its transaction come back.
    QStringList inRegistrazione(const RegistrazioneSospesa& s);
    // The clerk has been told that the posting registered last is registered (the screen
    // cleared and its receipt sent): its record goes; where it cannot, its mark on c (when
    // given) says it was told.
    void registrazioneDetta(db::Connessione* c = nullptr);

    // Keeps s, the kept sale of the company database luogo, and writes its file; false (s still
    // kept in memory) when the file could not be written.
    bool tieni(const RegistrazioneSospesa& s, const DatabaseSospesa& luogo, const QString& cartella);

    // The file's name for a database of this till, and of any till.
    static QString nomeFile(const QString& database);
    static QString nomeFile(const QString& database, const QString& computer, const QString& utente);

private:
    struct Avvisi;
    bool prendi(const QString& cartella, const DatabaseSospesa& luogo);
    // The log-on's steps, in the order allAccesso calls them.
    void leggiFileAzienda(db::Connessione& c, const QString& cartella, const DatabaseSospesa& luogo,
                          Avvisi& avvisi);
    void adottaFileVecchi(const QString& cartella, Avvisi& avvisi);
    void nominaAltreAziende(const QString& cartella, Avvisi& avvisi);
    void verificaAllAccesso(db::Connessione& c);
    void togliMarcheDette(db::Connessione& c);
    // Before a posting, a program without the till's file (another held it, or the folder
    // refused its lock) tries for it again; taken, it settles and tells what the file
    // holds, as a start does (true).
    bool riprendi(db::Connessione& c);
    // What this company's file holds, as read (s, suo): nothing; a record whose fate was
    // told (the note beside it names its mark); this database's record (named so, the same
    // database by what its server says, or its mark found here); a record of this
    // company's name on a server serv.dat names otherwise, whose mark is not here; another
    // database's; or what cannot be read.
    enum class Trovato { Niente, Detto, Questo, AltroServer, AltraAzienda, Illeggibile };
    Trovato leggiRecord(db::Connessione& c, const DatabaseSospesa& luogo, RegistrazioneSospesa* s,
                        DatabaseSospesa* suo) const;
    // The database of c as the log-on knew it, what its server says of it included.
    DatabaseSospesa luogoDi(const db::Connessione& c) const;

    // *detta: registered, and told before (its mark says so).
    EsitoRegistrazione verifica(db::Connessione& c, QString* iddoc, bool* detta = nullptr);
    // Tells d, then, when d says so, releases the kept sale: its record, then its mark.
    void conclude(const Decisione& d, db::Connessione* c, const QString& coda = {});
    bool registrataQui(db::Connessione& c, const RegistrazioneSospesa& s) const;
    // Tells the clerk, before a posting, why it goes without its record (perche: the
    // sentence), once in the run while the same cause stays.
    void avvisaSenzaRegistro(const QString& perche);

    // Where the till's file stands for the run: this program's to write, or why not (its
    // record then holds what this program cannot settle, another Sellora holds it, or the
    // folder would not take its lock). perche_ says it, as the clerk is told.
    enum class Accesso { Nostro, Estraneo, Tenuto, Negato };

    // The record the file holds, as the run knows it, and its transitions, the only
    // functions that change it: what the file was found holding (trovato); none; the
    // posting under way, its fate not told (scriviRecord); the kept sale (scriviRecord); or
    // a record whose fate was told and that could not be removed (rilascia), noted as told
    // on its mark (segnaDetto, segnato) and in a file beside it so that no start tells it
    // again, and removed when the file lets it go (togliDetto). Its mark is noted as told
    // (MarcheCassa) only once it is gone.
    struct Record {
        enum class Stato { Nessuno, InCorso, Sospeso, Detto };
        Stato stato = Stato::Nessuno;
        QString marca;
        bool segnato = false;
    };
    void trovato(const RegistrazioneSospesa& s, bool detto = false, bool segnato = false);
    EsitoScrittura scriviRecord(const RegistrazioneSospesa& s);
    void rilascia(const QString& marca);
    void segnaDetto(db::Connessione& c);
    void togliDetto();
    // The mark of the record the file holds ("" none): it stays on the database while its
    // record does.
    bool suServer() const { return db::motoreDelServer(luogo_.server) == db::Motore::Postgres; }
    QString marcaTenuta() const { return record_.stato == Record::Stato::Nessuno ? QString() : record_.marca; }

    RegistrazioneSospesa dati_;       // the kept sale, or the posting found at the start
    DatabaseSospesa luogo_;
    QString cartella_;
    QString file_;
    std::unique_ptr<QLockFile> blocco_;
    Accesso accesso_ = Accesso::Negato;
    QString perche_;
    Record record_;
    bool tabellaMarche_ = false;      // the database has the table of marks
    MarcheCassa marche_;
    std::optional<QString> daDire_;   // the mark of the posting registered, its fate told
                                      // when the screen is cleared
    QString senzaRegistroDetto_;      // the cause of postings without record told in the run
};

// What the clerk is told when the file of a kept sale cannot be written.
extern const QString SospesaNonRicordata;
// What the clerk is told, once in a session, when a posting's record cannot be written.
extern const QString RegistroNonScritto;

}  // namespace vendita
