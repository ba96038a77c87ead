// A company database made from the model for one test: a SQLite file NOME.mdf in the
// test's own program folder, or a database on the PostgreSQL test server (with its
// NOME.mdf marker in that folder). The name is the caller's, unique to the test, so that
// tests may run side by side; the database is dropped when the fixture goes.
#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include "piattaforma/db/db.h"

namespace prova_supporto {

class DatabaseModello {
public:
    // postgres: on the test server, else the embedded engine. The fixture keeps a Qt
    // connection of its own to the database, to arrange rows and read results. On the
    // server, localeServer makes the database with that locale (LC_CTYPE and LC_COLLATE)
    // rather than the cluster's own: the letters its keys fold follow it.
    DatabaseModello(bool postgres, QString nome, const QString& localeServer = {});
    ~DatabaseModello();
    DatabaseModello(const DatabaseModello&) = delete;
    DatabaseModello& operator=(const DatabaseModello&) = delete;

    // False (with the reason in errore()) when the database could not be made.
    bool pronto() const { return pronto_; }
    const QString& errore() const { return errore_; }
    bool postgres() const { return postgres_; }
    const QString& nome() const { return nome_; }
    QString cartella() const { return dir_.path(); }

    // Connection parameters of the program's connection to this database.
    db::ParametriConnessione parametri(int timeoutComando = 30) const;

    // Runs a statement on the fixture's own connection; fails the test when it fails.
    void sql(const QString& testo, const QVariantList& valori = {});
    // Writes a file of the program folder.
    void scriviFile(const QString& nome, const QByteArray& contenuto);

protected:
    QSqlDatabase qt() const;
    // While the database is being completed: runs a statement with its values bound; on
    // a failure the database is not ready and errore() names the statement and why.
    bool completa(const QString& istruzione, const QVariantList& valori = {});

private:
    bool postgres_;
    QString nome_;
    QTemporaryDir dir_;
    QString connQt_;
    bool pronto_ = false;
    QString errore_;
};

}  // namespace prova_supporto
