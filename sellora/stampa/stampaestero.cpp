// The euro copy of a foreign-currency document: the document that the print entry has
// just read and printed is converted in place with its exchange rate, its VAT lines,
// totals and summary rebuilt from the converted figures, and printed once more.
#include <exception>

#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/stato.h"
#include "sellora/stampa/documento_stampa.h"
#include "sellora/stampa/letture.h"
#include "sellora/stampa/moduli.h"
#include "sellora/stampa/operazioni.h"
#include "sellora/stampa/stato_stampa.h"

namespace sellora {


void stampaestero()
{
    using namespace stampa;
    try {
        QString chiave = StatoStampa.tipo_doc_stampa;
        if (chiave == QLatin1String("of"))
            chiave = QStringLiteral("offerta");
        else if (chiave == QLatin1String("or"))
            chiave = QStringLiteral("ordine");
        const QString nome = nomeDaScelta(chiave);
        if (caricaModulo(nome, false) == Caricamento::Mancante) {
            return;
        }
        convertiDocumentoInEuro();
        if (StatoStampa.famiglia_modulo == 1)
            stampamodulo2();
        else if (StatoStampa.famiglia_modulo == 2)
            stampamodulo_TIPO2();
    } catch (const ErroreStampa& e) {
        gestoreErrore(e);
    } catch (const std::exception& e) {
        gestoreErrore(ErroreStampa{QString::fromUtf8(e.what())});
    }
}

}  // namespace sellora
