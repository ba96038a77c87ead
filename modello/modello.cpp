/*
 * Turns the table description tabelle.def, read once from the Qt resources, into the SQL that
 * builds a model database on PostgreSQL or SQLite. leggi parses the text into tables, each with
 * columns and indexes, plus standard rows whose values are SQL literals. descrizione caches that
 * result, fault included, for the life of the process. istruzioniSchema and istruzioniRighe render
 * CREATE and INSERT statements from it, and creaModello runs both lists, schema first, in one
 * transaction. tabelle, colonne and erroreDescrizione let callers inspect the same cached
 * description.
 */
#include "modello/modello.h"

#include "piattaforma/db/permessi_cassa.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <utility>

namespace modello {
namespace {

// Auto is a generated key and must be its table's only key. Ruolo is text that defaults to the
// session user on a server.
enum class Tipo { Id, Auto, Intero, Doppio, Denaro, Testo, Ruolo };

struct Colonna {
    QString nome;
    Tipo tipo = Tipo::Testo;
    // All key columns together form the primary key, in declaration order, and are NOT NULL.
    bool chiave = false;
    // A column that may stay Null, and so gets no default.
    bool nullo = false;
};

struct Indice {
    QStringList colonne;
    bool unico = false;
};

struct Tabella {
    QString nome;
    QList<Colonna> colonne;
    QList<Indice> indici;

    // Lookup ignores case and returns the column under the spelling the description declared.
    const Colonna* colonna(const QString& n) const {
        for (const Colonna& c : colonne)
            if (c.nome.compare(n, Qt::CaseInsensitive) == 0) return &c;
        return nullptr;
    }
};

// A standard row: column names with their values already written as SQL literals.
struct Riga {
    QString tabella;
    // Pairs of column name, in the table's declared spelling, and literal, kept in the order the
    // description gives them.
    QList<std::pair<QString, QString>> valori;
};

struct Descrizione {
    QList<Tabella> tabelle;
    QList<Riga> righe;
    // Empty when reading succeeded. On a fault it holds the file name, line and cause, while the
    // tables read before the fault stay in the lists.
    QString errore;

    const Tabella* tabella(const QString& n) const {
        for (const Tabella& t : tabelle)
            if (t.nome.compare(n, Qt::CaseInsensitive) == 0) return &t;
        return nullptr;
    }
};

const QHash<QString, Tipo>& tipiNoti() {
    static const QHash<QString, Tipo> tipi{{"id", Tipo::Id},         {"auto", Tipo::Auto},
                                           {"intero", Tipo::Intero}, {"doppio", Tipo::Doppio},
                                           {"denaro", Tipo::Denaro}, {"testo", Tipo::Testo},
                                           {"ruolo", Tipo::Ruolo}};
    return tipi;
}

bool nomeValido(const QString& n) {
    // Unquoted identifiers only: the server folds them, so any spelling of the programs
    // finds the same table or column.
    static const QRegularExpression re("^[A-Za-z_][A-Za-z0-9_]*$");
    // The 63-character cap is PostgreSQL's identifier limit; index names are held to it as well.
    return n.size() <= 63 && re.match(n).hasMatch();
}

// Every type except Testo and Ruolo takes an unquoted number in a standard row.
bool numerico(Tipo t) { return t != Tipo::Testo && t != Tipo::Ruolo; }

QString nomeIndice(const QString& tabella, const Indice& i) {
    // Lowercase, joined by underscores, with the kind as suffix: a unique index on codice,barre of
    // table Articoli gives "articoli_codice_barre_ux".
    return (tabella + "_" + i.colonne.join('_') + (i.unico ? "_ux" : "_ix")).toLower();
}

// Reads the description. Any fault ends the reading with the line number in the error:
// the description is part of the build, so a fault is a fault of the program.
Descrizione leggi(const QString& testo) {
    Descrizione d;
    // Sets the error and returns a copy of d, so each fault ends the reading at its first line.
    auto sbaglio = [&d](int riga, const QString& cosa) {
        d.errore = QString("tabelle.def, riga %1: %2").arg(riga).arg(cosa);
        return d;
    };
    // A number is -?digits with an optional decimal part, e.g. -12.50. Text is single-quoted with
    // any quote inside doubled, e.g. 'l''ora'.
    static const QRegularExpression numero(R"(^-?[0-9]+(\.[0-9]+)?$)");
    static const QRegularExpression testoSql(R"(^'([^']|'')*'$)");

    // At most one of these is set: a tabella line selects a table for column and index lines, and
    // a riga line selects a row for value lines. Each points at the element just appended and is
    // replaced or cleared whenever its list grows, since appending may reallocate the list.
    Tabella* tabella = nullptr;
    Riga* riga = nullptr;
    const QStringList linee = testo.split('\n');
    for (int i = 0; i < linee.size(); ++i) {
        const int n = i + 1;
        const QString linea = linee[i].trimmed();
        if (linea.isEmpty() || linea.startsWith('#')) continue;
        // For a row's value lines only the first word is compared here. The value itself is cut at
        // '=' below, so spaces inside quotes survive.
        const QStringList parole = linea.split(QRegularExpression("\\s+"));
        const QString primo = parole[0];

        if (primo == "tabella") {
            if (parole.size() != 2 || !nomeValido(parole[1])) return sbaglio(n, "tabella senza nome valido");
            if (d.tabella(parole[1])) return sbaglio(n, "tabella ripetuta: " + parole[1]);
            d.tabelle.append(Tabella{parole[1], {}, {}});
            tabella = &d.tabelle.last();
            riga = nullptr;
        } else if (primo == "riga") {
            if (parole.size() != 2) return sbaglio(n, "riga senza tabella");
            if (!d.tabella(parole[1])) return sbaglio(n, "riga di una tabella sconosciuta: " + parole[1]);
            d.righe.append(Riga{d.tabella(parole[1])->nome, {}});
            riga = &d.righe.last();
            tabella = nullptr;
        } else if (riga) {
            const int uguale = linea.indexOf('=');
            if (uguale < 0) return sbaglio(n, "atteso COLONNA = VALORE");
            const QString colonna = linea.left(uguale).trimmed();
            const QString valore = linea.mid(uguale + 1).trimmed();
            const Colonna* c = d.tabella(riga->tabella)->colonna(colonna);
            if (!c) return sbaglio(n, "colonna sconosciuta: " + colonna);
            // The same column twice in one row is refused, comparing without case.
            for (const auto& v : riga->valori)
                if (v.first.compare(colonna, Qt::CaseInsensitive) == 0)
                    return sbaglio(n, "colonna ripetuta nella riga: " + colonna);
            // Only the literal's form is checked, not its range or length; the text is inserted
            // later unchanged.
            const bool ok = numerico(c->tipo) ? numero.match(valore).hasMatch()
                                              : testoSql.match(valore).hasMatch();
            if (!ok) return sbaglio(n, "valore non adatto alla colonna " + colonna);
            riga->valori.append({c->nome, valore});
        } else if (!tabella) {
            return sbaglio(n, "riga fuori da una tabella");
        } else if (primo == "indice") {
            if (parole.size() < 2 || parole.size() > 3 || (parole.size() == 3 && parole[2] != "unico"))
                return sbaglio(n, "atteso: indice COLONNA[,COLONNA] [unico]");
            // Index columns are comma separated with no spaces, as in "indice codice,data unico";
            // a third word makes the index unique.
            Indice ix{parole[1].split(','), parole.size() == 3};
            for (QString& c : ix.colonne) {
                const Colonna* col = tabella->colonna(c);
                if (!col) return sbaglio(n, "indice su una colonna sconosciuta: " + c);
                // Stores the declared spelling, so the index name and statement match the table.
                c = col->nome;
            }
            // nomeValido bounds only table and column names, so an index over long names can still
            // exceed 63 characters.
            if (nomeIndice(tabella->nome, ix).size() > 63) return sbaglio(n, "nome d'indice troppo lungo");
            tabella->indici.append(ix);
        } else {
            if (parole.size() < 2 || !nomeValido(primo)) return sbaglio(n, "atteso: COLONNA TIPO [chiave] [nullo]");
            if (tabella->colonna(primo)) return sbaglio(n, "colonna ripetuta: " + primo);
            if (!tipiNoti().contains(parole[1])) return sbaglio(n, "tipo sconosciuto: " + parole[1]);
            Colonna c{primo, tipiNoti().value(parole[1]), false, false};
            for (int k = 2; k < parole.size(); ++k) {
                if (parole[k] == "chiave") c.chiave = true;
                else if (parole[k] == "nullo") c.nullo = true;
                else return sbaglio(n, "opzione sconosciuta: " + parole[k]);
            }
            // An auto column must be a key; the check after the loop makes it the only key.
            if (c.tipo == Tipo::Auto && !c.chiave) return sbaglio(n, "una colonna auto è la chiave");
            if (c.chiave && c.nullo) return sbaglio(n, "una chiave non può restare Null");
            tabella->colonne.append(c);
        }
    }
    // These checks need whole tables, so they run after the last line.
    for (const Tabella& t : d.tabelle) {
        if (t.colonne.isEmpty()) {
            d.errore = "tabelle.def: tabella senza colonne: " + t.nome;
            return d;
        }
        int chiavi = 0;
        bool autoId = false;
        for (const Colonna& c : t.colonne) {
            chiavi += c.chiave;
            autoId = autoId || c.tipo == Tipo::Auto;
        }
        // Auto already implies a key, so chiavi != 1 refuses any second key, including a second
        // auto column.
        if (autoId && chiavi != 1) {
            d.errore = "tabelle.def: una colonna auto è l'unica chiave: " + t.nome;
            return d;
        }
    }
    return d;
}

const Descrizione& descrizione() {
    // Read and parsed on first use and kept for the process. A fault is cached too, so every later
    // call reports the same error.
    static const Descrizione d = [] {
        QFile f(":/modello/tabelle.def");
        if (!f.open(QIODevice::ReadOnly)) {
            Descrizione vuota;
            vuota.errore = "tabelle.def non trovato fra le risorse";
            return vuota;
        }
        return leggi(QString::fromUtf8(f.readAll()));
    }();
    return d;
}

QString tipoSql(Tipo t, bool postgres) {
    switch (t) {
    case Tipo::Id:
        // On SQLite a single INTEGER key is the rowid itself: 64-bit, and the fastest lookup.
        return postgres ? "BIGINT" : "INTEGER";
    // On SQLite, a sole INTEGER primary key takes a new rowid when no value is given. The
    // single-key rule in leggi keeps it sole.
    case Tipo::Auto:
        return postgres ? "BIGINT GENERATED BY DEFAULT AS IDENTITY" : "INTEGER";
    case Tipo::Intero:
        // 32-bit on both engines: INT keeps the embedded engine's integer affinity and tells
        // the importer the width, where INTEGER is its 64-bit whole number.
        return postgres ? "INTEGER" : "INT";
    case Tipo::Doppio:
        return "DOUBLE PRECISION";
    case Tipo::Denaro:
        // Money is stored exactly, with four decimals.
        return "NUMERIC(19,4)";
    case Tipo::Testo:
        // Text compares without case on both engines; CITEXT needs the extension that
        // istruzioniSchema creates first.
        return postgres ? "CITEXT" : "TEXT COLLATE NOCASE";
    case Tipo::Ruolo:
        return "TEXT";
    }
    return {};
}

QString definizioneColonna(const Colonna& c, bool postgres) {
    QString s = c.nome + " " + tipoSql(c.tipo, postgres);
    if (c.tipo == Tipo::Auto) return s;  // filled by the database when the writer gives none
    // Keys get no default, so every insert must supply them.
    if (c.chiave) return s + " NOT NULL";
    if (c.nullo) return s;
    // On PostgreSQL, Ruolo defaults to the connected user; SQLite has no such user, so it defaults
    // to empty text.
    if (c.tipo == Tipo::Ruolo) return s + (postgres ? " DEFAULT session_user" : " DEFAULT ''");
    // A Denaro column "prezzo" with no options becomes "prezzo NUMERIC(19,4) DEFAULT 0".
    return s + (c.tipo == Tipo::Testo ? " DEFAULT ''" : " DEFAULT 0");
}

QString creaTabella(const Tabella& t, bool postgres) {
    QStringList parti;
    QStringList chiave;
    for (const Colonna& c : t.colonne) {
        parti << definizioneColonna(c, postgres);
        if (c.chiave) chiave << c.nome;
    }
    // All key columns form one composite primary key in declaration order; a table with no key
    // gets no primary key.
    if (!chiave.isEmpty()) parti << "PRIMARY KEY (" + chiave.join(", ") + ")";
    return "CREATE TABLE " + t.nome + " (\n  " + parti.join(",\n  ") + "\n)";
}

}  // namespace

QStringList istruzioniSchema(bool postgres) {
    const Descrizione& d = descrizione();
    if (!d.errore.isEmpty()) return {};
    QStringList istruzioni;
    // Comes first because CITEXT columns of any table need it.
    if (postgres) istruzioni << "CREATE EXTENSION IF NOT EXISTS citext";
    for (const Tabella& t : d.tabelle) istruzioni << creaTabella(t, postgres);
    // Indexes are created only after every table exists.
    for (const Tabella& t : d.tabelle)
        for (const Indice& i : t.indici)
            istruzioni << QString("CREATE %1INDEX %2 ON %3 (%4)")
                              .arg(i.unico ? "UNIQUE " : "", nomeIndice(t.nome, i), t.nome, i.colonne.join(", "));
    // On a server the clerks reach the postings' marks only through these functions.
    if (postgres) istruzioni << db::amministrazione::istruzioniFunzioniMarche();
    return istruzioni;
}

QStringList istruzioniRighe(bool /*postgres*/) {
    // The literals are the description's own constants, written in the standard SQL form
    // that both backends read alike.
    const Descrizione& d = descrizione();
    if (!d.errore.isEmpty()) return {};
    QStringList istruzioni;
    for (const Riga& r : d.righe) {
        QStringList nomi, valori;
        for (const auto& [nome, valore] : r.valori) {
            nomi << nome;
            valori << valore;
        }
        // Columns keep the description's order. Columns left out take the defaults from
        // definizioneColonna.
        istruzioni << QString("INSERT INTO %1 (%2) VALUES (%3)").arg(r.tabella, nomi.join(", "), valori.join(", "));
    }
    return istruzioni;
}

// Needs an open connection. Returns false, with the reason in *errore when given, on a description
// fault, a failed transaction start, the first failing statement or a failed commit.
bool creaModello(QSqlDatabase& db, bool postgres, QString* errore) {
    auto fallisce = [errore](const QString& testo) {
        if (errore) *errore = testo;
        return false;
    };
    if (!descrizione().errore.isEmpty()) return fallisce(descrizione().errore);
    if (!db.isOpen()) return fallisce("Il database non è aperto");
    if (!db.transaction()) return fallisce("Impossibile iniziare la transazione: " + db.lastError().text());
    const QStringList istruzioni = istruzioniSchema(postgres) + istruzioniRighe(postgres);
    QSqlQuery q(db);
    for (const QString& sql : istruzioni) {
        if (!q.exec(sql)) {
            const QString messaggio = q.lastError().text();
            // The query is finished before rolling back, so it keeps no open statement on the
            // connection.
            q.finish();
            db.rollback();
            // The message quotes only the statement's first line, e.g. "CREATE TABLE articoli (",
            // followed by the driver's text.
            return fallisce(sql.section('\n', 0, 0) + ": " + messaggio);
        }
    }
    q.finish();
    if (!db.commit()) {
        const QString messaggio = db.lastError().text();
        // A failed commit is rolled back as well.
        db.rollback();
        return fallisce("Impossibile confermare la transazione: " + messaggio);
    }
    return true;
}

QStringList tabelle() {
    QStringList nomi;
    // Tables come in declaration order. After a fault the tables read before it are still listed,
    // so only erroreDescrizione tells a full list from a partial one.
    for (const Tabella& t : descrizione().tabelle) nomi << t.nome;
    return nomi;
}

QStringList colonne(const QString& tabella) {
    QStringList nomi;
    // An unknown table gives an empty list. The match ignores case, and names come back as
    // declared.
    if (const Tabella* t = descrizione().tabella(tabella))
        for (const Colonna& c : t->colonne) nomi << c.nome;
    return nomi;
}

// Empty when tabelle.def was read without fault.
QString erroreDescrizione() { return descrizione().errore; }

}  // namespace modello
