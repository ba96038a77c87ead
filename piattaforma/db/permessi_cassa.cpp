#include "piattaforma/db/permessi_cassa.h"

#include "piattaforma/db/db.h"

#include <QList>
#include <QSet>

namespace db::amministrazione {

namespace {

// One table the counter uses: its privileges on the whole table, and the columns it
// updates (a grant of those columns only). The names are the server's, in small letters.
struct Permessi {
    const char* tabella;
    const char* privilegi;  // "" for none
    const char* colonne;    // "" for none
};

// In the order the statements name them. The counter reads: the company's row and the
// counters at the log-on, the parameters with the carriers and texts loaded beside them,
// the VAT codes, articles, price lists and stock rows of a sale and of the article
// search, the counterparts, accounts and destinations, layouts and component documents
// of the print entry, the receipts it posted (their number's check and their print),
// and the marks of its postings. It writes what a posting writes, and removes the marks
// whose sales' fates were told. Its ids come from the counters, no sequence.
const Permessi Cassa[] = {
    {"dati_azienda", "SELECT", ""},
    {"parametri", "SELECT", ""},
    {"vettori", "SELECT", ""},
    {"aspetto_esteriore", "SELECT", ""},
    {"testo_soll", "SELECT", ""},
    {"codici_iva", "SELECT", ""},
    {"magazanag", "SELECT", ""},
    {"magazlistini", "SELECT", ""},
    {"componenti", "SELECT", ""},
    {"clienti", "SELECT", ""},
    {"fornitori", "SELECT", ""},
    {"destclienti", "SELECT", ""},
    {"destforn", "SELECT", ""},
    {"sottoconti", "SELECT", ""},
    {"scelta_moduli", "SELECT", ""},
    {"moduli", "SELECT", ""},
    {"modulo_campi", "SELECT", ""},
    {"modulo_righe", "SELECT", ""},
    {"moduli2", "SELECT", ""},
    {"modulo2_righe", "SELECT", ""},
    {"compo_doc", "SELECT", ""},
    {"compo_doc_righe", "SELECT", ""},
    {"prog", "SELECT", "prnumero, prdata"},
    {"magazvalori", "SELECT", "scarico, val_scarico, data_ult_vend, es_finale, disponibilita"},
    {"mov_magazzino", "INSERT", ""},
    {"documenti", "SELECT, INSERT", ""},
    {"documenti_righe", "SELECT, INSERT", ""},
    {"documenti_iva", "SELECT, INSERT", ""},
    {"marche_registrazione", "SELECT, INSERT, DELETE", ""},
};

QStringList parti(const char* testo)
{
    return QString::fromLatin1(testo).split(QStringLiteral(", "), Qt::SkipEmptyParts);
}

// "a", "a e b", "a, b e c".
QString elenco(const QStringList& voci)
{
    if (voci.size() < 2)
        return voci.join(QString());
    return voci.mid(0, voci.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" e ") + voci.last();
}

// The privilege list of a GRANT: the table's privileges, then the update of its columns.
QString privilegiSql(const Permessi& p)
{
    QStringList v = parti(p.privilegi);
    if (*p.colonne)
        v << QStringLiteral("UPDATE (%1)").arg(QString::fromLatin1(p.colonne));
    return v.join(QStringLiteral(", "));
}

}  // namespace

QStringList istruzioniCassa(const std::function<bool(const QString&)>& esiste)
{
    const QString ruolo = QString::fromLatin1(RuoloCassa);
    QStringList istruzioni{
        QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %1").arg(ruolo),
        QStringLiteral("REVOKE ALL ON ALL SEQUENCES IN SCHEMA public FROM %1").arg(ruolo),
        QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(ruolo),
    };
    // One GRANT for the tables that take the same privileges, in the list's order.
    QStringList privilegi;
    QList<QStringList> tabelle;
    for (const Permessi& p : Cassa) {
        const QString t = QString::fromLatin1(p.tabella);
        if (esiste && !esiste(t))
            continue;
        const QString s = privilegiSql(p);
        qsizetype i = privilegi.indexOf(s);
        if (i < 0) {
            i = privilegi.size();
            privilegi << s;
            tabelle << QStringList();
        }
        tabelle[i] << t;
    }
    for (qsizetype i = 0; i < privilegi.size(); ++i)
        istruzioni << QStringLiteral("GRANT %1 ON %2 TO %3")
                          .arg(privilegi[i], tabelle[i].join(QStringLiteral(", ")), ruolo);
    return istruzioni;
}

QString permessiCassaSu(const QStringList& tabelle)
{
    QStringList frasi;
    QSet<QString> dette;
    for (const QString& t : tabelle) {
        const QString nome = t.toLower();
        if (dette.contains(nome))
            continue;
        dette.insert(nome);
        for (const Permessi& p : Cassa) {
            if (nome != QLatin1String(p.tabella))
                continue;
            QStringList v = parti(p.privilegi);
            if (*p.colonne)
                v << QStringLiteral("UPDATE delle colonne ") + elenco(parti(p.colonne));
            frasi << elenco(v) + QStringLiteral(" su ") + nome;
        }
    }
    return frasi.join(QStringLiteral("; "));
}

}  // namespace db::amministrazione
