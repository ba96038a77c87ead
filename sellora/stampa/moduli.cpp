/*
 * Chooses the layout a document prints with and loads it into StatoStampa. nomeModuloDocumento
 * finds the layout's name, either from scelta_moduli by a key chiaveSceltaModulo builds or from
 * the document's own a4 column. caricaModulo takes the family from the name's first six characters
 * and the table key from position 9 onward, then fills ModelloTipo1 or ModelloTipo2 with one
 * batched read of the layout row and its lines. famiglia_modulo is set to the loaded family only
 * once a load completes, so it tells which model holds a usable layout. A missing layout row shows
 * MessaggioModuloMancante, and more lines than the model's arrays hold raise ErroreIndice.
 */
#include "sellora/stampa/moduli.h"

#include "sellora/accesso/stato.h"
#include "sellora/stampa/documento_stampa.h"
#include "sellora/stampa/letture.h"
#include "sellora/stampa/stato_stampa.h"

namespace sellora::stampa {

namespace {

// Blanks only, as the layout names are typed.
QString senzaSpazi(const QString& s)
{
    // Only the ' ' character is stripped, not tabs or other whitespace. "  ab  " gives "ab".
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && s.at(a) == QLatin1Char(' '))
        ++a;
    while (b > a && s.at(b - 1) == QLatin1Char(' '))
        --b;
    return s.mid(a, b - a);
}

void moduloMancante()
{
    segnala(MessaggioModuloMancante);
}

bool caricaTipo2(const QString& chiave)
{
    ModelloTipo2Rec& m = StatoStampa.ModelloTipo2;
    // The layout and its lines, together.
    std::vector<db::Lettura> modulo =
        leggiInsieme({{QStringLiteral("select * from moduli2 where nome = ?"), {chiave}},
                      {QStringLiteral("select * from modulo2_righe where modulo = ? order by numero"), {chiave}}});
    {
        const db::Lettura& l = modulo[0];
        // With no layout row the model is left untouched. caricaModulo has already set the family
        // to 0.
        if (l.fine()) {
            moduloMancante();
            return false;
        }
        // The model is reset before filling, so no line from an earlier layout remains.
        m = ModelloTipo2Rec{};
        m.num_colonne = intero(l, "num_colonne");
        m.num_righe_testa = intero(l, "num_righe_testa");
        m.num_righe_centro = intero(l, "num_righe_centro");
        m.num_righe_coda = intero(l, "num_righe_coda");
        m.riga_movimento = testo(l, "riga_movimento");
        m.dimensione_riga_centro = intero(l, "dimensione_riga_centro");
        m.grossetto_riga_centro = intero(l, "grossetto_riga_centro");
        m.immagine = testo(l, "immagine");
    }
    db::Lettura& l = modulo[1];
    int h = 0;
    int t = 0;
    // Type 1 lines go to the head and type 2 lines to the tail, each counted from 1. Lines with a
    // Null or any other type are skipped.
    for (; !l.fine(); l.prossima()) {
        const db::Campo tipo = l.campo(QStringLiteral("tipo"));
        if (tipo.nullo())
            continue;
        const double v = tipo.numero();
        if (v == 1) {
            if (++h > MassimoRigheModulo2)
                fallisci(ErroreIndice);
            m.righe_testa[h] = testo(l, "Riga");
            m.dimensioni_testa[h] = intero(l, "dimensioni");
            m.grossetto_testa[h] = intero(l, "grossetto");
        } else if (v == 2) {
            if (++t > MassimoRigheModulo2)
                fallisci(ErroreIndice);
            m.righe_coda[t] = testo(l, "Riga");
            m.dimensioni_coda[t] = intero(l, "dimensioni");
            m.grossetto_coda[t] = intero(l, "grossetto");
        }
    }
    return true;
}

bool caricaTipo1(const QString& chiave, bool leggiTest)
{
    ModelloTipo1Rec& m = StatoStampa.ModelloTipo1;
    // The layout, its fields and its columns, together.
    std::vector<db::Lettura> modulo =
        leggiInsieme({{QStringLiteral("select * from moduli where nome = ?"), {chiave}},
                      {QStringLiteral("select * from modulo_campi where modulo = ? order by numero"), {chiave}},
                      {QStringLiteral("select * from modulo_righe where modulo = ? order by numero"), {chiave}}});
    {
        const db::Lettura& l = modulo[0];
        if (l.fine()) {
            moduloMancante();
            return false;
        }
        // Test survives the reset and is replaced only when leggiTest asks for it.
        const qint16 test = m.Test;
        m = ModelloTipo1Rec{};
        m.Test = test;
        m.righe_bordi = testo(l, "righe_bordi");
        m.righe_colore_bordo = lungo(l, "righe_colore_bordo");
        m.righe_x = doppio(l, "righe_x");
        m.righe_y = doppio(l, "righe_y");
        m.righe = intero(l, "righe");
        m.colonne = intero(l, "colonne");
        if (leggiTest)
            m.Test = intero(l, "Test");
    }
    {
        db::Lettura& l = modulo[1];
        int k = 0;
        for (; !l.fine(); l.prossima()) {
            // The check comes before the write, so a row past MassimoCampiModulo raises with
            // numero_campi at the last row stored.
            if (++k > MassimoCampiModulo)
                fallisci(ErroreIndice);
            CampoModuloRec& c = m.CampoModulo[k];
            c.campo_linea = intero(l, "campo_linea");
            c.testa_coda = intero(l, "testa_coda");
            c.campo_x = doppio(l, "campo_x");
            c.campo_y = doppio(l, "campo_y");
            c.campo_larghezza = doppio(l, "campo_larghezza");
            c.campo_altezza = doppio(l, "campo_altezza");
            c.campo_font = testo(l, "campo_font");
            c.campo_dim = testo(l, "campo_dim");
            c.campo_g = intero(l, "campo_g");
            c.campo_s = intero(l, "campo_s");
            c.campo_c = intero(l, "campo_c");
            c.campo_colore = lungo(l, "campo_colore");
            c.campo_bordi = testo(l, "campo_bordi");
            c.campo_all = testo(l, "campo_all");
            c.campo_colore_bordo = lungo(l, "campo_colore_bordo");
            c.campo_colore_sfondo = lungo(l, "campo_colore_sfondo");
            c.campo_codice_testo = intero(l, "campo_codice_testo");
            c.immagine = intero(l, "immagine");
            c.immagine_percorso = testo(l, "immagine_percorso");
            c.campo_codice = testo(l, "campo_codice");
            c.campo_testo = testo(l, "campo_testo");
            c.linea_x1 = doppio(l, "linea_x1");
            c.linea_y1 = doppio(l, "linea_y1");
            c.linea_x2 = doppio(l, "linea_x2");
            c.linea_y2 = doppio(l, "linea_y2");
            c.linea_spessore = doppio(l, "linea_spessore");
            c.linea_colore = lungo(l, "linea_colore");
            m.numero_campi = static_cast<qint16>(k);
        }
        // Set again after the loop, so a layout with no fields gives 0.
        m.numero_campi = static_cast<qint16>(k);
    }
    db::Lettura& l = modulo[2];
    int k = 0;
    // No column count is kept. Entries past the last row read stay as the reset left them.
    for (; !l.fine(); l.prossima()) {
        if (++k > MassimoColonneModulo)
            fallisci(ErroreIndice);
        ColonnaModuloRec& c = m.ColonnaModulo[k];
        c.riga_larghezza = doppio(l, "riga_larghezza");
        c.riga_font = testo(l, "riga_font");
        c.riga_dim = testo(l, "riga_dim");
        c.riga_g = intero(l, "riga_g");
        c.riga_s = intero(l, "riga_s");
        c.riga_c = intero(l, "riga_c");
        c.riga_colore = lungo(l, "riga_colore");
        c.riga_all = testo(l, "riga_all");
        c.riga_colore_sfondo = lungo(l, "riga_colore_sfondo");
        c.riga_codice_testo = intero(l, "riga_codice_testo");
        c.riga_codice = testo(l, "riga_codice");
        c.riga_testo = testo(l, "riga_testo");
    }
    return true;
}

}  // namespace

QString chiaveSceltaModulo(const QString& tipo_doc, int prefisso_modulo, int test_fa)
{
    QString chiave = tipo_doc;
    if (chiave == QLatin1String("of"))
        chiave = QStringLiteral("offerta");
    else if (chiave == QLatin1String("or"))
        chiave = QStringLiteral("ordine");
    if (prefisso_modulo == 1)
        chiave += QLatin1Char('1');
    // test_fa 3 replaces any key with "servizio". Otherwise "of" with prefisso_modulo 1 gives
    // "offerta1", and "bb" with 0 stays "bb".
    if (test_fa == 3)
        chiave = QStringLiteral("servizio");
    return chiave;
}

QString nomeDaScelta(const QString& chiave)
{
    db::Lettura l = leggi(QStringLiteral("select * from scelta_moduli where documento = ?"), {chiave});
    // A key with no row gives "", the same result as a row whose name is empty.
    if (l.fine())
        return QString();
    return testo(l, "nome");
}

QString nomeModuloDocumento(bool* documento)
{
    *documento = true;
    // When printing from the screen, the key uses the test_fa already in the loaded header, and a
    // single read is made.
    if (Stato.stampa_da_video != 0)
        return nomeDaScelta(
            chiaveSceltaModulo(StatoStampa.tipo_doc_stampa, Stato.prefisso_modulo, Stato.TestataStampa.test_fa));
    // The layout's name and the kind of document, from the one row, read with the layouts
    // chosen for either kind the row may name (a service document, or any other), so that
    // the choice costs one round trip on a server.
    const QString perTipo = chiaveSceltaModulo(StatoStampa.tipo_doc_stampa, Stato.prefisso_modulo, 0);
    const QString servizio = chiaveSceltaModulo(StatoStampa.tipo_doc_stampa, Stato.prefisso_modulo, 3);
    const QString scelta = QStringLiteral("select * from scelta_moduli where documento = ?");
    const std::vector<db::Lettura> l =
        leggiInsieme({{QStringLiteral("select a4, test_fa from documenti where iddocumento = ?"), {Stato.id_doc}},
                      {scelta, {perTipo}},
                      {scelta, {servizio}}});
    // Only a missing documenti row sets *documento to false. A layout row that is missing for the
    // key still counts as a document.
    if (l[0].fine()) {
        *documento = false;
        return QString();
    }
    // A non-empty a4 on the document overrides any choice by kind.
    if (const QString nome = testo(l[0], "a4"); !nome.isEmpty())
        return nome;
    // test_fa 3 picks the service layout row, and any other value picks the row for the document's
    // kind.
    const db::Lettura& scelto = intero(l[0], "test_fa") == 3 ? l[2] : l[1];
    return scelto.fine() ? QString() : testo(scelto, "nome");
}

QString chiaveModulo(const QString& nome)
{
    // Characters from position 9, up to 50 of them, with blanks trimmed. "tipo 2   ordine  " gives
    // "ordine".
    return senzaSpazi(nome.mid(9, 50));
}

Caricamento caricaModulo(const QString& nome, bool leggiTest)
{
    const QString famiglia = nome.left(6);
    const qint16 f = famiglia == QLatin1String("tipo 1") ? 1 : famiglia == QLatin1String("tipo 2") ? 2 : 0;
    // A name of neither family leaves famiglia_modulo as it was.
    if (f == 0)
        return Caricamento::Ignorato;
    // Until the layout is whole there is no layout to print with: a load that fails (no
    // row, or an error half way) must not leave a family whose model a later print of a
    // name of neither family would send to the printer empty or stale.
    StatoStampa.famiglia_modulo = 0;
    const QString chiave = chiaveModulo(nome);
    // False comes only from a missing layout row. A conversion or index error propagates as
    // ErroreStampa, leaving the family at 0.
    if (!(f == 1 ? caricaTipo1(chiave, leggiTest) : caricaTipo2(chiave)))
        return Caricamento::Mancante;
    StatoStampa.famiglia_modulo = f;
    return Caricamento::Caricato;
}

}  // namespace sellora::stampa
