// The print entry: what one call of stampamodulo does, in order, and the handler that
// ends a print on any failure with the error's description.
#include "sellora/stampa/stampamodulo.h"

#include <exception>

#include "piattaforma/stampa/servizio_stampa.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/stato.h"
#include "sellora/stampa/antep.h"
#include "sellora/stampa/documento_stampa.h"
#include "sellora/stampa/letture.h"
#include "sellora/stampa/moduli.h"
#include "sellora/stampa/operazioni.h"
#include "sellora/stampa/stampa_grafica_passi.h"
#include "sellora/stampa/stato_stampa.h"

namespace sellora {

namespace {
bool registra_ = false;
QList<LavoroStampa> chiamate_;

bool tipoCompo(const QString& tipo)
{
    return tipo == QLatin1String("compousc") || tipo == QLatin1String("compocar")
        || tipo == QLatin1String("compoentr");
}

// One call of the print entry; false when it ended before the document went out.
bool stampa_()
{
    using namespace stampa;
    ui::CursoreAttesa attesa;
    try {
        NominativoStampa& nom = Stato.Nominativo;
        nom.dest1.clear();
        nom.dest2.clear();
        nom.dest3.clear();
        nom.dest_base1.clear();
        nom.dest_base2.clear();
        nom.dest_base3.clear();

        if (tipoCompo(Stato.tipo_doc)) {
            attesa.ripristina();
            StampaCompo();
            return true;
        }

        StatoStampa.id_testo = QString::number(Stato.id_doc);
        StatoStampa.tipo_doc_stampa = Stato.tipo_doc;
        const bool video = Stato.stampa_da_video == 1;
        stampanti::dimenticaArticoli();

        // The layout: the document's own, else the one chosen for its kind.
        bool documento = true;
        const QString nome = nomeModuloDocumento(&documento);
        if (!documento)
            return false;
        if (nome.isEmpty()) {
            attesa.ripristina();
            segnala(MessaggioNessunaScelta);
            return false;
        }
        if (caricaModulo(nome) == Caricamento::Mancante)
            return false;

        if (!video) {
            if (!caricaDocumento())
                return false;
        } else {
            ANTEP::istanza().spegniPulsantiStampa();
            Stato.modo_anteprima = 1;
            Stato.TestataStampa.test_estero = 0;
            // An unposted sale has none of these; what a posted document left there
            // must not print on the preview.
            Stato.TestataStampa.A1 = comune::Fisso();
            Stato.TestataStampa.A2 = comune::Fisso();
            Stato.TestataStampa.a3 = 0;
            attesa.ripristina();
            CaricaNominativo();
        }

        attesa.ripristina();
        if (StatoStampa.famiglia_modulo == 1) {
            stampamodulo2();
        } else if (StatoStampa.famiglia_modulo == 2) {
            stampamodulo_TIPO2();
        } else {
            // A layout name of neither family and no layout loaded before it: nothing can
            // print, and the clerk must know the receipt did not come out.
            segnala(MessaggioModuloMancante);
            return false;
        }

        if (StatoStampa.tipo_doc_stampa != QLatin1String("rr") && Stato.TestataStampa.test_estero == 1
            && Stato.stampa_da_video == 0) {
            if (ui::mostra(QStringLiteral("Stampa documento in Euro ?"), ui::Stile::SiNo | ui::Stile::Domanda)
                == ui::Risposta::Si)
                stampaestero();
        }
        return true;
    } catch (const ErroreStampa& e) {
        attesa.ripristina();
        gestoreErrore(e);
    } catch (const std::exception& e) {
        // Whatever a called operation lets through ends the print in the same handler.
        attesa.ripristina();
        gestoreErrore(ErroreStampa{QString::fromUtf8(e.what())});
    }
    return false;
}

}  // namespace

bool stampamodulo(QString* motivo, QString* avviso)
{
    if (registra_) {
        chiamate_.append(static_cast<const LavoroStampa&>(Stato));
        return true;
    }
    if (!motivo)
        return stampa_();
    stampa::RaccoltaSegnalazioni raccolta;
    // The printer's own failure (no printer, a print that did not go out) is told by the
    // printer's end through segnala too, so whatever stopped the receipt is in the raccolta.
    const bool uscito = stampa_() && raccolta.vuota();
    *motivo = uscito ? QString() : raccolta.testo();
    if (avviso)
        *avviso = raccolta.avviso();
    return uscito;
}

int stampamoduloCopie(int copie, QString* motivo, QString* avviso)
{
    ui::CursoreAttesa attesa;
    ::stampa::AttesaServizio servizio;
    int stampate = 0;
    for (; stampate < copie; ++stampate) {
        QString questo;
        const bool uscita = stampamodulo(motivo, &questo);
        if (avviso && avviso->isEmpty())
            *avviso = questo;
        if (!uscita)
            break;
    }
    return stampate;
}

namespace provastampa {
void avvia()
{
    registra_ = true;
    chiamate_.clear();
}
void ferma()
{
    registra_ = false;
}
const QList<LavoroStampa>& chiamate()
{
    return chiamate_;
}
}  // namespace provastampa

}  // namespace sellora
