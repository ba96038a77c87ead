#include "sellora/stampa/stampa_testo.h"

#include <algorithm>

#include "piattaforma/stampa/motore_stampa.h"
#include "sellora/accesso/stato.h"
#include "sellora/stampa/antep.h"
#include "sellora/stampa/stampa_grafica_passi.h"
#include "sellora/stampa/stato_stampa.h"

#if __has_include("sellora/dati_stampa/dati_stampa.h")
#include "sellora/dati_stampa/dati_stampa.h"
#else
namespace sellora {
void AccodaCampo();
}  // namespace sellora
#endif

namespace sellora {

using ::stampa::MotoreStampa;
using stampanti::Anagrafica;

namespace {

// The scan's column is a 16-bit counter shared with the field appender, which may move
// it up to 80 columns past a field's start: a wider line could not be scanned to its end.
constexpr int MassimoColonne = 32000;

class StampaTesto {
public:
    explicit StampaTesto(Anagrafica anagrafica)
        : anagrafica_(anagrafica), form_(ANTEP::istanza()), m_(form_.motore())
    {
    }

    void esegui();

private:
    void riga(const QString& modello, int dimensioneCoda = -1, bool grassettoCoda = false);
    void intestazione();
    void immaginePagina();

    const ModelloTipo2Rec& modello() const { return StatoStampa.ModelloTipo2; }
    int colonne() const { return std::min<int>(modello().num_colonne, MassimoColonne); }

    Anagrafica anagrafica_;
    ANTEP& form_;
    MotoreStampa& m_;
};

// Builds one line from its template, field by field through AccodaCampo, cuts it to the
// line width and prints it where the engine's next line goes. A tail line (dimensioneCoda
// not negative) sets its font as the scan begins, so a line width of 0 or less keeps the
// font of the line before.
void StampaTesto::riga(const QString& modelloRiga, int dimensioneCoda, bool grassettoCoda)
{
    StatoStampaRec& s = StatoStampa;
    const int n = colonne();
    s.testo_campo.clear();
    Stato.contatore1 = 1;
    if (dimensioneCoda >= 0 && n >= 1) {
        m_.setDimensioneCarattere(dimensioneCoda);
        m_.setGrassetto(grassettoCoda);
    }
    while (Stato.contatore1 <= n) {
        const int colonna = Stato.contatore1;
        const QString carattere = modelloRiga.mid(colonna - 1, 1);
        if (carattere != QLatin1String("[")) {
            s.testo_campo += carattere;
            Stato.contatore1 = static_cast<qint16>(colonna + 1);
            continue;
        }
        Stato.contatore2 = static_cast<qint16>(colonna + 1);
        s.codice_campo = modelloRiga.mid(Stato.contatore2 - 1, 3);
        try {
            AccodaCampo();
        } catch (...) {
            // The appender goes on after its own failures; what it appended stays.
        }
        // The scan must move on whatever the appender did, or the line never ends.
        if (Stato.contatore1 <= colonna)
            Stato.contatore1 = static_cast<qint16>(colonna + 1);
    }
    s.testo_campo = s.testo_campo.left(std::max(n, 0));
    m_.stampaRiga(s.testo_campo);
}

void StampaTesto::intestazione()
{
    const ModelloTipo2Rec& mod = modello();
    const int n = std::min<int>(mod.num_righe_testa, MassimoRigheModulo2);
    for (int i = 1; i <= n; ++i) {
        const auto k = static_cast<size_t>(i);
        m_.setDimensioneCarattere(mod.dimensioni_testa[k]);
        m_.setGrassetto(mod.grossetto_testa[k] == 1);
        riga(mod.righe_testa[k]);
    }
}

// The layout's picture at the top left of the page, at its own size, narrowed to the
// page's width less the right margin. A picture that could not be loaded draws nothing.
void StampaTesto::immaginePagina()
{
    if (modello().immagine.isEmpty())
        return;
    const QImage& img = form_.Image1;
    // The picture's size in hundredths of a millimetre, then in twips.
    const double dpmX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() : 3780;
    const double dpmY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() : 3780;
    const long himetricW = std::lround(img.width() * 100000.0 / dpmX);
    const long himetricH = std::lround(img.height() * 100000.0 / dpmY);
    int w = static_cast<int>(himetricW * 1440 / 2540.0);
    const int h = static_cast<int>(himetricH * 1440 / 2540.0);
    const int massimo = m_.larghezzaPagina() - m_.margineDestro();
    if (w > massimo)
        w = massimo;
    m_.setCornice(50, 50, w, h);
    m_.disegnaImmagine(img);
}

void StampaTesto::esegui()
{
    stampanti::azzeraLavoro();
    StatoStampaRec& s = StatoStampa;
    const ModelloTipo2Rec& mod = modello();

    form_.Image1 = stampanti::caricaImmagine(mod.immagine);
    stampanti::avviaDocumento(m_);
    immaginePagina();
    s.numero_pagina = 1;
    intestazione();

    const QString& movimento = mod.riga_movimento;
    s.descrizione_in_riga = 0;
    if (movimento.contains(QLatin1String("[048]"))
        && (movimento.contains(QLatin1String("[049]")) || movimento.contains(QLatin1String("[050]"))))
        s.descrizione_in_riga = 1;

    const int limite = std::min<int>(s.numero_righe, MassimoRigheStampa);
    int righePagina = 0;
    int righeStampate = 0;
    s.peso_totale = 0;
    s.quantita_totale = 0;
    for (int r = 1; r <= limite; ++r) {
        Stato.contatore4 = static_cast<qint16>(r);
        s.riga_corrente = static_cast<qint16>(r);
        m_.setDimensioneCarattere(mod.dimensione_riga_centro);
        m_.setGrassetto(mod.grossetto_riga_centro == 1);
        if (stampanti::passoArticolo(r, anagrafica_).isEmpty())
            continue;
        riga(movimento);
        ++righePagina;
        ++righeStampate;
        if (righePagina >= mod.num_righe_centro && righeStampate != limite) {
            righePagina = 0;
            m_.azione(MotoreStampa::NuovaPagina);
            ++s.numero_pagina;
            immaginePagina();
            intestazione();
        }
    }
    Stato.contatore4 = static_cast<qint16>(limite + 1);

    for (int i = righePagina; i < mod.num_righe_centro; ++i)
        m_.stampaRiga(QString());

    const int coda = std::min<int>(mod.num_righe_coda, MassimoRigheModulo2);
    for (int i = 1; i <= coda; ++i) {
        const auto k = static_cast<size_t>(i);
        riga(mod.righe_coda[k], mod.dimensioni_coda[k], mod.grossetto_coda[k] == 1);
    }
    stampanti::chiudiDocumento(m_);
}

}  // namespace

void stampamodulo_TIPO2()
{
    StampaTesto(Anagrafica::Articoli).esegui();
}

void stampamodulo_tipo2_compo()
{
    StampaTesto(Anagrafica::Componenti).esegui();
}

}  // namespace sellora
