// A shop's company database for one test: made from the model on the embedded engine (a
// SQLite file in the test's own folder) or on the PostgreSQL test server, with a unique
// name so tests can run side by side, and filled with what a counter sale needs: the
// counters, four VAT codes, a few articles with list prices and stock rows.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>

#include <memory>

#include "comune/fisso.h"
#include "piattaforma/db/db.h"

namespace prova_vendita {

QString serverPg();
bool pgObbligatorio();

class Negozio {
public:
    explicit Negozio(bool postgres);
    ~Negozio();
    Negozio(const Negozio&) = delete;
    Negozio& operator=(const Negozio&) = delete;

    bool pronto() const { return pronto_; }
    const QString& errore() const { return errore_; }
    bool postgres() const { return postgres_; }
    const QString& nome() const { return nome_; }
    QString cartella() const { return dir_.path(); }

    // Connection parameters of the program's connection to this database.
    db::ParametriConnessione parametri(int timeoutComando = 30) const;
    // A new connection of the program's own kind; fails the test when it cannot open.
    std::unique_ptr<db::Connessione> apri(int timeoutComando = 30) const;
    // Fills the shared state as the log-on does (connection, folder, year, warehouse).
    bool apriStato();

    // The fixture's own connection, for arranging rows and reading results.
    void sql(const QString& testo, const QVariantList& valori = {});
    QVariant valore(const QString& testo, const QVariantList& valori = {});
    qint64 intero(const QString& testo, const QVariantList& valori = {});
    comune::Fisso fisso(const QString& testo, const QVariantList& valori = {});
    // Every row of a query, each as its columns joined by '|': a snapshot to compare.
    QStringList righe(const QString& testo);
    void scriviFile(const QString& nome, const QByteArray& contenuto);

private:
    bool postgres_;
    QString nome_;
    QTemporaryDir dir_;
    QString connQt_;
    bool pronto_ = false;
    QString errore_;
};

// Everything a sale can change, to compare before and after.
QStringList istantanea(Negozio& n);

}  // namespace prova_vendita

#define RICHIEDE_NEGOZIO(n)                                                                    \
    do {                                                                                       \
        if (!(n).pronto()) {                                                                   \
            if ((n).postgres() && !prova_vendita::pgObbligatorio())                            \
                GTEST_SKIP() << "server PostgreSQL non disponibile: " << (n).errore().toStdString(); \
            FAIL() << (n).errore().toStdString();                                              \
        }                                                                                      \
    } while (0)
