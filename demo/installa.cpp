#include "demo/installa.h"

#include "demo/installazione_demo.h"

#include "travix/archivi/stato.h"
#include "travix/console/nuovo_database.h"
#include "travix/console/registro.h"
#include "travix/console/sorgente.h"
#include "travix/iniziali/iniziali.h"
#include "travix/trasferimento/trasferimento.h"

#include "piattaforma/db/db.h"
#include "piattaforma/isam/isam.h"
#include "piattaforma/ui/messaggi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace demo {

namespace {

// Codes of at most 13 characters and descriptions of at most 30: what a row of the
// counter's list can carry. Bar codes are EAN-13 with their check digit. The VAT codes
// are those of the installation's "civa" archive ("22", "10" and the exempt "E15").
const ArticoloDemo Articoli[] = {
    {"PENNA-BLU", "8054123000012", "PENNA A SFERA BLU", "PUNTA MEDIA 1 MM", "22", "CANC", "PZ", 0.01, {1.20, 1.10, 0.95}, 250},
    {"PENNA-ROSSA", "8054123000029", "PENNA A SFERA ROSSA", "PUNTA MEDIA 1 MM", "22", "CANC", "PZ", 0.01, {1.20, 1.10, 0.95}, 150},
    {"MATITA-HB", "8054123000036", "MATITA GRAFITE HB", "", "22", "CANC", "PZ", 0.01, {0.60, 0.55, 0.45}, 300},
    {"GOMMA", "8054123000043", "GOMMA PER MATITA", "", "22", "CANC", "PZ", 0.02, {0.80, 0.75, 0.60}, 120},
    {"EVID-GIALLO", "8054123000050", "EVIDENZIATORE GIALLO", "", "22", "CANC", "PZ", 0.02, {1.50, 1.40, 1.20}, 80},
    {"QUAD-A4-Q", "8054123000067", "QUADERNO A4 QUADRETTI 5 MM", "80 FOGLI", "22", "CART", "PZ", 0.25, {2.50, 2.30, 1.99}, 120},
    {"QUAD-A4-R", "8054123000074", "QUADERNO A4 RIGHE", "80 FOGLI", "22", "CART", "PZ", 0.25, {2.50, 2.30, 1.99}, 90},
    {"RISMA-A4", "8054123000081", "CARTA A4 80 G RISMA 500 FF", "", "22", "CART", "CF", 2.50, {5.90, 5.40, 4.80}, 60},
    {"CUCITRICE", "8054123000098", "CUCITRICE DA TAVOLO", "PUNTI 6/4", "22", "UFF", "PZ", 0.30, {12.90, 11.90, 10.50}, 15},
    {"PUNTI-CUC", "8054123000104", "PUNTI METALLICI 6/4 1000 PZ", "", "22", "UFF", "CF", 0.05, {1.90, 1.75, 1.50}, 40},
    {"BISCOTTI", "8054123000111", "BISCOTTI FROLLINI 350 G", "", "10", "ALIM", "CF", 0.35, {2.35, 2.20, 1.95}, 48},
    {"MARCA-BOLLO", "8054123000128", "MARCA DA BOLLO 2,00 EURO", "", "E15", "VAL", "PZ", 0, {2.00, 2.00, 2.00}, 100},
    // No list price: the clerk types the price at the counter.
    {"BUSTA-REGALO", "8054123000135", "BUSTA REGALO", "A PREZZO LIBERO", "22", "VARIE", "PZ", 0.05, {0, 0, 0}, 30},
};

// Counter rows the counter window reads or advances. The seeding writes them all; a
// model or a seeding without one of them would leave a shop that cannot log on or post.
const char* const ContatoriCassa[] = {"magaz", "xx", "mm", "xx1", "xx2", "xx3", "co1"};

// Print-layout tables that the seeding does not copy from the model: the choice of the
// layout by document kind and the text-line layouts, among them the receipt's.
const char* const TabelleModuliModello[] = {"scelta_moduli", "moduli2", "modulo2_righe"};

// The shop's own data, which its receipt prints under its name: no import brings them
// (the older product kept them outside the archives). The VAT number passes the check
// digit and carries the office code of Forlì-Cesena.
const char* const IndirizzoDemo = "Corso della Repubblica 58";
const char* const CittaDemo = "47121 Forlì (FC)";
const char* const PartitaIvaDemo = "03876520408";

const QStringList PagamentiDemo = {QStringLiteral("Contanti"), QStringLiteral("Bancomat"),
                                   QStringLiteral("Carta di credito")};

bool esisteFile(const QString& cartella, const QString& nome) {
    for (const QString& f : QDir(cartella).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (f.compare(nome, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A short beep as a 16-bit mono PCM WAV: the sound the counter plays for each row added.
QByteArray suonoRiga() {
    constexpr int frequenza = 22050;
    constexpr int campioni = frequenza / 12;   // about 80 ms
    QByteArray dati;
    dati.reserve(campioni * 2);
    for (int i = 0; i < campioni; ++i) {
        // 1320 Hz, faded in and out so that it does not click.
        const double inviluppo = std::min({1.0, i / 200.0, (campioni - i) / 200.0});
        const auto v = static_cast<qint16>(9000 * inviluppo * std::sin(2 * M_PI * 1320.0 * i / frequenza));
        dati.append(static_cast<char>(v & 0xff)).append(static_cast<char>((v >> 8) & 0xff));
    }
    auto le32 = [](quint32 n) {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<char>((n >> (8 * i)) & 0xff);
        return b;
    };
    auto le16 = [](quint16 n) { return QByteArray(1, static_cast<char>(n & 0xff)) + QByteArray(1, static_cast<char>(n >> 8)); };
    QByteArray w = "RIFF" + le32(36 + dati.size()) + "WAVE";
    w += "fmt " + le32(16) + le16(1) + le16(1) + le32(frequenza) + le32(frequenza * 2) + le16(2) + le16(16);
    w += "data" + le32(dati.size()) + dati;
    return w;
}

bool scriviFile(const QString& percorso, const QByteArray& contenuto) {
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(contenuto) == contenuto.size() && f.flush();
}

class Installazione {
public:
    Installazione(const QString& cartella, std::function<void(const QString&)> avviso, const QDate& oggi)
        : cartella_(cartella), avviso_(std::move(avviso)), oggi_(oggi) {}

    EsitoInstallazione esegui(QString* errore);

private:
    bool prepara();
    bool scegliAzienda();
    bool apriModello();
    bool importa();
    bool controllaRegistro();
    bool aggiungiNegozio();
    bool contatori(db::Connessione& c);
    bool codiciIva(db::Connessione& c);
    bool articoli(db::Connessione& c);
    bool moduliDelModello(db::Connessione& c);
    bool datiNegozio(db::Connessione& c);
    bool scriviFileProgramma(bool soloMancanti = false);
    bool concludi();
    bool fallisci(const QString& testo) {
        if (errore_.isEmpty())
            errore_ = testo;
        return false;
    }
    bool fallisciDb(const QString& cosa, const db::Connessione& c) {
        return fallisci(cosa + QStringLiteral(": ") + c.ultimoErrore());
    }
    void avvisa(const QString& testo) const {
        if (avviso_)
            avviso_(testo);
    }
    db::ParametriConnessione parametri(const QString& database) const {
        db::ParametriConnessione p;
        p.server = server_;
        p.cartella = cartella_;
        p.database = database;
        p.autenticazioneServer = true;
        p.timeoutConnessione = 50;
        return p;
    }

    QString cartella_;
    std::function<void(const QString&)> avviso_;
    QDate oggi_;
    QString server_ = QString::fromLatin1(db::ServerLocale);
    QString anno_;
    db::Connessione modello_;
    bool creato_ = false;   // the demo database exists because of this run
    QStringList boxes_;     // the boxes the run would have shown
    QString errore_;
};

EsitoInstallazione Installazione::esegui(QString* errore) {
    cartella_ = QDir(cartella_).absolutePath();
    const QString server = db::serverDellaCartella(cartella_);
    if (!server.isEmpty())
        server_ = server;
    if (esisteFile(cartella_, NomeDatabaseDemo + QStringLiteral(".mdf"))) {
        const bool locale = db::motoreDelServer(server_) == db::Motore::Sqlite;
        db::Connessione c;
        const bool aperta = c.apri(parametri(NomeDatabaseDemo));
        // An installation cut off (killed, the machine off) leaves the company with the
        // mark of an import not completed, which the counter refuses: nobody can have used
        // it, so it is made again. On a server, not while another session is on it: that
        // is another folder's installation still under way.
        if (aperta && db::amministrazione::importazioneIncompleta(c).value_or(false)) {
            bool libera = locale;
            if (!locale) {
                bool ok = false;
                const db::Campo altri = c.valore(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_stat_activity "
                                                                "WHERE datname = pg_catalog.current_database() "
                                                                "AND pid <> pg_catalog.pg_backend_pid()"),
                                                 {}, &ok);
                libera = ok && altri.intero() == 0;
            }
            c.chiudi();
            if (!libera) {
                if (errore)
                    *errore = QStringLiteral("l'importazione dell'azienda dimostrativa non è completata ed è in corso "
                                             "da un'altra postazione: ripetere il comando quando è finita");
                return EsitoInstallazione::Fallita;
            }
            QList<db::ErroreDb> errori;
            if (!db::amministrazione::eliminaDatabase(parametri(QString()), NomeDatabaseDemo, &errori)) {
                if (errore)
                    *errore = QStringLiteral("azienda dimostrativa incompleta non eliminata: ") +
                              (errori.isEmpty() ? QString() : errori.first().descrizione);
                return EsitoInstallazione::Fallita;
            }
            avvisa(QStringLiteral("l'importazione dell'azienda dimostrativa non era stata completata: l'azienda "
                                  "viene creata di nuovo"));
        } else if (locale) {
            return EsitoInstallazione::GiaPresente;
        } else if (aperta) {
            // On a server the file is a marker: the company is there only when the server
            // still has its database. A marker without it is reported, and left alone.
            // Another till's folder for the same server lists the company through its
            // marker: it gets the program files the company's own folder got.
            if (!scriviFileProgramma(true)) {
                if (errore)
                    *errore = errore_;
                return EsitoInstallazione::Fallita;
            }
            return EsitoInstallazione::GiaPresente;
        } else {
            if (errore)
                *errore = c.ultimoErrore();
            return EsitoInstallazione::Fallita;
        }
    }

    // Every box of the run (the seeding's, the archive layer's, the new database's) is
    // written out and counted instead of shown; it answers as its default button would.
    archivi::ImpostaMessaggio([this](const QString& testo, int, const QString& titolo) {
        boxes_ << testo;
        avvisa(QStringLiteral("[") + titolo + QStringLiteral("] ") + testo);
        return ui::Risposta::Ok;
    });
    ui::impostaPresentatore([this](const ui::Messaggio& m) {
        boxes_ << m.testo;
        avvisa(QStringLiteral("[") + m.titolo + QStringLiteral("] ") + m.testo);
        return ui::rispostaPredefinita(m.stile);
    });
    registro::installa(nullptr);
    registro::PulisciElenco();

    // The demo company is whole only with its shop: the import's mark goes after it.
    const bool riuscita = prepara() && scegliAzienda() && apriModello() && importa() && aggiungiNegozio() &&
                          concludi() && scriviFileProgramma();

    archivi::ImpostaMessaggio({});
    ui::impostaPresentatore({});
    modello_.chiudi();
    archivi::AzzeraStato();
    if (riuscita)
        return EsitoInstallazione::Installata;
    if (creato_) {
        QList<db::ErroreDb> errori;
        if (!db::amministrazione::eliminaDatabase(parametri(QString()), NomeDatabaseDemo, &errori))
            avvisa(QStringLiteral("database dimostrativo non eliminato: ") +
                   (errori.isEmpty() ? QString() : errori.first().descrizione));
    }
    if (errore)
        *errore = errore_;
    return EsitoInstallazione::Fallita;
}

bool Installazione::concludi() {
    QList<db::ErroreDb> errori;
    if (db::amministrazione::concludiImportazione(parametri(QString()), NomeDatabaseDemo, &errori))
        return true;
    return fallisci(QStringLiteral("fine dell'importazione non registrata: ") +
                    (errori.isEmpty() ? QString() : errori.first().descrizione));
}

// www preselects the demo company at log-on (with soloMancanti only when the folder has
// no www of its own); the payment texts and the row sound are written only when the
// folder has none of its own.
bool Installazione::scriviFileProgramma(bool soloMancanti) {
    const QDir d(cartella_);
    const QString www = d.filePath(QStringLiteral("www"));
    if (!(soloMancanti && QFileInfo::exists(www)) && !scriviFile(www, NomeDatabaseDemo.toUtf8() + "\r\n"))
        return fallisci(QStringLiteral("file www non scritto"));
    const QString tippag = d.filePath(QStringLiteral("tippag.dat"));
    if (!QFileInfo::exists(tippag) && !scriviFile(tippag, PagamentiDemo.join(QStringLiteral("\r\n")).toUtf8() + "\r\n"))
        return fallisci(QStringLiteral("file tippag.dat non scritto"));
    const QString suono = d.filePath(QStringLiteral("suono.wav"));
    if (!QFileInfo::exists(suono) && !scriviFile(suono, suonoRiga()))
        return fallisci(QStringLiteral("file suono.wav non scritto"));
    return true;
}

bool Installazione::prepara() {
    if (!esisteFile(cartella_, QStringLiteral("modello.mdf")))
        return fallisci(QStringLiteral("manca il database modello (modello.mdf) nella cartella ") + cartella_);
    if (db::motoreDelServer(server_) == db::Motore::Postgres &&
        db::amministrazione::tipoFile(db::fileDatabaseLocale(cartella_, QStringLiteral("modello"))) !=
            db::amministrazione::TipoFile::Marcatore)
        return fallisci(QStringLiteral("serv.dat indica il server \"%1\", ma modello.mdf è un database del motore "
                                       "incorporato: la cartella va preparata per il server (scripts/run.sh con SERVER_PG)")
                            .arg(server_));
    if (!oggi_.isValid() || oggi_.year() < 1901 || oggi_.year() > 2099)
        return fallisci(QStringLiteral("data non valida per l'anno dell'azienda dimostrativa"));
    anno_ = QString::number(oggi_.year());

    const QString sorgente = QDir(cartella_).filePath(CartellaArchiviDemo);
    const int esito = ScriviInstallazioneDemo(sorgente, {QString::number(oggi_.year() - 1), anno_});
    if (esito != 0)
        return fallisci(QStringLiteral("archivi dimostrativi non scritti in %1: stato %2 (%3)")
                            .arg(sorgente)
                            .arg(esito)
                            .arg(isam::UltimoErrore()));
    return true;
}

// What the importer's window does when the user picks the folder, the first company and
// the year: the run state ends up as the window leaves it.
bool Installazione::scegliAzienda() {
    archivi::AzzeraStato();
    archivi::stato.CartellaArchivi = QDir(cartella_).filePath(CartellaArchiviDemo) + QLatin1Char('/');
    const QStringList aziende = travix::sorgente::elencoAziende();
    if (aziende.isEmpty())
        return fallisci(QStringLiteral("nessuna azienda negli archivi dimostrativi"));
    // The list goes by name; the company with years is the installation's first, "001".
    QString azienda;
    for (const QString& a : aziende) {
        if (travix::sorgente::anniAzienda(a).contains(anno_)) {
            azienda = a;
            break;
        }
    }
    if (azienda.isEmpty())
        return fallisci(QStringLiteral("nessuna azienda degli archivi dimostrativi ha l'anno ") + anno_);
    if (!travix::sorgente::leggiAzienda(azienda))
        return fallisci(QStringLiteral("azienda \"%1\" non letta dagli archivi dimostrativi").arg(azienda));
    archivi::stato.CodiceAzienda = archivi::stato.ChiaveRecord;
    archivi::stato.AnnoArchivi = anno_;
    archivi::stato.NomeAzienda = azienda;
    return true;
}

bool Installazione::apriModello() {
    const QString nome = QStringLiteral("modello");
    db::ParametriConnessione p = parametri(nome);
    p.soloLettura = true;
    if (!modello_.apri(p))
        return fallisciDb(QStringLiteral("database modello non aperto"), modello_);
    db::Lettura r = modello_.leggi(QStringLiteral("select * from dati_azienda where archivio = ?"), {nome});
    if (!r.valida())
        return fallisciDb(QStringLiteral("database modello non leggibile"), modello_);
    if (r.fine())
        return fallisci(QStringLiteral("il database modello non ha la sua riga in dati_azienda"));
    archivi::stato.DatabaseModello = nome;
    archivi::stato.NomeServer = server_;
    return true;
}

// The importer's run, from the creation of the database to the end of the transfer.
bool Installazione::importa() {
    travix::NuovoDatabase nuovo;
    nuovo.cartella = cartella_;
    nuovo.NomeServer = server_;
    nuovo.DatabaseModello = archivi::stato.DatabaseModello;
    nuovo.nome = NomeDatabaseDemo;

    nuovo.CreaDatabase();
    if (nuovo.ErroreCreazione == 1)
        return fallisci(QStringLiteral("creazione del database non riuscita"));
    creato_ = true;
    nuovo.CopiaStruttura();
    if (nuovo.ErroreCopia == 1)
        return fallisci(QStringLiteral("copia della struttura del modello non riuscita"));
    nuovo.ApriNuovoDatabase();
    if (nuovo.ErroreConnessione == 1)
        return fallisci(QStringLiteral("connessione al nuovo database non riuscita"));

    std::optional<registro::Interruzione> fermata = iniziali::CaricaDatiIniziali(nuovo.ConnNuovo, modello_);
    if (!fermata)
        fermata = trasferimento::TrasferisciArchivi(nuovo.ConnNuovo);
    if (nuovo.ConnNuovo.aperta())
        nuovo.ConnNuovo.chiudi();
    if (fermata)
        return fallisci(QStringLiteral("importazione interrotta al passo \"%1\": %2").arg(fermata->passo, fermata->motivo));
    if (!boxes_.isEmpty())
        return fallisci(QStringLiteral("l'importazione ha segnalato %1 errori").arg(boxes_.size()));
    return controllaRegistro();
}

// A clean transfer writes only its step lines and their counts.
bool Installazione::controllaRegistro() {
    int passi = 0;
    QStringList altre;
    for (const QString& riga : registro::Righe()) {
        if (riga.startsWith(QLatin1String("Trasferiti:")))
            continue;
        if (riga.startsWith(QLatin1String("Trasferimento"))) {
            ++passi;
            continue;
        }
        altre << riga;
    }
    for (const QString& r : altre)
        avvisa(QStringLiteral("registro: ") + r);
    if (!altre.isEmpty())
        return fallisci(QStringLiteral("il trasferimento ha scritto %1 righe di errore nel registro").arg(altre.size()));
    if (passi == 0)
        return fallisci(QStringLiteral("il trasferimento non ha eseguito nessun passo"));
    return true;
}

bool Installazione::contatori(db::Connessione& c) {
    for (const char* chiave : ContatoriCassa) {
        const QString k = QString::fromLatin1(chiave);
        bool ok = false;
        const db::Campo n = c.valore(QStringLiteral("select count(*) from prog where idprog = ?"), {k}, &ok);
        if (!ok)
            return fallisciDb(QStringLiteral("lettura dei contatori"), c);
        if (n.intero() > 0)
            continue;
        if (!c.aggiungiPerNome(QStringLiteral("prog"), {{QStringLiteral("idprog"), k},
                                                 {QStringLiteral("prnumero"), 0},
                                                 {QStringLiteral("prdata"), QString(QLatin1String(""))}}))
            return fallisciDb(QStringLiteral("contatore ") + k, c);
        avvisa(QStringLiteral("contatore aggiunto: ") + k);
    }
    return true;
}

// Every VAT code of the articles must be one the counter finds in codici_iva, with a
// slot the counter window can load (ID 0 to 50).
bool Installazione::codiciIva(db::Connessione& c) {
    for (const ArticoloDemo& a : Articoli) {
        const QString codice = QString::fromUtf8(a.iva);
        db::Lettura r = c.leggi(QStringLiteral("select ID, aliq_iva from codici_iva where codice_iva = ?"), {codice});
        if (!r.valida())
            return fallisciDb(QStringLiteral("lettura dei codici iva"), c);
        if (r.fine())
            return fallisci(QStringLiteral("il codice iva \"%1\" dell'articolo %2 manca dopo l'importazione")
                                .arg(codice, QString::fromUtf8(a.codice)));
        const qint64 id = r.campo(QStringLiteral("ID")).intero();
        if (id < 0 || id > 50 || r.campo(QStringLiteral("aliq_iva")).nullo())
            return fallisci(QStringLiteral("il codice iva \"%1\" non è utilizzabile alla cassa").arg(codice));
    }
    return true;
}

bool Installazione::articoli(db::Connessione& c) {
    for (const ArticoloDemo& a : Articoli) {
        const QString codice = QString::fromUtf8(a.codice);
        if (!c.aggiungiPerNome(QStringLiteral("magazanag"),
                        {{QStringLiteral("codice"), codice},
                         {QStringLiteral("codice_barre"), QString::fromUtf8(a.codice_barre)},
                         {QStringLiteral("descrizione"), QString::fromUtf8(a.descrizione)},
                         {QStringLiteral("descrizione2"), QString::fromUtf8(a.descrizione2)},
                         {QStringLiteral("iva"), QString::fromUtf8(a.iva)},
                         {QStringLiteral("categoria"), QString::fromUtf8(a.categoria)},
                         {QStringLiteral("unita_mis"), QString::fromUtf8(a.unita_mis)},
                         {QStringLiteral("codice_forn"), QStringLiteral("F-") + codice},
                         {QStringLiteral("peso"), a.peso}}))
            return fallisciDb(QStringLiteral("articolo ") + codice, c);
        for (int l = 0; l < 3; ++l) {
            if (a.listini[l] == 0)
                continue;
            if (!c.aggiungiPerNome(QStringLiteral("magazlistini"), {{QStringLiteral("codice"), codice},
                                                             {QStringLiteral("numero"), l + 1},
                                                             {QStringLiteral("listino"), a.listini[l]}}))
                return fallisciDb(QStringLiteral("listino dell'articolo ") + codice, c);
        }
        if (!c.aggiungiPerNome(QStringLiteral("magazvalori"), {{QStringLiteral("codice"), codice},
                                                        {QStringLiteral("magazzino"), 1},
                                                        {QStringLiteral("es_finale"), a.giacenza},
                                                        {QStringLiteral("disponibilita"), a.giacenza}}))
            return fallisciDb(QStringLiteral("giacenza dell'articolo ") + codice, c);
    }
    return true;
}

// The model's rows of the layout tables the seeding leaves empty, copied by column name;
// a table that already has rows is left as it is.
bool Installazione::moduliDelModello(db::Connessione& c) {
    for (const char* t : TabelleModuliModello) {
        const QString tabella = QString::fromLatin1(t);
        bool ok = false;
        const qint64 righe = c.valore(QStringLiteral("select count(*) from ") + tabella, {}, &ok).intero();
        if (!ok)
            return fallisciDb(QStringLiteral("lettura di ") + tabella, c);
        if (righe > 0)
            continue;
        db::Lettura r = modello_.leggi(QStringLiteral("select * from ") + tabella);
        if (!r.valida())
            return fallisciDb(QStringLiteral("lettura di ") + tabella + QStringLiteral(" dal modello"), modello_);
        for (; !r.fine(); r.prossima()) {
            QList<std::pair<QString, QVariant>> valori;
            for (int i = 0; i < r.numeroCampi(); ++i)
                valori.append({r.nomeCampo(i), r.campo(i).valore()});
            if (!c.aggiungiPerNome(tabella, valori))
                return fallisciDb(QStringLiteral("copia di ") + tabella, c);
        }
    }
    return true;
}

bool Installazione::datiNegozio(db::Connessione& c) {
    int righe = 0;
    if (!c.esegui(QStringLiteral("update dati_azienda set indirizzo = ?, citta = ?, Iva = ? where archivio = ?"),
                  {QString::fromUtf8(IndirizzoDemo), QString::fromUtf8(CittaDemo), QString::fromUtf8(PartitaIvaDemo),
                   NomeDatabaseDemo},
                  &righe))
        return fallisciDb(QStringLiteral("dati del negozio"), c);
    if (righe != 1)
        return fallisci(QStringLiteral("l'importazione non ha scritto la riga dell'azienda in dati_azienda"));
    return true;
}

bool Installazione::aggiungiNegozio() {
    db::Connessione c;
    if (!c.apri(parametri(NomeDatabaseDemo)))
        return fallisciDb(QStringLiteral("database dimostrativo non aperto"), c);
    db::Transazione t(c);
    if (!t.iniziata())
        return fallisciDb(QStringLiteral("transazione non iniziata"), c);
    if (!contatori(c) || !codiciIva(c) || !articoli(c) || !moduliDelModello(c) || !datiNegozio(c))
        return false;
    if (!t.conferma())
        return fallisciDb(QStringLiteral("conferma dei dati del negozio"), c);
    return true;
}

}  // namespace

EsitoInstallazione InstallaDemo(const QString& cartellaProgramma, QString* errore,
                                const std::function<void(const QString&)>& avviso, const QDate& oggi) {
    return Installazione(cartellaProgramma, avviso, oggi).esegui(errore);
}

const ArticoloDemo* ArticoliDemo(int* quanti) {
    *quanti = static_cast<int>(std::size(Articoli));
    return Articoli;
}

}  // namespace demo
