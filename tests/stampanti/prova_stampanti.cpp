/*
 * Holds the shared printer-test fixture. SetUp resets the global and print state, starts the UI
 * test harness, opens a shop database with one article and three component rows, then sets the
 * parameters so the engine keeps the document without showing or printing it. TearDown clears the
 * printer seam and resets the state again. The row helpers fill the global row array from index 1
 * and set numero_righe, and the readers filter the engine's recorded elements by page and kind.
 */
#include "prova_stampanti.h"

#include <QDir>
#include <QImage>

#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/stato.h"
#include "sellora/stampa/antep.h"

namespace prova_stampanti {

using sellora::Stato;
using sellora::StatoStampa;

int cm(double centimetri)
{
    // Two decimals before the unit: 2.26 becomes "2.26cm" and is then read as twips.
    return *stampa::misuraInTwip(QString::number(centimetri, 'f', 2) + QStringLiteral("cm"));
}

void Stampanti::SetUp()
{
    // Reset before the harness and the shop start, so values from an earlier test do not carry in.
    sellora::azzeraStato();
    sellora::azzeraStatoStampa();
    ui::prova::avvia();
    negozio = std::make_unique<prova_vendita::Negozio>(suPostgres());
    RICHIEDE_NEGOZIO(*negozio);
    ASSERT_TRUE(negozio->apriStato());
    negozio->sql(QStringLiteral(
        "insert into magazanag (codice, codice_barre, descrizione, descrizione2, iva, categoria, "
        "unita_mis, peso) values ('PESO2', '', 'SACCO', 'SECONDA RIGA', '22', 'CAT-A', 'KG', 2.5)"));
    negozio->sql(QStringLiteral(
        "insert into componenti (codice, categoria, um) values ('PESO2', 'COMPO-C', 'PZ')"));
    // DOPPIO gets two component rows; the graphic tests expect the lookup to show PRIMA for it.
    negozio->sql(QStringLiteral(
        "insert into componenti (codice, categoria, um) values ('DOPPIO', 'PRIMA', 'NR')"));
    negozio->sql(QStringLiteral(
        "insert into componenti (codice, categoria, um) values ('DOPPIO', 'SECONDA', 'MT')"));
    // The document is built and kept by the engine, neither shown nor printed.
    Stato.Parametri.imposta_stampante = 2;
    Stato.modo_anteprima = 0;
    StatoStampa.tipo_doc_stampa = QStringLiteral("rr");
}

void Stampanti::TearDown()
{
    // Clears any send replacement a test installed, so it cannot reach the next test.
    stampa::impostaInvioStampante({});
    ui::prova::ferma();
    sellora::azzeraStato();
    sellora::azzeraStatoStampa();
}

void Stampanti::righe(const QList<Riga>& r)
{
    for (int i = 0; i < r.size(); ++i) {
        // Rows are 1-based: list entry i lands at index i+1. Slots past the list are not cleared.
        sellora::RigaStampa& d = Stato.righe_stampa[static_cast<size_t>(i + 1)];
        d.cod_art = QString::fromUtf8(r[i].codice);
        d.des_art = QString::fromUtf8(r[i].descrizione);
        d.Quantita = r[i].quantita;
    }
    StatoStampa.numero_righe = static_cast<qint16>(r.size());
}

void Stampanti::righeNumerate(int n)
{
    for (int i = 1; i <= n; ++i) {
        sellora::RigaStampa& d = Stato.righe_stampa[static_cast<size_t>(i)];
        // Codes are padded to three digits: row 7 becomes "A007".
        d.cod_art = QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0'));
        d.des_art = QStringLiteral("RIGA %1").arg(i);
        d.Quantita = 1;
    }
    StatoStampa.numero_righe = static_cast<qint16>(n);
}

const stampa::Documento& Stampanti::documento() const
{
    return sellora::ANTEP::istanza().motore().documento();
}

QStringList Stampanti::righeTesto(int pagina) const
{
    QStringList t;
    // Scans every recorded element and keeps the text ones whose page number matches.
    for (const stampa::Elemento& e : documento().elementi())
        if (e.pagina == pagina && e.tipo == stampa::Tipo::Testo)
            t << e.testo;
    return t;
}

QList<stampa::Elemento> Stampanti::immagini(int pagina) const
{
    QList<stampa::Elemento> l;
    for (const stampa::Elemento& e : documento().elementi())
        if (e.pagina == pagina && e.tipo == stampa::Tipo::Immagine)
            l << e;
    return l;
}

void Stampanti::scriviImmagine(const QString& nome, int lato)
{
    QDir(negozio->cartella()).mkpath(QStringLiteral("ImmaginiModuli"));
    QImage img(lato, lato, QImage::Format_RGB32);
    img.fill(Qt::red);
    // 3780 dots per metre is about 96 dpi, so the default 96-pixel side measures one inch.
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    ASSERT_TRUE(img.save(negozio->cartella() + QStringLiteral("/ImmaginiModuli/") + nome, "PNG"));
}

}  // namespace prova_stampanti
