// Sets up the model database on a PostgreSQL server:
//   modello_pg HOST[:PORTA] [UTENTE PASSWORD] [--cartella DIR] [--sostituisci]
// Connects to the server's "postgres" database (without a user, with the server's own
// authentication), creates the database "modello" and loads the model into it. With
// --cartella it also leaves the marker file modello.mdf in DIR, the program folder, so
// that both programs list the model as they list every database. An existing "modello"
// is kept unless --sostituisci asks to replace it.
#include "modello/modello.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace {

struct Opzioni {
    QString host;
    int porta = -1;
    QString utente;
    QString password;
    QString cartella;
    bool sostituisci = false;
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
        } else if (a.startsWith("--")) {
            return false;
        } else {
            posizionali << a;
        }
    }
    if (posizionali.size() != 1 && posizionali.size() != 3) return false;
    o->host = posizionali[0];
    const int dueP = o->host.lastIndexOf(':');
    if (dueP > 0) {
        bool ok = false;
        const int porta = o->host.mid(dueP + 1).toInt(&ok);
        if (!ok || porta <= 0 || porta > 65535) return false;
        o->porta = porta;
        o->host.truncate(dueP);
    }
    if (posizionali.size() == 3) {
        o->utente = posizionali[1];
        o->password = posizionali[2];
    }
    return !o->host.isEmpty();
}

QSqlDatabase connetti(const Opzioni& o, const QString& nomeConnessione, const QString& database) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", nomeConnessione);
    db.setHostName(o.host);
    if (o.porta > 0) db.setPort(o.porta);
    db.setDatabaseName(database);
    // Without a user libpq logs on as the operating-system user, with peer
    // authentication or the password file: the server's own authentication.
    if (!o.utente.isEmpty()) {
        db.setUserName(o.utente);
        db.setPassword(o.password);
    }
    db.setConnectOptions("connect_timeout=15");
    db.open();
    return db;
}

// Creates the database NOME through the open connection to the server's "postgres"
// database and loads the model into it; 0 when done, 1 after a message on err.
int creaSulServer(const Opzioni& o, QSqlDatabase& server, const QString& nome, QTextStream& err) {
    QSqlQuery q(server);
    q.prepare("SELECT 1 FROM pg_database WHERE datname = ?");
    q.addBindValue(nome);
    const bool esiste = q.exec() && q.next();
    q.finish();
    if (esiste && !o.sostituisci) {
        err << "modello_pg: il database " << nome << " esiste già (--sostituisci per ricrearlo)\n";
        return 1;
    }
    // Database names cannot be bound; NOME is the program's own constant.
    if (esiste && !q.exec("DROP DATABASE " + nome + " WITH (FORCE)")) {
        err << "modello_pg: " << q.lastError().text() << "\n";
        return 1;
    }
    if (!q.exec("CREATE DATABASE " + nome + " TEMPLATE template0 ENCODING 'UTF8'")) {
        err << "modello_pg: creazione del database non riuscita: " << q.lastError().text() << "\n";
        return 1;
    }
    QString errore;
    {
        QSqlDatabase db = connetti(o, "modello_pg_modello", nome);
        if (!db.isOpen())
            errore = db.lastError().text();
        else if (!modello::creaModello(db, true, &errore) && errore.isEmpty())
            errore = "caricamento non riuscito";
        db.close();
    }
    QSqlDatabase::removeDatabase("modello_pg_modello");
    if (errore.isEmpty()) return 0;
    // A half-made model must not be offered to the importer.
    q.exec("DROP DATABASE IF EXISTS " + nome);
    err << "modello_pg: " << errore << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    Opzioni o;
    if (!leggiOpzioni(app.arguments(), &o)) {
        err << "Uso: modello_pg HOST[:PORTA] [UTENTE PASSWORD] [--cartella DIR] [--sostituisci]\n";
        return 2;
    }
    const QString nome = modello::NomeModello;
    int esito = 0;
    {
        QSqlDatabase server = connetti(o, "modello_pg_server", "postgres");
        if (!server.isOpen()) {
            err << "modello_pg: connessione al server non riuscita: " << server.lastError().text() << "\n";
            esito = 1;
        } else {
            esito = creaSulServer(o, server, nome, err);
            server.close();
        }
    }
    QSqlDatabase::removeDatabase("modello_pg_server");

    if (esito == 0 && !o.cartella.isEmpty()) {
        QFile marcatore(QDir(o.cartella).filePath(nome + ".mdf"));
        if (!marcatore.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            err << "modello_pg: impossibile scrivere " << marcatore.fileName() << "\n";
            return 1;
        }
        marcatore.write(QString("Database %1 sul server PostgreSQL %2\n").arg(nome, o.host).toUtf8());
    }
    return esito;
}
