// A company database made from the model for one test: a SQLite file NOME.mdf in the
// test's own program folder, or a database on the PostgreSQL test server (with its
// NOME.mdf marker), named uniquely so that tests may run side by side.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include "piattaforma/db/db.h"

namespace prova_accesso {

// The PostgreSQL test server from the environment; "" when none is configured.
QString serverPg();
bool pgObbligatorio();

class Azienda {
public:
    // postgres: on the test server, else the embedded engine. nome empty: a unique name.
    explicit Azienda(bool postgres, QString nome = {});
    ~Azienda();
    Azienda(const Azienda&) = delete;
    Azienda& operator=(const Azienda&) = delete;

    // False (with the reason in errore()) when the database could not be made.
    bool pronta() const { return pronta_; }
    const QString& errore() const { return errore_; }

    const QString& nome() const { return nome_; }
    QString cartella() const { return dir_.path(); }
    QString server() const;       // "(locale)" or host:port
    QString utente() const;       // the test role, or "sa" on the embedded engine
    QString password() const;
    bool postgres() const { return postgres_; }

    // Runs a statement on the fixture's own connection; fails the test when it fails.
    void sql(const QString& testo, const QVariantList& valori = {});
    // Writes a file of the program folder.
    void scriviFile(const QString& nome, const QByteArray& contenuto);

    // Opens Stato.Connessione on this database, as the log-on does.
    bool apriStato();

private:
    bool postgres_;
    QString nome_;
    QTemporaryDir dir_;
    QString connQt_;
    bool pronta_ = false;
    QString errore_;
};

}  // namespace prova_accesso
