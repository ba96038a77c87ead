// The field codes "001" to "227" of the print layouts, for the graphic layouts
// (ValoreCampo: the text of one code) and the text-line layouts (AccodaCampo: the value
// fitted to the code's width and appended to the line being built), and the quantity
// letter code that two of them print.
//
// Both resolvers read only what is in memory and never fail towards the printer: a row
// index outside the print rows makes the row codes print nothing (blanks on a text line),
// and an unknown code prints nothing.
#include "sellora/dati_stampa/dati_stampa.h"

#include <array>

#include "comune/fisso.h"
#include "comune/numeri.h"
#include "sellora/accesso/stato.h"
#include "sellora/dati_stampa/testi_numeri.h"
#include "sellora/stampa/stato_stampa.h"

namespace sellora {

namespace {

using dati_stampa::testoItaliano;
using dati_stampa::testoSemplice;

// A code's value: its text, whether the catalogue's blank condition holds (a zero
// amount, a text row), in which case a graphic layout prints "" and a text line blanks,
// and, for a number, how it may be fitted to a field.
struct Valore {
    QString testo;
    bool vuoto = false;
    FormatoNumero formato = {};
};

// A mask prints the Italian decimal comma, and only where it has decimals.
Valore numero(double v, const char* maschera, bool vuotoSeZero = true)
{
    const QLatin1String m(maschera);
    return {comune::FormattaMaschera(v, m), vuotoSeZero && v == 0,
            {true, m.contains(QLatin1Char('.')) ? QChar(u',') : QChar()}};
}

// A whole number as plain digits (a page, a warehouse).
Valore cifre(double v)
{
    return {testoSemplice(v), false, {true, QChar()}};
}

// A plain number text, with its full stop (a VAT rate).
constexpr FormatoNumero NumeroSemplice{true, u'.'};

Valore importo(comune::Fisso f, const char* maschera, bool vuotoSeZero = true)
{
    return numero(f.aDouble(), maschera, vuotoSeZero);
}

Valore testo(const QString& t)
{
    return {t, false};
}

// The three characters must be the code's own digits: "45" or " 45" are not "045".
int numeroCodice(const QString& codice)
{
    if (codice.size() != 3)
        return 0;
    int n = 0;
    for (QChar c : codice) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        n = n * 10 + (c.unicode() - '0');
    }
    return n >= 1 && n <= 227 ? n : 0;
}

bool rigaValida(int riga)
{
    return riga >= 0 && riga <= MassimoRigheStampa;
}

bool rigaDiTesto(const RigaStampa& r)
{
    return r.cod_art == QLatin1String("*") || r.cod_art == QLatin1String("**");
}

// The document number as printed: the last five characters of numero_testo without
// leading zeros ("" for an empty number).
QString numeroDocumento()
{
    return dati_stampa::formattaTesto(StatoStampa.numero_testo.right(5), QStringLiteral("#####"));
}

// The value of the same five characters as a number text (0 for an empty number).
QString numeroDocumentoComeNumero()
{
    return testoItaliano(comune::Val(StatoStampa.numero_testo.right(5)));
}

// One discount's field in the discount string: "+10", " -5", "" for 0, three characters.
QString campoSconto(qint16 d)
{
    QString parte;
    if (d > 0)
        parte = QLatin1Char('+') + QString::number(d);
    else if (d < 0)
        parte = QString::number(d);
    return parte.size() > 3 ? parte.left(3) : parte.rightJustified(3, QLatin1Char(' '));
}

QString stringaSconti(const RigaStampa& r, int quanti)
{
    QString s = campoSconto(r.Sconto1) + campoSconto(r.sconto2);
    if (quanti == 3)
        s += campoSconto(r.sconto3);
    return s;
}

// Row codes: the row `riga` of righe_stampa and the article data of the current row.
Valore valoreRiga(int codice, int riga)
{
    if (!rigaValida(riga))
        return {};
    const RigaStampa& r = Stato.righe_stampa[static_cast<std::size_t>(riga)];
    const bool diTesto = rigaDiTesto(r);
    const StatoStampaRec& s = StatoStampa;
    auto articolo = [&](const QString& t) { return Valore{t, diTesto}; };
    switch (codice) {
    case 45: return articolo(r.cod_art);
    case 46: return articolo(r.cod_art.left(7));
    case 47: return articolo(r.cod_art.left(10));
    case 48: return testo(r.des_art.left(30));
    case 185: return testo(r.des_art.left(20));
    case 192: return testo(r.des_art);
    case 49: return testo(diTesto ? r.des_art : s.art_descrizione2);
    case 50: return testo(diTesto ? r.des_art : s.art_descrizione3);
    case 186: return articolo(s.art_descrizione2.left(10));
    case 187: return articolo(s.art_descrizione2.left(15));
    case 51: return articolo(s.art_codice_forn);
    case 52: return articolo(s.art_codice_barre);
    case 53: return articolo(s.art_categoria);
    case 54: return articolo(s.art_libero1);
    case 55: return articolo(s.art_libero2);
    case 56: return articolo(s.art_unita_mis);
    case 57: return numero(r.Quantita, "######");
    case 58: return numero(r.Quantita, "###,###");
    case 59: return numero(r.Quantita, "#####0.00");
    case 60: return numero(r.Quantita, "###0.00");
    case 222: return numero(r.Quantita, "##,###.000");
    case 223: return numero(r.Quantita, "#####0.000");
    case 61: return numero(r.prezzo, "#########");
    case 62: return numero(r.prezzo, "###,###,###");
    case 63: return numero(r.prezzo, "#######");
    case 64: return numero(r.prezzo, "#,###,###");
    case 65: return numero(r.prezzo, "########0.00");
    case 66: return numero(r.prezzo, "####0.00");
    case 67: return numero(r.prezzo, "###,##0.00");
    case 196: return numero(r.prezzo, "#####0.000");
    case 197: return numero(r.prezzo, "#####0.0000");
    case 198: return numero(r.prezzo, "####0.00000");
    case 68: return {stringaSconti(r, 2), r.Sconto1 == 0 && r.sconto2 == 0};
    case 69: return {stringaSconti(r, 3), r.Sconto1 == 0 && r.sconto2 == 0 && r.sconto3 == 0};
    case 70: return importo(r.importo, "###########");
    case 71: return importo(r.importo, "#########");
    case 72: return importo(r.importo, "###,###,###");
    case 73: return importo(r.importo, "########0.00");
    case 74: return importo(r.importo, "######0.00");
    case 75: return importo(r.importo, "#,###,##0.00");
    case 76: return {r.Iva, diTesto && Stato.TestataStampa.test_fa != 3};
    default: return {};
    }
}

bool codiceDiRiga(int c)
{
    return (c >= 45 && c <= 76) || (c >= 185 && c <= 187) || c == 192 || (c >= 196 && c <= 198)
        || c == 222 || c == 223;
}

// The VAT summary, codes 106 to 150: five slots of code, rate, description and the
// taxable amount and the tax under three masks each.
Valore valoreCastelletto(int codice)
{
    static const char* const maschere[3] = {"##,###,###,###", "###,###,###", "###,###,##0.00"};
    const auto voce = [](int slot) -> const VoceCastelletto& {
        return StatoStampa.castelletto_iva[static_cast<std::size_t>(slot)];
    };
    if (codice <= 110)
        return testo(voce(codice - 105).codice);
    if (codice <= 115) {
        const double a = voce(codice - 110).aliquota;
        return {testoSemplice(a), a == 0};
    }
    if (codice <= 120)
        return testo(voce(codice - 115).descrizione);
    if (codice <= 135) {
        const int k = codice - 121;
        return importo(voce(k / 3 + 1).imponibile, maschere[k % 3]);
    }
    const int k = codice - 136;
    return importo(voce(k / 3 + 1).imposta, maschere[k % 3]);
}

// The value of a code of the catalogue; `riga` is the row of the row codes. The codes
// with effects on the document (158, 159) and the quantity letter code (164, 165) are
// the callers' own.
Valore valoreCodice(int codice, int riga)
{
    if (codiceDiRiga(codice))
        return valoreRiga(codice, riga);
    if (codice >= 106 && codice <= 150)
        return valoreCastelletto(codice);

    const DatiAziendaRec& az = Stato.DatiAzienda;
    const TestataStampaDoc& t = Stato.TestataStampa;
    const NominativoStampa& n = Stato.Nominativo;
    const DatiTrasportoStampa& tr = Stato.DatiTrasporto;
    const StatoStampaRec& s = StatoStampa;
    const auto scadenza = [&s](int slot) { return s.scadenza_importo[static_cast<std::size_t>(slot)]; };

    switch (codice) {
    // Company.
    case 1: return testo(az.Descrizione);
    case 2: return testo(az.indirizzo);
    case 3: return testo(az.citta);
    case 4: return testo(az.Iva);
    case 204: return testo(az.campo1);
    case 205: return testo(az.campo2);
    case 206: return testo(az.campo3);
    case 207: return testo(az.banca1);
    case 208: return testo(az.banca2);
    case 209: return testo(az.abi1);
    case 210: return testo(az.abi2);
    case 211: return testo(az.cab1);
    case 212: return testo(az.cab2);
    case 213: return testo(az.bic1);
    case 214: return testo(az.bic2);
    case 215: return testo(az.iban1);
    case 216: return testo(az.iban2);

    // Number, register, page.
    case 6: return testo(numeroDocumento());
    case 7: return testo(s.data_testo);
    case 8: return testo(testoSemplice(t.registro));
    case 9: return testo(testoSemplice(t.registro) + QLatin1Char('/') + numeroDocumentoComeNumero());
    case 10: return cifre(s.numero_pagina);
    case 23: return cifre(t.magazzino);
    case 226: return testo(numeroDocumento() + QLatin1Char('/') + Stato.anno_esercizio);
    case 227:
        return testo(testoSemplice(t.registro) + QLatin1Char('-') + numeroDocumento() + QLatin1Char('/')
                     + Stato.anno_esercizio);

    // Counterpart.
    case 11: return testo(n.Descrizione);
    case 12: return testo(n.descrizione2);
    case 13: return testo(n.indirizzo);
    case 14: return testo(n.Cap);
    case 15: return testo(n.citta);
    case 16: return testo(n.provincia);
    case 17: return testo(n.Iva);
    case 18: return testo(n.iva_estero);
    case 19: return testo(n.cf);
    case 20: return testo(n.dest1);
    case 21: return testo(n.dest2);
    case 22: return testo(n.dest3);
    case 27: return testo(n.banca);
    case 28: return testo(n.abi);
    case 29: return testo(n.cab);
    case 30: return testo(n.tipo_cliente);
    case 31: return testo(n.Zona);
    case 32: return testo(n.libero1);
    case 33: return testo(n.libero2);
    case 34: return testo(n.tel);
    case 35: return testo(n.fax);
    case 36: return testo(n.data_ult_fatt);
    case 37: return importo(n.fido, "###,###,##0.00", false);
    case 38: return importo(n.saldo_finale, "###,###,##0.00", false);
    case 39: return importo(n.fatturato, "###,###,##0.00", false);
    case 40: return importo(n.fatturato_ap, "###,###,##0.00", false);
    case 189: return testo(n.dest_base1);
    case 190: return testo(n.dest_base2);
    case 191: return testo(n.dest_base3);
    case 193: return testo(n.nazione);
    case 200: return testo(n.cellulare);
    case 201: return testo(n.email);
    case 202: return testo(n.bic);
    case 203: return testo(n.iban);
    case 225: return testo(n.riga_note);

    // Document header.
    case 24: return testo(s.nome_agente1);
    case 25: return testo(s.nome_agente2);
    case 26: return testo(t.pagamento);
    case 41: return testo(t.valuta);
    case 42: return numero(t.cambio, "#0.0000000", false);
    case 43: return testo(t.data_ordine);
    case 44: return testo(t.rif_ordine);
    case 162: return numero(t.bv, "#####", false);
    case 163: return testo(t.data_bv);
    case 171: return testo(t.riga_note);
    case 218: return importo(t.A1, "###,###,##0.00");
    case 219: return importo(t.A2, "###,###,##0.00");
    case 220: return numero(t.a3, "0.00");
    case 224: return testo(t.data_consegna);

    // Charges.
    case 77: return importo(t.trasporto, "########");
    case 78: return importo(t.trasporto, "##,###,###");
    case 79: return importo(t.trasporto, "#######0.00");
    case 80: return importo(t.trasporto, "##,###,##0.00");
    case 81: return importo(t.imballo, "########");
    case 82: return importo(t.imballo, "##,###,###");
    case 83: return importo(t.imballo, "#######0.00");
    case 84: return importo(t.imballo, "##,###,##0.00");
    case 85: return importo(t.varie, "########");
    case 86: return importo(t.varie, "##,###,###");
    case 87: return importo(t.varie, "#######0.00");
    case 88: return importo(t.varie, "##,###,##0.00");
    case 89: return importo(t.spese_bollo, "########");
    case 90: return importo(t.spese_bollo, "##,###,###");
    case 91: return importo(t.spese_bollo, "#######0.00");
    case 92: return importo(t.spese_bollo, "##,###,##0.00");

    // Totals.
    case 93: return importo(t.totale_merce, "##,###,###,###");
    case 94: return importo(t.totale_merce, "###,###,##0.00");
    case 95: return numero(s.imponibile_doc, "##,###,###,###");
    case 96: return numero(s.imponibile_doc, "###,###,##0.00");
    case 97: return numero(s.iva_doc, "##,###,###,###");
    case 98: return numero(s.iva_doc, "###,###,##0.00");
    case 99: return numero(s.totale_doc, "##,###,###,###");
    case 100: return numero(s.totale_doc, "###,###,##0.00");
    case 101: return numero(t.sconto_cassa, "0.0");
    case 102: return numero(s.sconto_doc, "###,###,###");
    case 103: return numero(s.sconto_doc, "###,###,##0.00");
    case 104: return numero(s.netto_merce_doc, "##,###,###,###");
    case 105: return numero(s.netto_merce_doc, "###,###,##0.00");
    case 166: return numero(s.peso_totale, "###,##0.00", false);
    case 167: return importo(t.totale_provv1, "###,###,###");
    case 168: return importo(t.totale_provv1, "###,###,##0.00");
    case 169: return importo(t.totale_provv2, "###,###,###");
    case 170: return importo(t.totale_provv2, "###,###,##0.00");
    case 172: return numero(s.quantita_totale, "######", false);
    case 199: return numero(s.quantita_totale, "#####0.00", false);
    case 221: return importo(comune::Fisso::daDouble(s.totale_doc) + t.A2, "###,###,##0.00");

    // Transport (158 and 159 are the callers').
    case 151: return testo(tr.porto);
    case 152: return testo(tr.spedizione);
    case 153: return testo(tr.aspetto);
    case 154: return testo(tr.numero_colli);
    case 155: return testo(tr.peso_netto);
    case 156: return testo(tr.peso_lordo);
    case 157: return testo(tr.causale_trasporto);
    case 160: return testo(tr.nome_vettore);
    case 161: return testo(tr.indirizzo_vettore);

    // Due dates.
    case 173: case 174: case 175: case 176:
        return testo(s.scadenza_data[static_cast<std::size_t>(codice - 172)]);
    case 177: case 178: case 179: case 180:
        return importo(scadenza(codice - 176), "##,###,###,###", false);
    case 181: case 182: case 183: case 184:
        return importo(scadenza(codice - 180), "###,###,##0.00");

    default: return {};
    }
}

// The quantity letter code as code 164 prints it: without its last three characters
// (the comma and the two decimal letters); a code too short to shorten stays whole.
bool accorciaCodiceQuantita(QString* codice)
{
    if (codice->size() < 3)
        return false;
    codice->chop(3);
    return true;
}

// ---------------------------------------------------------------- text-line widths

enum class Allineamento : unsigned char { Nessuno, Sinistra, Destra, Libero };

struct Larghezza {
    Allineamento allineamento = Allineamento::Nessuno;
    qint16 larghezza = 0;
    qint16 avanzamento = 1;
};

using TabellaLarghezze = std::array<Larghezza, 228>;

void imposta(TabellaLarghezze& t, Allineamento a, int da, int a_, qint16 w)
{
    for (int c = da; c <= a_; ++c)
        t[static_cast<std::size_t>(c)] = {a, w, w};
}

const TabellaLarghezze& larghezze()
{
    static const TabellaLarghezze tabella = [] {
        TabellaLarghezze t{};
        const auto S = Allineamento::Sinistra;
        const auto D = Allineamento::Destra;
        const auto L = Allineamento::Libero;
        struct Intervallo { Allineamento a; int da; int a_; qint16 w; };
        static const Intervallo voci[] = {
            {S, 1, 3, 40}, {S, 4, 4, 16}, {S, 6, 6, 5}, {S, 7, 7, 10}, {S, 10, 10, 5},
            {S, 11, 13, 30}, {S, 14, 14, 5}, {S, 15, 15, 25}, {S, 16, 16, 5}, {S, 17, 17, 11},
            {S, 18, 19, 16}, {S, 20, 22, 30}, {S, 23, 23, 5}, {S, 24, 27, 30}, {S, 28, 29, 5},
            {S, 30, 33, 10}, {S, 34, 35, 30}, {S, 41, 41, 5}, {S, 44, 44, 8}, {S, 45, 45, 13},
            {S, 46, 46, 7}, {S, 47, 47, 10}, {S, 48, 50, 30}, {S, 51, 52, 13}, {S, 53, 55, 10},
            {S, 56, 56, 5}, {S, 76, 76, 5}, {S, 101, 101, 5}, {S, 106, 110, 5}, {S, 116, 120, 15},
            {S, 151, 151, 16}, {S, 152, 152, 12}, {S, 153, 153, 20}, {S, 154, 154, 5},
            {S, 155, 156, 7}, {S, 157, 157, 20}, {S, 160, 161, 50}, {S, 162, 162, 5},
            {S, 164, 164, 6}, {S, 165, 165, 9}, {S, 171, 171, 50}, {S, 173, 176, 10},
            {S, 185, 185, 20}, {S, 186, 186, 10}, {S, 187, 187, 15}, {S, 189, 191, 30},
            {S, 192, 192, 65}, {S, 193, 193, 22}, {S, 200, 200, 30}, {S, 201, 201, 50},
            {S, 202, 203, 30}, {S, 204, 206, 40}, {S, 207, 208, 35}, {S, 209, 212, 5},
            {S, 213, 214, 11}, {S, 215, 216, 35}, {S, 217, 217, 15}, {S, 225, 225, 80},
            {S, 226, 226, 10},

            {D, 37, 40, 14}, {D, 42, 42, 10}, {D, 57, 57, 6}, {D, 58, 58, 7}, {D, 59, 59, 9},
            {D, 60, 60, 7}, {D, 61, 61, 9}, {D, 62, 62, 11}, {D, 63, 63, 7}, {D, 64, 64, 9},
            {D, 65, 65, 12}, {D, 66, 66, 8}, {D, 67, 67, 10}, {D, 68, 68, 6}, {D, 69, 69, 9},
            {D, 70, 70, 11}, {D, 71, 71, 9}, {D, 72, 72, 11}, {D, 73, 73, 12}, {D, 74, 74, 10},
            {D, 75, 75, 12}, {D, 93, 100, 14}, {D, 102, 102, 11}, {D, 103, 105, 14},
            {D, 111, 115, 5}, {D, 121, 150, 14}, {D, 166, 166, 10}, {D, 167, 167, 11},
            {D, 168, 168, 14}, {D, 169, 169, 11}, {D, 170, 170, 14}, {D, 172, 172, 6},
            {D, 177, 184, 14}, {D, 196, 196, 10}, {D, 197, 198, 11}, {D, 199, 199, 9},
            {D, 218, 219, 14}, {D, 222, 223, 10},

            {L, 8, 8, 5}, {L, 9, 9, 7}, {L, 36, 36, 10}, {L, 43, 43, 10}, {L, 158, 158, 10},
            {L, 159, 159, 5}, {L, 163, 163, 10}, {L, 220, 220, 5}, {L, 221, 221, 14},
            {L, 224, 224, 10}, {L, 227, 227, 12},
        };
        for (const Intervallo& v : voci)
            imposta(t, v.a, v.da, v.a_, v.w);
        // Charges: four masks of each of the four charges.
        for (int base : {77, 81, 85, 89}) {
            imposta(t, D, base, base, 8);
            imposta(t, D, base + 1, base + 1, 10);
            imposta(t, D, base + 2, base + 2, 11);
            imposta(t, D, base + 3, base + 3, 13);
        }
        // The taxable amounts and taxes under "###,###,###" are narrower.
        for (int c = 122; c <= 149; c += 3)
            imposta(t, D, c, c, 11);
        // The customer's note is 80 wide but takes only 10 columns of the template.
        t[225].avanzamento = 10;
        return t;
    }();
    return tabella;
}

QString bianchi(int n)
{
    return QString(n, QLatin1Char(' '));
}

// A number wider than its field, as the window's money fields show it: marks across the
// field that cannot be read as a number, never cut digits.
QString segniTraboccamento(int larghezza)
{
    return QString(larghezza, QLatin1Char('*'));
}

// A number text shortened by its zeros after the decimal separator until it has no more
// than `posto` characters; false when a digit that counts would have to go.
bool stringiNumero(QString& n, const FormatoNumero& formato, qsizetype posto)
{
    while (n.size() > posto)
        if (!comune::TogliZeroDecimale(n, formato.decimale))
            return false;
    return true;
}

// The value fitted to its field: padded, a text cut to its first characters, a number
// that does not fit without the digits that count as marks. The blank a number may carry
// before it for its sign is not one of its digits, and goes first; then its zeros after
// the decimal separator.
QString adatta(const QString& v, const Larghezza& l, const FormatoNumero& formato = {})
{
    const int w = l.larghezza;
    const bool fisso = l.allineamento == Allineamento::Sinistra || l.allineamento == Allineamento::Destra;
    if (formato.numero && fisso && v.size() > w) {
        qsizetype primo = 0;
        while (primo < v.size() && v[primo] == QLatin1Char(' '))
            ++primo;
        QString n = v.mid(primo);
        if (!stringiNumero(n, formato, w))
            return segniTraboccamento(w);
        return adatta(n, l);
    }
    switch (l.allineamento) {
    case Allineamento::Sinistra:
        return v.size() >= w ? v.left(w) : v.leftJustified(w, QLatin1Char(' '));
    case Allineamento::Destra:
        return v.size() >= w ? v.left(w) : v.rightJustified(w, QLatin1Char(' '));
    default:
        return v;
    }
}

// A number preceded by a blank when it is not negative, as the page and the VAT rates
// stand on a text line.
QString conBlanco(double v)
{
    return v >= 0 ? QLatin1Char(' ') + testoSemplice(v) : testoSemplice(v);
}

// The piece that code `codice` appends to a text line; *formato tells whether it is a
// number.
QString pezzoTesto(int codice, const Larghezza& l, FormatoNumero* formato)
{
    *formato = {};
    const int w = l.larghezza;
    const TestataStampaDoc& t = Stato.TestataStampa;
    StatoStampaRec& s = StatoStampa;
    const int riga = Stato.contatore4;

    switch (codice) {
    case 8: return testoSemplice(t.registro) + QStringLiteral("   ");
    case 10:
        *formato = {true, QChar()};
        return adatta(conBlanco(s.numero_pagina), l, *formato);
    case 49:
    case 50: {
        if (!rigaValida(riga))
            return bianchi(w);
        const RigaStampa& r = Stato.righe_stampa[static_cast<std::size_t>(riga)];
        if (rigaDiTesto(r))
            return s.descrizione_in_riga != 0 ? bianchi(w) : adatta(r.des_art, l);
        return adatta(codice == 49 ? s.art_descrizione2 : s.art_descrizione3, l);
    }
    case 111: case 112: case 113: case 114: case 115: {
        const double a = s.castelletto_iva[static_cast<std::size_t>(codice - 110)].aliquota;
        *formato = NumeroSemplice;
        return a == 0 ? bianchi(w) : adatta(conBlanco(a), l, *formato);
    }
    case 199: {
        const Valore v = valoreCodice(codice, riga);
        *formato = v.formato;
        return s.quantita_totale == 0 ? bianchi(w) : adatta(v.testo, l, v.formato);
    }
    case 217: return bianchi(w);
    case 227:
        return testoSemplice(t.registro) + QLatin1Char('-') + numeroDocumentoComeNumero() + QLatin1Char('/')
            + Stato.anno_esercizio;
    case 36:
        return Stato.Nominativo.data_ult_fatt == QLatin1String("//") ? bianchi(w) : Stato.Nominativo.data_ult_fatt;
    case 43: return comune::Val(t.data_ordine) == 0 ? bianchi(w) : t.data_ordine;
    case 224: return comune::Val(t.data_consegna) == 0 ? bianchi(w) : t.data_consegna;
    case 163:
        return t.data_bv.isEmpty() || t.data_bv == QLatin1String("//") ? bianchi(w) : t.data_bv;
    case 158: {
        QString& d = Stato.DatiTrasporto.data_trasporto;
        if (comune::Val(d) == 0)
            d = bianchi(w);
        return d;
    }
    case 159: {
        QString& o = Stato.DatiTrasporto.ora_trasporto;
        if (o.isEmpty() || o == QLatin1String("__.__"))
            o = bianchi(w);
        return o;
    }
    case 164:
        CodificaQuantita();
        accorciaCodiceQuantita(&s.codice_quantita);
        return adatta(s.codice_quantita, l);
    case 165:
        CodificaQuantita();
        return adatta(s.codice_quantita, l);
    default: {
        const Valore v = valoreCodice(codice, riga);
        *formato = v.formato;
        return v.vuoto ? bianchi(w) : adatta(v.testo, l, v.formato);
    }
    }
}

}  // namespace

QString NumeroDocumentoStampato()
{
    return numeroDocumento();
}

void CodificaQuantita()
{
    StatoStampaRec& s = StatoStampa;
    if (!rigaValida(s.riga_corrente))
        return;
    const double q = Stato.righe_stampa[static_cast<std::size_t>(s.riga_corrente)].Quantita;
    static const QString cifre = QStringLiteral("ZAEGHMPSTK");
    const QString formattato = comune::FormattaMaschera(q, QStringLiteral("#####0.00"));
    QString codice;
    for (QChar c : formattato) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            codice += cifre[c.unicode() - '0'];
        else if (c == QLatin1Char(','))
            codice += c;
    }
    s.codice_quantita = q == 0 ? QString() : codice;
}

void ValoreCampo()
{
    StatoStampaRec& s = StatoStampa;
    s.codice_campo = s.codice_campo.mid(1, 3);
    s.testo_campo.clear();
    const int codice = numeroCodice(s.codice_campo);
    switch (codice) {
    case 0:
        return;
    case 158: {
        QString& d = Stato.DatiTrasporto.data_trasporto;
        if (comune::Val(d) == 0)
            d.clear();
        s.testo_campo = d;
        return;
    }
    case 159: {
        QString& o = Stato.DatiTrasporto.ora_trasporto;
        if (o == QLatin1String("__.__"))
            o.clear();
        s.testo_campo = o;
        return;
    }
    case 164: {
        CodificaQuantita();
        QString c = s.codice_quantita;
        accorciaCodiceQuantita(&c);
        s.testo_campo = c;
        return;
    }
    case 165:
        CodificaQuantita();
        s.testo_campo = s.codice_quantita;
        return;
    case 68:
    case 69: {
        const Valore v = valoreCodice(codice, s.riga_corrente);
        s.testo_campo = v.testo.trimmed();
        return;
    }
    default: {
        const Valore v = valoreCodice(codice, s.riga_corrente);
        if (!v.vuoto)
            s.testo_campo = v.testo;
        return;
    }
    }
}

FormatoNumero FormatoCampo(const QString& codice)
{
    const int n = numeroCodice(codice);
    return n != 0 ? valoreCodice(n, 0).formato : FormatoNumero{};
}

void AccodaCampo()
{
    const int codice = numeroCodice(StatoStampa.codice_campo);
    const Larghezza& l = larghezze()[static_cast<std::size_t>(codice)];
    if (l.allineamento != Allineamento::Nessuno) {
        FormatoNumero formato;
        QString pezzo = pezzoTesto(codice, l, &formato);
        // The line is cut to its width once built: a number whose digits would cross that
        // edge loses the zeros after its decimal separator that would, and prints as marks
        // when a digit that counts would (a text keeps its first characters). The piece
        // keeps its width, so that what follows it stands where it did.
        const int riga = StatoStampa.ModelloTipo2.num_colonne;
        if (formato.numero && riga > 0) {
            qsizetype ultima = pezzo.size() - 1;
            while (ultima >= 0 && pezzo[ultima] == QLatin1Char(' '))
                --ultima;
            const qsizetype inizio = StatoStampa.testo_campo.size();
            if (ultima >= 0 && inizio + ultima >= riga) {
                qsizetype primo = 0;
                while (pezzo[primo] == QLatin1Char(' '))
                    ++primo;
                QString n = pezzo.mid(primo, ultima - primo + 1);
                pezzo = stringiNumero(n, formato, riga - inizio - primo)
                    ? (pezzo.left(primo) + n).leftJustified(pezzo.size(), QLatin1Char(' '))
                    : segniTraboccamento(static_cast<int>(pezzo.size()));
            }
        }
        StatoStampa.testo_campo += pezzo;
    }
    Stato.contatore1 = static_cast<qint16>(Stato.contatore1 + l.avanzamento);
}

}  // namespace sellora
