/*
 * Every read goes through leggiInsieme, which takes the shared connection, queues each query with
 * its bound values on one db::Lotto, sends the batch once, and returns one Lettura per query in
 * the order given; leggi is a batch of one. The column converters all pass through colonnaDi and
 * campo, which raise on a missing column or a Null. The numeric converters accept a text column
 * only when all of it parses. The counterpart, balance, destination, VAT and agent readers are
 * built on these functions, and riepilogoSenzaIva rewrites the VAT summary in StatoStampa from the
 * header and the program parameters.
 */
#include "sellora/stampa/letture.h"

#include <QMetaType>

#include <cmath>
#include <limits>

#include "sellora/accesso/stato.h"
#include "sellora/stampa/stato_stampa.h"

namespace sellora::stampa {

void fallisci(const QString& descrizione)
{
    throw ErroreStampa{descrizione};
}

db::Connessione& connessione()
{
    // Both a missing connection and one that is not open end the print with the same message.
    if (!Stato.Connessione || !Stato.Connessione->aperta())
        fallisci(QStringLiteral("Connessione al database non aperta"));
    return *Stato.Connessione;
}

namespace {

// A read that failed on c: what the layer says in Italian (a table the role may not read,
// a lost server), then the engine's words.
[[noreturn]] void fallisciLettura(db::Connessione& c)
{
    const QString d = db::testoErrori(c.errori());
    // The errors are cleared once read, so a later failure reports only its own. The generic text
    // is used when the layer gives none.
    c.pulisciErrori();
    throw ErroreStampa{d.isEmpty() ? QStringLiteral("Errore di lettura del database") : d};
}

}  // namespace

// The single Lettura is moved out of the one-element vector.
db::Lettura leggi(const QString& sql, const QVariantList& valori)
{
    // The print changes no row it reads: its reads take the plain road, which on a server
    // is one round trip each, also the first of a session (no statement prepared apart, no
    // look-up of the table's columns).
    return std::move(leggiInsieme({{sql, valori}}).front());
}

std::vector<db::Lettura> leggiInsieme(const QList<std::pair<QString, QVariantList>>& letture)
{
    db::Connessione& c = connessione();
    db::Lotto lotto(c);
    QList<int> indici;
    for (const auto& [sql, valori] : letture)
        indici << lotto.leggi(sql, valori);
    // A failed send raises before any Lettura is handed out, so the caller gets either all the
    // reads or none.
    if (!lotto.invia())
        fallisciLettura(c);
    std::vector<db::Lettura> r;
    // indici holds the position lotto.leggi gave each query, so the results come back in the
    // caller's order.
    for (int i : std::as_const(indici))
        r.push_back(lotto.lettura(i));
    return r;
}

namespace {

// The column of the current row as it is, Null included; a missing column raises.
db::Campo colonnaDi(const db::Lettura& l, const char* colonna)
{
    bool ok = true;
    // The ok flag reports a column the row lacks. The connection's errors are cleared before
    // raising, so a later failed read reports only its own.
    db::Campo c = l.campo(QString::fromLatin1(colonna), &ok);
    if (!ok) {
        connessione().pulisciErrori();
        fallisci(QStringLiteral("Elemento non trovato nell'insieme corrispondente al nome richiesto: %1")
                     .arg(QString::fromLatin1(colonna)));
    }
    return c;
}

db::Campo campo(const db::Lettura& l, const char* colonna)
{
    db::Campo c = colonnaDi(l, colonna);
    // Unlike colonnaDi, a Null ends the print with ErroreNullo, which is why testoONullo uses
    // colonnaDi instead.
    if (c.nullo())
        fallisci(ErroreNullo);
    return c;
}

// The numeric value of a column for the whole-number and double conversions: a number as
// it is; a text only when the whole of it reads as a number.
double numeroDi(const db::Campo& c)
{
    const QVariant& v = c.valore();
    const int tipo = v.metaType().id();
    if (tipo == QMetaType::QString || tipo == QMetaType::QByteArray) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            fallisci(ErroreTipo);
        return d;
    }
    return c.numero();
}

qint64 interoEntro(const db::Campo& c, qint64 minimo, qint64 massimo)
{
    const double d = numeroDi(c);
    // Whole-number conversions round to the nearest, halves to the even neighbour.
    const double r = std::nearbyint(d);
    // NaN, infinity and values outside the bounds all raise ErroreOverflow. For intero, 40000
    // fails the qint16 range.
    if (!std::isfinite(r) || r < static_cast<double>(minimo) || r > static_cast<double>(massimo))
        fallisci(ErroreOverflow);
    return static_cast<qint64>(r);
}

}  // namespace

QString testo(const db::Lettura& l, const char* colonna)
{
    return campo(l, colonna).testo();
}

QString testoONullo(const db::Lettura& l, const char* colonna)
{
    const db::Campo c = colonnaDi(l, colonna);
    return c.nullo() ? QString() : c.testo();
}

qint16 intero(const db::Lettura& l, const char* colonna)
{
    return static_cast<qint16>(interoEntro(campo(l, colonna), std::numeric_limits<qint16>::min(),
                                           std::numeric_limits<qint16>::max()));
}

qint32 lungo(const db::Lettura& l, const char* colonna)
{
    return static_cast<qint32>(interoEntro(campo(l, colonna), std::numeric_limits<qint32>::min(),
                                           std::numeric_limits<qint32>::max()));
}

double doppio(const db::Lettura& l, const char* colonna)
{
    // doppio has no range check and gives the number as read.
    return numeroDi(campo(l, colonna));
}

comune::Fisso fisso(const db::Lettura& l, const char* colonna)
{
    const db::Campo c = campo(l, colonna);
    const int tipo = c.valore().metaType().id();
    if (tipo == QMetaType::QString || tipo == QMetaType::QByteArray) {
        comune::Fisso f;
        // A text column must parse whole as a Fisso once trimmed, otherwise ErroreTipo is raised.
        // Other types use the layer's own conversion.
        if (!comune::Fisso::daTesto(c.valore().toString().trimmed(), &f))
            fallisci(ErroreTipo);
        return f;
    }
    return c.fisso();
}

void leggiControparte(const db::Lettura& l, NominativoStampa& n, bool cliente)
{
    // Every column here is read with testo, so a Null in any of them ends the print.
    n.Descrizione = testo(l, "Descrizione");
    n.descrizione2 = testo(l, "descrizione2");
    n.indirizzo = testo(l, "indirizzo");
    n.citta = testo(l, "citta");
    n.Cap = testo(l, "Cap");
    n.provincia = testo(l, "provincia");
    n.nazione = testo(l, "nazione");
    n.Iva = testo(l, "Iva");
    n.iva_estero = testo(l, "iva_estero");
    n.cf = testo(l, "cf");
    n.banca = testo(l, "banca");
    n.abi = testo(l, "abi");
    n.cab = testo(l, "cab");
    n.tel = testo(l, "tel");
    n.fax = testo(l, "fax");
    n.cellulare = testo(l, "cellulare");
    const QString email = testo(l, "email");
    // email is the concatenation of the email and a3 columns.
    n.email = email + testo(l, "a3");
    n.bic = testo(l, "bic");
    n.iban = testo(l, "iban");
    if (cliente) {
        n.tipo_cliente = testo(l, "tipo_cliente");
        n.Zona = testo(l, "Zona");
        n.libero1 = testo(l, "libero1");
        n.libero2 = testo(l, "libero2");
        n.riga_note = testo(l, "riga_note");
        // Only this customer field may be Null, and it gives "" when it is.
        n.data_ult_fatt = testoONullo(l, "data_ult_fatt");
        n.fido = fisso(l, "fido");
        n.fatturato = fisso(l, "fatturato");
        n.fatturato_ap = fisso(l, "fatturato_ap");
    } else {
        // A supplier clears the customer fields, so values left by an earlier customer load do not
        // print.
        n.tipo_cliente.clear();
        n.Zona.clear();
        n.libero1.clear();
        n.libero2.clear();
        n.riga_note.clear();
        n.data_ult_fatt.clear();
        n.fido = n.fatturato = n.fatturato_ap = comune::Fisso();
    }
}

void leggiSaldo(NominativoStampa& n, const QVariant& id)
{
    db::Lettura l = leggi(QStringLiteral("select saldo_finale from sottoconti where idsottoconto = ?"), {id});
    if (l.fine())
        fallisci(ErroreNessunRecord);
    n.saldo_finale = fisso(l, "saldo_finale");
}

void leggiDestinazioni(NominativoStampa& n, bool cliente, const QVariant& id, int destinazione)
{
    const QString destinazioni = cliente
        ? QStringLiteral("select * from destclienti where idcliente = ? and numero = ?")
        : QStringLiteral("select * from destforn where idfornitore = ? and numero = ?");
    // dest1..3 are cleared first, so destination 0, or a number with no row, leaves them empty.
    n.dest1.clear();
    n.dest2.clear();
    n.dest3.clear();
    if (destinazione != 0) {
        db::Lettura l = leggi(destinazioni, {id, destinazione});
        if (!l.fine()) {
            n.dest1 = testo(l, "dest1");
            n.dest2 = testo(l, "dest2");
            n.dest3 = testo(l, "dest3");
        }
    }
    // Destination 1 is always read, even when it is also the chosen one.
    db::Lettura l = leggi(destinazioni, {id, 1});
    n.dest_base1 = l.fine() ? QString() : testo(l, "dest1");
    n.dest_base2 = l.fine() ? QString() : testo(l, "dest2");
    n.dest_base3 = l.fine() ? QString() : testo(l, "dest3");
}

std::pair<QString, QVariantList> letturaDescrizioneIva(const QString& codice)
{
    // Pairing the query with the reader lets a caller batch it through leggiInsieme and then pass
    // the result to descrizioneIva(l).
    return {QStringLiteral("select des_iva from codici_iva where codice_iva = ?"), {codice}};
}

QString descrizioneIva(const db::Lettura& l)
{
    // Only the current row is read. With no row the result is "".
    return l.fine() ? QString() : testo(l, "des_iva");
}

QString descrizioneIva(const QString& codice)
{
    const auto [sql, valori] = letturaDescrizioneIva(codice);
    return descrizioneIva(leggi(sql, valori));
}

std::pair<QString, QVariantList> letturaNomeAgente(const QVariant& id)
{
    return {QStringLiteral("select descrizione from fornitori where idfornitore = ?"), {id}};
}

QString nomeAgente(const db::Lettura& l)
{
    return l.fine() ? QString() : testo(l, "descrizione");
}

QString nomeAgente(const QVariant& id)
{
    const auto [sql, valori] = letturaNomeAgente(id);
    return nomeAgente(leggi(sql, valori));
}

void riepilogoSenzaIva()
{
    const TestataStampaDoc& t = Stato.TestataStampa;
    const comune::Fisso zero;
    const comune::Fisso B = t.spese_bollo;
    const comune::Fisso V = t.varie;
    const int F = Stato.Parametri.test_iva_spese_varie;
    const comune::Fisso I = comune::Fisso::daDouble(StatoStampa.imponibile_doc);
    const QString& varie = Stato.Parametri.codice_iva_spese_varie;
    const QString& bollo = Stato.Parametri.codice_iva_spese_bollo;

    QList<std::pair<QString, comune::Fisso>> voci;
    // For example, with I 122.00, stamp duty 2.00 and no other charges, the summary is the
    // document code at 120.00 and the stamp duty code at 2.00.
    if (V == zero || F == 0) {
        if (B == zero)
            voci = {{t.codice_iva, I}};
        else
            voci = {{t.codice_iva, I - B}, {bollo, B}};
    } else if (F == 1) {
        if (B == zero)
            voci = {{t.codice_iva, I - V}, {varie, V}};
        else
            voci = {{t.codice_iva, I - V - B}, {varie, V}, {bollo, B}};
    } else {
        return;   // a switch other than 0 and 1 with other charges: the summary stays
    }
    // The summary is cleared and then filled from entry 1. Only code, taxable and description are
    // written.
    svuotaCastelletto();
    int s = 0;
    for (const auto& [codice, imponibile] : voci) {
        VoceCastelletto& v = StatoStampa.castelletto_iva[++s];
        v.codice = codice;
        v.imponibile = imponibile;
        v.descrizione = descrizioneIva(codice);
    }
}

QString conSegno(qint64 n)
{
    // For example, 5 gives " 5", 0 gives " 0" and -5 gives "-5".
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

}  // namespace sellora::stampa
