// The print of a component document (a load, an issue or an entry of components): its
// own layout choice, its header and rows from compo_doc and compo_doc_righe, a supplier as
// its only counterpart, and the component variants of the layout printers.
#include <exception>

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


void StampaCompo()
{
    using namespace stampa;
    ui::CursoreAttesa attesa;
    try {
        StatoStampa.id_testo = QString::number(Stato.id_doc);
        StatoStampa.tipo_doc_stampa = Stato.tipo_doc;
        stampanti::dimenticaArticoli();

        const QString nome = nomeDaScelta(StatoStampa.tipo_doc_stampa);
        if (nome.isEmpty()) {
            attesa.ripristina();
            ui::beep();
            ui::mostra(MessaggioNessunaScelta, ui::Stile::Esclamazione);
            return;
        }
        if (caricaModulo(nome) == Caricamento::Mancante)
            return;

        // A component document has neither agents nor due dates: those of an earlier
        // document must not print on it.
        StatoStampa.nome_agente1.clear();
        StatoStampa.nome_agente2.clear();
        svuotaScadenze();

        if (Stato.stampa_da_video == 0) {
            if (!caricaCompo())
                return;
        } else if (Stato.stampa_da_video == 1) {
            ANTEP::istanza().spegniPulsantiStampa();
            Stato.modo_anteprima = 1;
            Stato.TestataStampa.test_estero = 0;
            attesa.ripristina();
            CaricaFornitore();
        }

        attesa.ripristina();
        if (StatoStampa.famiglia_modulo == 1)
            stampamodulo2_compo();
        else if (StatoStampa.famiglia_modulo == 2)
            stampamodulo_tipo2_compo();
        else
            segnala(MessaggioModuloMancante);   // nothing can print: say so
    } catch (const ErroreStampa& e) {
        attesa.ripristina();
        gestoreErrore(e);
    } catch (const std::exception& e) {
        attesa.ripristina();
        gestoreErrore(ErroreStampa{QString::fromUtf8(e.what())});
    }
}

}  // namespace sellora
