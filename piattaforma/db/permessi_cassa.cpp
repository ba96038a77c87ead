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
// of the print entry, and the receipts it posted (their number's check and their print).
// It writes what a posting writes, its mark included. The marks it reads and removes only
// through the owner's functions (istruzioniFunzioniMarche), by their values: no clerk
// lists another till's marks nor deletes them. Its ids come from the counters, no sequence.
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
    {"marche_registrazione", "INSERT", ""},
};

// The functions of the marks, run as their owner (the database's owner) whoever calls
// them, with a search path of their own: a clerk's objects in another schema, or in a
// temporary one, are never what they find. Each takes the marks' values, which only the
// folder of the till that wrote them holds: a mark is reached only by the one who knows
// it. No semicolon inside a body, so that the README's statements split at theirs.
const QString SicurezzaMarche =
    QStringLiteral("LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp");

// The caller's own marks among those the alias m names: those its role wrote (the
// column's default is the session's user, which a function of the owner still sees as the
// caller's). Every function that removes or changes marks keeps to them, so that no clerk
// takes from another's posting the mark it still needs, whatever values he knows.
const QString SoloDelChiamante = QStringLiteral("m.ruolo = session_user");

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

QStringList istruzioniFunzioniMarche()
{
    return {
        QStringLiteral("DROP FUNCTION IF EXISTS %1(text)").arg(QLatin1String(FunzioneLeggiMarca)),
        QStringLiteral("CREATE OR REPLACE FUNCTION %1(marca text) RETURNS TABLE (iddocumento bigint, detta integer) "
                       "STABLE %2 AS $$ SELECT m.iddocumento, m.detta FROM public.marche_registrazione m "
                       "WHERE m.marca = $1::public.citext $$")
            .arg(QLatin1String(FunzioneLeggiMarca), SicurezzaMarche),
        QStringLiteral("CREATE OR REPLACE FUNCTION %1(VARIADIC marche text[]) RETURNS bigint %2 AS "
                       "$$ WITH tolte AS (DELETE FROM public.marche_registrazione m "
                       "WHERE m.marca = ANY ($1::public.citext[]) AND %3 RETURNING 1) SELECT count(*) FROM tolte $$")
            .arg(QLatin1String(FunzioneTogliMarche), SicurezzaMarche, SoloDelChiamante),
        QStringLiteral("CREATE OR REPLACE FUNCTION %1(VARIADIC marche text[]) RETURNS bigint %2 AS "
                       "$$ WITH segnate AS (UPDATE public.marche_registrazione m SET detta = 1 "
                       "WHERE m.marca = ANY ($1::public.citext[]) AND %3 RETURNING 1) SELECT count(*) FROM segnate $$")
            .arg(QLatin1String(FunzioneSegnaMarche), SicurezzaMarche, SoloDelChiamante),
    };
}

QStringList istruzioniRuoloMarche()
{
    // Added without a default first: the marks already there get no role (none removes
    // them), rather than the owner's, which the statement's session would give them.
    return {
        QStringLiteral("ALTER TABLE marche_registrazione ADD COLUMN IF NOT EXISTS ruolo text"),
        QStringLiteral("ALTER TABLE marche_registrazione ALTER COLUMN ruolo SET DEFAULT session_user"),
    };
}

QStringList istruzioniAziendaPrecedente()
{
    return QStringList{QStringLiteral("CREATE TABLE IF NOT EXISTS marche_registrazione (marca citext NOT NULL, "
                                      "iddocumento bigint DEFAULT 0, detta integer DEFAULT 0, PRIMARY KEY (marca))"),
                       QStringLiteral("ALTER TABLE marche_registrazione ADD COLUMN IF NOT EXISTS detta integer DEFAULT 0")}
           + istruzioniRuoloMarche() + istruzioniFunzioniMarche() + istruzioniCassa();
}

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
    // The marks' functions: the group's alone, not every role's that may connect.
    if (!esiste || esiste(QStringLiteral("marche_registrazione"))) {
        const QString funzioni = QStringLiteral("FUNCTION %1(text), %2(text[]), %3(text[])")
                                     .arg(QLatin1String(FunzioneLeggiMarca), QLatin1String(FunzioneTogliMarche),
                                          QLatin1String(FunzioneSegnaMarche));
        istruzioni << QStringLiteral("REVOKE ALL ON %1 FROM PUBLIC").arg(funzioni)
                   << QStringLiteral("GRANT EXECUTE ON %1 TO %2").arg(funzioni, ruolo);
    }
    // Servers before 15 let every role create objects in the schema public: no clerk
    // defines a table or a function in a company database, whatever the server's version.
    istruzioni << QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC");
    // Nor a temporary one (pg_temp): the counter makes none. The database's owner keeps
    // the right; a statement of one text for every company database.
    istruzioni << QStringLiteral("DO $$ BEGIN EXECUTE format('REVOKE TEMPORARY ON DATABASE %I FROM PUBLIC', "
                                 "current_database()); END $$");
    return istruzioni;
}

QString funzioniMarcheMancanti()
{
    return QStringLiteral("Il database non ha le funzioni delle marche di registrazione (%1, %2 e %3): sul server, il "
                          "proprietario del database deve eseguire le istruzioni che il README dà per le aziende "
                          "create prima.")
        .arg(QLatin1String(FunzioneLeggiMarca), QLatin1String(FunzioneTogliMarche),
             QLatin1String(FunzioneSegnaMarche));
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
