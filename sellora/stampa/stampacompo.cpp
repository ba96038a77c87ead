// The print of a component document (a load, an issue or an entry of components): its
// own layout choice, its header and rows from compo_doc and compo_doc_righe, a supplier as
// its only counterpart, and the component variants of the layout printers.
#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/stato.h"
#include "sellora/stampa/antep.h"
#include "sellora/stampa/letture.h"
#include "sellora/stampa/moduli.h"
#include "sellora/stampa/operazioni.h"
#include "sellora/stampa/stato_stampa.h"

namespace sellora {

namespace {

const QString NominativoMancante = QStringLiteral("Non è stato trovato il nominativo corrispondente");
const QString RecordMancante = QStringLiteral(
    "BOF o EOF è True oppure il record corrente è stato eliminato. "
    "L'operazione richiesta richiede un record corrente.");

using namespace stampa;

// False: the document does not exist, or its supplier does not (message shown).
bool caricaCompo()
{
    const qint64 id = Stato.id_doc;
    const QString& tipo = StatoStampa.tipo_doc_stampa;
    TestataStampaDoc& t = Stato.TestataStampa;
    {
        db::Lettura l = leggi(QStringLiteral("select * from compo_doc where idcompo_doc = ?"), {id});
        if (l.fine())
            return false;
        if (tipo == QLatin1String("compocar")) {
            StatoStampa.numero_testo = testo(l, "carico");
            StatoStampa.data_testo = testo(l, "data_carico");
        } else if (tipo == QLatin1String("compousc")) {
            StatoStampa.numero_testo = testo(l, "uscita");
            StatoStampa.data_testo = testo(l, "data_uscita");
        } else if (tipo == QLatin1String("compoentr")) {
            StatoStampa.numero_testo = testo(l, "entrata");
            StatoStampa.data_testo = testo(l, "data_entrata");
        } else {
            StatoStampa.numero_testo = QStringLiteral("0");
            StatoStampa.data_testo = QString();
        }
        const qint32 fornitore = lungo(l, "fornitore");
        const QString riga_note = testo(l, "riga_note");
        const qint16 destinazione = intero(l, "destinazione_merce");
        t = TestataStampaDoc{};
        t.cliente = fornitore;
        t.magazzino = 1;
        t.riga_note = riga_note;
        t.destinazione_merce = destinazione;
    }

    for (int r = 1; r <= MassimoRigheStampa; ++r)
        Stato.righe_stampa[r] = RigaStampa{};
    {
        db::Lettura l = leggi(QStringLiteral(
            "select * from compo_doc_righe where idcompo_doc = ? order by idcompo_doc, idcompo_doc_righe"), {id});
        StatoStampa.numero_righe = 0;
        for (; !l.fine(); l.prossima()) {
            if (StatoStampa.numero_righe >= MassimoRigheStampa)
                fallisci(ErroreIndice);
            RigaStampa& r = Stato.righe_stampa[++StatoStampa.numero_righe];
            r.cod_art = testo(l, "cod_art");
            r.des_art = testo(l, "des_art");
            r.Quantita = doppio(l, "Quantita");
            r.prezzo = doppio(l, "prezzo");
            r.importo = fisso(l, "importo");
            t.totale_merce += r.importo;
        }
    }

    // A component document has no VAT lines.
    svuotaCastelletto();
    for (int s = 1; s <= 24; ++s)
        StatoStampa.righe_iva[s] = RigaIvaDoc{};
    Stato.contatore1 = 25;
    StatoStampa.imponibile_doc = 0;
    StatoStampa.iva_doc = 0;

    NominativoStampa& nom = Stato.Nominativo;
    const qint32 s = t.cliente;
    if (s != 0) {
        {
            db::Lettura l = leggi(QStringLiteral("select * from fornitori where idfornitore = ?"), {s});
            if (l.fine()) {
                ui::beep();
                ui::mostra(NominativoMancante, ui::Stile::Esclamazione, QStringLiteral("Errore"));
                return false;
            }
            nom.Descrizione = testo(l, "Descrizione");
            nom.descrizione2 = testo(l, "descrizione2");
            nom.indirizzo = testo(l, "indirizzo");
            nom.citta = testo(l, "citta");
            nom.Cap = testo(l, "Cap");
            nom.provincia = testo(l, "provincia");
            nom.nazione = testo(l, "nazione");
            nom.Iva = testo(l, "Iva");
            nom.iva_estero = testo(l, "iva_estero");
            nom.cf = testo(l, "cf");
            nom.banca = testo(l, "banca");
            nom.abi = testo(l, "abi");
            nom.cab = testo(l, "cab");
            nom.tel = testo(l, "tel");
            nom.fax = testo(l, "fax");
            nom.cellulare = testo(l, "cellulare");
            const QString email = testo(l, "email");
            nom.email = email + testo(l, "a3");
            nom.bic = testo(l, "bic");
            nom.iban = testo(l, "iban");
            nom.tipo_cliente.clear();
            nom.Zona.clear();
            nom.libero1.clear();
            nom.libero2.clear();
            nom.riga_note.clear();
            nom.data_ult_fatt.clear();
            nom.fido = nom.fatturato = nom.fatturato_ap = comune::Fisso();
        }
        {
            db::Lettura l = leggi(QStringLiteral("select saldo_finale from sottoconti where idsottoconto = ?"), {s});
            if (l.fine())
                fallisci(RecordMancante);
            nom.saldo_finale = fisso(l, "saldo_finale");
        }
        const QString destinazioni = QStringLiteral("select * from destforn where idfornitore = ? and numero = ?");
        if (t.destinazione_merce != 0) {
            db::Lettura l = leggi(destinazioni, {s, t.destinazione_merce});
            if (!l.fine()) {
                nom.dest1 = testo(l, "dest1");
                nom.dest2 = testo(l, "dest2");
                nom.dest3 = testo(l, "dest3");
            }
        } else {
            nom.dest1.clear();
            nom.dest2.clear();
            nom.dest3.clear();
        }
        db::Lettura l = leggi(destinazioni, {s, 1});
        nom.dest_base1 = l.fine() ? QString() : testo(l, "dest1");
        nom.dest_base2 = l.fine() ? QString() : testo(l, "dest2");
        nom.dest_base3 = l.fine() ? QString() : testo(l, "dest3");
    } else {
        // No supplier: nothing of an earlier counterpart may print, the telephone,
        // e-mail and bank codes included.
        nom = NominativoStampa{};
    }

    StatoStampa.totale_doc = t.totale_fattura.aDouble();
    StatoStampa.sconto_doc = t.importo_sconto_cassa.aDouble();
    StatoStampa.netto_merce_doc = t.totale_merce_meno_sc.aDouble();
    return true;
}

}  // namespace

void StampaCompo()
{
    ui::CursoreAttesa attesa;
    try {
        StatoStampa.id_testo = QString::number(Stato.id_doc);
        StatoStampa.tipo_doc_stampa = Stato.tipo_doc;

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
        for (int k = 1; k <= MassimoScadenze; ++k) {
            StatoStampa.scadenza_data[k].clear();
            StatoStampa.scadenza_importo[k] = comune::Fisso();
        }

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
    } catch (const ErroreStampa& e) {
        attesa.ripristina();
        gestoreErrore(e);
    }
}

}  // namespace sellora
