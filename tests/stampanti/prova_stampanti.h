// What the printer tests share: a shop database on the embedded engine with a few
// articles and components, the print state of a fresh process, print documents and
// layouts built in the test, and readers of the pages the engine recorded.
#pragma once

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>

#include "tests/vendita/negozio.h"
#include "piattaforma/stampa/motore_stampa.h"
#include "sellora/stampa/stato_stampa.h"

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}

namespace prova_stampanti {

// A measure in centimetres as twips, the way the engine reads the printers' texts.
int cm(double centimetri);

class Stampanti : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The shop's engine: the embedded one unless a test asks for the server.
    virtual bool suPostgres() const { return false; }

    // Document rows 1..n: code, description, quantity; numero_righe becomes n.
    struct Riga {
        const char* codice;
        const char* descrizione;
        double quantita;
    };
    void righe(const QList<Riga>& r);
    // n article rows "A001".. with the quantity 1, which the shop does not hold.
    void righeNumerate(int n);

    // The engine's page model after the job.
    const stampa::Documento& documento() const;
    int pagine() const { return static_cast<int>(documento().pagine.size()); }
    // Lines of text of a page (text-line layouts).
    QStringList righeTesto(int pagina) const;
    // Pictures drawn on a page.
    QList<stampa::Elemento> immagini(int pagina) const;

    // A picture file of the layouts' folder: side pixels at 96 dots per inch.
    void scriviImmagine(const QString& nome, int lato = 96);

    std::unique_ptr<prova_vendita::Negozio> negozio;
};

}  // namespace prova_stampanti
