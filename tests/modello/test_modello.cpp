// The model database on both backends: the embedded file the build ships and a
// PostgreSQL database loaded from the same description for this run.
//
// The list of tables and columns below is written out from what the two programs read
// and write, independently of the model's own description: it is the check that catches
// a table or a column left out of the model.
#include "modello/modello.h"
#include "piattaforma/db/permessi_cassa.h"
#include "tests/supporto/server_prova.h"
#include "tests/supporto/sqlite_grezzo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

namespace {

// An expected table. An empty column list means its columns are checked elsewhere: by substitution
// below, or only by count in the positional test.
struct TabellaAttesa {
    const char* nome;
    QStringList colonne;
};

// Both ends are included: numerate("scadenza", 1, 4, "_data") gives scadenza1_data through
// scadenza4_data. When da exceeds a, the list is empty.
QStringList numerate(const QString& radice, int da, int a, const QString& coda = {}) {
    QStringList l;
    for (int i = da; i <= a; ++i) l << radice + QString::number(i) + coda;
    return l;
}

// Every table of the company database and every column either program names.
const std::vector<TabellaAttesa>& tabelleAttese() {
    // Built once on first use. The first test requires 55 entries, the same count as the
    // database's tables.
    static const std::vector<TabellaAttesa> t{
        {"dati_azienda", {"archivio", "Precedente", "anno", "Descrizione", "indirizzo", "citta", "Iva", "successivo",
                          "abi1", "abi2", "cab1", "cab2", "iban1", "iban2", "bic1", "bic2", "banca1", "banca2",
                          "campo1", "campo2", "campo3"}},
        {"prog", {"IDprog", "prnumero", "prdata"}},
        {"parametri", {}},  // checked by position below
        {"parnot", {}},
        {"vettori", {"nome_vettore", "indirizzo_vettore"}},
        {"aspetto_esteriore", {"aspetto_esteriore"}},
        {"testo_soll", {"Riga", "Testo"}},
        {"NomeMagaz", {"codice", "des"}},
        {"controllo", {"idcontrollo", "controllo_1", "controllo_2", "controllo_3", "controllo_4", "controllo_5",
                       "controllo_bil"}},
        {"mastri", {"idmastro", "Descrizione", "Tipo", "saldo_iniz", "prog_dare", "prog_avere", "saldo_finale"}},
        {"conti", {"idconto", "Descrizione", "idmastro", "Tipo", "saldo_iniz", "prog_dare", "prog_avere",
                   "saldo_finale"}},
        {"sottoconti", {"idsottoconto", "Descrizione", "idmastro", "idconto", "Tipo", "idmastroconto", "tipo2",
                        "saldo_iniz", "prog_dare", "prog_avere", "saldo_finale"}},
        {"bilancio_pers", {}},
        {"bilancio_pers_conti", {}},
        {"clienti", {"idcliente", "Descrizione", "descrizione2", "indirizzo", "citta", "Iva", "tipo_cliente", "Zona",
                     "agente1", "Cap", "provincia", "iva_estero", "cf", "pagamento", "banca", "abi", "cab", "provv1",
                     "test_provv1", "sconto1", "sconto2", "sconto3", "test_sconto", "listino", "data_ult_fatt",
                     "fido", "tel", "fax", "sconto_cassa", "cod_iva", "esente_iva", "iva_ridotta", "fatturato",
                     "fatturato_ap", "agente2", "iva_sospensione", "spese_bollo", "provv2", "test_provv2",
                     "Libero1", "libero2", "Note", "email", "nazione", "conto", "Tipo", "cellulare", "iban", "bic",
                     "a3", "riga_note"}},
        {"fornitori", {"idfornitore", "Descrizione", "descrizione2", "indirizzo", "citta", "Iva", "tipo_fornitore",
                       "Cap", "provincia", "iva_estero", "cf", "pagamento", "banca", "abi", "cab", "listino", "tel",
                       "fax", "Libero1", "Note", "email", "nazione", "esente_iva", "cod_iva", "data_nascita",
                       "comune_nascita", "provincia_nascita", "conto", "cellulare", "iban", "bic", "Tipo", "a3"}},
        {"destclienti", {"idcliente", "Numero", "dest1", "dest2", "dest3"}},
        {"destforn", {"idfornitore", "Numero", "dest1", "dest2", "dest3"}},
        {"codici_iva", {"ID", "codice_iva", "aliq_iva", "des_iva", "indetr_iva"}},
        {"codicepag", {"pag_des", "pag_tipo", "pag_rate", "pag_salto", "pag_scadenza", "pag_agosto_fm",
                       "pag_agosto_salta"}},
        {"dati", {"iddati", "riferimento", "testo1", "testo2", "testo3", "testo4"}},
        {"magazanag", {"codice", "codice_barre", "descrizione", "descrizione2", "descrizione3", "iva", "categoria",
                       "unita_mis", "codice_forn", "libero1", "libero2", "peso"}},
        {"magazlistini", {"codice", "numero", "listino"}},
        {"magazvalori", {"codice", "magazzino", "scarico", "val_scarico", "data_ult_vend", "es_finale",
                         "disponibilita", "ordinato", "impegnato"}},
        {"Mov_magazzino", {"idmov_magazzino", "tipo", "Data", "num_documento", "Codice", "Quantita", "Valore",
                           "cliente", "agente1", "agente2", "prov", "Zona", "tipo_cliente", "magazzino", "categoria",
                           "libero1", "libero2"}},
        {"componenti", {"codice", "categoria", "um"}},
        {"documenti", QStringList{"iddocumento", "offerta", "co", "bp", "bv", "fp", "FV", "br", "bb", "nc", "ordine",
                                  "bc", "RR", "data_of", "data_co", "data_bp", "data_bv", "data_bb", "data_br",
                                  "data_fp", "data_fv", "data_nc", "data_or", "data_bc", "data_rr", "test_fa",
                                  "cliente", "agente1", "agente2", "data_ordine", "data_consegna", "test_iva",
                                  "codice_iva", "sconto_cassa", "test_estero", "cambio", "valuta", "magazzino",
                                  "rif_mov_cont", "registro", "rif_ordine", "rif_fattura_riepilogativa",
                                  "rif_bolla_riepilogativa", "test_bv_riep", "pagamento", "riga_note",
                                  "destinazione_merce", "totale_merce", "importo_sconto_cassa",
                                  "totale_merce_meno_sc", "totale_fattura", "totale_provv1", "totale_provv2",
                                  "trasporto", "imballo", "varie", "spese_bollo", "spedizione", "porto",
                                  "nome_vettore", "indirizzo_vettore", "aspetto", "numero_colli", "peso_netto",
                                  "peso_lordo", "causale_trasporto", "ora_trasporto", "a4", "a9", "A1", "A2", "a3"} +
                          numerate("scadenza", 1, 4, "_data") + numerate("scadenza", 1, 4, "_importo")},
        {"documenti_righe", {"iddocumenti_riga", "iddocumento", "cod_art", "des_art", "Quantita", "prezzo",
                             "Sconto1", "sconto2", "sconto3", "importo", "Iva", "rif_mov_mag"}},
        {"documenti_iva", {"iddocumenti_iva", "iddocumento", "Codice", "Aliquota", "imponibile", "Iva"}},
        {"marche_registrazione", {"marca", "iddocumento"}},
        {"compo_doc", {"idcompo_doc", "carico", "data_carico", "uscita", "data_uscita", "entrata", "data_entrata",
                       "fornitore", "riga_note", "destinazione_merce"}},
        {"compo_doc_righe", {"idcompo_doc", "idcompo_doc_righe", "cod_art", "des_art", "Quantita", "prezzo",
                             "importo"}},
        {"scelta_moduli", {"documento", "nome"}},
        {"moduli", {"nome", "righe_bordi", "righe_colore_bordo", "righe", "colonne", "righe_x", "righe_y", "Test"}},
        {"modulo_campi", {}},  // checked in order below
        {"modulo_righe", {}},
        {"moduli2", {"nome", "num_colonne", "num_righe_testa", "num_righe_centro", "num_righe_coda", "riga_movimento",
                     "dimensione_riga_centro", "grossetto_riga_centro", "immagine"}},
        {"modulo2_righe", {"modulo", "numero", "tipo", "Riga", "dimensioni", "grossetto"}},
        {"agenda", {"codice", "Testo", "testortf"}},
        {"auto_prima_nota", QStringList{"Descrizione", "descrizione_mov"} + numerate("codice", 0, 13) +
                                numerate("descr_agg", 0, 13) + numerate("da", 0, 13)},
        {"beni_amm", {"idbeni_amm", "Descrizione", "Categoria", "classe", "Data", "num_doc", "importo",
                      "importo_gia_amm", "importo_amm", "percentuale", "test_riduzione", "Note", "righe",
                      "test_dimissione", "Test2", "data_dimissione", "note_dimissione"}},
        {"beni_amm_righe", {"idbeni_amm", "Numero", "anno", "costo", "perc_ordinario", "perc_rit_acc", "perc_totale",
                            "quota_ordinaria", "perc_anticipata", "quota_anticipata", "quota_totale", "quota_note",
                            "quota_test"}},
        {"bilancio_prev", QStringList{"codice"} + numerate("importo", 1, 12)},
        {"iva_acquisti", {"mese_registrazione", "numero_fattura", "data_fattura", "numero_prot", "fornitore",
                          "imponibile", "codice_iva", "importo_iva", "registro", "registro_numero_prot",
                          "data_registrazione", "Aliquota", "testivasospesa"}},
        {"iva_corrispettivi", {"mese_registrazione", "numero_doc", "imponibile", "codice_iva", "importo_iva",
                               "registro", "registro_num_doc", "data_registrazione", "Aliquota"}},
        {"iva_vendite", {"mese_registrazione", "numero_fattura", "data_fattura", "cliente", "imponibile", "codice_iva",
                         "importo_iva", "registro", "registro_numero_fattura", "data_registrazione", "Aliquota",
                         "testivasospesa"}},
        {"iva_sospesa", {"registro", "Numero", "data_fattura", "cliente", "registro_numero_data", "imponibile", "Iva",
                         "Totale", "Aliquota", "codice", "data_incasso"}},
        {"iva_sospesa_forn", {"idiva_sospesa_forn", "registro", "Numero", "data_fattura", "forn",
                              "registro_numero_data", "imponibile", "Iva", "Totale", "prot", "data_reg", "Aliquota",
                              "codice", "data_incasso"}},
        {"mov_contabili", {"idmov_cont", "data_reg", "num_doc", "data_doc", "rif", "Tipo", "des", "dare", "avere",
                           "num_prot", "Test", "registro", "conto", "partita", "conto_data_reg",
                           "data_reg_num_doc"}},
        {"ritenute_acconto", {"idritenute_acconto", "Data", "fornitore", "Soggetto", "non_soggetto", "Aliquota",
                              "Ritenuta", "Corrisposto", "Causale"}},
        {"saldi_iva", QStringList{"idsaldi_iva"} + numerate("saldo_iva_mese", 1, 13)},
        {"sca_cli_rd", {"idsca_cli_rd", "num_fatt", "data_fatt", "cliente", "importo", "scadenza", "data_pag"}},
        {"sca_cli_tr", {"idsca_cli_tr", "num_fatt", "data_fatt", "cliente", "importo", "scadenza", "Controllo"}},
        {"sca_forn", {"idsca_forn", "num_fatt", "data_fatt", "fornitore", "importo", "scadenza", "data_pag",
                      "Tipo"}},
        {"ssff", {"ss", "kk"}},
    };
    return t;
}

// Every column of parametri that a program reads or writes by name.
QStringList colonneParametri() {
    // The positional test requires each of these to stand among the first 116 columns of
    // parametri.
    return QStringList{"idparametri", "colore_sfondo", "carattere_stampa", "codice_iva_spese_trasporto",
                       "codice_iva_spese_imballo", "codice_iva_spese_varie", "codice_iva_spese_bollo"} +
           numerate("importo_rb", 1, 6) + numerate("bollo_rb", 1, 6) +
           QStringList{"importo_liquidazione_iva", "test_iva_accessori", "mostra_toolbar", "mostra_barra_stato",
                       "inserimento_codice_barre", "inserimento_quantita", "segnala_fuori_scorta",
                       "segnala_fuori_esistenza", "segnala_fuori_disponibilita", "mostra_scheda_visual",
                       "mostra_scheda_varia", "registra_nota_credito_scad", "dimensioni_carattere", "lunghezza_modulo",
                       "mostra_agenda", "precarica_emdoc", "scarico_nota_credito", "salto_righe_soll",
                       "imposta_stampante", "max_ricerca", "des_precedenti", "completamento_automatico",
                       "test_telefono", "test_porta", "test_numero_telefono", "test_iva_spese_varie", "giorni_backup",
                       "test_immagine", "formato_immagine", "mostra_listbar", "test_immagine_sfondo",
                       "test_immagine_sfondo_listbar", "tipo_toolbar", "test_impostazioni", "test_connessione_diretta",
                       "test_excel", "Zoom", "accesso_linea", "telef_anteporre", "telef_escluso", "rif_controp",
                       "percorso_immagine", "percorso_immagine_sfondo", "percorso_excel", "Margine_alto",
                       "Margine_sinistro", "orientamento", "test_stampa_immediata", "numero_dec",
                       "numero_dec_distinta_base", "test_indetraibile", "test_suono", "sfondo_finestra", "NOTES",
                       "numero_copie", "A1", "A16", "a31", "a3", "A4", "A5", "A6", "a7", "a8", "a17", "a18", "a36",
                       "sottoconto_pagamento"} +
           numerate("a", 21, 28);
}

// The layout loader's columns, in the order the seeding copies them by position.
const QStringList kModuloCampi{"modulo", "numero", "campo_linea", "testa_coda", "campo_x", "campo_y",
                               "campo_larghezza", "campo_altezza", "campo_font", "campo_dim", "campo_g", "campo_s",
                               "campo_c", "campo_colore", "campo_bordi", "campo_all", "campo_colore_bordo",
                               "campo_colore_sfondo", "campo_codice_testo", "immagine", "immagine_percorso",
                               "campo_codice", "campo_testo", "linea_x1", "linea_y1", "linea_x2", "linea_y2",
                               "linea_spessore", "linea_colore"};
// Both lists are compared whole and in order, ignoring letter case, against the database's
// columns.
const QStringList kModuloRighe{"modulo", "numero", "riga_larghezza", "riga_font", "riga_dim", "riga_g", "riga_s",
                               "riga_c", "riga_colore", "riga_all", "riga_colore_sfondo", "riga_codice_testo",
                               "riga_codice", "riga_testo"};

// Columns the programs read with a Null test, so the model may leave them Null.
const QSet<QString> kPossonoEssereNull{"documenti.data_ordine", "documenti.data_consegna",
                                       "clienti.data_ult_fatt"};

// Ids the database fills itself, for tables whose rows are added without one.
const QList<std::pair<QString, QString>> kIdAutomatici{{"iva_acquisti", "idiva_acquisti"},
                                                       {"iva_corrispettivi", "idiva_corrispettivi"},
                                                       {"iva_vendite", "idiva_vendite"},
                                                       {"iva_sospesa", "idiva_sospesa"}};

// The test parameter: which of the two databases a ModelloTest case runs against.
enum class Motore { Sqlite, Postgres };

QString chiave(const QString& tabella, const QString& colonna) {
    // Lower-casing makes the keys match regardless of spelling: "clienti" and "Data_Ult_Fatt" give
    // "clienti.data_ult_fatt".
    return (tabella + "." + colonna).toLower();
}

// The two databases of the run: a copy of the file the build produced, and a PostgreSQL
// database with a name of its own, dropped at the end.
struct Basi {
    // Holds the SQLite copy; the directory and the copy go away when Basi is destroyed.
    QTemporaryDir cartella;
    // Stays empty until preparaPg builds a name, and chiudi drops a server database only when it
    // is set.
    QString nomePg;
    QString erroreSqlite;
    QString errorePg;  // empty when the server database is ready
    // True only once the server database exists and the model has loaded into it.
    bool pgPronto = false;
    // Makes the server attempt happen once; later PostgreSQL tests reuse pgPronto and errorePg.
    bool pgProvato = false;

    // Returns the connection even if it failed to open; callers check isOpen and read lastError.
    // The timeout stops a missing server from stalling the run.
    static QSqlDatabase pgServer(const QString& nomeConnessione, const QString& database) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", nomeConnessione);
        prova_supporto::indirizzoServer(db, database);
        db.setConnectOptions("connect_timeout=10");
        db.open();
        return db;
    }

    void prepara() {
        // SQLite: the embedded model exactly as the build leaves it beside the programs.
        const QString file = cartella.filePath("modello.mdf");
        // On a failed copy the open is skipped, but the connection is still registered, so chiudi
        // can remove it either way.
        if (!QFile::copy(QStringLiteral(MODELLO_MDF), file)) erroreSqlite = "modello.mdf non generato dalla build";
        QSqlDatabase s = QSqlDatabase::addDatabase("QSQLITE", "test_modello_sqlite");
        s.setDatabaseName(file);
        if (erroreSqlite.isEmpty() && !s.open()) erroreSqlite = s.lastError().text();
    }

    // Made on the first PostgreSQL test only, so a run of the SQLite cases needs no server.
    void preparaPg() {
        if (pgProvato) return;
        pgProvato = true;
        // With no server configured, the error is recorded and no database name is made, so chiudi
        // drops nothing.
        if (prova_supporto::serverPg().isEmpty()) {
            errorePg = "TEST_PG_SERVER non impostato";
            return;
        }
        // The process id plus a random 32-bit value in 8 hex digits keeps parallel runs on one
        // server apart. The name has only lowercase letters, digits and underscores, so it goes
        // into SQL unquoted.
        nomePg = QString("modello_test_%1_%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
        {
            // The admin handle lives in its own block so it is destroyed before removeDatabase
            // removes its connection.
            QSqlDatabase admin = pgServer("test_modello_admin", "postgres");
            if (!admin.isOpen()) {
                errorePg = admin.lastError().text();
            } else {
                QSqlQuery q(admin);
                if (!q.exec("CREATE DATABASE " + nomePg)) errorePg = q.lastError().text();
            }
        }
        QSqlDatabase::removeDatabase("test_modello_admin");
        // A failed connect or CREATE DATABASE leaves errorePg set, and the model load is not
        // attempted.
        if (!errorePg.isEmpty()) return;
        QSqlDatabase p = pgServer("test_modello_pg", nomePg);
        if (!p.isOpen()) {
            errorePg = p.lastError().text();
            return;
        }
        QString errore;
        // The model is loaded into the new, empty database; any error ends up in errorePg and
        // keeps pgPronto false.
        if (!modello::creaModello(p, true, &errore)) errorePg = "creaModello: " + errore;
        pgPronto = errorePg.isEmpty();
    }

    void chiudi() {
        // database(name, false) fetches the connection without reopening it, so only connections
        // already made are closed.
        QSqlDatabase::database("test_modello_sqlite", false).close();
        QSqlDatabase::removeDatabase("test_modello_sqlite");
        QSqlDatabase::database("test_modello_pg", false).close();
        QSqlDatabase::removeDatabase("test_modello_pg");
        // Empty when no server was tried or no name was made, so there is nothing to drop.
        if (nomePg.isEmpty()) return;
        {
            QSqlDatabase admin = pgServer("test_modello_admin", "postgres");
            QSqlQuery q(admin);
            // WITH (FORCE) ends sessions still attached, so the drop does not fail on a lingering
            // connection.
            q.exec("DROP DATABASE IF EXISTS " + nomePg + " WITH (FORCE)");
        }
        QSqlDatabase::removeDatabase("test_modello_admin");
    }
};

// Lives from SetUpTestSuite to TearDownTestSuite and is shared by every ModelloTest case.
std::unique_ptr<Basi> basi;

class ModelloTest : public ::testing::TestWithParam<Motore> {
protected:
    static void SetUpTestSuite() {
        basi = std::make_unique<Basi>();
        // Only the SQLite side is prepared here; the server side waits for the first PostgreSQL
        // case.
        basi->prepara();
    }
    static void TearDownTestSuite() {
        basi->chiudi();
        basi.reset();
    }

    void SetUp() override {
        if (pg()) {
            // The first PostgreSQL case builds the server database; later ones find pgProvato set
            // and return at once.
            basi->preparaPg();
            if (!basi->pgPronto) {
                // When the run demands PostgreSQL, an unavailable server is a failure; otherwise
                // the case is skipped.
                if (prova_supporto::pgObbligatorio())
                    FAIL() << "PostgreSQL richiesto ma non disponibile: " << basi->errorePg.toStdString();
                GTEST_SKIP() << "PostgreSQL non disponibile: " << basi->errorePg.toStdString();
            }
            db_ = QSqlDatabase::database("test_modello_pg");
        } else {
            // A missing or unopenable SQLite copy fails every SQLite case with the recorded
            // reason.
            ASSERT_TRUE(basi->erroreSqlite.isEmpty()) << basi->erroreSqlite.toStdString();
            db_ = QSqlDatabase::database("test_modello_sqlite");
        }
        ASSERT_TRUE(db_.isOpen());
    }

    // Tests that write do so inside a transaction rolled back at the end, so every test
    // sees the model as shipped.
    void TearDown() override {
        // Rolls back only when inizia started a transaction, so read-only tests leave the
        // connection alone.
        if (transazione_) db_.rollback();
    }

    // Records whether the transaction began, so TearDown knows to roll it back.
    bool inizia() { return transazione_ = db_.transaction(); }

    bool pg() const { return GetParam() == Motore::Postgres; }

    // The columns of a table in the database, in their order, as the server spells them.
    QSqlRecord record(const QString& tabella) const { return db_.record(pg() ? tabella.toLower() : tabella); }

    // Empty when the table does not exist; the first test uses that to report a missing table.
    QStringList colonneDb(const QString& tabella) const {
        QStringList l;
        const QSqlRecord r = record(tabella);
        for (int i = 0; i < r.count(); ++i) l << r.fieldName(i);
        return l;
    }

    // Matching ignores case because PostgreSQL folds unquoted names to lowercase while SQLite
    // keeps their spelling. Returns -1 when the name is absent.
    static int posizione(const QStringList& colonne, const QString& nome) {
        for (int i = 0; i < colonne.size(); ++i)
            if (colonne[i].compare(nome, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }

    // Without values the text runs as is. With values it is prepared and bound by position in
    // order. A failure is a non-fatal expectation, and the query is still returned, so a following
    // next() simply finds no row.
    QSqlQuery esegui(const QString& sql, const QVariantList& valori = {}) {
        QSqlQuery q(db_);
        bool ok = false;
        if (valori.isEmpty()) {
            ok = q.exec(sql);  // also statements the server cannot prepare (SAVEPOINT)
        } else {
            q.prepare(sql);
            for (const QVariant& v : valori) q.addBindValue(v);
            ok = q.exec();
        }
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q;
    }

    // Returns the first column of the first row, or -1 when there is no row. For example, asking
    // for the colonne of a missing layout gives -1, which then cannot match a count of 0.
    int conta(const QString& sql, const QVariantList& valori = {}) {
        QSqlQuery q = esegui(sql, valori);
        return q.next() ? q.value(0).toInt() : -1;
    }

    QSqlDatabase db_;
    bool transazione_ = false;
};

TEST_P(ModelloTest, OgniTabellaEColonnaNominataEsiste) {
    QStringList tabelleDb = db_.tables();
    // The database must hold exactly 55 tables, and the written list must name 55, so an extra or
    // missing table on either side shows up.
    EXPECT_EQ(tabelleDb.size(), 55);
    EXPECT_EQ(tabelleAttese().size(), 55u);
    QStringList mancanti;
    for (const TabellaAttesa& t : tabelleAttese()) {
        const QStringList presenti = colonneDb(t.nome);
        // A table with no columns reported is taken as absent.
        if (presenti.isEmpty()) {
            mancanti << t.nome;
            continue;
        }
        QStringList attese = t.colonne;
        // These three tables have their columns listed apart, so the empty entry is replaced here.
        if (QString(t.nome) == "parametri") attese = colonneParametri();
        if (QString(t.nome) == "modulo_campi") attese = kModuloCampi;
        if (QString(t.nome) == "modulo_righe") attese = kModuloRighe;
        for (const QString& c : attese)
            if (posizione(presenti, c) < 0) mancanti << QString(t.nome) + "." + c;
    }
    EXPECT_TRUE(mancanti.isEmpty()) << "mancano: " << mancanti.join(", ").toStdString();
}

// The seeding of a new company copies these tables by column position.
TEST_P(ModelloTest, LeTabelleCopiatePerPosizioneHannoLeColonneAlPosto) {
    const QStringList parametri = colonneDb("parametri");
    // At least 116 columns, with every named one inside positions 0 to 115, so the positional copy
    // reaches each of them.
    EXPECT_GE(parametri.size(), 116);
    for (const QString& c : colonneParametri()) {
        const int p = posizione(parametri, c);
        EXPECT_TRUE(p >= 0 && p <= 115) << "parametri." << c.toStdString() << " in posizione " << p;
    }
    // Tables whose columns are not named are checked only for having enough columns for the copy.
    EXPECT_GE(colonneDb("parnot").size(), 36);
    EXPECT_GE(colonneDb("bilancio_pers").size(), 6);
    EXPECT_GE(colonneDb("bilancio_pers_conti").size(), 6);

    // Lowercases a copy of the list so that the server's folded names compare equal to the listed
    // spelling.
    auto minuscole = [](QStringList l) {
        for (QString& s : l) s = s.toLower();
        return l;
    };
    EXPECT_EQ(minuscole(colonneDb("modulo_campi")), minuscole(kModuloCampi));
    EXPECT_EQ(minuscole(colonneDb("modulo_righe")), minuscole(kModuloRighe));

    // moduli: 7 columns are copied; at most one column the printer reads may stand
    // eighth, and then a copied layout gets its default there.
    const QStringList moduli = colonneDb("moduli");
    ASSERT_FALSE(moduli.isEmpty());
    EXPECT_EQ(moduli[0].toLower(), "nome");
    QString ottava;
    // Each of the eight must lie within the first eight positions; the one at index 7, if any, is
    // remembered.
    for (const char* c : {"nome", "righe_bordi", "righe_colore_bordo", "righe", "colonne", "righe_x", "righe_y", "Test"}) {
        const int p = posizione(moduli, c);
        EXPECT_TRUE(p >= 0 && p <= 7) << c;
        if (p == 7) ottava = c;
    }
    // When a read column sits eighth, a row with only the first 7 columns is inserted, as a copy
    // would make it, and the eighth must then have received a default.
    if (!ottava.isEmpty()) {
        ASSERT_TRUE(inizia());
        QStringList prime = moduli.mid(0, 7);
        QStringList segnaposto(7, "?");
        QVariantList valori{"@@prova"};
        // Columns 1 to 6 get an empty text or a zero by their type; "@@prova" is the layout name
        // looked up next.
        for (int i = 1; i < 7; ++i) valori << (record("moduli").field(i).metaType().id() == QMetaType::QString ? QVariant("") : QVariant(0));
        esegui("INSERT INTO moduli (" + prime.join(", ") + ") VALUES (" + segnaposto.join(", ") + ")", valori);
        QSqlQuery q = esegui("SELECT " + ottava + " FROM moduli WHERE nome = ?", {"@@prova"});
        ASSERT_TRUE(q.next());
        EXPECT_FALSE(q.value(0).isNull()) << "moduli." << ottava.toStdString() << " senza valore predefinito";
    }
}

// A row added with only its required columns reads back '' and 0 everywhere, except the
// few columns the programs read with a Null test and the ids the database fills.
TEST_P(ModelloTest, UnaRigaNuovaHaValoriPredefinitiNonNull) {
    // Every table is emptied below, so the transaction must exist for TearDown to restore the
    // shipped rows.
    ASSERT_TRUE(inizia());
    QSet<QString> automatici;
    for (const auto& [t, c] : kIdAutomatici) automatici << chiave(t, c);
    for (const QString& tabella : db_.tables()) {
        SCOPED_TRACE(tabella.toStdString());
        const QSqlRecord r = record(tabella);
        QStringList nomi, segnaposto;
        QVariantList valori;
        for (int i = 0; i < r.count(); ++i) {
            const QSqlField f = r.field(i);
            // Only the fields the driver reports as Required get a value; the others are left to
            // their defaults, which are what this test checks.
            if (f.requiredStatus() != QSqlField::Required) continue;
            nomi << f.name();
            segnaposto << "?";
            valori << (f.metaType().id() == QMetaType::QString ? QVariant("k1") : QVariant(7));
        }
        // Emptying the table first makes the inserted row the only one that SELECT * can return.
        esegui("DELETE FROM " + tabella);
        // A table with no required column gets a row of defaults alone.
        esegui(nomi.isEmpty() ? "INSERT INTO " + tabella + " DEFAULT VALUES"
                              : "INSERT INTO " + tabella + " (" + nomi.join(", ") + ") VALUES (" +
                                    segnaposto.join(", ") + ")",
               valori);
        QSqlQuery q = esegui("SELECT * FROM " + tabella);
        ASSERT_TRUE(q.next());
        const QSqlRecord letto = q.record();
        for (int i = 0; i < letto.count(); ++i) {
            const QString nome = letto.fieldName(i);
            const QString k = chiave(tabella, nome);
            // The given columns and the ones allowed to be Null are skipped; every other column
            // must be non-Null.
            if (kPossonoEssereNull.contains(k) || nomi.contains(nome, Qt::CaseInsensitive)) continue;
            const QVariant v = letto.value(i);
            ASSERT_FALSE(v.isNull()) << k.toStdString() << " è Null";
            // Ids the database fills only need to be non-Null; their value is not fixed.
            if (automatici.contains(k)) continue;
            // The role that wrote a mark: the server fills it with the session's user; the
            // embedded engine has no roles.
            if (k == "marche_registrazione.ruolo") {
                QString chi;
                // On SQLite the query is a default one, so next() finds nothing and the role must
                // read back as an empty text.
                if (QSqlQuery q = pg() ? esegui("SELECT session_user") : QSqlQuery(); q.next())
                    chi = q.value(0).toString();
                EXPECT_EQ(v.toString(), chi);
                continue;
            }
            // A column both declared and read as text must be empty; anything else must convert to
            // 0.0.
            if (v.metaType().id() == QMetaType::QString && r.field(i).metaType().id() == QMetaType::QString)
                EXPECT_EQ(v.toString(), "") << k.toStdString();
            else
                EXPECT_EQ(v.toDouble(), 0.0) << k.toStdString();
        }
    }
}

TEST_P(ModelloTest, LeTabelleSenzaChiaveDelArchivioNumeranoLeRighe) {
    ASSERT_TRUE(inizia());
    // Two rows are added with no id; both must get one, and the two ids must differ.
    for (const auto& [tabella, id] : kIdAutomatici) {
        esegui("INSERT INTO " + tabella + " (imponibile) VALUES (10)");
        esegui("INSERT INTO " + tabella + " (imponibile) VALUES (20)");
        // Ordering by imponibile (10, then 20) fixes which row is read first.
        QSqlQuery q = esegui("SELECT " + id + " FROM " + tabella + " ORDER BY imponibile");
        ASSERT_TRUE(q.next());
        const QVariant primo = q.value(0);
        ASSERT_TRUE(q.next());
        EXPECT_FALSE(primo.isNull()) << tabella.toStdString();
        EXPECT_NE(primo.toLongLong(), q.value(0).toLongLong()) << tabella.toStdString();
    }
}

// Codes and keys compare without regard to letter case, as the programs spell them
// freely; a key differing only in case is the same key.
TEST_P(ModelloTest, ChiaviECodiciIgnoranoMaiuscole) {
    struct Caso {
        const char* tabella;
        const char* colonna;
        // Whether a second key that differs only in case must be refused.
        bool unica;
    };
    const Caso casi[] = {{"magazanag", "codice", true},        {"prog", "idprog", true},
                         {"dati_azienda", "archivio", true},     {"scelta_moduli", "documento", true},
                         {"codici_iva", "codice_iva", false},    {"magazlistini", "codice", false},
                         {"moduli", "nome", true}};
    ASSERT_TRUE(inizia());
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.tabella) + "." + c.colonna);
        const QString t = c.tabella;
        // "Vite-Inox 8" is stored and then found through "vITE-iNOX 8", with every letter's case
        // flipped.
        esegui("INSERT INTO " + t + " (" + c.colonna + ") VALUES (?)", {"Vite-Inox 8"});
        EXPECT_EQ(conta("SELECT COUNT(*) FROM " + t + " WHERE " + c.colonna + " = ?", {"vITE-iNOX 8"}), 1);
        if (c.unica) {
            QSqlQuery q(db_);
            // A refused statement aborts a PostgreSQL transaction: try it under a savepoint.
            esegui("SAVEPOINT doppione");
            q.prepare("INSERT INTO " + t + " (" + c.colonna + ") VALUES (?)");
            q.addBindValue("VITE-INOX 8");
            EXPECT_FALSE(q.exec()) << "chiave ripetuta accettata";
            // Returning to the savepoint clears the refused insert, so the rest of the transaction
            // can go on.
            esegui("ROLLBACK TO SAVEPOINT doppione");
        }
    }
    // LIKE ignores case too. The count of 1 also shows that the upper-case duplicate was not
    // stored.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM magazanag WHERE codice LIKE ?", {"%inox%"}), 1);
}

// The programs compare number columns with quoted texts (warehouse ' 1', price list
// ' 1', receipt key '100042'); the columns must be numbers for that to work.
TEST_P(ModelloTest, ColonneNumericheConfrontateConTestiTraApici) {
    ASSERT_TRUE(inizia());
    esegui("INSERT INTO magazlistini (codice, numero, listino) VALUES ('A1', 1, 12.5)");
    esegui("INSERT INTO magazvalori (codice, magazzino, es_finale) VALUES ('A1', 1, 3)");
    esegui("INSERT INTO documenti (iddocumento, RR) VALUES (5, ?)", {"100042"});
    esegui("INSERT INTO sottoconti (idsottoconto, saldo_finale) VALUES (7, 12.3456)");
    esegui("INSERT INTO destclienti (idcliente, numero, dest1) VALUES (7, 1, 'Via Roma')");
    // ' 1', with its leading blank, equals 1 only when numero is numeric; a text comparison would
    // not match. 'a1' also finds 'A1'.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM magazlistini WHERE codice = ? AND numero = ?", {"a1", " 1"}), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM magazvalori WHERE codice = ? AND magazzino = ?", {"A1", " 1"}), 1);
    // RR was written from the text "100042" and must compare equal to that text.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM documenti WHERE rr = ?", {"100042"}), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM destclienti WHERE idcliente = ? AND numero = ?", {" 7", " 1"}), 1);
    // idsottoconto is compared with ' 7'; the join with documenti also brings back the RR written
    // above.
    QSqlQuery q = esegui("SELECT saldo_finale, RR FROM sottoconti, documenti WHERE idsottoconto = ?", {" 7"});
    ASSERT_TRUE(q.next());
    EXPECT_NEAR(q.value(0).toDouble(), 12.3456, 1e-9);
    // RR reads back as the number 100042, not as text.
    EXPECT_EQ(q.value(1).toLongLong(), 100042);
}

// The importer writes the numbers it reads from archive texts as doubles, ids included,
// and 16- or 32-bit integers elsewhere; the columns take them as they come.
TEST_P(ModelloTest, ColonneAccettanoIValoriDellImportatore) {
    ASSERT_TRUE(inizia());
    // The id arrives as the double 51.0 and must read back as the integer 51.
    esegui("INSERT INTO mastri (idmastro, Descrizione, saldo_iniz) VALUES (?, ?, ?)", {51.0, "Crediti", 1234.5});
    esegui("INSERT INTO codici_iva (ID, codice_iva, aliq_iva, indetr_iva) VALUES (?, ?, ?, ?)",
           {7.0, "  4", 4.5, QVariant::fromValue<qint16>(-1)});
    // 110000 does not fit in 16 bits, so prnumero must hold at least a 32-bit value.
    esegui("INSERT INTO prog (idprog, prnumero) VALUES (?, ?)", {"v", QVariant::fromValue<qint32>(110000)});
    QSqlQuery q = esegui("SELECT idmastro, saldo_iniz, aliq_iva, indetr_iva, codice_iva, prnumero "
                         "FROM mastri, codici_iva, prog");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), 51);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 1234.5);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 4.5);
    EXPECT_EQ(q.value(3).toInt(), -1);
    EXPECT_EQ(q.value(4).toString(), "  4");  // texts keep their blanks
    EXPECT_EQ(q.value(5).toInt(), 110000);
}

TEST_P(ModelloTest, RigheStandardDelModello) {
    QSqlQuery azienda = esegui("SELECT * FROM dati_azienda");
    ASSERT_TRUE(azienda.next());
    // The model carries exactly one company row, named "modello", whose anno text must parse as an
    // integer.
    EXPECT_EQ(azienda.value("archivio").toString(), "modello");
    bool annoNumerico = false;
    azienda.value("anno").toString().toInt(&annoNumerico);
    EXPECT_TRUE(annoNumerico);
    EXPECT_FALSE(azienda.next());

    // The counter-sale program reads every setting of row 1 and the texts of row 2
    // without a Null test.
    QSqlQuery par = esegui("SELECT * FROM parametri ORDER BY idparametri");
    // Rows 1 and 2 must be the only ones, with no Null in any column of either.
    for (int atteso : {1, 2}) {
        ASSERT_TRUE(par.next());
        EXPECT_EQ(par.value("idparametri").toInt(), atteso);
        for (int i = 0; i < par.record().count(); ++i)
            EXPECT_FALSE(par.value(i).isNull()) << "parametri riga " << atteso << ": "
                                                << par.record().fieldName(i).toStdString();
    }
    EXPECT_FALSE(par.next());

    // The counters come with a new company's seeding.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM prog"), 0);

    // A receipt layout of each family, and the counter receipt's choice names one of them.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM moduli WHERE nome = 'Ricevuta'"), 1);
    // There is one modulo_righe row per column of the Ricevuta layout; if that layout is missing,
    // conta returns -1 and the check fails.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM modulo_righe WHERE modulo = 'Ricevuta'"),
              conta("SELECT colonne FROM moduli WHERE nome = 'Ricevuta'"));
    EXPECT_GT(conta("SELECT COUNT(*) FROM modulo_campi WHERE modulo = 'Ricevuta'"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM moduli2 WHERE nome = 'Scontrino'"), 1);
    // A Scontrino layout has one row for each head and tail line: num_righe_testa +
    // num_righe_coda.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM modulo2_righe WHERE modulo = 'Scontrino'"),
              conta("SELECT num_righe_testa + num_righe_coda FROM moduli2 WHERE nome = 'Scontrino'"));
    QSqlQuery scelta = esegui("SELECT nome FROM scelta_moduli WHERE documento = 'rr'");
    ASSERT_TRUE(scelta.next());
    // The counter receipt ('rr') must choose the type 2 Scontrino layout.
    EXPECT_EQ(scelta.value(0).toString(), "tipo 2 - Scontrino");
}

INSTANTIATE_TEST_SUITE_P(Motori, ModelloTest, ::testing::Values(Motore::Sqlite, Motore::Postgres),
                         [](const ::testing::TestParamInfo<Motore>& i) {
                             return i.param == Motore::Sqlite ? "SQLite" : "PostgreSQL";
                         });

// The shipped file is built in the engine's own order of texts, so any SQLite tool finds
// it whole, and it carries no mark of the every-letter order that a program would put
// back at its open.
TEST(FileModello, NellOrdineDelMotore) {
    QTemporaryDir cartella;
    const QString copia = cartella.filePath("modello.mdf");
    // The checks run on a copy, so the shipped file is never opened for writing.
    ASSERT_TRUE(QFile::copy(QStringLiteral(MODELLO_MDF), copia));
    // sqliteGrezzo runs the statement on the raw file, and integrity_check must answer "ok".
    EXPECT_EQ(prova_supporto::sqliteGrezzo(copia, "PRAGMA integrity_check"), "ok");
    EXPECT_NE(prova_supporto::sqliteGrezzo(copia, "PRAGMA user_version"), "1");
}

// The description itself, and the all-or-nothing load.
TEST(Descrizione, TabelleEColonneDallaDescrizione) {
    // The description must load without error and list 55 tables.
    EXPECT_EQ(modello::erroreDescrizione(), "");
    EXPECT_EQ(modello::tabelle().size(), 55);
    // Table lookup ignores case, and an unknown table gives no columns.
    EXPECT_EQ(modello::colonne("PARAMETRI"), modello::colonne("parametri"));
    EXPECT_TRUE(modello::colonne("nessuna").isEmpty());
    const QStringList pg = modello::istruzioniSchema(true);
    ASSERT_FALSE(pg.isEmpty());
    // The server's statements begin by enabling citext.
    EXPECT_EQ(pg.first(), "CREATE EXTENSION IF NOT EXISTS citext");
    // The server's model has, besides its extension, the functions of the marks.
    EXPECT_EQ(modello::istruzioniSchema(false).size(),
              pg.size() - 1 - db::amministrazione::istruzioniFunzioniMarche().size());
}

TEST(Descrizione, UnCaricamentoFallitoNonLasciaNulla) {
    QTemporaryDir cartella;
    QString errore;
    {
        // The connection lives in its own block so the handle is gone before removeDatabase.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "test_modello_fallito");
        db.setDatabaseName(cartella.filePath("occupato.mdf"));
        ASSERT_TRUE(db.open());
        // A table of the model's already exists, so loading the model into this file must fail.
        QSqlQuery(db).exec("CREATE TABLE ssff (x INTEGER)");
        EXPECT_FALSE(modello::creaModello(db, false, &errore));
        // After the failed load only the table that was there before remains: nothing of the model
        // is left.
        EXPECT_EQ(db.tables(), QStringList{"ssff"});
        db.close();
    }
    QSqlDatabase::removeDatabase("test_modello_fallito");
    // The error names the statement that failed.
    EXPECT_TRUE(errore.contains("CREATE TABLE ssff")) << errore.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    // The application object is built before gtest starts and lives through RUN_ALL_TESTS, so the
    // Qt SQL drivers the tests use run under it.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
