#include "sellora/stampa/stampa_grafica_passi.h"

#include <QDir>
#include <QFileInfo>

#include "piattaforma/db/db.h"
#include "piattaforma/stampa/motore_stampa.h"
#include "sellora/accesso/stato.h"
#include "sellora/stampa/antep.h"
#include "sellora/stampa/documento_stampa.h"
#include "sellora/stampa/stato_stampa.h"

#include "sellora/dati_stampa/dati_stampa.h"

namespace sellora::stampanti {

namespace {

bool rigaDiTesto(const QString& codice)
{
    return codice == QLatin1String("*") || codice == QLatin1String("**");
}

// Document kinds whose "*" rows are not printed.
bool tipoSenzaAsterisco(const QString& tipo)
{
    static const char* const tipi[] = {"fv", "fa", "nc", "bv", "br", "bb"};
    for (const char* t : tipi)
        if (tipo == QLatin1String(t))
            return true;
    return false;
}

void svuotaArticolo()
{
    StatoStampaRec& s = StatoStampa;
    s.art_descrizione2.clear();
    s.art_descrizione3.clear();
    s.art_codice_forn.clear();
    s.art_codice_barre.clear();
    s.art_categoria.clear();
    s.art_unita_mis.clear();
    s.art_libero1.clear();
    s.art_libero2.clear();
    s.art_peso = 0;
}

// One text column of the row read: a Null, or a column the table lacks, leaves the
// member as it is ("" after svuotaArticolo).
void prendiTesto(const db::Lettura& l, const char* colonna, QString& dove)
{
    bool ok = true;
    const db::Campo c = l.campo(QString::fromLatin1(colonna), &ok);
    if (ok && !c.nullo())
        dove = c.testo();
}

// What the article step takes of an article's row (the current row of l).
ArticoloStampa datiArticolo(const db::Lettura& l)
{
    ArticoloStampa d;
    prendiTesto(l, "descrizione2", d.descrizione2);
    prendiTesto(l, "descrizione3", d.descrizione3);
    prendiTesto(l, "codice_forn", d.codice_forn);
    prendiTesto(l, "codice_barre", d.codice_barre);
    prendiTesto(l, "categoria", d.categoria);
    prendiTesto(l, "unita_mis", d.unita_mis);
    prendiTesto(l, "libero1", d.libero1);
    prendiTesto(l, "libero2", d.libero2);
    bool ok = true;
    const db::Campo peso = l.campo(QStringLiteral("peso"), &ok);
    if (ok && !peso.nullo())
        d.peso = peso.numero();
    return d;
}

void prendiArticolo(const ArticoloStampa& d)
{
    StatoStampaRec& s = StatoStampa;
    s.art_descrizione2 = d.descrizione2;
    s.art_descrizione3 = d.descrizione3;
    s.art_codice_forn = d.codice_forn;
    s.art_codice_barre = d.codice_barre;
    s.art_categoria = d.categoria;
    s.art_unita_mis = d.unita_mis;
    s.art_libero1 = d.libero1;
    s.art_libero2 = d.libero2;
    s.art_peso = d.peso;
}

// The lookup of one code. The code is bound, so a quote in it is a character like any
// other; a failing query leaves the article data empty.
void cercaArticolo(const QString& codice, Anagrafica anagrafica)
{
    if (anagrafica == Anagrafica::Articoli) {
        const QHash<QString, ArticoloStampa>& letti = StatoStampa.articoli_letti;
        if (const auto letto = letti.constFind(codice); letto != letti.cend()) {
            prendiArticolo(*letto);
            return;
        }
    }
    db::Connessione* con = Stato.Connessione.get();
    if (!con || !con->aperta())
        return;
    StatoStampaRec& s = StatoStampa;
    if (anagrafica == Anagrafica::Articoli) {
        db::Lettura l = con->leggi(QStringLiteral("select * from magazanag where codice = ?"), {codice});
        if (l.valida() && !l.fine())
            prendiArticolo(datiArticolo(l));
    } else {
        db::Lettura l = con->leggi(QStringLiteral("select * from componenti where codice = ?"), {codice});
        if (l.valida() && !l.fine()) {
            prendiTesto(l, "categoria", s.art_categoria);
            prendiTesto(l, "um", s.art_unita_mis);
        }
    }
    // Nothing is reported from a lookup: its errors must not reach the next report.
    con->pulisciErrori();
}

}  // namespace

void azzeraLavoro()
{
    StatoStampaRec& s = StatoStampa;
    s.numero_pagina = 1;
    s.riga_corrente = 0;
    s.peso_totale = 0;
    s.quantita_totale = 0;
    svuotaArticolo();
    s.codice_campo.clear();
    s.testo_campo.clear();
    s.descrizione_in_riga = 0;
    s.codice_quantita.clear();
    Stato.contatore1 = 0;
    Stato.contatore2 = 0;
    Stato.contatore4 = 0;
    ANTEP::istanza().Image1 = QImage();
}

void avviaDocumento(::stampa::MotoreStampa& motore)
{
    // With a printer set-up the document is always kept by the engine; without one it
    // goes to the printer as it ends, unless the job is a preview.
    bool anteprima = true;
    if (Stato.Parametri.imposta_stampante == 0)
        anteprima = Stato.modo_anteprima == 1;
    motore.setAnteprima(anteprima);
    motore.setOrientamento(Stato.Parametri.orientamento);
    motore.azione(::stampa::MotoreStampa::AvviaDocumento);
    // The job's name in the printer's queue tells whose receipt it is.
    if (StatoStampa.tipo_doc_stampa == QLatin1String("rr"))
        motore.setNomeLavoro(QStringLiteral("Ricevuta n. ") + NumeroDocumentoStampato());
}

void chiudiDocumento(::stampa::MotoreStampa& motore)
{
    bool uscita = motore.azione(::stampa::MotoreStampa::ChiudiDocumento);
    QString errore = motore.ultimoErrore();
    if (Stato.modo_anteprima == 1) {
        ANTEP::istanza().mostraAnteprima();
        return;
    }
    if (uscita && Stato.Parametri.imposta_stampante == 1) {
        uscita = motore.azione(::stampa::MotoreStampa::StampaAFineCostruzione);
        errore = motore.ultimoErrore();
    }
    if (!uscita)
        stampa::segnala(errore.isEmpty() ? QStringLiteral("La stampa non è stata eseguita.") : errore);
    else if (motore.stampaInAttesa())
        stampa::avvisa(QStringLiteral("La stampante \"%1\" è in pausa: %2 uscirà quando riprenderà.")
                           .arg(motore.codaUltimaStampa(),
                                StatoStampa.tipo_doc_stampa == QLatin1String("rr") ? QStringLiteral("la ricevuta")
                                                                                    : QStringLiteral("il documento")));
}

QString passoArticolo(int riga, Anagrafica anagrafica)
{
    StatoStampaRec& s = StatoStampa;
    if (riga < 0 || riga > MassimoRigheStampa) {
        svuotaArticolo();
        return QString();
    }
    RigaStampa& r = Stato.righe_stampa[static_cast<size_t>(riga)];
    if (anagrafica == Anagrafica::Articoli && r.cod_art == QLatin1String("*")
        && tipoSenzaAsterisco(s.tipo_doc_stampa))
        r.cod_art.clear();
    svuotaArticolo();
    if (r.cod_art.isEmpty() || rigaDiTesto(r.cod_art))
        return r.cod_art;
    cercaArticolo(r.cod_art, anagrafica);
    if (anagrafica == Anagrafica::Articoli)
        s.peso_totale += r.Quantita * s.art_peso;
    s.quantita_totale += r.Quantita;
    return r.cod_art;
}

QString letturaArticoliDocumento()
{
    return QStringLiteral("select r.cod_art as codice_riga__, m.* from documenti_righe r "
                          "left join magazanag m on m.codice = r.cod_art where r.iddocumento = ?");
}

void tieniArticoli(db::Lettura& l)
{
    QHash<QString, ArticoloStampa>& letti = StatoStampa.articoli_letti;
    letti.clear();
    for (; !l.fine(); l.prossima()) {
        const QString codice = l.campo(0).testo();
        if (!letti.contains(codice))
            letti.insert(codice, datiArticolo(l));
    }
}

void dimenticaArticoli()
{
    StatoStampa.articoli_letti.clear();
}

QImage caricaImmagine(const QString& nome)
{
    if (nome.isEmpty())
        return QImage();
    // The name comes from a layout row: whatever it says ("..", an absolute path, a link),
    // only a file that really lies inside the pictures folder is read.
    const QString cartella = QDir(Stato.cartella_app).filePath(QStringLiteral("ImmaginiModuli"));
    const QString radice = QFileInfo(cartella).canonicalFilePath();
    if (radice.isEmpty())
        return QImage();
    const QFileInfo file(cartella + QLatin1Char('/') + nome);
    const QString percorso = file.canonicalFilePath();
    if (!percorso.startsWith(radice + QLatin1Char('/')) || !QFileInfo(percorso).isFile())
        return QImage();
    return QImage(percorso);
}

QString valoreCampo(const QString& token, FormatoNumero* formato)
{
    StatoStampa.codice_campo = token;
    try {
        ValoreCampo();
    } catch (...) {
        // The resolver never fails towards the printer: whatever it left is printed.
    }
    if (formato)
        *formato = FormatoCampo(StatoStampa.codice_campo);
    return StatoStampa.testo_campo;
}

}  // namespace sellora::stampanti
