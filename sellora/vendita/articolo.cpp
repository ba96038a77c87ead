#include "sellora/vendita/articolo.h"

#include "piattaforma/db/db.h"

namespace vendita {

namespace {
EsitoRicerca errore(db::Connessione& c, QString* descrizione)
{
    if (descrizione)
        *descrizione =
            c.errori().isEmpty() ? QStringLiteral("Errore del database") : db::testoErroriAlCassiere(c.errori());
    c.pulisciErrori();
    return EsitoRicerca::Errore;
}
}  // namespace

EsitoRicerca cercaArticolo(db::Connessione& c, const QString& scritto, int listino, ArticoloTrovato* articolo,
                           QString* descrizione)
{
    // Trailing blanks count for nothing in a code, as the company database has always
    // compared codes: a row taken back from the list brings its code padded to the
    // column, and the clerk confirms it as it stands.
    QString testo = scritto;
    while (testo.endsWith(u' '))
        testo.chop(1);
    // No code holds a NUL (a server text cannot hold one, and the server refuses the
    // statement that carries it): such a code is not found on either engine.
    if (testo.contains(QChar(u'\0')))
        return EsitoRicerca::NonTrovato;
    db::Lettura l = c.leggi(QStringLiteral("select * from magazanag where codice = ?"), {testo});
    if (!l.valida())
        return errore(c, descrizione);
    if (l.fine()) {
        l = c.leggi(QStringLiteral("select * from magazanag where codice_barre = ?"), {testo});
        if (!l.valida())
            return errore(c, descrizione);
        if (l.fine())
            return EsitoRicerca::NonTrovato;
    }
    articolo->codice = l.campo(QStringLiteral("Codice")).testo();
    articolo->descrizione = l.campo(QStringLiteral("Descrizione")).testo();
    articolo->prezzo = 0;

    // When a price list holds several rows for the article, the first one counts.
    db::Lettura p = c.leggi(QStringLiteral("select listino from magazlistini where codice = ? and numero = ?"),
                            {articolo->codice, listino});
    if (!p.valida())
        return errore(c, descrizione);
    if (!p.fine())
        articolo->prezzo = p.campo(QStringLiteral("listino")).numero();
    return EsitoRicerca::Trovato;
}

}  // namespace vendita
