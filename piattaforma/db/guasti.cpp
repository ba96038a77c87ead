// Which errors are failures of the database itself, and how they are told in Italian.
#include "piattaforma/db/db.h"
#include "piattaforma/db/dialetto.h"
#include "piattaforma/db/permessi_cassa.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdio>

namespace db {

Guasto guastoDi(const ErroreDb& e)
{
    if (e.numero == Codice::Connessione) {
        // A server that answered the log-on with a refusal of its own is there: the
        // connection it let in without asking the password (and closed by us), or one
        // over its number of connections.
        if (e.statoSql == QLatin1String("28000") || e.statoSql == QLatin1String("53300"))
            return Guasto::Nessuno;
        // So is one that refused a first log-on with any condition code of its own (a
        // database closed to connections): its engine says whether the code is a failure
        // of the database. Opening again a connection that was lost, it is that loss.
        if (e.erroreNativo == Nativo::ServerNonAttivo
            || (e.erroreNativo == 0 && (e.statoSql.isEmpty() || !e.apertura)))
            return Guasto::ConnessionePersa;
    } else if (e.numero != Codice::Database) {
        return Guasto::Nessuno;
    }
    return dialettoDi(e.codici).guasto(e);
}

Guasto guastoDi(const QList<ErroreDb>& errori)
{
    for (const ErroreDb& e : errori) {
        const Guasto g = guastoDi(e);
        if (g != Guasto::Nessuno)
            return g;
    }
    return Guasto::Nessuno;
}

QString descrizioneGuasto(Guasto g)
{
    switch (g) {
    case Guasto::Nessuno:
        return {};
    case Guasto::ConnessionePersa:
        return QStringLiteral("La connessione con il database si è interrotta o il server non risponde.");
    case Guasto::TempoScaduto:
        return QStringLiteral("Il server del database non ha risposto entro il tempo massimo.");
    case Guasto::DiscoPieno:
        return QStringLiteral("Il disco del database è pieno (o il file ha raggiunto la dimensione massima consentita).");
    case Guasto::SoloLettura:
        return QStringLiteral("Il database non può essere scritto: il file o la cartella sono in sola lettura.");
    case Guasto::ErroreDisco:
        return QStringLiteral("Errore di lettura o scrittura sul disco del database.");
    case Guasto::Danneggiato:
        return QStringLiteral("Il file del database è danneggiato.");
    case Guasto::DatabaseMancante:
        return QStringLiteral("Il database non esiste più sul server: è stato eliminato o rinominato.");
    }
    return {};
}

namespace {

// A name after FROM, JOIN, INTO or UPDATE, with the alias it may have, and whether a comma
// follows (a list after FROM); what follows a name as its alias is no word of the
// statement's own.
const QString NomeConAlias = QStringLiteral(
    "(\"(?:[^\"]|\"\")+\"|[a-z_][a-z0-9_$]*(?:\\.[a-z_][a-z0-9_$]*)?)"
    "(?:\\s+(?:as\\s+)?(?!(?:where|join|on|using|left|right|inner|outer|full|cross|natural|order|group|having|"
    "limit|offset|for|union|except|intersect|set|values|select|default|returning|window|lateral)\\b)"
    "[a-z_][a-z0-9_$]*)?(\\s*,)?");

const QRegularExpression& nomiDellIstruzione()
{
    static const QRegularExpression re(QStringLiteral("\\b(?:from|join|into|update)\\s+") + NomeConAlias,
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString senzaVirgolette(QString nome)
{
    if (nome.startsWith(QLatin1Char('"')))
        nome = nome.mid(1, nome.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return nome;
}

// The names a statement gives its own rows (with v (a, b) as (values ...)): no tables.
QStringList nomiPropri(const QString& sql)
{
    static const QRegularExpression propria(
        QStringLiteral("(?:\\bwith|,)\\s+([a-z_][a-z0-9_$]*)\\s*(?:\\([^()]*\\))?\\s*as\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    QStringList proprie;
    for (QRegularExpressionMatchIterator i = propria.globalMatch(sql); i.hasNext();)
        proprie << i.next().captured(1);
    return proprie;
}

}  // namespace

QStringList tabelleDellIstruzione(const QString& sql)
{
    // The others of a list after FROM ("from a, b x, c").
    static const QRegularExpression altra(QStringLiteral("\\s*") + NomeConAlias,
                                          QRegularExpression::CaseInsensitiveOption);
    const QStringList proprie = nomiPropri(sql);
    QStringList nomi;
    auto aggiungi = [&](const QString& nome) {
        if (!nomi.contains(nome, Qt::CaseInsensitive) && !proprie.contains(nome, Qt::CaseInsensitive))
            nomi << nome;
    };
    for (QRegularExpressionMatchIterator i = nomiDellIstruzione().globalMatch(sql); i.hasNext();) {
        QRegularExpressionMatch m = i.next();
        aggiungi(senzaVirgolette(m.captured(1)));
        while (m.capturedLength(2) > 0) {
            m = altra.match(sql, m.capturedEnd(0), QRegularExpression::NormalMatch,
                            QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch())
                break;
            aggiungi(senzaVirgolette(m.captured(1)));
        }
    }
    return nomi;
}

void nominaTabelle(ErroreDb& e, const QString& sql)
{
    e.tabelle = tabelleDellIstruzione(sql);
}

namespace {

// An error of the condition (SQLSTATE) stato that the engine's driver gave, not the layer;
// only the server gives one. Its words are in the server's language: a table it concerns
// is the one the layer's statement named.
bool statoServer(const ErroreDb& e, const char* stato)
{
    return e.numero == Codice::Database && e.statoSql == QLatin1String(stato)
           && e.origine == dialettoDi(e.codici).driverQt();
}

}  // namespace

QString tabellaMancante(const ErroreDb& e)
{
    return e.numero == Codice::Database ? dialettoDi(e.codici).tabellaMancante(e) : QString();
}

namespace {

// A connection that was never open was not lost, whatever the words of its failure.
const QString NonEffettuata = QStringLiteral("La connessione con il database non è stata effettuata.");

// An Italian sentence for the user, then the engine's own text for the technician.
QString frasePoiMotore(const QString& frase, const QString& testoMotore)
{
    return testoMotore.isEmpty() ? frase : frase + QLatin1Char('\n') + testoMotore;
}

// The words of e's engine that a text for alCassiere keeps: none of the embedded engine's,
// which go to the terminal instead.
QString paroleDaMostrare(const ErroreDb& e, bool alCassiere)
{
    if (!alCassiere || !paroleDelMotoreIncorporato(e))
        return e.descrizione;
    alTerminale(e.descrizione);
    return {};
}

QString testoErrore(const ErroreDb& e, bool alCassiere);

}  // namespace

bool paroleDelMotoreIncorporato(const ErroreDb& e)
{
    return e.codici == FamigliaCodici::Sqlite && e.origine == dialettoDi(FamigliaCodici::Sqlite).driverQt()
           && !e.descrizione.isEmpty() && !dialettoDi(e.codici).guastoGiaDetto(e);
}

void alTerminale(const QString& testo)
{
    const QString nome = QCoreApplication::applicationName();
    std::fprintf(stderr, "%s%s\n", nome.isEmpty() ? "" : qPrintable(nome + QStringLiteral(": ")),
                 unaRiga(testo).toLocal8Bit().constData());
}

QString descrizioneAttesaScaduta()
{
    return QStringLiteral("Il database è occupato da un'altra sessione (un'altra cassa o un altro programma) che "
                          "non ha terminato in tempo.");
}

QString descrizioneGuasto(Guasto g, const QString& testoMotore)
{
    const QString frase = descrizioneGuasto(g);
    const QString testo = unaRiga(testoMotore);
    return testo.isEmpty() ? frase : frase + QStringLiteral(" (") + testo + QLatin1Char(')');
}

QString testoErrore(const ErroreDb& e, const QString& server)
{
    if (e.numero != Codice::Connessione || e.erroreNativo != Nativo::ServerNonAttivo)
        return testoErrore(e);
    const QString verifica = QStringLiteral("verificare che il server PostgreSQL sia avviato e raggiungibile da questo "
                                            "computer, e che il file serv.dat della cartella del programma indichi il "
                                            "server giusto.");
    // A connection the layer could not make is already said in its own sentence, which
    // names this server and the cause (nothing listening, no answer within its bound):
    // only what to check follows it. A server that is starting or stopping, or that ended
    // the session, is there: its sentence says what to do.
    if (e.descrizione.startsWith(ilServer(server) + u' '))
        return e.statoSql.startsWith(QLatin1String("57P"))
                   ? e.descrizione
                   : e.descrizione + u' ' + verifica.front().toUpper() + verifica.mid(1);
    return frasePoiMotore(QStringLiteral("Il server del database %1 non risponde: ").arg(server.trimmed()) + verifica,
                          e.descrizione);
}

QString ilServer(const QString& server)
{
    return QStringLiteral("Il server del database \"%1\"").arg(server.trimmed());
}

QString testoErrore(const ErroreDb& e)
{
    return testoErrore(e, false);
}

namespace {

QString testoErrore(const ErroreDb& e, bool alCassiere)
{
    const QString motore = paroleDaMostrare(e, alCassiere);
    const QString mancante = tabellaMancante(e);
    if (!mancante.isEmpty() || statoServer(e, "42P01"))
        return frasePoiMotore(QStringLiteral("Il database non contiene %1: non è un database aziendale, "
                                             "oppure la sua creazione non è stata completata.")
                                  .arg(mancante.isEmpty() ? QStringLiteral("una tabella del programma")
                                                          : QStringLiteral("la tabella ") + mancante),
                              motore);
    if (e.numero == Codice::Database && e.erroreNativo == Nativo::AttesaBloccoScaduta)
        return frasePoiMotore(
            descrizioneAttesaScaduta().chopped(1) + QStringLiteral(": riprovare fra qualche istante."), motore);
    // A table refused to a statement that reads or writes it (not a definition, which
    // the clerks' group would not help): with the grants the counter needs on the tables
    // the statement uses, when they are the counter's.
    if (statoServer(e, "42501")) {
        const QString permessi = amministrazione::permessiCassaSu(e.tabelle);
        const QString unica = e.unicaTabella();
        const QString tabella = unica.isEmpty() ? QStringLiteral("una tabella") : QStringLiteral("la tabella ") + unica;
        const QString frase = QStringLiteral("L'utente non ha il permesso di usare %1 del database: sul server, il "
                                             "ruolo di ogni cassiere deve essere membro del gruppo cassa")
                                  .arg(tabella);
        if (!permessi.isEmpty())
            return frasePoiMotore(frase
                                      + QStringLiteral(", e il proprietario del database deve concedere al gruppo "
                                                       "cassa %1.")
                                            .arg(permessi),
                                  motore);
        if (!unica.isEmpty())
            return frasePoiMotore(frase + QLatin1Char('.'), motore);
    }
    if (dialettoDi(e.codici).guastoGiaDetto(e))
        return e.descrizione;
    if (e.apertura && e.numero == Codice::Connessione && e.erroreNativo == 0)
        return frasePoiMotore(NonEffettuata, motore);
    if (e.apertura && e.erroreNativo == Nativo::ServerNonAttivo)
        return frasePoiMotore(NonEffettuata.chopped(1) + QStringLiteral(": il server non risponde."), motore);
    const QString frase = descrizioneGuasto(guastoDi(e));
    if (frase.isEmpty() && motore.isEmpty() && !e.descrizione.isEmpty())
        return dialettoDi(e.codici).causa(e);
    return frase.isEmpty() ? motore : frasePoiMotore(frase, motore);
}

QString testoErrori(const QList<ErroreDb>& errori, bool alCassiere)
{
    if (errori.isEmpty())
        return {};
    // The failure of the database itself comes first: what follows it is its consequence.
    for (const ErroreDb& e : errori)
        if (guastoDi(e) != Guasto::Nessuno) {
            QString t = testoErrore(e, alCassiere);
            if (const ErroreDb& ultimo = errori.last(); &ultimo != &e && !t.contains(ultimo.descrizione)) {
                if (const QString parole = paroleDaMostrare(ultimo, alCassiere); !parole.isEmpty())
                    t += QLatin1Char('\n') + parole;
            }
            return t;
        }
    return testoErrore(errori.last(), alCassiere);
}

}  // namespace

QString testoErrori(const QList<ErroreDb>& errori)
{
    return testoErrori(errori, false);
}

QString testoErroriAlCassiere(const QList<ErroreDb>& errori)
{
    return testoErrori(errori, true);
}

}  // namespace db
