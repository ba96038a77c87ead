#include "sellora/vendita/documento.h"

#include "piattaforma/db/db.h"
#include "piattaforma/ui/messaggi.h"

#include <QHash>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <optional>

using comune::Fisso;

namespace vendita {

namespace {

const Fisso Cento = Fisso::daIntero(100);
const Fisso MezzoCentesimo = Fisso::daDecimillesimi(5000);   // 0.5, added before Int
const Fisso UnCentesimo = Fisso::daDecimillesimi(100);       // 0.01

std::optional<Fisso> inFisso(double v)
{
    return Fisso::daDoubleControllato(v);
}

// Whether the VAT of sum g at rate r, taken to cents (x 100), leaves the money type: the
// split would then work on saturated figures.
bool vaOltre(Fisso g, Fisso r)
{
    const auto assoluto = [](std::int64_t n) { return n < 0 ? -__int128(n) : __int128(n); };
    return assoluto(g.decimillesimi()) * assoluto(r.decimillesimi()) / 10000 * 100
           > std::numeric_limits<std::int64_t>::max();
}

void mostraErrore(const QString& descrizione)
{
    ui::beep();
    ui::mostra(descrizione, ui::Stile::Esclamazione, QStringLiteral("Errore"));
}

}  // namespace

void Documento::svuotaRighe()
{
    righe.fill(RigaVendita{});
    aliquote.fill(AliquotaRiga{});
    articoli.fill(QString());
}

void Documento::caricaRighe(const QList<RigaElenco>& elenco)
{
    svuotaRighe();
    int k = 0;
    for (const RigaElenco& r : elenco) {
        if (++k > MassimoRighe)
            break;
        RigaVendita& v = righe[k];
        v.cod_art = r.valori.cod_art;
        v.des_art = r.valori.des_art;
        v.quantita = r.valori.quantita;
        v.prezzo = r.valori.prezzo;
        v.sconto = r.valori.sconto;
        v.importo = r.valori.importo;
    }
}

const QString Documento::LetturaCodiciIva = QStringLiteral("select * from codici_iva ");

bool Documento::caricaCodiciIva(db::Lettura& l, db::Connessione& c, QString* errore)
{
    if (!l.valida()) {
        if (errore)
            *errore = db::testoErroriAlCassiere(c.errori());
        return false;
    }
    for (; !l.fine(); l.prossima()) {
        const QString codice = l.campo(QStringLiteral("codice_iva")).testo();
        if (codice.trimmed().isEmpty())
            continue;
        const db::Campo id = l.campo(QStringLiteral("ID"));
        const qint64 n = id.intero();
        if (id.nullo() || n < 0 || n > UltimoSlotIva) {
            if (errore)
                *errore = QStringLiteral("Indice fuori dell'intervallo: il codice IVA %1 ha ID %2")
                              .arg(codice, id.testo());
            return false;
        }
        slot[n].codice = codice;
        slot[n].aliquota = l.campo(QStringLiteral("aliq_iva")).fisso();
    }
    return true;
}

void Documento::scorporo(Fisso g, Fisso r, Fisso* imponibile, Fisso* imposta)
{
    Fisso imp = Fisso::daDouble(g.aDouble() / (r.aDouble() / 100 + 1) + 0.005).tagliaCentesimi();
    Fisso tax = g - imp;
    // The VAT on the taxable amount, rounded half up to the cent.
    Fisso t = Fisso::daDouble((imp * r).aDouble() / 100);
    t = Fisso::daDouble((t * Cento + MezzoCentesimo).parteIntera().aDouble() / 100);
    if (imp + t - g == UnCentesimo) {
        tax = t;
        imp = g - t;
    }
    *imponibile = imp;
    *imposta = tax;
}

bool Documento::calcola3(db::Connessione& c, QString* errore)
{
    auto segnalaErrore = [errore](const QString& descrizione) {
        if (errore)
            *errore = descrizione;
        else
            mostraErrore(descrizione);
    };
    // 1. The article's VAT code and classification, as the master holds them now: one
    // read for all the codes of the sale, then the rows in order, so a missing article or
    // a Null stops at its row with the rows before it already refreshed.
    QStringList codici;
    for (int k = 1; k <= MassimoRighe; ++k)
        if (rigaArticolo(righe[k].cod_art) && !codici.contains(righe[k].cod_art))
            codici << righe[k].cod_art;
    struct Anagrafica {
        db::Campo codice, iva, categoria, libero1, libero2;
        AliquotaRiga aliquota;
    };
    QHash<QString, Anagrafica> anagrafica;  // the sale's code as it spells it -> its article
    if (!codici.isEmpty()) {
        // One statement, sent as one round trip on the server: a sale holds at most 400
        // codes, well inside every engine's limit of bound values. Each code of the sale
        // comes back beside the article the engine found for it, so that which spellings
        // are one article is the database's rule (its locale on a server), never a fold
        // of the program's.
        QStringList segnaposto;
        QVariantList valori;
        for (const QString& codice : std::as_const(codici)) {
            // The server types a list of VALUES by its first row: codes, compared as keys.
            const QString valore = valori.isEmpty() ? c.segnaposto(QStringLiteral("citext")) : QStringLiteral("?");
            segnaposto << QLatin1Char('(') + valore + QLatin1Char(')');
            valori << codice;
        }
        db::Lotto lotto(c);
        const int lettura = lotto.leggi(
            QStringLiteral("with v (codice) as (values %1) "
                           "select v.codice, m.codice, m.iva, m.categoria, m.libero1, m.libero2, "
                           "c.codice_iva, c.aliq_iva from v join magazanag m on m.codice = v.codice "
                           "left join codici_iva c on c.codice_iva = m.iva")
                .arg(segnaposto.join(u',')),
            valori);
        if (!lotto.invia()) {
            segnalaErrore(db::testoErroriAlCassiere(c.errori()));
            if (!errore)
                c.pulisciErrori();
            return false;
        }
        for (const QList<db::Campo>& l : lotto.righe(lettura).righe)
            anagrafica.insert(l[0].testo(),
                              {l[1], l[2], l[3], l[4], l[5], {!l[6].nullo(), l[7].nullo(), l[7].fisso()}});
    }
    for (int k = 1; k <= MassimoRighe; ++k) {
        RigaVendita& r = righe[k];
        if (!rigaArticolo(r.cod_art))
            continue;
        const auto trovata = anagrafica.constFind(r.cod_art);
        if (trovata == anagrafica.cend()) {
            segnalaErrore(QStringLiteral("L'articolo %1 non è più presente in anagrafica").arg(r.cod_art));
            return false;
        }
        const Anagrafica& a = *trovata;
        // The fields are taken one by one, so a Null stops after the ones before it.
        if (a.iva.nullo()) {
            segnalaErrore(QStringLiteral("Uso non valido di Null (iva dell'articolo %1)").arg(r.cod_art));
            return false;
        }
        r.iva = a.iva.testo();
        if (a.categoria.nullo()) {
            segnalaErrore(QStringLiteral("Uso non valido di Null (categoria dell'articolo %1)").arg(r.cod_art));
            return false;
        }
        r.categoria = a.categoria.testo();
        if (a.libero1.nullo()) {
            segnalaErrore(QStringLiteral("Uso non valido di Null (libero1 dell'articolo %1)").arg(r.cod_art));
            return false;
        }
        r.libero1 = a.libero1.testo();
        if (a.libero2.nullo()) {
            segnalaErrore(QStringLiteral("Uso non valido di Null (libero2 dell'articolo %1)").arg(r.cod_art));
            return false;
        }
        r.libero2 = a.libero2.testo();
        aliquote[k] = a.aliquota;
        articoli[k] = a.codice.testo();
    }

    // Each row's amount rounded to four decimals once, for the gross and the slots. A
    // sale whose amounts together do not fit the money type is an overflow, reported
    // before any sum is taken, so no total wraps round to a wrong figure.
    std::array<Fisso, MassimoRighe + 1> importi{};
    __int128 sommaAssoluta = 0;
    for (int k = 1; k <= MassimoRighe; ++k) {
        const auto f = inFisso(righe[k].importo);
        if (f) {
            const std::int64_t n = f->decimillesimi();
            sommaAssoluta += n < 0 ? -__int128(n) : __int128(n);
        }
        if (!f || sommaAssoluta > std::numeric_limits<std::int64_t>::max()) {
            segnalaErrore(QStringLiteral("Overflow"));
            return false;
        }
        importi[k] = *f;
    }

    // 2. Gross total.
    totale_lordo = Fisso();
    for (int k = 1; k <= MassimoRighe; ++k)
        totale_lordo += importi[k];

    // 3. Clear.
    for (int s = 0; s <= UltimoSlotCalcolato; ++s) {
        slot[s].imponibile = Fisso();
        slot[s].imposta = Fisso();
    }

    // 4. Sum by VAT code. A row without a code joins no slot.
    for (int k = 1; k <= MassimoRighe; ++k) {
        const QString& iva = righe[k].iva;
        if (iva.isEmpty())
            continue;
        for (int s = 0; s <= UltimoSlotCalcolato; ++s)
            if (iva == slot[s].codice)
                slot[s].imponibile += importi[k];
    }

    // 5. Cents, then 6. the VAT taken out of each VAT-inclusive sum.
    for (int s = 0; s <= UltimoSlotCalcolato; ++s) {
        slot[s].imponibile = slot[s].imponibile.tagliaCentesimi();
        if (slot[s].imponibile == Fisso())
            continue;
        if (vaOltre(slot[s].imponibile, slot[s].aliquota)) {
            segnalaErrore(QStringLiteral("Overflow"));
            return false;
        }
        scorporo(slot[s].imponibile, slot[s].aliquota, &slot[s].imponibile, &slot[s].imposta);
    }

    // 7. Totals.
    totale_imponibile = Fisso();
    totale_iva = Fisso();
    for (int s = 0; s <= UltimoSlotCalcolato; ++s) {
        totale_imponibile += slot[s].imponibile;
        totale_iva += slot[s].imposta;
    }
    totale_generale = totale_imponibile + totale_iva;
    return true;
}

int Documento::rigaSenzaAliquota() const
{
    for (int k = 1; k <= MassimoRighe; ++k) {
        const RigaVendita& r = righe[k];
        if (Fisso::daDouble(r.importo) == Fisso())
            continue;
        bool trovato = false;
        if (!r.iva.isEmpty())
            for (int s = 0; s <= UltimoSlotCalcolato && !trovato; ++s)
                trovato = r.iva == slot[s].codice;
        if (!trovato)
            return k;
    }
    return 0;
}

}  // namespace vendita
