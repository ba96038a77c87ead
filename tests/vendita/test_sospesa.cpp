// The kept sale's policy: whether the screen is that sale, what the counter does and says
// once the server is asked, and the file that remembers it beyond the program.
#include "vendita_prova.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>

#include <sys/stat.h>

#include "sellora/vendita/documento.h"
#include "sellora/vendita/sospesa.h"
#include "file_bloccato.h"
#include "sincronia_guasta.h"
#include "tests/supporto/limite_file.h"
#include "tests/supporto/server_prova.h"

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

// The file name the last version gave a kept sale of the company azienda on this till.
QString vecchioNome(const QString& azienda)
{
    static const QRegularExpression altro(QStringLiteral("[^A-Za-z0-9.-]"));
    auto piega = [](QString t) { return t.replace(altro, QStringLiteral("-")); };
    return QStringLiteral("vendita_sospesa_") + piega(azienda) + QLatin1Char('_') + piega(QSysInfo::machineHostName())
           + QLatin1Char('_') + piega(db::utenteSistema()) + QStringLiteral(".json");
}

// A kept sale of receipt numero as the last version wrote it: no server, the company under
// "azienda", a mark that no posting wrote.
void vecchioFile(Negozio& n, const QString& azienda, int numero)
{
    const QString json = QStringLiteral(
        R"({"azienda": "%1", "transazione": "731", "processo": "0", "avvio": "", "marca": "%2", )"
        R"("iddocumento": "1", "numero": %3, "data": "%4", "pagamento": "Contanti", "riga_note": "", )"
        R"("totale": "4.75", "righe": [{"linea": "A100  PENNA BLU", "cod_art": "A100", "des_art": "PENNA BLU", )"
        R"("quantita": 2, "prezzo": 1.2, "sconto": 0, "importo": 2.4}]})")
                             .arg(azienda, sospesa().marca)
                             .arg(numero)
                             .arg(oggi());
    n.scriviFile(vecchioNome(azienda), json.toUtf8());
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
        // Not the screen: nothing is posted, the clerk checks the screen against the kept sale.
        {M::Registrazione, E::NonRegistrata, false, true, false, false, "Anche la vendita sullo schermo NON è stata registrata", true},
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
        {M::Accesso, E::Registrata, false, true, false, false, "è stata registrata con il numero 21.", true},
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
        // A press posts the screen or nothing: a clerk told to enter the kept sale again
        // after it would sell it twice.
        if (c.momento == M::Registrazione) {
            EXPECT_FALSE(d.testo.contains(QStringLiteral("inserita di nuovo"))) << d.testo.toStdString();
        }
        EXPECT_EQ(d.testo.contains(QStringLiteral("PENNA BLU")), c.contenuto) << d.testo.toStdString();
        EXPECT_EQ(d.testo.contains(QStringLiteral("Totale: 123.456,78")), c.contenuto) << d.testo.toStdString();
        const bool informa = c.esito == E::Registrata && (c.momento != M::Registrazione || c.stessa);
        EXPECT_EQ(d.stile, informa ? ui::Stile::Informazione : ui::Stile::Esclamazione);
    }
    // A posting recorded before its COMMIT, found at the next start: whatever its fate, the
    // box shows which sale it is. Registered, it may as well have been told before a power
    // cut undid its record's removal: the box does not claim the program stopped in it.
    RegistrazioneSospesa interrotta = s;
    interrotta.inCorso = true;
    const QString siEInterrotto = QStringLiteral("Il programma si è interrotto mentre registrava");
    const std::pair<E, QString> inizi[] = {
        {E::Registrata, QStringLiteral("L'ultima vendita registrata su questa cassa, numero 21, risulta registrata.")},
        {E::NonRegistrata, siEInterrotto},
        {E::Sospesa, siEInterrotto},
        {E::Indeterminabile, siEInterrotto},
    };
    for (const auto& [esito, inizio] : inizi) {
        const QString testo = vendita::decidi(M::Accesso, esito, interrotta, false).testo;
        EXPECT_TRUE(testo.startsWith(inizio)) << testo.toStdString();
        EXPECT_TRUE(testo.contains(QStringLiteral("PENNA BLU")) && testo.contains(QStringLiteral("Totale: 123.456,78")))
            << testo.toStdString();
    }
}

// A folder the file cannot be written in: the sale is kept in memory and the caller told.
TEST(VenditaSospesa, UnaCartellaSenzaScritturaNonRicordaLaVendita)
{
    QTemporaryDir cartella;
    vendita::VenditaSospesa tenuta;
    EXPECT_FALSE(tenuta.tieni(sospesa(), {QStringLiteral("(locale)"), QStringLiteral("negozio")},
                             cartella.filePath(QStringLiteral("non_esiste"))));
    EXPECT_TRUE(tenuta.presente());
}

class CassaSospesa : public SuMotore {};

// Names that the last version folded into one file: each company, machine and user has a
// file of its own, also on a file system blind to letter case, within a file name's length.
TEST(VenditaSospesa, IlNomeDelFileNonConfondeDueAziendeCasseOUtenti)
{
    const QString lungo(200, QLatin1Char('a'));
    struct Cassa {
        QString database, computer, utente;
    };
    const QList<Cassa> casse = {
        {QStringLiteral("rossi 2025"), QStringLiteral("cassa1"), QStringLiteral("anna")},
        {QStringLiteral("rossi_2025"), QStringLiteral("cassa1"), QStringLiteral("anna")},
        {QStringLiteral("rossi-2025"), QStringLiteral("cassa1"), QStringLiteral("anna")},
        {QStringLiteral("rossi.2025"), QStringLiteral("cassa1"), QStringLiteral("anna")},
        {QStringLiteral("Rossi 2025"), QStringLiteral("cassa1"), QStringLiteral("anna")},
        {QStringLiteral("ROSSI 2025"), QStringLiteral("cassa1"), QStringLiteral("anna")},
        {QStringLiteral("caffè"), QStringLiteral("cassa1"), QStringLiteral("anna")},
        {QStringLiteral("caffé"), QStringLiteral("cassa1"), QStringLiteral("anna")},
        {QStringLiteral("caffe"), QStringLiteral("cassa1"), QStringLiteral("anna")},
        {lungo + QLatin1Char('x'), QStringLiteral("cassa1"), QStringLiteral("anna")},
        {lungo + QLatin1Char('y'), QStringLiteral("cassa1"), QStringLiteral("anna")},
        {QStringLiteral("rossi"), QStringLiteral("cassa.negozio"), QStringLiteral("anna")},
        {QStringLiteral("rossi"), QStringLiteral("cassa negozio"), QStringLiteral("anna")},
        {QStringLiteral("rossi"), QStringLiteral("cassa_negozio"), QStringLiteral("anna")},
        {QStringLiteral("rossi"), QStringLiteral("Cassa_negozio"), QStringLiteral("anna")},
        // A separator moved from one part to the next.
        {QStringLiteral("rossi-cassa"), QStringLiteral("negozio"), QStringLiteral("anna")},
        {QStringLiteral("rossi"), QStringLiteral("cassa-negozio"), QStringLiteral("anna")},
        {QStringLiteral("rossi"), QStringLiteral("cassa"), QStringLiteral("negozio-anna")},
        {QStringLiteral("rossi"), QStringLiteral("cassa1"), QStringLiteral("Anna")},
        {QStringLiteral("rossi"), QStringLiteral("cassa1"), QStringLiteral("anna rossi")},
        {QStringLiteral("rossi"), QStringLiteral("cassa1"), QStringLiteral("anna_rossi")},
    };
    static const QRegularExpression sicuro(QStringLiteral("^[a-z0-9_~.-]+$"));
    QHash<QString, QString> visti;
    for (const Cassa& c : casse) {
        const QString nome = vendita::VenditaSospesa::nomeFile(c.database, c.computer, c.utente);
        const QString chi = c.database + QLatin1Char('|') + c.computer + QLatin1Char('|') + c.utente;
        SCOPED_TRACE(chi.toStdString() + " -> " + nome.toStdString());
        EXPECT_TRUE(sicuro.match(nome).hasMatch());
        EXPECT_LE((nome + QStringLiteral(".lock")).toUtf8().size(), 230);
        EXPECT_FALSE(visti.contains(nome.toLower())) << "same file as " << visti.value(nome.toLower()).toStdString();
        visti.insert(nome.toLower(), chi);
    }
}

// The file: whole values back after the program that wrote it is gone; never read by
// another Sellora while the one that holds it runs, which is named; a file that cannot be
// read set aside and told, never written over.
class FileSospesa : public ::testing::Test {
protected:
    void SetUp() override { ui::prova::avvia(); }
    void TearDown() override { ui::prova::ferma(); }
};

TEST_F(FileSospesa, IlFileRicordaLaVenditaELaCassaCheLaTiene)
{
    // A mark that cannot be read (its table gone) settles nothing: the kept sale stays to
    // be read back.
    Negozio n(false);
    RICHIEDE_NEGOZIO(n);
    auto c = n.apri();
    ASSERT_TRUE(c->esegui(QStringLiteral("drop table marche_registrazione"))) << c->ultimoErrore().toStdString();
    const vendita::DatabaseSospesa nostro = vendita::DatabaseSospesa::di(*c);
    const RegistrazioneSospesa s = sospesa();
    const QString file = n.cartella() + QLatin1Char('/') + vendita::VenditaSospesa::nomeFile(n.nome());
    {
        vendita::VenditaSospesa tenuta;
        ASSERT_TRUE(tenuta.tieni(s, nostro, n.cartella()));
        EXPECT_TRUE(QFile::exists(file));

        // Another Sellora on the same folder, while this one runs: it neither reads nor
        // removes it, and says who holds it.
        vendita::VenditaSospesa altra;
        ui::prova::pulisci();
        altra.allAccesso(*c, n.cartella(), true);
        EXPECT_FALSE(altra.presente());
        ASSERT_EQ(testiMessaggi().size(), 1) << testiMessaggi().join(u'\n').toStdString();
        EXPECT_TRUE(testiMessaggi()[0].contains(QStringLiteral("è tenuta da un altro Sellora, sul computer \"%1\" (processo %2)")
                                                     .arg(QSysInfo::machineHostName())
                                                     .arg(QCoreApplication::applicationPid())))
            << testiMessaggi()[0].toStdString();
        EXPECT_TRUE(QFile::exists(file));
    }
    // The program gone without settling it (as after a crash): the next one reads it whole.
    ASSERT_TRUE(QFile::exists(file));
    {
        vendita::VenditaSospesa tenuta;
        ui::prova::pulisci();
        tenuta.allAccesso(*c, n.cartella(), true);
        ASSERT_TRUE(tenuta.presente());
        const RegistrazioneSospesa& letta = tenuta.dati();
        EXPECT_EQ(letta.transazione.id, s.transazione.id);
        EXPECT_EQ(letta.transazione.processo, s.transazione.processo);
        EXPECT_EQ(letta.transazione.avvio, s.transazione.avvio);
        EXPECT_EQ(letta.marca, s.marca);
        EXPECT_EQ(letta.iddocumento, s.iddocumento);
        EXPECT_EQ(letta.totale, s.totale);
        EXPECT_TRUE(vendita::stessaVendita(letta, schermoDi(s), s.data, QString()));
        ASSERT_EQ(letta.righe.size(), 2);
        EXPECT_EQ(letta.righe[1].linea, s.righe[1].linea);
    }

    // Cut short (a power cut on a file system that lost the rename), then damaged.
    QByteArray intero;
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        intero = f.readAll();
    }
    for (const QByteArray& contenuto : {intero.left(120), QByteArray("\0\0\0", 3)}) {
        n.scriviFile(QFileInfo(file).fileName(), contenuto);
        vendita::VenditaSospesa tenuta;
        ui::prova::pulisci();
        tenuta.allAccesso(*c, n.cartella(), true);
        EXPECT_FALSE(tenuta.presente());
        ASSERT_EQ(testiMessaggi().size(), 1) << testiMessaggi().join(u'\n').toStdString();
        EXPECT_TRUE(testiMessaggi()[0].contains(QStringLiteral("%1 di una vendita rimasta in sospeso su questa cassa non può "
                                                               "essere letto").arg(QFileInfo(file).fileName())))
            << testiMessaggi()[0].toStdString();
        EXPECT_TRUE(testiMessaggi()[0].contains(QStringLiteral("verificare a mano gli ultimi numeri")));
        EXPECT_FALSE(QFile::exists(file));
        const QStringList daParte = QDir(n.cartella()).entryList({QFileInfo(file).fileName() + QStringLiteral(".illeggibile*")});
        ASSERT_FALSE(daParte.isEmpty());
        EXPECT_TRUE(testiMessaggi()[0].contains(daParte.last())) << testiMessaggi()[0].toStdString();
        QFile f(n.cartella() + QLatin1Char('/') + daParte.last());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), contenuto) << "set aside as it was";
        // The next kept sale has a file of its own.
        ASSERT_TRUE(tenuta.tieni(s, nostro, n.cartella()));
        EXPECT_TRUE(QFile::exists(file));
    }
    EXPECT_EQ(QDir(n.cartella()).entryList({QStringLiteral("*.illeggibile*")}).size(), 2);
}

// A kept sale whose file names this company's server by another name (serv.dat changed
// from an address to a host name, or from a relay to the server) is this company's when
// its mark is on this database (marks are unique: registered), or when the server says
// the file's database is this one (then its mark tells, as for any kept sale): told and
// released here. A file that cannot be told apart from a database of that name on another
// server (it records nothing of what the server says, as the last version's) is said once,
// with the sale and what to check, and set aside; the till's postings are recorded again.
TEST_F(FileSospesa, UnaVenditaDelServerConUnAltroNomeEVerificataSeLaSuaMarcaECi)
{
    RICHIEDE_SERVER();
    const QString altroNome = QStringLiteral("relay.negozio:6432");
    struct Caso {
        const char* nome;
        bool marca;       // its mark is on the database
        bool identita;    // the file records what the server says of its database
        const char* detto;
    };
    const Caso casi[] = {
        {"its mark there", true, false, "La vendita rimasta in sospeso è stata registrata con il numero 21."},
        {"the same database, no mark", false, true, "La vendita rimasta in sospeso (numero 21) NON è stata registrata."},
        {"not known to be the same database", false, false,
         "il programma non può sapere se si tratta dello stesso database"},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Negozio n(true);
        RICHIEDE_NEGOZIO(n);
        auto c = n.apri();
        const RegistrazioneSospesa s = sospesa();
        if (caso.marca)
            n.sql(QStringLiteral("insert into marche_registrazione (marca, iddocumento) values (?, 21)"), {s.marca});
        {
            vendita::VenditaSospesa tenuta;
            const QString identita = caso.identita ? c->identitaDatabase() : QString();
            ASSERT_EQ(identita.isEmpty(), !caso.identita) << c->ultimoErrore().toStdString();
            ASSERT_TRUE(tenuta.tieni(s, {altroNome, n.nome(), identita}, n.cartella()));
        }
        const QString file = n.cartella() + QLatin1Char('/') + vendita::VenditaSospesa::nomeFile(n.nome());
        ui::prova::pulisci();
        vendita::VenditaSospesa tenuta;
        tenuta.allAccesso(*c, n.cartella(), true);
        const QString detto = testiMessaggi().join(u'\n');
        ASSERT_EQ(testiMessaggi().size(), 1) << detto.toStdString();
        EXPECT_TRUE(detto.contains(QString::fromUtf8(caso.detto))) << detto.toStdString();
        EXPECT_TRUE(detto.contains(QStringLiteral("PENNA BLU"))) << detto.toStdString();
        EXPECT_FALSE(detto.contains(QStringLiteral("sarà verificata"))) << detto.toStdString();
        const bool daParte = !caso.marca && !caso.identita;
        if (daParte) {
            EXPECT_TRUE(detto.contains(QStringLiteral("del database %1 sul server \"%2\", mentre il file serv.dat nomina "
                                                      "il server \"%3\"")
                                           .arg(n.nome(), altroNome, n.parametri().server)))
                << detto.toStdString();
        }
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_EQ(QFile::exists(file + QStringLiteral(".altro-server")), daParte);
        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from marche_registrazione")), 0);

        // Said once; the postings after it have their record again, without a word.
        vendita::Documento doc;
        ASSERT_TRUE(prova_vendita::caricaCodiciIva(doc, *c, nullptr));
        ui::prova::pulisci();
        vendita::DatiRegistrazione d;
        d.numero = 30;
        d.data = oggi();
        vendita::registra(*c, doc, vendita_({{"A100", "PENNA BLU", 1, 1.20}}), d, nullptr, {},
                          [&](const RegistrazioneSospesa& r) {
                              const QStringList via = tenuta.inRegistrazione(r);
                              EXPECT_TRUE(QFile::exists(file)) << "recorded before its transaction";
                              return via;
                          });
        EXPECT_TRUE(testiMessaggi().isEmpty()) << testiMessaggi().join(u'\n').toStdString();
        tenuta.allaFine(c.get());
        vendita::VenditaSospesa dopo;
        ui::prova::pulisci();
        dopo.allAccesso(*c, n.cartella(), true);
        EXPECT_FALSE(testiMessaggi().join(u'\n').contains(QStringLiteral("numero 21")))
            << testiMessaggi().join(u'\n').toStdString();
    }
}

// No posting goes without its record unless the clerk was told why before it: before each
// posting while another Sellora of this clerk at this till holds the file (the clerk may
// close it at any moment), once in the run where the folder cannot be written. A lock left by a program of this machine that no longer runs is not another
// Sellora: taken over, where the folder lets it go.
TEST(VenditaSospesa, UnaRegistrazioneSenzaRegistroEDettaPrimaConLaSuaCausa)
{
    struct Caso {
        const char* nome;
        QByteArray lock;          // the lock file found at the log-on ("" none)
        bool altroSellora;        // another Sellora of this clerk has it open
        bool cartellaBloccata;    // the folder cannot be written
        const char* detto;        // "" nothing: the posting has its record
    };
    const QByteArray lockLasciato = QByteArray::number(0x7ffffff0) + "\nsellora\n"
                                    + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n';
    const Caso casi[] = {
        {"another Sellora at this till", {}, true, false,
         "Su questa cassa è già aperto un altro Sellora per questa azienda (processo %1), che tiene il file %2: le "
         "vendite registrate da questo programma non vi sono annotate: se il programma si interrompe mentre registra "
         "una vendita, al prossimo avvio non potrà dire se la vendita è stata registrata."},
        {"a lock cut short by a full disk", QByteArray(), false, false, ""},
        {"the lock of a program that ended", lockLasciato, false, false, ""},
        {"the lock of a program that ended, in a folder that cannot be written", lockLasciato, false, true,
         "La cartella del programma (%3) non può essere scritta: il file %2 non vi può essere scritto: se il "
         "programma si interrompe"},
    };
    sellora::azzeraStato();
    ui::prova::avvia();
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Negozio n(false);
        RICHIEDE_NEGOZIO(n);
        auto c = n.apri();
        vendita::Documento doc;
        ASSERT_TRUE(prova_vendita::caricaCodiciIva(doc, *c, nullptr));
        const QString nome = vendita::VenditaSospesa::nomeFile(n.nome());
        const QString file = n.cartella() + QLatin1Char('/') + nome;
        if (!caso.altroSellora)
            n.scriviFile(nome + QStringLiteral(".lock"), caso.lock);
        vendita::VenditaSospesa primo;
        if (caso.altroSellora)
            primo.allAccesso(*c, n.cartella(), true);
        std::optional<FileBloccato> cartella;
        if (caso.cartellaBloccata) {
            cartella.emplace(n.cartella());
            if (!cartella->bloccato())
                GTEST_SKIP() << "this user or file system cannot make a folder immutable";
        }
        vendita::VenditaSospesa tenuta;
        ui::prova::pulisci();
        tenuta.allAccesso(*c, n.cartella(), true);
        ui::prova::pulisci();
        for (const int numero : {1, 2}) {
            vendita::DatiRegistrazione d;
            d.numero = numero;
            d.data = oggi();
            ASSERT_TRUE(vendita::registra(*c, doc, vendita_({{"A100", "PENNA BLU", 1, 1.20}}), d, nullptr, {},
                                          [&](const RegistrazioneSospesa& r) {
                                              const QStringList via = tenuta.inRegistrazione(r);
                                              // Before the transaction: the record is there, or
                                              // the clerk was told why not.
                                              EXPECT_TRUE(QFile::exists(file) != !testiMessaggi().isEmpty())
                                                  << testiMessaggi().join(u'\n').toStdString();
                                              return via;
                                          }));
            tenuta.registrazioneDetta();
        }
        const QString atteso = QString::fromUtf8(caso.detto)
                                   .replace(QStringLiteral("%1"), QString::number(QCoreApplication::applicationPid()))
                                   .replace(QStringLiteral("%2"), nome)
                                   .replace(QStringLiteral("%3"), n.cartella());
        if (!*caso.detto) {
            EXPECT_TRUE(testiMessaggi().isEmpty()) << testiMessaggi().join(u'\n').toStdString();
        } else {
            ASSERT_EQ(testiMessaggi().size(), caso.altroSellora ? 2 : 1) << testiMessaggi().join(u'\n').toStdString();
            for (const QString& t : testiMessaggi())
                EXPECT_TRUE(t.startsWith(atteso)) << t.toStdString();
        }
        tenuta.allaFine(c.get());
        primo.allaFine(c.get());
    }
    ui::prova::ferma();
    sellora::azzeraStato();
}

// A kept sale belongs to one company database: a file of another one, whose name the
// last version folded like this one's, or found in this company's file under another
// database's name, is named at the log-on, never settled here nor written over.
TEST_P(CassaSospesa, UnaVenditaInSospesoNonEMaiVerificataSuUnAltroDatabase)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    auto c = n.apri();
    const vendita::DatabaseSospesa nostro = vendita::DatabaseSospesa::di(*c);
    QString simile = n.nome();
    simile.replace(QLatin1Char('_'), QLatin1Char(' '));
    const QString altra = QStringLiteral("altra_azienda");
    const QString suo = n.cartella() + QLatin1Char('/') + vendita::VenditaSospesa::nomeFile(simile);
    const QString stesso = n.cartella() + QLatin1Char('/') + vendita::VenditaSospesa::nomeFile(n.nome());
    RegistrazioneSospesa s = sospesa();
    {
        vendita::VenditaSospesa a, b;
        ASSERT_TRUE(a.tieni(s, {nostro.server, simile}, n.cartella()));
        ASSERT_TRUE(b.tieni(s, {nostro.server, altra}, n.cartella()));
    }
    ASSERT_TRUE(QFile::rename(n.cartella() + QLatin1Char('/') + vendita::VenditaSospesa::nomeFile(altra), stesso));
    QFile f(stesso);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray prima = f.readAll();
    f.close();

    vendita::VenditaSospesa tenuta;
    ui::prova::pulisci();
    tenuta.allAccesso(*c, n.cartella(), true);
    EXPECT_FALSE(tenuta.presente());
    ASSERT_EQ(testiMessaggi().size(), 1) << testiMessaggi().join(u'\n').toStdString();
    EXPECT_TRUE(testiMessaggi()[0].contains(QStringLiteral("%1 (numero 21)").arg(simile))) << testiMessaggi()[0].toStdString();
    EXPECT_TRUE(testiMessaggi()[0].contains(QStringLiteral("%1 (numero 21)").arg(altra))) << testiMessaggi()[0].toStdString();
    EXPECT_TRUE(QFile::exists(suo));
    // This company's own kept sale cannot take that file's place.
    EXPECT_FALSE(tenuta.tieni(s, nostro, n.cartella()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), prima);
}

// A kept sale written under the last version's file name is found and settled at the
// log-on of the company it names, once; another company's is named.
TEST_P(CassaSospesa, UnaVenditaInSospesoDellUltimaVersioneEVerificataUnaVolta)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    auto c = n.apri();
    vecchioFile(n, n.nome(), 5);
    vecchioFile(n, QStringLiteral("azienda2010"), 7);

    ui::prova::pulisci();
    {
        vendita::VenditaSospesa tenuta;
        tenuta.allAccesso(*c, n.cartella(), true);
        const QStringList detto = testiMessaggi();
        ASSERT_EQ(detto.size(), 2) << detto.join(u'\n').toStdString();
        // Its mark is not there and its transaction is over: not registered.
        EXPECT_TRUE(detto[0].contains(QStringLiteral("(numero 5) NON è stata registrata"))) << detto[0].toStdString();
        EXPECT_FALSE(tenuta.presente());
        EXPECT_TRUE(detto[0].contains(QStringLiteral("A100  PENNA BLU"))) << detto[0].toStdString();
        EXPECT_TRUE(detto[1].contains(QStringLiteral("azienda2010 (numero 7)"))) << detto[1].toStdString();
        EXPECT_FALSE(QFile::exists(n.cartella() + QLatin1Char('/') + vecchioNome(n.nome())));
        EXPECT_TRUE(QFile::exists(n.cartella() + QLatin1Char('/') + vecchioNome(QStringLiteral("azienda2010"))));
    }
    ui::prova::pulisci();
    vendita::VenditaSospesa tenuta;
    tenuta.allAccesso(*c, n.cartella(), true);
    ASSERT_EQ(testiMessaggi().size(), 1) << testiMessaggi().join(u'\n').toStdString();
    EXPECT_TRUE(testiMessaggi()[0].contains(QStringLiteral("azienda2010 (numero 7)")));
}

// A kept sale of the last version's file name whose company is this one, while this
// till's file of the company holds another: named as a second kept sale of this company,
// settled at the next log-on, never named as another company's.
TEST_P(CassaSospesa, DueVenditeInSospesoDellaStessaAziendaSonoVerificateUnaDopoLAltra)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    auto c = n.apri();
    {
        vendita::VenditaSospesa tenuta;
        ASSERT_TRUE(tenuta.tieni(sospesa(), vendita::DatabaseSospesa::di(*c), n.cartella()));
    }
    vecchioFile(n, n.nome(), 5);
    for (const int numero : {21, 5}) {
        SCOPED_TRACE(numero);
        ui::prova::pulisci();
        vendita::VenditaSospesa tenuta;
        tenuta.allAccesso(*c, n.cartella(), true);
        const QString detto = testiMessaggi().join(u'\n');
        EXPECT_TRUE(detto.contains(QStringLiteral("(numero %1) NON è stata registrata").arg(numero))) << detto.toStdString();
        EXPECT_FALSE(detto.contains(QStringLiteral("di un'altra azienda"))) << detto.toStdString();
        EXPECT_EQ(detto.contains(QStringLiteral("anche un'altra vendita di questa azienda (numero 5), che sarà "
                                                "verificata al prossimo accesso")),
                  numero == 21)
            << detto.toStdString();
    }
    EXPECT_FALSE(QFile::exists(n.cartella() + QLatin1Char('/') + vecchioNome(n.nome())));
}

// A lock left by a till of another machine (a program folder on a shared disk, or copied
// with a machine image while Sellora ran there) is never taken over: the clerk is told
// which machine holds the kept sale and to remove the lock once Sellora is closed there,
// never that that program will settle it. The other machine may bear this one's name.
TEST_P(CassaSospesa, UnaVenditaTenutaDaUnAltroComputerLoNomina)
{
    const QString questo = QSysInfo::machineHostName();
    struct Caso {
        const char* nome;
        QString computer;
        QByteArray macchina;   // the machine the lock records, after its name
    };
    const Caso casi[] = {
        {"another name", QStringLiteral("cassa-del-retro"), {}},
        {"this name, another machine", questo, QByteArrayLiteral("0123456789abcdef0123456789abcdef\n\n")},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Negozio n(GetParam());
        RICHIEDE_NEGOZIO(n);
        auto c = n.apri();
        const QString nome = vendita::VenditaSospesa::nomeFile(n.nome());
        {
            vendita::VenditaSospesa tenuta;
            ASSERT_TRUE(tenuta.tieni(sospesa(), vendita::DatabaseSospesa::di(*c), n.cartella()));
        }
        n.scriviFile(nome + QStringLiteral(".lock"),
                     QByteArrayLiteral("4242\nsellora\n") + caso.computer.toUtf8() + '\n' + caso.macchina);
        ui::prova::pulisci();
        vendita::VenditaSospesa tenuta;
        tenuta.allAccesso(*c, n.cartella(), true);
        EXPECT_FALSE(tenuta.presente());
        ASSERT_EQ(testiMessaggi().size(), 1) << testiMessaggi().join(u'\n').toStdString();
        const QString detto = testiMessaggi()[0];
        EXPECT_TRUE(detto.contains(QStringLiteral("sul computer \"%1\" (processo 4242)").arg(caso.computer)))
            << detto.toStdString();
        EXPECT_TRUE(detto.contains(QStringLiteral("eliminare il file %1.lock").arg(nome))) << detto.toStdString();
        EXPECT_FALSE(detto.contains(QStringLiteral("sarà verificata da quel programma"))) << detto.toStdString();
        EXPECT_TRUE(QFile::exists(n.cartella() + QLatin1Char('/') + nome));
    }
}

// One A100 posted as the counter window posts it, with the till's record.
bool vendi(vendita::VenditaSospesa& tenuta, db::Connessione& c, vendita::Documento& doc, int numero)
{
    vendita::DatiRegistrazione d;
    d.numero = numero;
    d.data = oggi();
    return tenuta.registra(c, doc, vendita_({{"A100", "PENNA BLU", 1, 1.20}}), d, nullptr);
}

// The till's files hold the marks that settle its postings: readable and writable by its
// own system user alone, from the moment each is created, whatever the process's umask.
TEST(VenditaSospesa, IFileDellaCassaSonoSoloDelSuoUtente)
{
    Negozio n(false);
    RICHIEDE_NEGOZIO(n);
    auto c = n.apri();
    vendita::Documento doc;
    ASSERT_TRUE(prova_vendita::caricaCodiciIva(doc, *c, nullptr));
    // As a process whose umask lets every user read what it creates.
    struct SenzaMaschera {
        const mode_t prima = ::umask(0);
        ~SenzaMaschera() { ::umask(prima); }
    } senzaMaschera;
    const QString file = n.cartella() + QLatin1Char('/') + vendita::VenditaSospesa::nomeFile(n.nome());
    auto permessi = [](const QString& f) {
        struct stat st {};
        return ::stat(QFile::encodeName(f).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    vendita::VenditaSospesa tenuta;
    tenuta.allAccesso(*c, n.cartella(), true);
    EXPECT_TRUE(vendi(tenuta, *c, doc, 1));
    EXPECT_EQ(permessi(file), 0600) << "the posting's record";
    tenuta.registrazioneDetta();
    const QStringList note = QDir(n.cartella()).entryList({QStringLiteral("vendita_sospesa*.marche")}, QDir::Files);
    ASSERT_EQ(note.size(), 1);
    EXPECT_EQ(permessi(n.cartella() + QLatin1Char('/') + note.constFirst()), 0600) << "the note of the told marks";
    EXPECT_TRUE(tenuta.tieni(sospesa(), vendita::DatabaseSospesa::di(*c), n.cartella()));
    EXPECT_EQ(permessi(file), 0600) << "the kept sale";
    tenuta.allaFine(c.get());
}

// A mark goes from the database only once its posting's record is gone for good: the
// folder synced after the record was removed, or a power cut could bring back a record
// without its mark, told as not registered. While the folder cannot be synced (its disk
// reports an error), no posting, exit or log-on removes a mark, and the clerk is told
// once that the posting's record is not sure; once it can, the marks go.
TEST_P(CassaSospesa, UnaMarcaVaViaSoloDopoCheLaCartellaESincronizzata)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    auto c = n.apri();
    vendita::Documento doc;
    ASSERT_TRUE(prova_vendita::caricaCodiciIva(doc, *c, nullptr));
    const QString marche = QStringLiteral("select count(*) from marche_registrazione");
    // The record was written: only the folder's sync failed, and the clerk is told so.
    const QString avviso = QStringLiteral("Il file %1 è stato scritto, ma il disco della cartella del programma (%2) "
                                          "ha dato errore nel renderlo definitivo: se manca la corrente mentre")
                               .arg(vendita::VenditaSospesa::nomeFile(n.nome()), n.cartella());
    {
        vendita::VenditaSospesa tenuta;
        tenuta.allAccesso(*c, n.cartella(), true);
        ASSERT_TRUE(vendi(tenuta, *c, doc, 1));
        tenuta.registrazioneDetta();
        {
            SincroniaGuasta guasta(n.cartella());
            for (const int numero : {2, 3}) {
                ASSERT_TRUE(vendi(tenuta, *c, doc, numero));
                EXPECT_EQ(n.intero(marche), numero) << "no mark goes while its record's removal is not sure";
                tenuta.registrazioneDetta();
            }
            tenuta.allaFine(c.get());
            EXPECT_EQ(n.intero(marche), 3);
            EXPECT_GT(guasta.rifiutate(), 0);
        }
        EXPECT_EQ(testiMessaggi().filter(avviso).size(), 1) << testiMessaggi().join(u'\n').toStdString();
    }
    vendita::VenditaSospesa tenuta;
    tenuta.allAccesso(*c, n.cartella(), true);
    EXPECT_EQ(n.intero(marche), 0);
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 3);
}

// A sale registered and told whose record can be neither removed (made immutable) nor
// noted as told beside it (the note's name taken by a folder): its mark says it was told.
// The next start, the file free again, says nothing of it and lets record and mark go.
TEST_P(CassaSospesa, UnRecordDettoSenzaNotaLoDiceLaSuaMarca)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    auto c = n.apri();
    vendita::Documento doc;
    ASSERT_TRUE(prova_vendita::caricaCodiciIva(doc, *c, nullptr));
    const QString file = n.cartella() + QLatin1Char('/') + vendita::VenditaSospesa::nomeFile(n.nome());
    ASSERT_TRUE(QDir().mkdir(file + QStringLiteral(".detta")));
    {
        vendita::VenditaSospesa tenuta;
        tenuta.allAccesso(*c, n.cartella(), true);
        ASSERT_TRUE(vendi(tenuta, *c, doc, 1));
        FileBloccato record(file);
        if (!record.bloccato())
            GTEST_SKIP() << "this user or file system cannot make a file immutable";
        tenuta.registrazioneDetta(c.get());
        EXPECT_TRUE(QFile::exists(file));
    }
    ASSERT_TRUE(QDir().rmdir(file + QStringLiteral(".detta")));
    ui::prova::pulisci();
    vendita::VenditaSospesa dopo;
    dopo.allAccesso(*c, n.cartella(), true);
    EXPECT_TRUE(testiMessaggi().isEmpty()) << testiMessaggi().join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from marche_registrazione")), 0);
    dopo.allaFine(c.get());
}

// A posting whose record cannot be written at all (the disk full): the postings go on,
// the clerk is told once in the run, naming the file, and the marks of the sales told
// before still go with the next posting (the folder synced all the same).
TEST(VenditaSospesaDiscoPieno, UnRegistroNonScrittoEDettoUnaVoltaELeVenditeProseguono)
{
    RICHIEDE_SERVER();
    sellora::azzeraStato();
    ui::prova::avvia();
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    auto c = n.apri();
    vendita::Documento doc;
    ASSERT_TRUE(prova_vendita::caricaCodiciIva(doc, *c, nullptr));
    vendita::VenditaSospesa tenuta;
    tenuta.allAccesso(*c, n.cartella(), true);
    ASSERT_TRUE(vendi(tenuta, *c, doc, 1));
    tenuta.registrazioneDetta();
    {
        prova_supporto::LimiteFile limite;
        ASSERT_TRUE(limite.imposta(16));
        for (const int numero : {2, 3}) {
            EXPECT_TRUE(vendi(tenuta, *c, doc, numero));
            tenuta.registrazioneDetta();
        }
    }
    const QString avviso = vendita::RegistroNonScritto.arg(vendita::VenditaSospesa::nomeFile(n.nome()));
    EXPECT_EQ(testiMessaggi().count(avviso), 1) << testiMessaggi().join(u'\n').toStdString();
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti")), 3);
    // Each sale's mark went with the next; the last one is noted, for the exit.
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from marche_registrazione")), 1);
    tenuta.allaFine(c.get());
    EXPECT_EQ(n.intero(QStringLiteral("select count(*) from marche_registrazione")), 0);
    EXPECT_TRUE(QDir(n.cartella()).entryList({QStringLiteral("vendita_sospesa-*")}, QDir::Files).isEmpty());
    ui::prova::ferma();
    sellora::azzeraStato();
}

INSTANTIATE_TEST_SUITE_P(Motori, CassaSospesa, ::testing::Bool(), nomeMotore);

}  // namespace
