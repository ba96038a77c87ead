// What the transfer's tests and benchmark stand on: a new company database made from the
// model on either engine, a source installation written through our own ISAM library,
// and the run state of the importer pointed at it.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

#include "piattaforma/db/db.h"
#include "travix/archivi/installazione.h"

namespace prova {

// A company database created from the model, with the rows the seeding would have left
// that the transfer updates (a few counters and the control row), and a connection of
// its own for the checks (the transfer closes the one it is given).
class DatabaseProva {
public:
    // Null, with the reason, when the engine cannot be reached (PostgreSQL not configured).
    static std::unique_ptr<DatabaseProva> crea(db::Motore motore, QString* perche);
    ~DatabaseProva();

    db::Connessione& conn() { return conn_; }
    db::Motore motore() const { return motore_; }
    bool apriConnessione();

    // Checks through a separate connection.
    QVariant valore(const QString& sql, const QVariantList& valori = {});
    qint64 conta(const QString& tabella);
    bool esegui(const QString& sql, const QVariantList& valori = {});
    QSqlDatabase verifica() const { return QSqlDatabase::database(nomeQt_); }

private:
    DatabaseProva() = default;
    db::Motore motore_ = db::Motore::Sqlite;
    QTemporaryDir cartella_;
    QString nome_;
    QString nomeQt_;
    db::ParametriConnessione parametri_;
    db::Connessione conn_;
};

// A source installation in a temporary folder with the run state pointed at company
// "01", year "2003".
class SorgenteProva {
public:
    SorgenteProva();
    archivi::Installazione& inst() { return *inst_; }
    QString cartella() const { return dir_.path() + QLatin1Char('/'); }
    static QString codice() { return QStringLiteral("01"); }
    static QString anno() { return QStringLiteral("2003"); }
    // Points the run state at this installation and empties the run log.
    void preparaStato();

private:
    QTemporaryDir dir_;
    std::unique_ptr<archivi::Installazione> inst_;
};

// Boxes shown by the archive layer during a run, recorded instead of shown.
QStringList& MessaggiMostrati();

}  // namespace prova
