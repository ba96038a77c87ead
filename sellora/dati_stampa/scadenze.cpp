// The payment schedule of the document being printed: up to four instalments of its
// total, each with its due date, from the payment term that the document names.
//
// The working day, month and year are 16-bit values, as the print state's other whole
// numbers; a value that leaves that range is an error passed to the caller.
#include "sellora/dati_stampa/dati_stampa.h"

#include <QVariant>

#include <cmath>
#include <limits>

#include "comune/fisso.h"
#include "comune/numeri.h"
#include "piattaforma/db/db.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/accesso/stato.h"
#include "sellora/stampa/stato_stampa.h"

namespace sellora {

namespace {

const QString ErroreOverflow = QStringLiteral("Overflow");

// Throws the description to the caller of CalcolaScadenze, since nothing in this file catches it;
// any slots already written before the throw keep their values.
[[noreturn]] void errore(const QString& descrizione)
{
    throw ErroreScadenze{descrizione};
}

// Rounds with the current rounding mode, which by default rounds halves to even (2.5 gives 2). A
// non-finite result, or one outside -32768..32767, throws "Overflow".
qint16 a16(double v)
{
    const double r = std::nearbyint(v);
    if (!std::isfinite(r) || r < std::numeric_limits<qint16>::min() || r > std::numeric_limits<qint16>::max())
        errore(ErroreOverflow);
    return static_cast<qint16>(r);
}

// A column missing from the row clears the connection's errors and throws with the column's name.
// A Null value throws as well; any other value is rounded into 16 bits.
qint16 intero(const db::Lettura& l, const char* colonna)
{
    bool ok = true;
    const db::Campo c = l.campo(QString::fromLatin1(colonna), &ok);
    if (!ok) {
        Stato.Connessione->pulisciErrori();
        errore(QStringLiteral("Elemento non trovato nell'insieme corrispondente al nome richiesto: %1")
                   .arg(QString::fromLatin1(colonna)));
    }
    if (c.nullo())
        errore(QStringLiteral("Utilizzo non valido di Null"));
    return a16(c.numero());
}

// February has 29 days in every Gregorian leap year.
bool bisestile(int anno)
{
    // For example, 2024 and 2000 are leap years, but 1900 is not.
    return (anno % 4 == 0 && anno % 100 != 0) || anno % 400 == 0;
}

struct Data {
    qint16 giorno = 0;
    qint16 mese = 0;
    qint16 anno = 0;

    // Keeps the month within 1..12: month 12 becomes month 1 of the next year.
    void avanzaMese()
    {
        mese = a16(mese + 1.0);
        if (mese > 12) {
            mese = a16(mese - 12.0);
            anno = a16(anno + 1.0);
        }
    }
};

// Pads to two digits: 5 becomes "05".
QString dueCifre(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

}  // namespace

void CalcolaScadenze()
{
    StatoStampaRec& s = StatoStampa;
    svuotaScadenze();

    // Takes the day from the first two characters, the month from characters 4 and 5, and the year
    // from the last four: "07/03/2024" gives 7, 3 and 2024.
    const QString& dt = s.data_testo;
    Data d;
    d.giorno = a16(comune::Val(dt.left(2)));
    d.mese = a16(comune::Val(dt.mid(3, 2)));
    d.anno = a16(comune::Val(dt.right(4)));

    const QString& pagamento = Stato.TestataStampa.pagamento;
    // With no payment term, every slot stays empty.
    if (pagamento.isEmpty())
        return;

    if (!Stato.Connessione || !Stato.Connessione->aperta())
        errore(QStringLiteral("Connessione al database non aperta"));
    db::Connessione& c = *Stato.Connessione;
    qint16 rate = 0, salto = 0, scadenza = 0, agostoSalta = 0, agostoFm = 0;
    QString tipo;
    {
        db::Lettura l = c.leggi(QStringLiteral("select * from CODICEPAG where pag_des = ?"), {pagamento});
        if (!l.valida()) {
            const QString e = c.ultimoErrore();
            c.pulisciErrori();
            errore(e);
        }
        // For a term that is not registered, the schedule stays empty.
        if (l.fine()) {
            if (Stato.tipo_doc != QLatin1String("rr"))
                ui::mostra(QStringLiteral("La condizione di pagamento %1 non risulta più registrata").arg(pagamento),
                           ui::Stile::Esclamazione, QStringLiteral("Attenzione"));
            return;
        }
        tipo = l.campo(QStringLiteral("pag_tipo")).testo();
        rate = intero(l, "pag_rate");
        salto = intero(l, "pag_salto");
        scadenza = intero(l, "pag_scadenza");
        agostoSalta = intero(l, "pag_agosto_salta");
        agostoFm = intero(l, "pag_agosto_fm");
    }

    // A term of type "pp", or one with no type, has no schedule.
    if (tipo == QLatin1String("pp") || tipo.isEmpty())
        return;
    // Four slots: a term of more instalments cannot be printed, and splitting its total
    // over four dates would print a wrong schedule.
    if (rate > MassimoScadenze)
        errore(QStringLiteral("La condizione di pagamento %1 ha più di %2 rate").arg(pagamento).arg(MassimoScadenze));

    // Each slot gets the same instalment, and what is left of the total goes onto slot 1, so the
    // slots add up to the total. If each instalment of 100 over 3 is 33.33, slot 1 gets 33.34.
    if (rate > 0) {
        const comune::Fisso totale = comune::Fisso::daDouble(s.totale_doc);
        const comune::Fisso rata = comune::Fisso::daDouble(s.totale_doc / rate).tagliaCentesimi();
        comune::Fisso somma;
        for (int i = 1; i <= rate; ++i) {
            s.scadenza_importo[static_cast<std::size_t>(i)] = rata;
            somma += rata;
        }
        s.scadenza_importo[1] += totale - somma;
    } else if (rate == 0) {
        s.scadenza_importo[1] = comune::Fisso::daDouble(s.totale_doc);
        s.scadenza_data[1] = QStringLiteral("a vista");
    }

    // First due month; a jump of more than a year is brought into range too.
    d.mese = a16(static_cast<double>(d.mese) + salto);
    // Brings the month back into range: month 11 plus a jump of 3 gives month 2 of the next year.
    while (d.mese > 12) {
        d.mese = a16(d.mese - 12.0);
        d.anno = a16(d.anno + 1.0);
    }

    for (int i = 1; i <= rate; ++i) {
        if (d.mese == 8 && agostoSalta == 1)
            d.mese = 9;
        // A term due at month end sets the last day of the current month.
        if (scadenza == 30) {
            d.giorno = 31;
            if (d.mese == 2)
                d.giorno = bisestile(d.anno) ? 29 : 28;
            else if (d.mese == 4 || d.mese == 6 || d.mese == 9 || d.mese == 11)
                d.giorno = 30;
        }
        if (d.giorno < 11 && scadenza == 10)
            d.giorno = 10;
        if (d.giorno < 16 && scadenza == 15)
            d.giorno = 15;
        if (d.giorno < 21 && scadenza == 20)
            d.giorno = 20;
        // A day after the term's day moves to that day of the next month: day 25 with term day 20
        // gives the 20th of the next month.
        for (qint16 g : {qint16(10), qint16(15), qint16(20)}) {
            if (d.giorno > g && scadenza == g) {
                d.giorno = g;
                d.avanzaMese();
            }
        }
        if (d.mese == 8 && agostoFm == 1)
            d.giorno = 31;

        bool spostata = false;
        qint16 giornoSalvato = 0;
        // Moves an August due date to 15 September, and a December one to 15 January of the next
        // year. The day before the move is saved.
        if (agostoFm == 2) {
            if (d.mese == 8) {
                giornoSalvato = d.giorno;
                d.mese = 9;
                d.giorno = 15;
                spostata = true;
            }
            if (d.mese == 12) {
                giornoSalvato = d.giorno;
                d.anno = a16(d.anno + 1.0);
                d.mese = 1;
                d.giorno = 15;
                spostata = true;
            }
        }

        // Only the printed day is cut to the month's length; d.giorno keeps 31, so a later month
        // can still print 31.
        int stampato = d.giorno;
        if ((d.mese == 4 || d.mese == 6 || d.mese == 9 || d.mese == 11) && stampato == 31)
            stampato = 30;
        if (d.mese == 2 && stampato >= 29 && stampato <= 31)
            stampato = bisestile(d.anno) ? 29 : 28;

        s.scadenza_data[static_cast<std::size_t>(i)] = dueCifre(stampato) + QLatin1Char('/') + dueCifre(d.mese)
            + QLatin1Char('/') + QStringLiteral("%1").arg(int(d.anno), 4, 10, QLatin1Char('0'));

        // Goes back to the unmoved date so the next instalment follows from it. After a December
        // move, the year is already advanced and the month is 0, which avanzaMese turns into
        // January.
        if (spostata) {
            d.mese = a16(d.mese - 1.0);
            d.giorno = giornoSalvato;
        }
        // Each instalment falls one month after the previous one.
        d.avanzaMese();
    }
}

}  // namespace sellora
