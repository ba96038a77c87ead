#include "sellora/stampa/stampa_grafica.h"

#include <QVariant>

#include <cmath>

#include "comune/numeri.h"
#include "piattaforma/stampa/motore_stampa.h"
#include "sellora/accesso/stato.h"
#include "sellora/stampa/antep.h"
#include "sellora/stampa/stampa_grafica_passi.h"
#include "sellora/stampa/stato_stampa.h"

namespace sellora {

using ::stampa::MotoreStampa;
using stampanti::Anagrafica;

QString testoMisura(double valore, const char* unita)
{
    QString t = comune::FormattaMaschera(valore, QStringLiteral("00.0"));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t + QLatin1String(unita);
}

namespace {

// Alignment words of boxes, columns and pictures; -1 for a word that sets nothing.
int codiceAllineamento(const QString& parola)
{
    if (parola == QLatin1String("Sinistra"))
        return 0;
    if (parola == QLatin1String("Destra"))
        return 2;
    if (parola == QLatin1String("Centro"))
        return 1;
    return -1;
}

int bordiCampo(const QString& parola)
{
    if (parola == QLatin1String("Nessuno"))
        return MotoreStampa::BordoNessuno;
    if (parola == QLatin1String("Tutti"))
        return MotoreStampa::BordoTutti;
    if (parola == QLatin1String("In basso"))
        return MotoreStampa::BordoSotto;
    if (parola == QLatin1String("In alto"))
        return MotoreStampa::BordoSopra;
    if (parola == QLatin1String("In alto/basso"))
        return MotoreStampa::BordoSopraSotto;
    return -1;
}

int bordiGriglia(const QString& parola)
{
    if (parola == QLatin1String("Nessuno"))
        return MotoreStampa::BordoNessuno;
    if (parola == QLatin1String("Tutti"))
        return MotoreStampa::BordoTutti;
    if (parola == QLatin1String("Righe"))
        return MotoreStampa::BordoRighe;
    if (parola == QLatin1String("Colonne"))
        return MotoreStampa::BordoColonne;
    return -1;
}

// The row height of a grid column whose rows follow its font size; an invalid
// QVariant when the size chooses none. A size that is not a number gives the height
// that follows the text.
QVariant altezzaDaDimensione(const QString& dimensione)
{
    bool ok = false;
    const double d = dimensione.trimmed().toDouble(&ok);
    if (!ok || d > 12)
        return QVariant(true);
    if (d == 8 || d == 9)
        return QStringLiteral("0.4cm");
    if (d == 10 || d == 11)
        return QStringLiteral("0.45cm");
    if (d == 12)
        return QStringLiteral("0.55cm");
    return QVariant();
}

class StampaGrafica {
public:
    explicit StampaGrafica(Anagrafica anagrafica)
        : anagrafica_(anagrafica), form_(ANTEP::istanza()), m_(form_.motore())
    {
    }

    void esegui();

private:
    void casella(const CampoModuloRec& c);
    void griglia();
    void linea(const CampoModuloRec& c);
    void testoCampo(int riga, int colonna, const QString& codice);
    void elementi(qint16 linea, qint16 testaCoda);

    const ModelloTipo1Rec& modello() const { return StatoStampa.ModelloTipo1; }

    Anagrafica anagrafica_;
    ANTEP& form_;
    MotoreStampa& m_;
};

void StampaGrafica::esegui()
{
    stampanti::azzeraLavoro();
    stampanti::avviaDocumento(m_);

    StatoStampaRec& s = StatoStampa;
    const ModelloTipo1Rec& mod = modello();
    int pagine = 1;
    if (mod.righe != 0) {
        const double n = std::floor(static_cast<double>(s.numero_righe) / mod.righe + 0.999);
        if (n >= 1 && n <= 32767)
            pagine = static_cast<int>(n);
    }

    for (int p = 1; p <= pagine; ++p) {
        m_.setImpostazionePagina(0);
        elementi(1, 1);
        griglia();
        elementi(2, 1);
        if (s.riga_corrente < s.numero_righe) {
            m_.azione(MotoreStampa::NuovaPagina);
            ++s.numero_pagina;
        }
    }
    elementi(1, 2);
    elementi(2, 2);
    stampanti::chiudiDocumento(m_);
}

// Boxes (linea 1) or lines (linea 2) drawn on every page (testaCoda 1) or after the last
// page (testaCoda 2), in the layout's order.
void StampaGrafica::elementi(qint16 linea, qint16 testaCoda)
{
    const ModelloTipo1Rec& mod = modello();
    const int n = std::min<int>(mod.numero_campi, MassimoCampiModulo);
    for (int i = 1; i <= n; ++i) {
        const CampoModuloRec& c = mod.CampoModulo[static_cast<size_t>(i)];
        if (c.campo_linea != linea || c.testa_coda != testaCoda)
            continue;
        if (linea == 1)
            casella(c);
        else
            this->linea(c);
    }
}

// A box: a table of one cell at its place, with its font, colours, border, picture and
// text. Settings the box does not give (a border word the engine does not know) stay as
// the table before left them.
void StampaGrafica::casella(const CampoModuloRec& c)
{
    m_.iniziaTabella();
    m_.setPosizioneVerticale(testoMisura(c.campo_y));
    m_.impostaTabella(MotoreStampa::TabSinistra, testoMisura(c.campo_x));
    m_.impostaTabella(MotoreStampa::TabColonne, 1);
    m_.impostaTabella(MotoreStampa::TabRighe, 1);
    m_.impostaTabella(MotoreStampa::TabLarghezzaColonna, testoMisura(c.campo_larghezza));
    m_.impostaTabella(MotoreStampa::TabAltezzaRiga, testoMisura(c.campo_altezza));
    if (c.campo_altezza == 0)
        m_.impostaTabella(MotoreStampa::TabAltezzaRiga, QVariant(true));
    m_.impostaTabella(MotoreStampa::TabCarattere, c.campo_font);
    m_.impostaTabella(MotoreStampa::TabDimensione, c.campo_dim);
    if (c.campo_g == 1)
        m_.impostaTabella(MotoreStampa::TabGrassetto, true);
    if (c.campo_s == 1)
        m_.impostaTabella(MotoreStampa::TabSottolineato, true);
    if (c.campo_c == 1)
        m_.impostaTabella(MotoreStampa::TabCorsivo, true);
    m_.impostaTabella(MotoreStampa::TabColoreTesto, static_cast<qint64>(c.campo_colore));
    if (const int b = bordiCampo(c.campo_bordi); b >= 0)
        m_.setStileBordi(b);
    const int all = codiceAllineamento(c.campo_all);
    if (all >= 0)
        m_.impostaTabella(MotoreStampa::TabAllineamento, all);
    m_.setColorePenna(c.campo_colore_bordo);
    m_.setSpessorePenna(QStringLiteral("0.0mm"));
    m_.impostaTabella(MotoreStampa::TabSfondo, static_cast<qint64>(c.campo_colore_sfondo));
    if (c.immagine == 1) {
        // Loaded again at each drawing; a picture that cannot be loaded shows none, never
        // the one an earlier box or print left in the holder.
        form_.Image1 = stampanti::caricaImmagine(c.immagine_percorso);
        m_.impostaTabella(MotoreStampa::TabImmagine, form_.Image1);
        if (all >= 0)
            m_.impostaTabella(MotoreStampa::TabAllineamentoImmagine, all);
    }
    if (c.campo_codice_testo == 2)
        m_.impostaTabella(MotoreStampa::TabTesto, c.campo_testo);
    else if (c.campo_codice_testo == 1)
        testoCampo(1, 1, c.campo_codice);
    m_.fineTabella();
}

// The grid of one page: `righe` document rows, from the row after the last one printed.
void StampaGrafica::griglia()
{
    const ModelloTipo1Rec& mod = modello();
    StatoStampaRec& s = StatoStampa;
    m_.setColorePenna(mod.righe_colore_bordo);
    m_.setSpessorePenna(QStringLiteral("0.0mm"));
    if (const int b = bordiGriglia(mod.righe_bordi); b >= 0)
        m_.setStileBordi(b);
    m_.setPosizioneVerticale(testoMisura(mod.righe_y));
    m_.iniziaTabella();
    m_.impostaTabella(MotoreStampa::TabSinistra, testoMisura(mod.righe_x));
    m_.impostaTabella(MotoreStampa::TabColonne, static_cast<int>(mod.colonne));
    m_.impostaTabella(MotoreStampa::TabRighe, static_cast<int>(mod.righe));

    const int colonne = std::min(m_.valoreTabella(MotoreStampa::TabColonne).toInt(), MassimoColonneModulo);
    const int righe = mod.righe;
    for (int c = 1; c <= colonne; ++c) {
        const ColonnaModuloRec& col = mod.ColonnaModulo[static_cast<size_t>(c)];
        m_.impostaTabella(MotoreStampa::TabLarghezzaColonna, 0, c, testoMisura(col.riga_larghezza));
        auto blocco = [&](int codice, const QVariant& v) {
            m_.impostaTabella(codice, 1, c, righe, c, v);
        };
        blocco(MotoreStampa::TabCarattere, col.riga_font);
        blocco(MotoreStampa::TabDimensione, col.riga_dim);
        if (col.riga_g == 1)
            blocco(MotoreStampa::TabGrassetto, true);
        if (col.riga_s == 1)
            blocco(MotoreStampa::TabSottolineato, true);
        if (col.riga_c == 1)
            blocco(MotoreStampa::TabCorsivo, true);
        blocco(MotoreStampa::TabColoreTesto, static_cast<qint64>(col.riga_colore));
        if (const int all = codiceAllineamento(col.riga_all); all >= 0)
            blocco(MotoreStampa::TabAllineamento, all);
        blocco(MotoreStampa::TabSfondo, static_cast<qint64>(col.riga_colore_sfondo));
        if (mod.Test == 1) {
            const QVariant h = altezzaDaDimensione(col.riga_dim);
            if (h.isValid())
                m_.impostaTabella(MotoreStampa::TabAltezzaRiga, 0, c, h);
        }
    }

    for (int r = 1; r <= righe; ++r) {
        if (s.riga_corrente < 32767)
            ++s.riga_corrente;
        if (stampanti::passoArticolo(s.riga_corrente, anagrafica_).isEmpty())
            continue;
        for (int c = 1; c <= colonne; ++c) {
            const ColonnaModuloRec& col = mod.ColonnaModulo[static_cast<size_t>(c)];
            if (col.riga_codice_testo == 2)
                m_.impostaTabella(MotoreStampa::TabTesto, r, c, col.riga_testo);
            else if (col.riga_codice_testo == 1)
                testoCampo(r, c, col.riga_codice);
        }
    }
    m_.fineTabella();
}

// A cell's field code: its value, marked as a number when it is one, with the decimal
// separator its format prints, so that a number too wide for its cell loses only zeros
// after that separator, or prints as marks, and never shows cut digits.
void StampaGrafica::testoCampo(int riga, int colonna, const QString& codice)
{
    FormatoNumero formato;
    m_.impostaTabella(MotoreStampa::TabTesto, riga, colonna, stampanti::valoreCampo(codice, &formato));
    m_.impostaTabella(MotoreStampa::TabNumero, riga, colonna, formato.numero);
    if (formato.numero && !formato.decimale.isNull())
        m_.impostaTabella(MotoreStampa::TabSeparatoreDecimale, riga, colonna, QString(formato.decimale));
}

void StampaGrafica::linea(const CampoModuloRec& c)
{
    m_.setColorePenna(c.linea_colore);
    m_.setSpessorePenna(testoMisura(c.linea_spessore, "mm"));
    m_.linea(testoMisura(c.linea_x1), testoMisura(c.linea_y1), testoMisura(c.linea_x2),
             testoMisura(c.linea_y2));
}

}  // namespace

void stampamodulo2()
{
    StampaGrafica(Anagrafica::Articoli).esegui();
}

void stampamodulo2_compo()
{
    StampaGrafica(Anagrafica::Componenti).esegui();
}

}  // namespace sellora
