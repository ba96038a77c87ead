// A shop's company database for one test: the shared test database made from the model
// (on the embedded engine or on the PostgreSQL test server, with a unique name so tests
// can run side by side), filled with what a counter sale needs: the counters, four VAT
// codes, a few articles with list prices and stock rows.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

#include "comune/fisso.h"
#include "piattaforma/db/db.h"
#include "tests/supporto/database_prova.h"
#include "tests/vendita/codici_iva_prova.h"
#include "tests/supporto/server_prova.h"

namespace prova_vendita {

using prova_supporto::pgObbligatorio;
using prova_supporto::serverPg;

class Negozio : public prova_supporto::DatabaseModello {
public:
    // localeServer: as DatabaseModello takes it.
    explicit Negozio(bool postgres, const QString& localeServer = {});
    ~Negozio();

    // A new connection of the program's own kind; fails the test when it cannot open.
    std::unique_ptr<db::Connessione> apri(int timeoutComando = 30) const;
    // Fills the shared state as the log-on does (connection, folder, year, warehouse).
    bool apriStato();

    // The fixture's own connection opened again, after the server was stopped under it.
    bool riapri();
    // The fixture's own connection let go until riapri: a test whose program of the file
    // ends as if killed holds none, so that the next one opens the file as after a crash.
    void chiudi();
    // The fixture's own connection, for reading results.
    QVariant valore(const QString& testo, const QVariantList& valori = {});
    qint64 intero(const QString& testo, const QVariantList& valori = {});
    comune::Fisso fisso(const QString& testo, const QVariantList& valori = {});
    // Every row of a query, each as its columns joined by '|': a snapshot to compare.
    QStringList righe(const QString& testo, const QVariantList& valori = {});
};

// Everything a sale can change, to compare before and after.
QStringList istantanea(Negozio& n);

// What postings leave, however many counters posted at once: `ricevute` receipts numbered
// 1 to `ricevute` once each with co1 at the last, every id counter at the highest id it
// gave, one stock movement per posted row.
void controllaNumerazione(Negozio& n, qint64 ricevute);
// Every article the test counters sell was sold, and its stock row is its starting stock
// less its movements, in quantity and in value.
void controllaMagazzino(Negozio& n, double iniziale);

}  // namespace prova_vendita

#define RICHIEDE_NEGOZIO(n) RICHIEDE_PRONTO((n).pronto(), (n).postgres(), (n).errore())
