/*
 * Builds a throwaway company database for one search test and tears it down afterwards. The
 * constructor picks connection parameters for the engine, creates a uniquely named database and
 * opens a connection. It then builds the model and inserts counters, a VAT code and the article,
 * price and stock rows. Any failure stores a message in errore_ and returns early, leaving pronto_
 * false. apriStato opens a second connection into the shared state, which the destructor releases
 * before dropping the database; SuMotore resets that state and starts and stops the UI test
 * harness around each test.
 */
#include "banco.h"

#include <QCoreApplication>
#include <QDate>
#include <QVariant>

#include <atomic>

#include "modello/modello.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/stato.h"

namespace prova_ricerca {

namespace {

// Paired with the process id in nomeUnico, so databases made by parallel processes, or by several
// Banco in one process, get different names.
std::atomic<int> progressivo{0};

QString nomeUnico()
{
    // For example, process 4321 on its third call gives "ric_4321_3".
    return QStringLiteral("ric_%1_%2").arg(QCoreApplication::applicationPid()).arg(++progressivo);
}

QVariant nullo()
{
    // A null value typed as text, so the bound parameter is stored as NULL rather than as an empty
    // string.
    return QVariant(QMetaType::fromType<QString>());
}

// The catalogue: code, description, extra descriptions 1 and 2, category, free fields.
struct Articolo {
    // Seven values in the order of the insert's first seven columns; a nullptr entry is inserted
    // as NULL (see ZNUL).
    const char* campi[7];
};
const Articolo Articoli[] = {
    {{"PEN01", "PENNA BLU", "INCHIOSTRO GEL", "", "CANCELLERIA", "ROSSI", "SCAFFALE 3"}},
    {{"PEN02", "PENNA ROSSA", "", "PUNTA FINE", "CANCELLERIA", "", ""}},
    {{"pen03", "penna verde", "", "", "cancelleria", "", ""}},
    {{"MAT01", "MATITA HB", "LEGNO", "", "CANCELLERIA", "BIANCHI", ""}},
    {{"QUA01", "QUADERNO A4", "RIGHE", "", "CARTA", "", "PROMO"}},
    {{"L'ALB", "L'ALBERO DEI LIBRI", "", "", "LIBRI", "", ""}},
    {{"SC50", "SCONTO 50% EXTRA", "", "", "VARIE", "", ""}},
    {{"SC500", "SCONTO 500 EXTRA", "", "", "VARIE", "", ""}},
    {{"A_B", "CAVO A_B", "", "", "VARIE", "", ""}},
    {{"AXB", "CAVO AXB", "", "", "VARIE", "", ""}},
    {{"R&S", "RICAMBI & SERVIZI", "", "", "VARIE", "", ""}},
    {{"BS1", "BARRA C\\D", "", "", "VARIE", "", ""}},
    {{"BS2", "BARRA CD", "", "", "VARIE", "", ""}},
    {{"ZNUL", "SENZA DATI", nullptr, nullptr, nullptr, nullptr, nullptr}},
};

// Prices: code, list, price (a negative price stands for a row whose price is Null).
struct Prezzo {
    const char* codice;
    int numero;
    double listino;
};
const Prezzo Prezzi[] = {
    {"PEN01", 1, 1.5}, {"PEN01", 2, 1234.5678}, {"PEN01", 50, 9.99},
    {"PEN02", 1, -1},  {"PEN02", 3, 0.333},
    {"L'ALB", 1, 12.2}, {"L'ALB", 2, 11},
    {"R&S", 1, 5},
};

// Stock: code, warehouse, on hand, committed, on order, available (negative = Null).
struct Giacenza {
    const char* codice;
    int magazzino;
    double es_finale, impegnato, ordinato, disponibilita;
};
const Giacenza Giacenze[] = {
    {"PEN01", 1, 10.5, 2, 3, 11.5},
    {"PEN02", 2, 7, 0, 0, 7},
    {"L'ALB", 1, 4, 0, 1, 5},
    {"ZNUL", 1, -1, 1, 1, 1},
};

QVariant numero(double v)
{
    // Only negatives become a null double: PEN02's list 1 price of -1 is stored as NULL, while 0
    // would be kept.
    return v < 0 ? QVariant(QMetaType::fromType<double>()) : QVariant(v);
}

}  // namespace

Banco::Banco(bool postgres, const QString& opzioniServer) : postgres_(postgres)
{
    p_.cartella = dir_.path();
    if (postgres_) {
        p_.server = qEnvironmentVariable("TEST_PG_SERVER");
        p_.utente = qEnvironmentVariable("TEST_PG_USER");
        p_.password = qEnvironmentVariable("TEST_PG_PASSWORD");
        if (p_.server.isEmpty()) {
            errore_ = QStringLiteral("TEST_PG_SERVER non impostata");
            return;
        }
    } else {
        p_.server = QString::fromLatin1(db::ServerLocale);
        p_.utente = QStringLiteral("sa");
    }
    // p_.database is set only once creation succeeds, so the destructor drops only a database this
    // object made.
    const QString nome = nomeUnico();
    QList<db::ErroreDb> e;
    // With options on the server the database is made by a raw CREATE DATABASE, and any failure is
    // read as the options being refused; errore_ then holds the server's message.
    if (postgres_ && !opzioniServer.isEmpty()) {
        if (!prova_supporto::eseguiSulServer(QStringLiteral("crea_") + nome,
                                             QStringLiteral("CREATE DATABASE \"%1\" ").arg(nome) + opzioniServer,
                                             &errore_)) {
            opzioniRifiutate_ = true;
            return;
        }
    } else if (!db::amministrazione::creaDatabase(p_, nome, &e)) {
        // creaDatabase may fail without reporting an error, hence the generic text.
        errore_ = e.isEmpty() ? QStringLiteral("creazione non riuscita") : e.first().descrizione;
        return;
    }
    p_.database = nome;
    if (!c_.apri(p_)) {
        errore_ = c_.ultimoErrore();
        return;
    }
    // creaModello writes its own message into errore_ on failure.
    if (!modello::creaModello(c_.qtPerIstruzioniProprie(), postgres_, &errore_))
        return;

    // Counter rows and the VAT code 22 that every article row refers to through its iva column.
    QStringList righe{
        QStringLiteral("insert into prog (idprog, prnumero, prdata) values ('magaz', 0, ''), ('xx', 0, ''), "
                       "('mm', 0, ''), ('xx1', 0, ''), ('xx2', 0, ''), ('xx3', 0, ''), ('co1', 0, '')"),
        QStringLiteral("insert into codici_iva (ID, codice_iva, aliq_iva, des_iva) values (1, '22', 22, '')"),
    };
    for (const QString& r : righe) {
        if (!c_.esegui(r)) {
            errore_ = r + QStringLiteral(": ") + c_.ultimoErrore();
            return;
        }
    }
    // Articles go in before prices and stock, which refer to them by code.
    for (const Articolo& a : Articoli) {
        QVariantList v;
        for (const char* campo : a.campi)
            v << (campo ? QVariant(QString::fromUtf8(campo)) : nullo());
        if (!c_.esegui(QStringLiteral("insert into magazanag (codice, descrizione, descrizione2, descrizione3, "
                                      "categoria, libero1, libero2, iva) values (?, ?, ?, ?, ?, ?, ?, '22')"),
                       v)) {
            errore_ = c_.ultimoErrore();
            return;
        }
    }
    for (const Prezzo& p : Prezzi) {
        if (!c_.esegui(QStringLiteral("insert into magazlistini (codice, numero, listino) values (?, ?, ?)"),
                       {QString::fromUtf8(p.codice), p.numero, numero(p.listino)})) {
            errore_ = c_.ultimoErrore();
            return;
        }
    }
    for (const Giacenza& g : Giacenze) {
        if (!c_.esegui(QStringLiteral("insert into magazvalori (codice, magazzino, es_finale, impegnato, ordinato, "
                                      "disponibilita) values (?, ?, ?, ?, ?, ?)"),
                       {QString::fromUtf8(g.codice), g.magazzino, numero(g.es_finale), numero(g.impegnato),
                        numero(g.ordinato), numero(g.disponibilita)})) {
            errore_ = c_.ultimoErrore();
            return;
        }
    }
    pronto_ = true;
}

Banco::~Banco()
{
    // The shared connection from apriStato is closed first, since a database cannot be dropped
    // while it is still open on the server.
    sellora::Stato.Connessione.reset();
    c_.chiudi();
    if (!p_.database.isEmpty())
        db::amministrazione::eliminaDatabase(p_, p_.database, nullptr);
}

void Banco::apriStato(int numero_dec, int decimali_quantita)
{
    using sellora::Stato;
    Stato.cartella_app = cartella();
    Stato.Connessione = std::make_unique<db::Connessione>();
    // A failing ASSERT_TRUE returns from apriStato alone, leaving the year, warehouse and decimals
    // unset; the caller's test goes on.
    ASSERT_TRUE(Stato.Connessione->apri(p_)) << Stato.Connessione->ultimoErrore().toStdString();
    Stato.anno_esercizio = QString::number(QDate::currentDate().year());
    Stato.maschera_data = QStringLiteral("__/__/") + Stato.anno_esercizio;
    Stato.magazzino_corrente = 1;
    Stato.Parametri.numero_dec = static_cast<qint16>(numero_dec);
    Stato.Parametri.decimali_quantita = static_cast<qint16>(decimali_quantita);
}

void Banco::sql(const QString& testo, const QVariantList& valori)
{
    // As in apriStato, a failure returns only from sql, so the calling test continues after it.
    ASSERT_TRUE(c_.esegui(testo, valori)) << testo.toStdString() << ": " << c_.ultimoErrore().toStdString();
}

void SuMotore::SetUp()
{
    // Resetting both before and after keeps one test's shared state from reaching the next.
    sellora::azzeraStato();
    ui::prova::avvia();
}

void SuMotore::TearDown()
{
    ui::prova::ferma();
    sellora::azzeraStato();
}

std::string nomeMotore(const ::testing::TestParamInfo<bool>& i)
{
    // Gives each parameterised test a readable engine suffix instead of 0 or 1.
    return i.param ? "PostgreSQL" : "SQLite";
}

}  // namespace prova_ricerca
