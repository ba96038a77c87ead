// What the print tests share: a shop per backend (the counter sale's fixture) with the
// print state of a fresh process and the recording message seam, a posted receipt, and
// a counterpart with its accounts.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>

class QWidget;

#include "tests/vendita/negozio.h"
#include "piattaforma/ui/messaggi.h"
#include "tests/supporto/messaggi_prova.h"
#include "sellora/accesso/stato.h"
#include "sellora/stampa/stato_stampa.h"

#include <ostream>

// Readable texts in the tests' failure reports.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[' << l.join(QStringLiteral("; ")).toStdString() << ']';
}

namespace prova_stampa {

using prova_vendita::Negozio;

using prova_supporto::testiMessaggi;

class SuMotore : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        sellora::azzeraStato();
        sellora::azzeraStatoStampa();
        ui::prova::avvia();
    }
    void TearDown() override
    {
        ui::prova::ferma();
        sellora::azzeraStato();
        sellora::azzeraStatoStampa();
    }
};

inline std::string nomeMotore(const ::testing::TestParamInfo<bool>& i)
{
    return i.param ? "PostgreSQL" : "SQLite";
}

// Posts a receipt of three rows (two articles around a text row) through the counter
// sale's own posting and returns its iddocumento; the receipt number is numero.
qint32 registraRicevuta(Negozio& n, int numero);

// A customer (clienti, sottoconti, destinations 1 and 3) and a supplier-agent.
void aggiungiCliente(Negozio& n, qint32 id);
void aggiungiAgente(Negozio& n, qint32 id, const QString& nome);

// Two pens (A100, quantity 2) entered in the counter window, as a clerk types them.
void vendiDuePenne(QWidget& banco);

}  // namespace prova_stampa
