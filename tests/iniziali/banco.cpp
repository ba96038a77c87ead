/*
 * Builds and tears down the two databases of one seeding test. The constructor runs its steps in a
 * fixed order: create and load the model, apply the caller's statements, reopen the model, create
 * the new database and copy the model's schema into it. At the first failure it stores a message
 * in errore_ and returns, so pronto_ stays false. Only after every step passes does it reset the
 * archive run state, point it at a one-company installation and route message boxes into box_. The
 * destructor tries to drop both databases even when the constructor stopped early, and ignores any
 * errors from that.
 */
#include "banco.h"

#include "modello/modello.h"
#include "travix/archivi/stato.h"
#include "travix/iniziali/iniziali.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <atomic>

namespace prova_iniziali {

namespace {
// Shared by every Banco in the process, so names stay distinct even when several benches are built
// in one run.
std::atomic<int> progressivo{0};

// The process id keeps names apart across test processes, and the counter keeps them apart within
// one process. For example, pid 4321 gives "ini_4321_1_m" for the first call, then "ini_4321_2_n".
QString nomeUnico(const char* tipo) {
    return QStringLiteral("ini_%1_%2_%3").arg(QCoreApplication::applicationPid()).arg(++progressivo).arg(QLatin1String(tipo));
}

// Joins the error descriptions with "; ", giving an empty string for an empty list; used to build
// errore_ messages.
QString descrizioni(const QList<db::ErroreDb>& errori) {
    QStringList d;
    for (const db::ErroreDb& e : errori) d << e.descrizione;
    return d.join(QStringLiteral("; "));
}
}  // namespace

// An empty database name (parametri({})) gives server-level parameters, which creaDatabase and
// eliminaDatabase use. The PostgreSQL credentials come from TEST_PG_USER and TEST_PG_PASSWORD
// whichever engine is chosen.
db::ParametriConnessione Banco::parametri(const QString& database) const {
    db::ParametriConnessione p;
    p.server = postgres_ ? serverPg() : QString::fromLatin1(db::ServerLocale);
    p.cartella = dir_.path();
    p.database = database;
    p.utente = qEnvironmentVariable("TEST_PG_USER");
    p.password = qEnvironmentVariable("TEST_PG_PASSWORD");
    return p;
}

Banco::Banco(bool postgres, const QStringList& ritocco, const QString& nomeNuovo)
    : postgres_(postgres),
      nomeModello_(nomeUnico("m")),
      nomeNuovo_(nomeNuovo.isEmpty() ? nomeUnico("n") : nomeNuovo) {
    // Without a configured server nothing is created; the test fixture reads this state to decide
    // whether to skip.
    if (postgres_ && serverPg().isEmpty()) {
        errore_ = QStringLiteral("TEST_PG_SERVER non impostato");
        return;
    }
    QList<db::ErroreDb> errori;
    if (!db::amministrazione::creaDatabase(parametri({}), nomeModello_, &errori)) {
        errore_ = QStringLiteral("modello: ") + descrizioni(errori);
        return;
    }
    if (!modello.apri(parametri(nomeModello_))) {
        errore_ = QStringLiteral("apertura modello: ") + modello.ultimoErrore();
        return;
    }
    QString e;
    if (!modello::creaModello(modello.qtPerIstruzioniProprie(), postgres_, &e)) {
        errore_ = QStringLiteral("creaModello: ") + e;
        return;
    }
    // Each statement runs in order, and the first one refused stops construction, with the
    // statement text at the head of the error.
    for (const QString& s : ritocco)
        if (!modello.esegui(s)) {
            errore_ = s + QStringLiteral(": ") + modello.ultimoErrore();
            return;
        }
    // The schema copy reads the model's catalogue afresh.
    modello.chiudi();
    if (!modello.apri(parametri(nomeModello_))) {
        errore_ = QStringLiteral("riapertura modello: ") + modello.ultimoErrore();
        return;
    }
    if (!db::amministrazione::creaDatabase(parametri({}), nomeNuovo_, &errori)) {
        errore_ = QStringLiteral("nuovo: ") + descrizioni(errori);
        return;
    }
    if (!nuovo.apri(parametri(nomeNuovo_))) {
        errore_ = QStringLiteral("apertura nuovo: ") + nuovo.ultimoErrore();
        return;
    }
    if (!db::amministrazione::copiaSchema(modello, nuovo)) {
        errore_ = QStringLiteral("copiaSchema: ") + descrizioni(nuovo.errori()) + descrizioni(modello.errori());
        return;
    }

    // The run state of a request for company "001" of the year 2024, whose company
    // record the request's check read back.
    archivi::AzzeraStato();
    // The source installation lives in the "brisca" folder of the same temporary directory, so it
    // goes away with dir_.
    inst_ = std::make_unique<archivi::Installazione>(dir_.filePath(QStringLiteral("brisca")));
    inst_->aziende({{QStringLiteral("001"), QStringLiteral("Rossi Forniture srl  ")}});
    archivi::stato.CartellaArchivi = inst_->cartella();
    archivi::stato.CodiceAzienda = QStringLiteral("001");
    archivi::stato.AnnoArchivi = QStringLiteral("2024");
    archivi::stato.NomeAzienda = QStringLiteral("Rossi Forniture srl  ");
    // Each box is recorded with its text, style and title, and the hook answers 1 without showing
    // anything.
    archivi::ImpostaMessaggio([this](const QString& testo, int stile, const QString& titolo) {
        box_.append({testo, stile, titolo});
        return 1;
    });
    pronto_ = true;
}

Banco::~Banco() {
    // The hook captures this, so it is removed first, before the bench's members go away.
    archivi::ImpostaMessaggio({});
    // Both connections are closed before their databases are dropped, so no open session holds
    // either one.
    modello.chiudi();
    nuovo.chiudi();
    QList<db::ErroreDb> errori;
    db::amministrazione::eliminaDatabase(parametri({}), nomeNuovo_, &errori);
    db::amministrazione::eliminaDatabase(parametri({}), nomeModello_, &errori);
}

void Banco::scriviPc(const std::vector<std::pair<QString, archivi::RecordPianoConti>>& record) {
    // Writes the records as the "pc" archive of company 001, year 2024; a nonzero result is a test
    // failure.
    ASSERT_EQ(inst_->scrivi(archivi::Archivio::Pc, QStringLiteral("001"), QStringLiteral("2024"), record), 0);
}

void Banco::semina() { iniziali::CaricaDatiIniziali(nuovo, modello); }

// A failed query is reported with its SQL and the connection's last error, and then gives an empty
// vector because the loop never starts. Each row copies every field, in column order.
std::vector<Riga> Banco::righe(db::Connessione& c, const QString& sql, const QVariantList& valori) {
    std::vector<Riga> r;
    db::Lettura l = c.leggi(sql, valori);
    EXPECT_TRUE(l.valida()) << sql.toStdString() << ": " << c.ultimoErrore().toStdString();
    for (; l.valida() && !l.fine(); l.prossima()) {
        Riga riga;
        for (int i = 0; i < l.numeroCampi(); ++i) riga.push_back(l.campo(i));
        r.push_back(riga);
    }
    return r;
}

// A refused statement is a non-fatal failure, so the test goes on to its checks.
void Banco::sql(db::Connessione& c, const QString& testo, const QVariantList& valori) {
    EXPECT_TRUE(c.esegui(testo, valori)) << testo.toStdString() << ": " << c.ultimoErrore().toStdString();
}

}  // namespace prova_iniziali
