// The print entry end to end: a posted receipt printed on the model's layouts, the
// preview of an unposted sale, the stops of the entry's handler, the euro question, the
// component documents, and the counter window's own commands.
#include "stampa_prova.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

#include "piattaforma/stampa/motore_stampa.h"
#include "piattaforma/ui/campi.h"
#include "sellora/stampa/antep.h"
#include "sellora/stampa/moduli.h"
#include "sellora/stampa/stampamodulo.h"
#include "sellora/vendita/docdoc.h"
#include "sellora/vendita/documento.h"
#include "sellora/vendita/registrazione.h"
#include "sellora/vendita/riga.h"
#include "tests/supporto/staffetta.h"

using namespace prova_stampa;
using sellora::ANTEP;
using sellora::Stato;
using sellora::StatoStampa;
namespace st = sellora::stampa;

namespace {

// The texts of every page of a document, joined.
QString testi(const ::stampa::Documento& d)
{
    QStringList t;
    for (const ::stampa::Pagina& p : d.pagine)
        t << d.testi(p.numero);
    return t.join(QLatin1Char('\n'));
}

class Stampa : public SuMotore {
protected:
    void SetUp() override
    {
        SuMotore::SetUp();
        ::stampa::impostaInvioStampante([this](const ::stampa::Documento& d, QPrinter&) {
            stampati << d;
            return true;
        });
        if (ANTEP* f = ANTEP::esistente(); f && f->caricata())
            f->command3->click();
    }
    void TearDown() override
    {
        ::stampa::impostaInvioStampante({});
        SuMotore::TearDown();
    }

    // The database road of one copy, as "&Stampa e registra" hands it over.
    void stampaRegistrato(qint32 id, const char* tipo = "rr")
    {
        Stato.id_doc = id;
        Stato.tipo_doc = QString::fromLatin1(tipo);
        Stato.prefisso_modulo = 0;
        Stato.modo_anteprima = 0;
        Stato.stampa_da_video = 0;
        sellora::stampamodulo();
    }

    QList<::stampa::Documento> stampati;
};

}  // namespace

TEST_P(Stampa, LaRicevutaRegistrataSiStampaSuiModuliDelModello)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    ASSERT_TRUE(n.apriStato());
    Stato.DatiAzienda.Descrizione = QStringLiteral("Cartoleria Verdi");
    const qint32 id = registraRicevuta(n, 42);

    // The counter receipt's own layout: the text lines of "Scontrino".
    stampaRegistrato(id);
    EXPECT_TRUE(ui::prova::messaggi().isEmpty()) << testiMessaggi().join('|').toStdString();
    ASSERT_EQ(stampati.size(), 1);
    const QString t2 = testi(stampati[0]);
    EXPECT_TRUE(t2.contains(QStringLiteral("Cartoleria Verdi"))) << t2.toStdString();
    EXPECT_TRUE(t2.contains(QStringLiteral("Ricevuta n. 42"))) << t2.toStdString();
    EXPECT_TRUE(t2.contains(QStringLiteral("15/03/2011")));
    EXPECT_TRUE(t2.contains(QStringLiteral("PENNA BLU")));
    EXPECT_TRUE(t2.contains(QStringLiteral("OFFERTA DEL GIORNO")));
    EXPECT_TRUE(t2.contains(QStringLiteral("4,75")));
    EXPECT_EQ(StatoStampa.famiglia_modulo, 2);

    // The document's own graphic layout.
    n.sql(QStringLiteral("update documenti set a4 = 'tipo 1 - Ricevuta' where iddocumento = ?"), {id});
    stampaRegistrato(id);
    ASSERT_EQ(stampati.size(), 2);
    const QString t1 = testi(stampati[1]);
    EXPECT_TRUE(t1.contains(QStringLiteral("Cartoleria Verdi"))) << t1.toStdString();
    EXPECT_TRUE(t1.contains(QStringLiteral("PENNA BLU")));
    EXPECT_TRUE(t1.contains(QStringLiteral("Totale EUR")));
    EXPECT_TRUE(t1.contains(QStringLiteral("4,75")));
    EXPECT_EQ(StatoStampa.famiglia_modulo, 1);
    EXPECT_TRUE(ui::prova::messaggi().isEmpty()) << testiMessaggi().join('|').toStdString();
}

// An amount wider than its field, on both of the model's layouts: never cut digits. On
// the text lines of "Scontrino" the row's amount (10 wide) prints as marks while the
// total (14 wide) prints whole; on "Ricevuta" an amount wider than its column does too.
TEST_P(Stampa, ImportoPiuLargoDelCampoStampatoComeSegni)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    ASSERT_TRUE(n.apriStato());
    auto registra = [&](int numero, double prezzo) {
        auto conn = n.apri();
        vendita::Documento doc;
        QString errore;
        EXPECT_TRUE(prova_vendita::caricaCodiciIva(doc, *conn, &errore)) << errore.toStdString();
        const QList<vendita::RigaElenco> righe{
            vendita::componiRiga(QStringLiteral("A100"), QStringLiteral("PENNA BLU"), 1, prezzo, 0)};
        vendita::DatiRegistrazione dati;
        dati.numero = numero;
        dati.data = QStringLiteral("15/03/2011");
        dati.pagamento = QStringLiteral("Contanti");
        QString id;
        EXPECT_TRUE(vendita::registra(*conn, doc, righe, dati, &id)) << testiMessaggi().join('|').toStdString();
        return id.toInt();
    };
    auto riga = [](const QString& testo, const char* contiene) {
        for (const QString& r : testo.split(QLatin1Char('\n')))
            if (r.contains(QLatin1String(contiene)))
                return r;
        return QString();
    };

    const qint32 id = registra(7, 12345678.92);
    stampaRegistrato(id);
    ASSERT_EQ(stampati.size(), 1);
    const QString t2 = testi(stampati[0]);
    EXPECT_TRUE(riga(t2, "PENNA BLU").contains(QStringLiteral(" **********"))) << t2.toStdString();
    EXPECT_FALSE(t2.contains(QStringLiteral("12345678,9"))) << t2.toStdString();
    EXPECT_TRUE(riga(t2, "TOTALE").contains(QStringLiteral("12.345.678,92"))) << t2.toStdString();

    const qint32 grande = registra(8, 123456789012.34);
    n.sql(QStringLiteral("update documenti set a4 = 'tipo 1 - Ricevuta' where iddocumento in (?, ?)"), {id, grande});
    stampaRegistrato(id);
    stampaRegistrato(grande);
    ASSERT_EQ(stampati.size(), 3);
    EXPECT_TRUE(testi(stampati[1]).contains(QStringLiteral("12.345.678,92"))) << testi(stampati[1]).toStdString();
    const QStringList celle = stampati[2].testi(1);
    EXPECT_FALSE(celle.join(QLatin1Char('|')).contains(QStringLiteral("456.789"))) << celle.join('|').toStdString();
    const auto segni = std::find_if(celle.begin(), celle.end(), [](const QString& c) {
        return c.size() > 3 && c == QString(c.size(), QLatin1Char('*'));
    });
    EXPECT_NE(segni, celle.end()) << celle.join('|').toStdString();
    EXPECT_TRUE(ui::prova::messaggi().isEmpty()) << testiMessaggi().join('|').toStdString();
}

TEST_P(Stampa, IlGestoreFermaLaStampa)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    ASSERT_TRUE(n.apriStato());
    const qint32 id = registraRicevuta(n, 5);

    struct Caso { const char* prepara; const char* tipo; QString messaggio; QString titolo; };
    const Caso casi[] = {
        // A customer without its sub-account: the handler's message.
        {"update documenti set cliente = 70 where iddocumento = ?", "rr",
         QStringLiteral("BOF o EOF è True oppure il record corrente è stato eliminato. "
                        "L'operazione richiesta richiede un record corrente."),
         QStringLiteral("Errore")},
        // No layout chosen for the kind.
        {"update documenti set cliente = 0 where iddocumento = ?", "fv", st::MessaggioNessunaScelta, QString()},
        // A layout named but not registered.
        {"update documenti set a4 = 'tipo 1 - Nessuno' where iddocumento = ?", "rr", st::MessaggioModuloMancante,
         QString()},
    };
    aggiungiCliente(n, 70);
    n.sql(QStringLiteral("delete from sottoconti where idsottoconto = 70"));
    for (const Caso& c : casi) {
        ui::prova::pulisci();
        n.sql(QString::fromLatin1(c.prepara), {id});
        stampaRegistrato(id, c.tipo);
        ASSERT_EQ(ui::prova::messaggi().size(), 1) << c.prepara;
        EXPECT_EQ(ui::prova::messaggi()[0].testo, c.messaggio);
        EXPECT_EQ(ui::prova::messaggi()[0].stile, ui::Stile::Esclamazione);
        if (!c.titolo.isEmpty()) {
            EXPECT_EQ(ui::prova::messaggi()[0].titolo, c.titolo);
        }
        EXPECT_EQ(ui::prova::beep(), 1);
    }
    // A document that does not exist: nothing, not even a message.
    ui::prova::pulisci();
    stampaRegistrato(id + 50);
    EXPECT_TRUE(ui::prova::messaggi().isEmpty());
    EXPECT_TRUE(stampati.isEmpty());
}

// A print that stops with a message shows it under the normal pointer: a box left under
// the hourglass looks like a program that hangs.
TEST_P(Stampa, MessaggiSenzaCursoreDiAttesa)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    ASSERT_TRUE(n.apriStato());
    const qint32 id = registraRicevuta(n, 5);
    n.sql(QStringLiteral("insert into scelta_moduli (documento, nome) values ('compocar', 'tipo 2 - Scontrino')"));
    n.sql(QStringLiteral("insert into compo_doc (idcompo_doc, carico, data_carico, fornitore) "
                         "values (4, '55', '01/02/2011', 5)"));
    QStringList sottoAttesa;
    int messaggi = 0;
    ui::prova::ferma();
    ui::impostaPresentatore([&](const ui::Messaggio& m) {
        ++messaggi;
        const QCursor* c = QGuiApplication::overrideCursor();
        if (c && c->shape() == Qt::WaitCursor)
            sottoAttesa << m.testo;
        return ui::Risposta::Ok;
    });
    // A layout named but not registered; a customer without its row; a component
    // document whose supplier is missing.
    n.sql(QStringLiteral("update documenti set a4 = 'tipo 1 - Nessuno' where iddocumento = ?"), {id});
    stampaRegistrato(id);
    n.sql(QStringLiteral("update documenti set a4 = '', cliente = 70 where iddocumento = ?"), {id});
    stampaRegistrato(id);
    stampaRegistrato(4, "compocar");
    ui::impostaPresentatore({});
    ui::prova::avvia();
    EXPECT_EQ(messaggi, 3);
    EXPECT_TRUE(sottoAttesa.isEmpty()) << sottoAttesa.join('|').toStdString();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(stampati.isEmpty());
}

// Two prints one after the other: the second shows nothing of the first's counterpart,
// agent or destination.
TEST_P(Stampa, NienteDellaStampaPrecedenteSiStampa)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    ASSERT_TRUE(n.apriStato());
    n.sql(QStringLiteral("insert into moduli2 (nome, num_colonne, num_righe_testa, num_righe_centro, num_righe_coda, "
                         "riga_movimento, dimensione_riga_centro) values ('Controparte', 60, 3, 5, 0, '[185]', 10)"));
    const char* testa[] = {"C:[011]                         ", "A:[024]                         ",
                           "D:[020]                         "};
    for (int i = 0; i < 3; ++i)
        n.sql(QStringLiteral("insert into modulo2_righe (modulo, numero, tipo, Riga, dimensioni) values "
                             "('Controparte', ?, 1, ?, 10)"), {i + 1, QString::fromLatin1(testa[i])});
    const qint32 a = registraRicevuta(n, 1);
    const qint32 b = registraRicevuta(n, 2);
    aggiungiCliente(n, 70);
    aggiungiAgente(n, 30, QStringLiteral("Rossi Agente"));
    n.sql(QStringLiteral("update documenti set a4 = 'tipo 2 - Controparte'"));
    n.sql(QStringLiteral("update documenti set cliente = 70, agente1 = 30, destinazione_merce = 3 "
                         "where iddocumento = ?"), {a});

    stampaRegistrato(a);
    stampaRegistrato(b);
    ASSERT_EQ(stampati.size(), 2);
    const QStringList prima = stampati[0].testi(1);
    const QStringList seconda = stampati[1].testi(1);
    ASSERT_GE(prima.size(), 3);
    ASSERT_GE(seconda.size(), 3);
    EXPECT_EQ(prima[0].trimmed(), QStringLiteral("C:Bianchi Mario"));
    EXPECT_EQ(prima[1].trimmed(), QStringLiteral("A:Rossi Agente"));
    EXPECT_EQ(prima[2].trimmed(), QStringLiteral("D:Magazzino"));
    EXPECT_EQ(seconda[0].trimmed(), QStringLiteral("C:"));
    EXPECT_EQ(seconda[1].trimmed(), QStringLiteral("A:"));
    EXPECT_EQ(seconda[2].trimmed(), QStringLiteral("D:"));
}

// Every row prints its own article's data: an article on several rows (one of them with
// its code in small letters) on each of them, a code without an article nothing, not
// even the row's before it; the weights add up row by row. Without the article master
// the rows print without their articles' data.
TEST_P(Stampa, OgniRigaStampaIlSuoArticolo)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    ASSERT_TRUE(n.apriStato());
    n.sql(QStringLiteral("update magazanag set peso = 0.25 where codice = 'A100'"));
    n.sql(QStringLiteral("update magazanag set peso = 2 where codice = 'B200'"));
    n.sql(QStringLiteral("insert into moduli2 (nome, num_colonne, num_righe_testa, num_righe_centro, num_righe_coda, "
                         "riga_movimento, dimensione_riga_centro) values "
                         "('Articoli', 90, 0, 8, 1, ?, 10)"),
          {QStringLiteral("[045]%1[052]%1[053]%1").arg(QString(25, QLatin1Char(' ')))});
    n.sql(QStringLiteral("insert into modulo2_righe (modulo, numero, tipo, Riga, dimensioni) values "
                         "('Articoli', 1, 2, 'Peso [166]       ', 10)"));
    const qint32 id = registraRicevuta(n, 1);
    n.sql(QStringLiteral("delete from documenti_righe where iddocumento = ?"), {id});
    const std::pair<const char*, int> righe[] = {{"A100", 2}, {"ZZZ9", 1}, {"a100", 1}, {"B200", 3}, {"A100", 4}};
    int riga = 0;
    for (const auto& [codice, quantita] : righe)
        n.sql(QStringLiteral("insert into documenti_righe (iddocumenti_riga, iddocumento, cod_art, des_art, Quantita, "
                             "prezzo, importo, Iva) values (?, ?, ?, 'X', ?, 1, 1, '22')"),
              {900000 + ++riga, id, QString::fromLatin1(codice), quantita});
    n.sql(QStringLiteral("update documenti set a4 = 'tipo 2 - Articoli' where iddocumento = ?"), {id});

    stampaRegistrato(id);
    EXPECT_TRUE(ui::prova::messaggi().isEmpty()) << testiMessaggi().join('|').toStdString();
    ASSERT_EQ(stampati.size(), 1);
    QStringList righeStampate;
    for (const QString& r : stampati[0].testi(1))
        if (!r.trimmed().isEmpty())
            righeStampate << r.simplified();
    const QStringList attese{
        QStringLiteral("A100 8000000000017 CANC"), QStringLiteral("ZZZ9"),
        QStringLiteral("a100 8000000000017 CANC"), QStringLiteral("B200 8001234567890 ALIM"),
        QStringLiteral("A100 8000000000017 CANC"),
        // 2 x 0.25 + 1 x 0.25 + 3 x 2 + 4 x 0.25
        QStringLiteral("Peso 7,75"),
    };
    EXPECT_EQ(righeStampate, attese);

    // Articles that cannot be read print empty, as each row's lookup alone left them: the
    // receipt still prints, and says nothing of it.
    ASSERT_TRUE(n.apri()->esegui(QStringLiteral("alter table magazanag rename to magazanag_altrove")));
    stampaRegistrato(id);
    EXPECT_TRUE(ui::prova::messaggi().isEmpty()) << testiMessaggi().join('|').toStdString();
    ASSERT_EQ(stampati.size(), 2);
    QStringList senzaArticoli;
    for (const QString& r : stampati[1].testi(1))
        if (!r.trimmed().isEmpty())
            senzaArticoli << r.simplified();
    EXPECT_EQ(senzaArticoli, (QStringList{QStringLiteral("A100"), QStringLiteral("ZZZ9"), QStringLiteral("a100"),
                                          QStringLiteral("B200"), QStringLiteral("A100"), QStringLiteral("Peso 0,00")}));
}

TEST_P(Stampa, CopiaInEuroSoloPerIDocumentiInValutaNonAlBanco)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    ASSERT_TRUE(n.apriStato());
    n.sql(QStringLiteral("insert into scelta_moduli (documento, nome) values ('fv', 'tipo 2 - Scontrino')"));
    const qint32 id = registraRicevuta(n, 9);
    n.sql(QStringLiteral("update documenti set test_estero = 1, cambio = 0.5, FV = 100009, data_fv = '15/03/2011' "
                         "where iddocumento = ?"), {id});

    stampaRegistrato(id, "rr");   // a counter receipt is never asked
    EXPECT_EQ(stampati.size(), 1);
    EXPECT_TRUE(ui::prova::messaggi().isEmpty());

    ui::prova::prossimaRisposta(ui::Risposta::No);
    stampaRegistrato(id, "fv");
    EXPECT_EQ(stampati.size(), 2);
    ui::prova::prossimaRisposta(ui::Risposta::Si);
    stampaRegistrato(id, "fv");
    ASSERT_EQ(stampati.size(), 4);
    ASSERT_EQ(ui::prova::messaggi().size(), 2);
    EXPECT_EQ(ui::prova::messaggi()[0].testo, QStringLiteral("Stampa documento in Euro ?"));
    EXPECT_EQ(ui::prova::messaggi()[0].stile, ui::Stile::SiNo | ui::Stile::Domanda);
    // The euro copy: 2.40 at 0.5 is 1.20.
    EXPECT_EQ(Stato.righe_stampa[1].importo, comune::Fisso::daDecimillesimi(12000));
    EXPECT_TRUE(testi(stampati[3]).contains(QStringLiteral("1,20")));
}

TEST_P(Stampa, DocumentiDiComponenti)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    ASSERT_TRUE(n.apriStato());
    n.sql(QStringLiteral("insert into scelta_moduli (documento, nome) values ('compousc', 'tipo 2 - Scontrino')"));
    n.sql(QStringLiteral("insert into compo_doc (idcompo_doc, uscita, data_uscita, carico, fornitore) "
                         "values (4, '77', '01/02/2011', '55', 0)"));
    n.sql(QStringLiteral("insert into compo_doc_righe (idcompo_doc_righe, idcompo_doc, cod_art, des_art, Quantita, importo) "
                         "values (2, 4, 'K2', 'VITE', 3, 1.5)"));
    n.sql(QStringLiteral("insert into compo_doc_righe (idcompo_doc_righe, idcompo_doc, cod_art, des_art, Quantita, importo) "
                         "values (1, 4, 'K1', 'BULLONE', 2, 2.25)"));
    // What an earlier document left must not print on this one.
    StatoStampa.nome_agente1 = QStringLiteral("vecchio agente");
    StatoStampa.scadenza_data[1] = QStringLiteral("01/01/2011");
    Stato.Nominativo.cellulare = QStringLiteral("333");

    stampaRegistrato(4, "compousc");
    EXPECT_TRUE(ui::prova::messaggi().isEmpty()) << testiMessaggi().join('|').toStdString();
    ASSERT_EQ(stampati.size(), 1);
    EXPECT_EQ(StatoStampa.numero_testo, QStringLiteral("77"));
    EXPECT_EQ(StatoStampa.data_testo, QStringLiteral("01/02/2011"));
    EXPECT_EQ(Stato.righe_stampa[1].cod_art, QStringLiteral("K1"));
    EXPECT_EQ(Stato.righe_stampa[2].cod_art, QStringLiteral("K2"));
    EXPECT_EQ(Stato.TestataStampa.totale_merce, comune::Fisso::daDecimillesimi(37500));
    EXPECT_EQ(StatoStampa.nome_agente1, QString());
    EXPECT_EQ(StatoStampa.scadenza_data[1], QString());
    EXPECT_EQ(Stato.Nominativo.cellulare, QString());
    const QString t = testi(stampati[0]);
    EXPECT_TRUE(t.contains(QStringLiteral("BULLONE")) && t.contains(QStringLiteral("VITE"))) << t.toStdString();

    // A supplier that does not exist; a document that does not exist.
    n.sql(QStringLiteral("update compo_doc set fornitore = 5"));
    stampaRegistrato(4, "compousc");
    ASSERT_EQ(ui::prova::messaggi().size(), 1);
    EXPECT_EQ(ui::prova::messaggi()[0].testo, QStringLiteral("Non è stato trovato il nominativo corrispondente"));
    stampaRegistrato(9, "compousc");
    EXPECT_EQ(ui::prova::messaggi().size(), 1);
    EXPECT_EQ(stampati.size(), 1);
}

// A component document whose chosen destination has no row prints none, not the one an
// earlier print left behind.
TEST_P(Stampa, DestinazioneMancanteDelFornitoreStampaVuota)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    ASSERT_TRUE(n.apriStato());
    n.sql(QStringLiteral("insert into scelta_moduli (documento, nome) values ('compocar', 'tipo 2 - Scontrino')"));
    n.sql(QStringLiteral("insert into fornitori (idfornitore, Descrizione) values (5, 'Verdi Forniture')"));
    n.sql(QStringLiteral("insert into sottoconti (idsottoconto, Descrizione, tipo2, saldo_finale) "
                         "values (5, 'Verdi Forniture', 'f', 0)"));
    n.sql(QStringLiteral("insert into destforn (idfornitore, Numero, dest1, dest2, dest3) "
                         "values (5, 1, 'Sede', 'Via Dante 2', 'Asti')"));
    n.sql(QStringLiteral("insert into compo_doc (idcompo_doc, carico, data_carico, fornitore, destinazione_merce) "
                         "values (4, '55', '01/02/2011', 5, 3)"));
    Stato.Nominativo.dest1 = QStringLiteral("vecchia destinazione");

    stampaRegistrato(4, "compocar");
    EXPECT_TRUE(ui::prova::messaggi().isEmpty()) << testiMessaggi().join('|').toStdString();
    ASSERT_EQ(stampati.size(), 1);
    EXPECT_EQ(Stato.Nominativo.Descrizione, QStringLiteral("Verdi Forniture"));
    EXPECT_EQ(Stato.Nominativo.dest1, QString());
    EXPECT_EQ(Stato.Nominativo.dest_base1, QStringLiteral("Sede"));
}

// The preview of an unposted sale: the layout, no document read, the sale on the pages
// and only paging, zoom and "&Annulla" available.
TEST_P(Stampa, AnteprimaDiUnaVenditaNonRegistrata)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    ASSERT_TRUE(n.apriStato());
    Stato.Parametri.Zoom = QStringLiteral("100");
    Stato.tipo_doc = QStringLiteral("rr");
    Stato.numero_stampa = QStringLiteral("100031");
    Stato.data_stampa = QStringLiteral("16/03/2011");
    Stato.numero_righe_stampa = 1;
    Stato.righe_stampa[1].cod_art = QStringLiteral("A100");
    Stato.righe_stampa[1].des_art = QStringLiteral("PENNA BLU");
    Stato.righe_stampa[1].Quantita = 3;
    Stato.righe_stampa[1].importo = comune::Fisso::daDecimillesimi(36000);
    Stato.TestataStampa.totale_fattura = comune::Fisso::daDecimillesimi(36000);
    Stato.TestataStampa.A1 = comune::Fisso::daIntero(9);   // left by an earlier print
    Stato.id_doc = 999;   // no such document: the screen road reads none

    bool vista = false;
    QTimer::singleShot(0, [&] {
        ANTEP* f = ANTEP::esistente();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(f->command1->isEnabled());
        EXPECT_FALSE(f->Command2->isEnabled());
        EXPECT_FALSE(f->Commad5->isEnabled());
        EXPECT_TRUE(f->command3->isEnabled());
        const QString t = testi(f->motore().documento());
        EXPECT_TRUE(t.contains(QStringLiteral("PENNA BLU"))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("Ricevuta n. 31"))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("3,60")));
        vista = true;
        f->command3->click();
    });
    Stato.stampa_da_video = 1;
    sellora::stampamodulo();
    Stato.stampa_da_video = 0;
    EXPECT_TRUE(vista);
    EXPECT_EQ(Stato.modo_anteprima, 1);
    EXPECT_EQ(Stato.TestataStampa.A1, comune::Fisso());
    EXPECT_TRUE(stampati.isEmpty());
    EXPECT_TRUE(ui::prova::messaggi().isEmpty()) << testiMessaggi().join('|').toStdString();
}

// A layout name of neither family: the first print of the process prints nothing and
// says so; later ones print on the layout the previous print loaded, unless that layout
// failed to load: then too nothing is printed, and the clerk is told.
TEST_P(Stampa, NomeSenzaFamigliaUsaIlModuloPrecedente)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    ASSERT_TRUE(n.apriStato());
    const qint32 a = registraRicevuta(n, 1);
    const qint32 b = registraRicevuta(n, 2);
    n.sql(QStringLiteral("update documenti set a4 = 'modulo qualsiasi' where iddocumento = ?"), {b});
    n.sql(QStringLiteral("insert into scelta_moduli (documento, nome) values ('compocar', 'modulo qualsiasi')"));
    n.sql(QStringLiteral("insert into compo_doc (idcompo_doc, carico, data_carico, fornitore) "
                         "values (4, '55', '01/02/2011', 0)"));
    stampaRegistrato(b);
    stampaRegistrato(4, "compocar");   // a component document: the same
    EXPECT_TRUE(stampati.isEmpty());
    EXPECT_EQ(testiMessaggi(), QStringList(2, st::MessaggioModuloMancante));
    EXPECT_EQ(ui::prova::beep(), 2);
    ui::prova::pulisci();
    stampaRegistrato(a);
    stampaRegistrato(b);
    ASSERT_EQ(stampati.size(), 2);
    EXPECT_TRUE(testi(stampati[1]).contains(QStringLiteral("Ricevuta n. 2")));
    EXPECT_TRUE(ui::prova::messaggi().isEmpty());

    n.sql(QStringLiteral("update documenti set a4 = 'tipo 2 - Nessuno' where iddocumento = ?"), {a});
    stampaRegistrato(a);
    stampaRegistrato(b);
    EXPECT_EQ(stampati.size(), 2);
    EXPECT_EQ(testiMessaggi(), QStringList(2, st::MessaggioModuloMancante));
}

// The preview of a component document: the supplier loader, no document read, print
// buttons off.
TEST_P(Stampa, AnteprimaDiUnDocumentoDiComponenti)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    ASSERT_TRUE(n.apriStato());
    n.sql(QStringLiteral("insert into scelta_moduli (documento, nome) values ('compocar', 'tipo 2 - Scontrino')"));
    Stato.tipo_doc = QStringLiteral("compocar");
    Stato.id_doc = 77;   // no such document: the screen road reads none
    Stato.numero_stampa = QStringLiteral("12");
    Stato.numero_righe_stampa = 1;
    Stato.righe_stampa[1].cod_art = QStringLiteral("K9");
    Stato.righe_stampa[1].des_art = QStringLiteral("RONDELLA");
    bool vista = false;
    QTimer::singleShot(0, [&] {
        ANTEP* f = ANTEP::esistente();
        ASSERT_TRUE(f && f->isVisible());
        EXPECT_FALSE(f->Commad5->isEnabled());
        EXPECT_TRUE(testi(f->motore().documento()).contains(QStringLiteral("RONDELLA")));
        vista = true;
        f->command3->click();
    });
    Stato.stampa_da_video = 1;
    sellora::stampamodulo();
    Stato.stampa_da_video = 0;
    EXPECT_TRUE(vista);
    EXPECT_EQ(Stato.modo_anteprima, 1);
    EXPECT_TRUE(stampati.isEmpty());
    EXPECT_TRUE(ui::prova::messaggi().isEmpty()) << testiMessaggi().join('|').toStdString();
}

// Another program adds a column to documenti between two receipts (an update script, a
// report tool): the till that posted and printed before it posts and prints the next ones
// on the same connection, nothing told. On the embedded engine the rounds run in a process
// of their own, so that a till that dies under them is reported rather than ending the
// tests; enough rounds that one in five would not go unseen.
TEST_P(Stampa, UnaColonnaAggiuntaDaUnAltroProgrammaNonFermaLeRicevute)
{
    Negozio n(GetParam());
    RICHIEDE_NEGOZIO(n);
    // What went wrong in `giri` rounds of a receipt, a column added, two more receipts;
    // "" when every receipt printed.
    auto giri = [&](int quanti) -> std::string {
        if (!n.apriStato())
            return "connessione non aperta";
        vendita::Documento doc;
        if (!prova_vendita::caricaCodiciIva(doc, *Stato.Connessione, nullptr))
            return "codici IVA non letti";
        int numero = 0;
        auto ricevuta = [&]() -> std::string {
            vendita::DatiRegistrazione d;
            d.numero = ++numero;
            d.data = QStringLiteral("15/03/2011");
            QString id;
            const qsizetype prima = stampati.size();
            if (!vendita::registra(*Stato.Connessione, doc,
                                   {vendita::componiRiga(QStringLiteral("A100"), QStringLiteral("PENNA BLU"), 2, 1.20, 0)},
                                   d, &id))
                return "non registrata: " + testiMessaggi().join('|').toStdString();
            stampaRegistrato(id.toInt());
            if (!ui::prova::messaggi().isEmpty() || stampati.size() != prima + 1)
                return "ricevuta " + std::to_string(numero) + " non stampata: " + testiMessaggi().join('|').toStdString();
            return {};
        };
        for (int g = 0; g < quanti; ++g) {
            std::string e = ricevuta();
            if (e.empty()) {
                if (!n.apri()->esegui(QStringLiteral("alter table documenti add column aggiunta_%1 integer").arg(g)))
                    return "colonna non aggiunta";
                e = ricevuta();
            }
            if (e.empty())
                e = ricevuta();
            if (!e.empty())
                return e;
        }
        return {};
    };
    if (GetParam()) {
        EXPECT_EQ(giri(2), "");
        return;
    }
    std::fflush(nullptr);
    const pid_t figlio = ::fork();
    if (figlio == 0) {
        const std::string e = giri(25);
        std::fprintf(stderr, "%s\n", e.c_str());
        std::fflush(nullptr);
        ::_exit(e.empty() ? 0 : 1);
    }
    ASSERT_GT(figlio, 0);
    int stato = -1;
    ASSERT_EQ(::waitpid(figlio, &stato, 0), figlio);
    EXPECT_FALSE(WIFSIGNALED(stato)) << "segnale " << WTERMSIG(stato);
    EXPECT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0);
}

INSTANTIATE_TEST_SUITE_P(Motori, Stampa, ::testing::Values(false, true), nomeMotore);

// A posted receipt printed through the real printer path into a PDF file, read back
// with pdftotext.
// On the server a receipt waits for the same few answers whatever its rows, also as the
// first print of a session: the rows' articles come with the document's reads, and no read
// prepares a statement or looks up its table's columns on its own.
class StampaSulServer : public Stampa {};

TEST_F(StampaSulServer, GliStessiGiriPerUnaRigaEPerCinquanta)
{
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    prova_supporto::Staffetta staffetta;
    ASSERT_TRUE(staffetta.pronta());
    db::ParametriConnessione p = n.parametri();
    p.server = staffetta.server();
    Stato.Connessione = std::make_unique<db::Connessione>();
    ASSERT_TRUE(Stato.Connessione->apri(p)) << Stato.Connessione->ultimoErrore().toStdString();
    vendita::Documento doc;
    ASSERT_TRUE(prova_vendita::caricaCodiciIva(doc, *Stato.Connessione, nullptr));
    // The round trips of printing a receipt of `righe` rows, posted just before.
    auto giri = [&, numero = 1](int righe) mutable {
        QList<vendita::RigaElenco> elenco;
        for (int i = 0; i < righe; ++i)
            elenco << (i % 2 ? vendita::componiRiga(QStringLiteral("B200"), QStringLiteral("PANE"), 1, 2.35, 0)
                             : vendita::componiRiga(QStringLiteral("A100"), QStringLiteral("PENNA BLU"), 2, 1.20, 0));
        vendita::DatiRegistrazione d;
        d.numero = numero++;
        d.data = QStringLiteral("15/03/2011");
        QString id;
        EXPECT_TRUE(vendita::registra(*Stato.Connessione, doc, elenco, d, &id))
            << testiMessaggi().join('|').toStdString();
        staffetta.azzera();
        stampaRegistrato(id.toInt());
        return staffetta.giri();
    };
    const int prima = giri(1);
    EXPECT_EQ(giri(1), prima);
    EXPECT_EQ(giri(50), prima);
    // The layout's name with its choice, the layout, the document with its rows' articles,
    // the VAT descriptions with the agents' names.
    EXPECT_LE(prima, 4);
    EXPECT_EQ(stampati.size(), 3);
    EXPECT_TRUE(ui::prova::messaggi().isEmpty()) << testiMessaggi().join('|').toStdString();
}

// The counter's first "Stampa e registra" of a session waits for no more answers than the
// ones after it: the next number is read on the plain road, never looked up and prepared
// apart on the first press.
TEST_F(StampaSulServer, IlPrimoStampaERegistraCostaQuantoIlSecondo)
{
    Negozio n(true);
    RICHIEDE_NEGOZIO(n);
    n.scriviFile(QStringLiteral("tippag.dat"), "Contanti\n");
    prova_supporto::Staffetta staffetta;
    ASSERT_TRUE(staffetta.pronta());
    ASSERT_TRUE(n.apriStato());
    db::ParametriConnessione p = n.parametri();
    p.server = staffetta.server();
    Stato.Connessione = std::make_unique<db::Connessione>();
    ASSERT_TRUE(Stato.Connessione->apri(p)) << Stato.Connessione->ultimoErrore().toStdString();
    Stato.Parametri.Zoom = QStringLiteral("100");
    vendita::DOCDOC::impostaAccesso([] { return true; });
    auto f = std::make_unique<vendita::DOCDOC>();
    ASSERT_TRUE(f->Form_Load());
    f->show();
    auto premi = [&] {
        vendiDuePenne(*f);
        staffetta.azzera();
        f->findChild<QPushButton*>(QStringLiteral("command1"))->click();
        return staffetta.giri();
    };
    const int prima = premi();
    EXPECT_EQ(premi(), prima);
    EXPECT_EQ(stampati.size(), 2);
    EXPECT_TRUE(ui::prova::messaggi().isEmpty()) << testiMessaggi().join('|').toStdString();
    f.reset();
    vendita::DOCDOC::impostaAccesso({});
}

TEST(StampaPdf, RicevutaInPdf)
{
    sellora::azzeraStato();
    sellora::azzeraStatoStampa();
    ui::prova::avvia();
    Negozio n(false);
    RICHIEDE_NEGOZIO(n);
    ASSERT_TRUE(n.apriStato());
    Stato.DatiAzienda.Descrizione = QStringLiteral("Cartoleria Verdi");
    const qint32 id = registraRicevuta(n, 42);
    n.sql(QStringLiteral("update documenti set a4 = 'tipo 1 - Ricevuta' where iddocumento = ?"), {id});

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("ricevuta.pdf"));
    QPrinter& stampante = ANTEP::istanza().motore().stampante();
    stampante.setOutputFormat(QPrinter::PdfFormat);
    stampante.setOutputFileName(pdf);
    Stato.id_doc = id;
    Stato.tipo_doc = QStringLiteral("rr");
    sellora::stampamodulo();
    EXPECT_TRUE(ui::prova::messaggi().isEmpty()) << testiMessaggi().join('|').toStdString();
    ASSERT_TRUE(QFile::exists(pdf));

    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString testo = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* atteso : {"Cartoleria Verdi", "Ricevuta n.", "42", "15/03/2011", "PENNA BLU", "PANE",
                               "Quantità", "Totale EUR", "4,75"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
    ui::prova::ferma();
    sellora::azzeraStato();
}

// The counter window's commands on the real print entry.
TEST(StampaDalBanco, StampaERegistraEAnteprima)
{
    sellora::azzeraStato();
    sellora::azzeraStatoStampa();
    ui::prova::avvia();
    QList<::stampa::Documento> stampati;
    ::stampa::impostaInvioStampante([&](const ::stampa::Documento& d, QPrinter&) {
        stampati << d;
        return true;
    });
    {
        Negozio n(false);
        RICHIEDE_NEGOZIO(n);
        n.scriviFile(QStringLiteral("tippag.dat"), "Contanti\n");
        ASSERT_TRUE(n.apriStato());
        Stato.Parametri.Zoom = QStringLiteral("100");
        vendita::DOCDOC::impostaAccesso([] { return true; });
        auto f = std::make_unique<vendita::DOCDOC>();
        ASSERT_TRUE(f->Form_Load());
        f->show();
        auto vendi = [&](const QString& codice, const QString& quantita) {
            auto* c = f->findChild<QLineEdit*>(QStringLiteral("Codice"));
            auto* q = f->findChild<ui::CampoNumero*>(QStringLiteral("Quantita"));
            c->setFocus();
            c->selectAll();
            QTest::keyClicks(c, codice);
            QTest::keyClick(c, Qt::Key_Return);
            q->setFocus();
            q->selectAll();
            QTest::keyClicks(q, quantita);
            QTest::keyClick(q, Qt::Key_Return);
        };
        vendi(QStringLiteral("A100"), QStringLiteral("2"));

        // "A&nteprima": the preview window with the sale, print buttons off.
        bool vista = false;
        QTimer::singleShot(0, [&] {
            ANTEP* a = ANTEP::esistente();
            ASSERT_TRUE(a && a->isVisible());
            EXPECT_FALSE(a->command1->isEnabled());
            EXPECT_TRUE(testi(a->motore().documento()).contains(QStringLiteral("PENNA BLU")));
            vista = true;
            a->command3->click();
        });
        f->findChild<QPushButton*>(QStringLiteral("Command5"))->click();
        EXPECT_TRUE(vista);
        EXPECT_TRUE(stampati.isEmpty());

        // "&Stampa e registra" with two copies: the posted receipt twice.
        f->findChild<QComboBox*>(QStringLiteral("Combo3"))->setCurrentIndex(1);
        f->findChild<QPushButton*>(QStringLiteral("command1"))->click();
        EXPECT_TRUE(ui::prova::messaggi().isEmpty()) << testiMessaggi().join('|').toStdString();
        ASSERT_EQ(stampati.size(), 2);
        EXPECT_TRUE(testi(stampati[0]).contains(QStringLiteral("PENNA BLU")));
        EXPECT_EQ(testi(stampati[0]), testi(stampati[1]));
        f.reset();
        vendita::DOCDOC::impostaAccesso({});
    }
    ::stampa::impostaInvioStampante({});
    ui::prova::ferma();
    sellora::azzeraStato();
}

// A sale posted but not printed: one box says both that the sale was registered, with its
// number, how many copies did not print and why; the first copy that does not print ends
// the press; the wait pointer shows while each copy is handed over; the window is ready
// for the next sale.
TEST(StampaDalBanco, RegistrataMaNonStampataLoDiceUnSoloMessaggio)
{
    struct Caso {
        const char* nome;
        const char* prepara;  // SQL on the shop before the sale
        int copie;
        int buone;            // copies the printer takes before it fails
        int chiamate;         // copies that reach the printer
        QString nonStampate;
        QString motivo;
    };
    const Caso casi[] = {
        {"stampante in errore", nullptr, 2, 0, 1,
         QStringLiteral("la ricevuta non è stata stampata (nessuna delle 2 copie)."),
         QStringLiteral("La stampa non è stata eseguita.")},
        {"nessun modulo scelto", "delete from scelta_moduli where documento = 'rr'", 2, 2, 0,
         QStringLiteral("la ricevuta non è stata stampata (nessuna delle 2 copie)."), st::MessaggioNessunaScelta},
        {"seconda copia in errore", nullptr, 3, 1, 2,
         QStringLiteral("2 delle 3 copie della ricevuta non sono state stampate."),
         QStringLiteral("La stampa non è stata eseguita.")},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        sellora::azzeraStato();
        sellora::azzeraStatoStampa();
        Negozio n(false);
        RICHIEDE_NEGOZIO(n);
        std::unique_ptr<vendita::DOCDOC> f;
        struct Pulizia {
            std::unique_ptr<vendita::DOCDOC>& f;
            ~Pulizia()
            {
                f.reset();
                vendita::DOCDOC::impostaAccesso({});
                ::stampa::impostaInvioStampante({});
                ui::prova::ferma();
                sellora::azzeraStato();
            }
        } pulizia{f};
        ui::prova::avvia();
        int chiamate = 0;
        int inAttesa = 0;
        ::stampa::impostaInvioStampante([&](const ::stampa::Documento&, QPrinter&) {
            const QCursor* c = QGuiApplication::overrideCursor();
            inAttesa += c && c->shape() == Qt::WaitCursor ? 1 : 0;
            return ++chiamate <= k.buone;
        });
        ASSERT_TRUE(n.apriStato());
        if (k.prepara)
            n.sql(QString::fromLatin1(k.prepara));
        n.sql(QStringLiteral("update prog set prnumero = 11 where idprog = 'co1'"));
        vendita::DOCDOC::impostaAccesso([] { return true; });
        f = std::make_unique<vendita::DOCDOC>();
        ASSERT_TRUE(f->Form_Load());
        f->show();
        vendiDuePenne(*f);
        f->findChild<QComboBox*>(QStringLiteral("Combo3"))->setCurrentIndex(k.copie - 1);

        f->findChild<QPushButton*>(QStringLiteral("command1"))->click();

        EXPECT_EQ(n.intero(QStringLiteral("select count(*) from documenti where rr = '100012'")), 1);
        EXPECT_EQ(chiamate, k.chiamate);
        EXPECT_EQ(inAttesa, chiamate);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        ASSERT_EQ(ui::prova::messaggi().size(), 1) << testiMessaggi().join('|').toStdString();
        const ui::Messaggio& m = ui::prova::messaggi()[0];
        EXPECT_EQ(m.testo, "La vendita è stata registrata con il numero 12, ma " + k.nonStampate + "\n\n" + k.motivo
                               + "\n\nLa vendita è già salvata: non registrarla di nuovo.");
        EXPECT_EQ(m.stile, ui::Stile::Esclamazione);
        EXPECT_EQ(ui::prova::beep(), 1);
        EXPECT_EQ(f->findChild<QListWidget*>(QStringLiteral("List1"))->count(), 0);
        EXPECT_EQ(f->findChild<ui::CampoNumero*>(QStringLiteral("Text1"))->text(), QStringLiteral("13"));
    }
}
