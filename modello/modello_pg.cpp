// Sets up the model database on a PostgreSQL server:
//   modello_pg HOST[:PORTA] [UTENTE PASSWORD] [--cartella DIR] [--sostituisci]
//   modello_pg HOST[:PORTA] --controlla
// Connects to the server's "postgres" database (without a user, with the server's own
// authentication, as Travix does), creates the database "modello" and loads the model
// into it. A "modello" already on the server is taken as it is (a second program folder
// for the same server), unless --sostituisci asks to load it again; an empty one of the
// same role (a first load that was cut off) is loaded again, and any other database of
// that name that is not the model is refused, said, and left alone. With --cartella it
// also lays DIR out as a program folder of that server: serv.dat naming it when DIR has
// none (first, so that no marker ever stands in a folder without its server), the marker
// modello.mdf, and a marker for every company database of the server (every database
// with the model's tables that the role may connect to) that DIR does not list yet, so
// that both programs list them as they list every database. DIR is made only then: a
// refused load leaves no folder behind. With --controlla it only checks the name: a host,
// host:porta or a socket folder, as serv.dat may name a server (exit 0), or said why not
// (exit 2), with nothing connected to.
//
// A program folder serves one server: a DIR whose modello.mdf is a database file (the
// embedded engine's model) or the marker of another server, or whose serv.dat names
// another server, is refused before anything is done, and stays as it was.
#include "modello/modello.h"

#include "piattaforma/db/db.h"
#include "piattaforma/db/dialetto.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace {

struct Opzioni {
    QString server;  // as written: host or host:porta
    QString host;
    int porta = -1;
    QString utente;
    QString password;
    QString cartella;
    bool sostituisci = false;
    bool controlla = false;  // only say whether the server's name is one
    QString ruolo;  // the role the server logged us on as, once connected
};

bool leggiOpzioni(const QStringList& argomenti, Opzioni* o) {
    QStringList posizionali;
    for (int i = 1; i < argomenti.size(); ++i) {
        const QString& a = argomenti[i];
        if (a == "--cartella") {
            if (++i >= argomenti.size()) return false;
            o->cartella = argomenti[i];
        } else if (a == "--sostituisci") {
            o->sostituisci = true;
        } else if (a == "--controlla") {
            o->controlla = true;
        } else if (a.startsWith("--")) {
            return false;
        } else {
            posizionali << a;
        }
    }
    if (posizionali.size() != 1 && posizionali.size() != 3) return false;
    o->server = posizionali[0].trimmed();
    if (posizionali.size() == 3) {
        o->utente = posizionali[1];
        o->password = posizionali[2];
    }
    return true;
}

// The role the server logged us on as; before a connection, the one the client library
// tries: the one given, else PGUSER, else the system user it really runs as ($USER may
// name another one, or nobody).
QString ruolo(const Opzioni& o) {
    if (!o.ruolo.isEmpty()) return o.ruolo;
    if (!o.utente.isEmpty()) return o.utente;
    if (!qEnvironmentVariable("PGUSER").isEmpty()) return qEnvironmentVariable("PGUSER");
    return db::utenteSistema();
}

QString stessoServer(const QString& s) { return s.trimmed().toLower(); }

// A folder that serves the embedded engine or another server is left alone.
bool cartellaAdatta(const Opzioni& o, const QString& nome, QTextStream& err) {
    const QString dir = QDir(o.cartella).absolutePath();
    const QString file = db::fileDatabaseLocale(o.cartella, nome);
    QString suo;
    switch (db::amministrazione::tipoFile(file, &suo)) {
    case db::amministrazione::TipoFile::Database:
        err << "modello_pg: " << file << " è un database del motore incorporato, non il segnaposto di un "
            << "database sul server: la cartella " << dir << " serve il motore incorporato e resta com'è. "
            << "Per il server " << o.server << " indicare un'altra cartella.\n";
        return false;
    case db::amministrazione::TipoFile::Marcatore:
        if (!suo.isEmpty() && stessoServer(suo) != stessoServer(o.server)) {
            err << "modello_pg: la cartella " << dir << " è preparata per il server " << suo << " (" << file
                << ") e resta com'è. Per il server " << o.server << " indicare un'altra cartella.\n";
            return false;
        }
        break;
    case db::amministrazione::TipoFile::Mancante:
        break;
    }
    const QString serv = db::serverDellaCartella(o.cartella);
    if (!serv.isEmpty() && stessoServer(serv) != stessoServer(o.server)) {
        err << "modello_pg: la cartella " << dir << " è preparata per "
            << (db::motoreDelServer(serv) == db::Motore::Sqlite ? QStringLiteral("il motore incorporato")
                                                                 : QStringLiteral("il server ") + serv)
            << " (serv.dat) e resta com'è. Per il server " << o.server << " indicare un'altra cartella.\n";
        return false;
    }
    return true;
}

QSqlDatabase connetti(const Opzioni& o, const QString& nomeConnessione, const QString& database) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", nomeConnessione);
    db.setHostName(o.host);
    if (o.porta > 0) db.setPort(o.porta);
    db.setDatabaseName(database);
    // Without a user libpq logs on as the operating-system user (or PGUSER), with peer
    // authentication or the password file: the server's own authentication.
    if (!o.utente.isEmpty()) {
        db.setUserName(o.utente);
        db.setPassword(o.password);
    }
    db.setConnectOptions("connect_timeout=15");
    db.open();
    return db;
}

QString testo(const QSqlError& e) {
    const QString t = e.databaseText().trimmed();
    return t.isEmpty() ? e.text().trimmed() : t;
}

// What a database named as the model, already on the server, holds.
enum class Contenuto { Modello, Vuoto, Altro, Illeggibile };

// Whether it is the model (its own company row), an empty database (a first load cut off:
// the load is one transaction, so it leaves nothing) or something else; *proprietario
// receives its owner, *nostro whether that is the role logged on.
Contenuto contenutoEsistente(const Opzioni& o, const QString& nome, QString* proprietario, bool* nostro,
                             QString* errore) {
    Contenuto c = Contenuto::Illeggibile;
    {
        QSqlDatabase db = connetti(o, "modello_pg_esistente", nome);
        if (!db.isOpen()) {
            *errore = testo(db.lastError());
        } else {
            QSqlQuery q(db);
            if (!q.exec("SELECT pg_catalog.pg_get_userbyid(d.datdba), d.datdba = r.oid, "
                        "pg_catalog.to_regclass('dati_azienda') IS NOT NULL, "
                        "(SELECT count(*) FROM pg_catalog.pg_class k JOIN pg_catalog.pg_namespace n "
                        "ON n.oid = k.relnamespace WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') "
                        "AND n.nspname NOT LIKE 'pg\\_%') "
                        "+ (SELECT count(*) FROM pg_catalog.pg_extension WHERE extname <> 'plpgsql') "
                        "FROM pg_catalog.pg_database d, pg_catalog.pg_roles r "
                        "WHERE d.datname = current_database() AND r.rolname = current_user")
                || !q.next()) {
                *errore = testo(q.lastError());
            } else {
                *proprietario = q.value(0).toString();
                *nostro = q.value(1).toBool();
                const bool tabella = q.value(2).toBool();
                const qint64 oggetti = q.value(3).toLongLong();
                q.finish();
                if (oggetti == 0) {
                    c = Contenuto::Vuoto;
                } else if (!tabella) {
                    c = Contenuto::Altro;
                } else if (!q.prepare("SELECT count(*) FROM dati_azienda WHERE archivio = ?")) {
                    *errore = testo(q.lastError());
                } else {
                    q.addBindValue(nome);
                    if (q.exec() && q.next())
                        c = q.value(0).toLongLong() > 0 ? Contenuto::Modello : Contenuto::Altro;
                    else
                        *errore = testo(q.lastError());
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("modello_pg_esistente");
    return c;
}

// The model already on the server: 0 when it is taken as it is, 1 after a message on err,
// -1 when it is to be loaded again (an empty database of this role, dropped here).
int prendiEsistente(const Opzioni& o, QSqlDatabase& server, const QString& nome, QTextStream& err,
                    QTextStream& out) {
    QString errore, proprietario;
    bool nostro = false;
    const Contenuto c = contenutoEsistente(o, nome, &proprietario, &nostro, &errore);
    const QString gia = QStringLiteral("modello_pg: il database %1 è già sul server %2").arg(nome, o.server);
    const QString sostituire =
        QStringLiteral("Per sostituirlo con il modello: build/modello/modello_pg %1 --sostituisci, con il ruolo che "
                       "ne è proprietario (%2); oppure l'amministratore del server lo elimina (DROP DATABASE %3) e "
                       "si ripete il comando.\n")
            .arg(o.server, proprietario, nome);
    switch (c) {
    case Contenuto::Illeggibile:
        err << gia << ", ma il ruolo " << ruolo(o) << " non può leggerlo: " << errore << ". Nulla è stato cambiato.\n";
        return 1;
    case Contenuto::Modello:
        out << gia << ": usato così com'è (ruolo " << ruolo(o) << ").\n";
        return 0;
    case Contenuto::Altro:
        err << gia << ", ma non è il database modello (non ha la sua riga nella tabella dati_azienda): con il ruolo " << ruolo(o)
            << " nulla è stato cambiato. " << sostituire;
        return 1;
    case Contenuto::Vuoto:
        break;
    }
    if (!nostro) {
        err << gia << ", ma è vuoto e appartiene al ruolo " << proprietario << ", non al ruolo " << ruolo(o)
            << ": nulla è stato cambiato. " << sostituire;
        return 1;
    }
    // Without FORCE: a load still under way from another folder keeps its connection, and
    // the drop is refused rather than cutting it off.
    QSqlQuery q(server);
    if (!q.exec("DROP DATABASE " + nome)) {
        err << gia << " ed è vuoto (un caricamento interrotto), ma non è stato possibile eliminarlo per caricarlo di "
            << "nuovo: " << testo(q.lastError()) << ". Nulla è stato cambiato: ripetere il comando quando nessuno "
            << "vi è collegato.\n";
        return 1;
    }
    out << gia << ", ma era vuoto (un caricamento interrotto): viene caricato di nuovo.\n";
    return -1;
}

// Creates the database NOME through the open connection to the server's "postgres"
// database and loads the model into it; 0 when done, 1 after a message on err.
int creaSulServer(const Opzioni& o, QSqlDatabase& server, const QString& nome, QTextStream& err, QTextStream& out) {
    QSqlQuery q(server);
    bool letto = q.prepare("SELECT 1 FROM pg_database WHERE datname = ?");
    if (letto) {
        q.addBindValue(nome);
        letto = q.exec();
    }
    if (!letto) {
        err << "modello_pg: il server " << o.server << " non risponde al ruolo " << ruolo(o) << ": "
            << testo(q.lastError()) << ". Nulla è stato cambiato.\n";
        return 1;
    }
    bool esiste = q.next();
    q.finish();
    if (esiste && !o.sostituisci) {
        const int preso = prendiEsistente(o, server, nome, err, out);
        if (preso >= 0)
            return preso;
        esiste = false;
    }
    const QString rifiuto = QStringLiteral("modello_pg: il server %1 ha rifiutato il caricamento del modello al ruolo %2: ")
                                .arg(o.server, ruolo(o));
    // Database names cannot be bound; NOME is the program's own constant.
    if (esiste && !q.exec("DROP DATABASE " + nome + " WITH (FORCE)")) {
        err << rifiuto << testo(q.lastError()) << ". Il database " << nome << " resta com'era.\n";
        return 1;
    }
    if (!q.exec("CREATE DATABASE " + nome + " TEMPLATE template0 ENCODING 'UTF8'")) {
        err << rifiuto << testo(q.lastError()) << ". Il ruolo deve poter creare database (CREATEDB); "
            << "nulla è stato creato.\n";
        return 1;
    }
    QString errore;
    {
        QSqlDatabase db = connetti(o, "modello_pg_modello", nome);
        if (!db.isOpen())
            errore = testo(db.lastError());
        else if (!modello::creaModello(db, true, &errore) && errore.isEmpty())
            errore = "caricamento non riuscito";
        db.close();
    }
    QSqlDatabase::removeDatabase("modello_pg_modello");
    if (errore.isEmpty()) {
        out << "modello_pg: database " << nome << " caricato sul server " << o.server << ".\n";
        return 0;
    }
    // A half-made model must not be offered to the importer.
    q.exec("DROP DATABASE IF EXISTS " + nome);
    err << rifiuto << errore << ". Il database " << nome << " non è stato creato.\n";
    return 1;
}

bool scriviFile(const QString& percorso, const QByteArray& contenuto, QIODevice::OpenMode modo, QTextStream& err) {
    QFile f(percorso);
    if (f.open(QIODevice::WriteOnly | modo) && f.write(contenuto) == contenuto.size() && f.flush())
        return true;
    err << "modello_pg: impossibile scrivere " << percorso << ": " << f.errorString() << "\n";
    return false;
}

// Whether the database NOME has every table of the model, for this role: a company
// database. One that cannot be opened is none of the folder's.
bool databaseAzienda(const Opzioni& o, const QString& nome) {
    QSet<QString> trovate;
    {
        QSqlDatabase db = connetti(o, "modello_pg_azienda", nome);
        if (db.isOpen()) {
            QSqlQuery q(db);
            if (q.exec("SELECT lower(c.relname) FROM pg_catalog.pg_class c WHERE c.relkind IN ('r', 'p') "
                       "AND pg_catalog.pg_table_is_visible(c.oid)"))
                while (q.next())
                    trovate.insert(q.value(0).toString());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("modello_pg_azienda");
    if (trovate.isEmpty())
        return false;
    for (const QString& t : modello::tabelle())
        if (!trovate.contains(t.toLower()))
            return false;
    return true;
}

// The program folder of the server: serv.dat first when it has none, then the model's
// marker, then a marker for every company database it does not list yet (one that
// another folder's Travix made, or the demo company of the first till). A file already
// there, in any letter case, is never replaced.
int disponiCartella(const Opzioni& o, QSqlDatabase& server, const QString& nome, QTextStream& err,
                    QTextStream& out) {
    if (!QDir().mkpath(o.cartella)) {
        err << "modello_pg: impossibile creare la cartella " << QDir(o.cartella).absolutePath() << "\n";
        return 1;
    }
    const QString serv = QDir(o.cartella).filePath("serv.dat");
    if (!QFileInfo::exists(serv) && !scriviFile(serv, o.server.toUtf8() + "\r\n", QIODevice::NewOnly, err))
        return 1;
    if (!scriviFile(db::fileDatabaseLocale(o.cartella, nome), db::amministrazione::testoMarcatore(nome, o.server),
                    QIODevice::Truncate, err))
        return 1;
    QSqlQuery q(server);
    if (!q.exec("SELECT datname FROM pg_catalog.pg_database WHERE datallowconn AND NOT datistemplate "
                "AND pg_catalog.has_database_privilege(datname, 'CONNECT') ORDER BY datname")) {
        err << "modello_pg: elenco dei database del server " << o.server << " non letto: " << testo(q.lastError())
            << "\n";
        return 1;
    }
    QStringList nomi;
    while (q.next())
        nomi << q.value(0).toString();
    q = QSqlQuery();
    for (const QString& d : std::as_const(nomi)) {
        // A name that cannot be a file name of the folder is no database of it.
        if (d.compare(nome, Qt::CaseInsensitive) == 0 || d.contains(QLatin1Char('/')) || d.startsWith(QLatin1Char('.')))
            continue;
        const QString file = db::fileDatabaseLocale(o.cartella, d);
        if (QFileInfo::exists(file) || !databaseAzienda(o, d))
            continue;
        if (!scriviFile(file, db::amministrazione::testoMarcatore(d, o.server), QIODevice::NewOnly, err))
            return 1;
        out << "modello_pg: segnaposto " << QFileInfo(file).fileName() << " del database " << d << " sul server "
            << o.server << ".\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);
    Opzioni o;
    if (!leggiOpzioni(app.arguments(), &o)) {
        err << "Uso: modello_pg HOST[:PORTA] [UTENTE PASSWORD] [--cartella DIR] [--sostituisci]\n"
            << "     modello_pg HOST[:PORTA] --controlla\n";
        return 2;
    }
    // The name read by the programs' own rule, so that what serv.dat may name and what
    // the scripts and this program take are one and the same. --controlla says only that,
    // without the program's name, for the scripts to say it of SERVER_PG.
    if (db::motoreDelServer(o.server) != db::Motore::Postgres || !db::dividiServer(o.server, &o.host, &o.porta)) {
        err << (o.controlla ? "" : "modello_pg: ") << db::testoServerNonValido(o.server) << "\n";
        return 2;
    }
    if (o.controlla)
        return 0;
    const QString nome = modello::NomeModello;
    if (!o.cartella.isEmpty() && !cartellaAdatta(o, nome, err))
        return 1;
    int esito = 0;
    {
        QSqlDatabase server = connetti(o, "modello_pg_server", "postgres");
        if (!server.isOpen()) {
            err << "modello_pg: connessione al server " << o.server << " non riuscita con il ruolo " << ruolo(o)
                << ": " << testo(server.lastError()) << ". Controllare che il server sia in esecuzione e che il "
                << "ruolo possa accedere (password nel file ~/.pgpass, o autenticazione peer sul socket).\n";
            esito = 1;
        } else {
            QSqlQuery chi(server);
            if (chi.exec("SELECT current_user") && chi.next())
                o.ruolo = chi.value(0).toString();
            chi = QSqlQuery();
            esito = creaSulServer(o, server, nome, err, out);
            if (esito == 0 && !o.cartella.isEmpty())
                esito = disponiCartella(o, server, nome, err, out);
            server.close();
        }
    }
    QSqlDatabase::removeDatabase("modello_pg_server");
    return esito;
}
