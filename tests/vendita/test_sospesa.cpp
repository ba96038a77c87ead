// The kept sale's policy: whether the screen is that sale, what the counter does and says
// once the server is asked, and the file that remembers it beyond the program.
#include "vendita_prova.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include "sellora/vendita/sospesa.h"

using namespace prova_vendita;
using vendita::Decisione;
using vendita::EsitoRegistrazione;
using vendita::Momento;
using vendita::RegistrazioneSospesa;
using vendita::Schermo;

namespace {

RegistrazioneSospesa sospesa()
{
    RegistrazioneSospesa s;
    s.transazione.id = QStringLiteral("731");
    s.transazione.processo = 4242;
    s.transazione.avvio = QStringLiteral("1765600000123456");
    s.marca = QStringLiteral("9b2f6c1e-0d3a-4c55-9a57-2f7f2f0b1c11");
    s.iddocumento = 21;
    s.numero = 21;
    s.data = QStringLiteral("15/03/2011");
    s.pagamento = QStringLiteral("Contanti");
    s.riga_note = QString();
    s.totale = comune::Fisso::daDecimillesimi(1234567800);
    s.righe = vendita_({{"A100", "PENNA BLU", 2, 1.20}, {"LUNGO12345678X", "ARTICOLO CARO", 1, 123456.78, 10}});
    return s;
}

Schermo schermoDi(const RegistrazioneSospesa& s)
{
    return Schermo{s.righe, s.numero, s.data, s.pagamento, s.riga_note};
}

TEST(VenditaSospesa, LoSchermoELaVenditaQuandoOgniValoreRegistratoEUguale)
{
    const QString oggi = QStringLiteral("15/03/2011");
    const QString maschera = QStringLiteral("__/__/2011");
    struct Caso {
        const char* nome;
        std::function<void(Schermo&)> cambia;
        bool stessa;
    };
    const Caso casi[] = {
        {"unchanged", [](Schermo&) {}, true},
        {"empty date is today", [](Schermo& s) { s.data.clear(); }, true},
        {"the bare mask is today", [&](Schermo& s) { s.data = maschera; }, true},
        {"another date", [](Schermo& s) { s.data = QStringLiteral("16/03/2011"); }, false},
        {"another payment", [](Schermo& s) { s.pagamento = QStringLiteral("Carta"); }, false},
        {"a note", [](Schermo& s) { s.riga_note = QStringLiteral("consegna"); }, false},
        {"another number", [](Schermo& s) { s.numero = 22; }, false},
        {"a row less", [](Schermo& s) { s.righe.removeLast(); }, false},
        {"rows swapped", [](Schermo& s) { s.righe.swapItemsAt(0, 1); }, false},
        // Values the line cannot show: the line may stay as it was.
        {"a price beyond the column",
         [](Schermo& s) { s.righe[1] = vendita::componiRiga(QStringLiteral("LUNGO12345678X"), QStringLiteral("ARTICOLO CARO"), 1, 123456.79, 10); },
         false},
        {"a code past 13 characters",
         [](Schermo& s) { s.righe[1] = vendita::componiRiga(QStringLiteral("LUNGO12345678Y"), QStringLiteral("ARTICOLO CARO"), 1, 123456.78, 10); },
         false},
        {"the line alone changed", [](Schermo& s) { s.righe[0].linea += QLatin1Char(' '); }, true},
    };
    const RegistrazioneSospesa s = sospesa();
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Schermo schermo = schermoDi(s);
        c.cambia(schermo);
        EXPECT_EQ(vendita::stessaVendita(s, schermo, oggi, maschera), c.stessa);
    }
}

TEST(VenditaSospesa, CosaFaECosaDiceLaCassaPerOgniEsito)
{
    using E = EsitoRegistrazione;
    using M = Momento;
    struct Caso {
        M momento;
        E esito;
        bool stessa;
        bool rilascia, registraSchermo, avanti;
        const char* detto;   // "" nothing
        bool contenuto;      // the rows and total are told
    };
    const Caso casi[] = {
        // At a posting.
        {M::Registrazione, E::Registrata, true, true, false, true, "è stata registrata con il numero 21.", false},
        {M::Registrazione, E::Registrata, false, true, false, false, "La vendita sullo schermo NON è stata registrata", false},
        {M::Registrazione, E::NonRegistrata, true, true, true, false, "", false},
        {M::Registrazione, E::NonRegistrata, false, true, true, false, "(numero 21) NON è stata registrata. Deve essere inserita di nuovo.", true},
        {M::Registrazione, E::Sospesa, true, false, false, false, "NON inserirla di nuovo", false},
        {M::Registrazione, E::Sospesa, false, false, false, false, "La vendita sullo schermo non è stata registrata.", false},
        {M::Registrazione, E::Indeterminabile, true, true, false, false, "verificare se la vendita numero 21 è stata registrata", true},
        // At the exit, the screen as it may be.
        {M::Uscita, E::Registrata, true, true, false, false, "è stata registrata con il numero 21.", false},
        {M::Uscita, E::NonRegistrata, true, true, false, false, "(numero 21) NON è stata registrata. Deve essere inserita di nuovo.", true},
        {M::Uscita, E::NonRegistrata, false, true, false, false, "(numero 21) NON è stata registrata. Deve essere inserita di nuovo.", true},
        {M::Uscita, E::Sospesa, false, false, false, false, "verificare se la vendita numero 21 è stata registrata", true},
        {M::Uscita, E::Indeterminabile, false, true, false, false, "non ha la tabella marche_registrazione", true},
        // At the log-on, before the counter opens.
        {M::Accesso, E::Registrata, false, true, false, false, "è stata registrata con il numero 21.", false},
        {M::Accesso, E::NonRegistrata, false, true, false, false, "Deve essere inserita di nuovo.", true},
        {M::Accesso, E::Sospesa, false, false, false, false, "non si sa se la vendita rimasta in sospeso (numero 21)", true},
        {M::Accesso, E::Indeterminabile, false, true, false, false, "verificare se la vendita numero 21 è stata registrata", true},
    };
    const RegistrazioneSospesa s = sospesa();
    for (const Caso& c : casi) {
        SCOPED_TRACE(testing::Message() << "momento " << int(c.momento) << ", esito " << int(c.esito) << ", stessa "
                                        << c.stessa);
        const Decisione d = vendita::decidi(c.momento, c.esito, s, c.stessa);
        EXPECT_EQ(d.rilascia, c.rilascia);
        EXPECT_EQ(d.registraSchermo, c.registraSchermo);
        EXPECT_EQ(d.avanti, c.avanti);
        if (!*c.detto) {
            EXPECT_TRUE(d.testo.isEmpty()) << d.testo.toStdString();
            continue;
        }
        EXPECT_TRUE(d.testo.contains(QString::fromUtf8(c.detto))) << d.testo.toStdString();
        EXPECT_EQ(d.testo.contains(QStringLiteral("PENNA BLU")), c.contenuto) << d.testo.toStdString();
        EXPECT_EQ(d.testo.contains(QStringLiteral("Totale: 123.456,78")), c.contenuto) << d.testo.toStdString();
        const bool informa = c.esito == E::Registrata && (c.momento != M::Registrazione || c.stessa);
        EXPECT_EQ(d.stile, informa ? ui::Stile::Informazione : ui::Stile::Esclamazione);
    }
}

// The file: named by company, host and user; whole values back after the program that
// wrote it is gone; never read by another Sellora while the one that holds it runs;
// removed once the sale is settled.
TEST(VenditaSospesa, IlFileRicordaLaVenditaELaCassaCheLaTiene)
{
    QTemporaryDir cartella;
    const RegistrazioneSospesa s = sospesa();
    const QString nome = vendita::VenditaSospesa::nomeFile(QStringLiteral("negozio 2011"));
    EXPECT_TRUE(nome.contains(QStringLiteral("negozio-2011"))) << nome.toStdString();
    EXPECT_TRUE(nome.contains(QSysInfo::machineHostName())) << nome.toStdString();
    const QString file = cartella.filePath(nome);
    {
        vendita::VenditaSospesa tenuta;
        ASSERT_TRUE(tenuta.tieni(s, cartella.path(), QStringLiteral("negozio 2011")));
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_EQ(QDir(cartella.path()).entryList({QStringLiteral("*.json")}, QDir::Files).size(), 1);

        // Another Sellora on the same folder, while this one runs: it neither reads nor
        // removes it, nor names it.
        vendita::VenditaSospesa altra;
        QStringList altre;
        EXPECT_FALSE(altra.carica(cartella.path(), QStringLiteral("negozio 2011"), &altre));
        EXPECT_FALSE(altra.carica(cartella.path(), QStringLiteral("negozio 2012"), &altre));
        EXPECT_TRUE(altre.isEmpty());
        EXPECT_TRUE(QFile::exists(file));
    }
    // The program gone without settling it (as after a crash): the next one reads it whole.
    ASSERT_TRUE(QFile::exists(file));
    {
        vendita::VenditaSospesa altraAzienda;
        QStringList altre;
        EXPECT_FALSE(altraAzienda.carica(cartella.path(), QStringLiteral("negozio 2012"), &altre));
        EXPECT_EQ(altre, QStringList{QStringLiteral("negozio 2011 (numero 21)")});
    }
    vendita::VenditaSospesa tenuta;
    ASSERT_TRUE(tenuta.carica(cartella.path(), QStringLiteral("negozio 2011"), nullptr));
    const RegistrazioneSospesa& letta = tenuta.dati();
    EXPECT_EQ(tenuta.azienda(), QStringLiteral("negozio 2011"));
    EXPECT_EQ(letta.transazione.id, s.transazione.id);
    EXPECT_EQ(letta.transazione.processo, s.transazione.processo);
    EXPECT_EQ(letta.transazione.avvio, s.transazione.avvio);
    EXPECT_EQ(letta.marca, s.marca);
    EXPECT_EQ(letta.iddocumento, s.iddocumento);
    EXPECT_EQ(letta.totale, s.totale);
    EXPECT_TRUE(vendita::stessaVendita(letta, schermoDi(s), s.data, QString()));
    ASSERT_EQ(letta.righe.size(), 2);
    EXPECT_EQ(letta.righe[1].linea, s.righe[1].linea);
    tenuta.rilascia();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(tenuta.presente());
}

// A folder the file cannot be written in: the sale is kept in memory and the caller told.
TEST(VenditaSospesa, UnaCartellaSenzaScritturaNonRicordaLaVendita)
{
    QTemporaryDir cartella;
    vendita::VenditaSospesa tenuta;
    EXPECT_FALSE(tenuta.tieni(sospesa(), cartella.filePath(QStringLiteral("non_esiste")), QStringLiteral("negozio")));
    EXPECT_TRUE(tenuta.presente());
}

}  // namespace
