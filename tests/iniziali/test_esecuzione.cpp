// The seeding inside a whole import run started from the main window, on both engines:
// the company row takes the request as the user typed and chose it, and the standard rows
// and balances are there when the run ends.
#include "../console/impianto.h"

#include "travix/archivi/installazione.h"

#include "piattaforma/db/db.h"
#include "piattaforma/ui/messaggi.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The title of the seeding's write-error boxes; the run must show none.
const QString Titolo = QStringLiteral("Errore scrittura sul database");

// The fixture's parameter is the engine: false for SQLite, true for PostgreSQL.
class SeminaNellaCorsa : public prova_console::SuImpianto {};

TEST_P(SeminaNellaCorsa, LaRigaAziendaEIlPianoStandardArrivanoDallaRichiesta) {
    // Account 8 under mastro 00002, with two balances to find again in the new database.
    archivi::RecordPianoConti iva = archivi::Conto(QStringLiteral("Erario c/IVA  "), QStringLiteral("00002"));
    iva.saldo_iniz = 321.5;
    iva.saldo_finale = -12.25;
    archivi::Installazione inst(imp.sorgente);
    // The chart of accounts goes into the source installation the run imports from, under company
    // 001 and year 2024.
    ASSERT_EQ(inst.scrivi<archivi::RecordPianoConti>(archivi::Archivio::Pc, QStringLiteral("001"), QStringLiteral("2024"),
                                                     {{QStringLiteral("00008"), iva}}),
              0);

    // Blanks around the name pass the checks and stay.
    const QString nome = QStringLiteral(" ") + imp.nomeUnico() + QStringLiteral(" ");
    imp.daEliminare(nome);
    auto f = imp.finestra();
    imp.scegli(*f);
    // The database name is typed with its blanks into the window's text50 field before command1 is
    // clicked.
    f->findChild<QLineEdit*>(QStringLiteral("text50"))->setText(nome);
    ui::prova::prossimaRisposta(6);
    QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("command1")), Qt::LeftButton);

    for (const auto& m : ui::prova::messaggi())
        EXPECT_NE(m.titolo, Titolo) << m.testo.toStdString();

    db::Connessione c;
    ASSERT_TRUE(c.apri(imp.parametri(nome))) << c.ultimoErrore().toStdString();
    {
        // Exactly one company row is expected. Its archive name keeps the typed blanks, while the
        // description arrives here without trailing blanks.
        db::Lettura a = c.leggi(QStringLiteral("select archivio, anno, Descrizione from dati_azienda"));
        ASSERT_TRUE(a.valida() && !a.fine());
        EXPECT_EQ(a.campo(0).testo(), nome);
        EXPECT_EQ(a.campo(1).testo(), QStringLiteral("2024"));
        EXPECT_EQ(a.campo(2).testo(), QStringLiteral("Rossi Forniture srl"));
        a.prossima();
        EXPECT_TRUE(a.fine());
    }

    // These counts are the standard rows that test_iniziali.cpp checks one by one.
    EXPECT_EQ(c.valore(QStringLiteral("select count(*) from mastri where idmastro <= 50")).intero(), 4);
    EXPECT_EQ(c.valore(QStringLiteral("select count(*) from conti where idconto <= 50")).intero(), 7);
    EXPECT_EQ(c.valore(QStringLiteral("select count(*) from sottoconti where idsottoconto <= 50")).intero(), 13);
    EXPECT_EQ(c.valore(QStringLiteral("select count(*) from prog")).intero(), 102);
    EXPECT_EQ(c.valore(QStringLiteral("select count(*) from NomeMagaz")).intero(), 99);
    EXPECT_EQ(c.valore(QStringLiteral("select count(*) from parametri")).intero(), 2);
    db::Lettura s = c.leggi(QStringLiteral("select Descrizione, saldo_iniz, saldo_finale from conti where idconto = 8"));
    ASSERT_TRUE(s.valida() && !s.fine());
    EXPECT_EQ(s.campo(0).testo(), QStringLiteral("Erario c/IVA  "));
    // Money is compared in ten-thousandths: 321.5 becomes 3215000 and -12.25 becomes -122500.
    EXPECT_EQ(s.campo(1).fisso(), comune::Fisso::daDecimillesimi(3215000));
    EXPECT_EQ(s.campo(2).fisso(), comune::Fisso::daDecimillesimi(-122500));
}

// Each case runs once per engine, named Sqlite or Postgres.
INSTANTIATE_TEST_SUITE_P(Motori, SeminaNellaCorsa, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Postgres" : "Sqlite"; });

}  // namespace
