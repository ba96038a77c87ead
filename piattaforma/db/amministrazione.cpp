// Creating, copying and dropping company databases: what both engines share (the
// database's name, the files of the program folder, the schema copy's transaction). What
// differs per engine is the engine's own administration, reached through its Dialetto
// (amministrazione_sqlite.cpp, amministrazione_postgres.cpp).
#include "piattaforma/db/amministrazione_interna.h"

#include "piattaforma/db/dialetto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace db::amministrazione {

namespace {

const QString OrigineElimina = QStringLiteral("eliminaDatabase");

// A name that is safe as a file name and as a server identifier.
bool nomeValido(const QString& nome, QString* motivo)
{
    // Checks run in this order: a blank name, then each character (controls below 0x20, DEL,
    // slash, backslash, double quote), then the names "." and "..", then the length. So "a/."
    // fails on its slash, and "." passes the character loop and fails only at the third check.
    if (nome.trimmed().isEmpty()) {
        *motivo = QStringLiteral("Il nome del database è vuoto.");
        return false;
    }
    for (const QChar c : nome)
        if (c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('"')
            || c == QChar(0x7f)) {
            *motivo = QStringLiteral("Il nome del database \"%1\" contiene caratteri non ammessi.").arg(nome);
            return false;
        }
    if (nome == QLatin1String(".") || nome == QLatin1String("..")) {
        *motivo = QStringLiteral("Il nome del database \"%1\" non è valido.").arg(nome);
        return false;
    }
    // The limit counts UTF-8 bytes, not characters: "è" takes two bytes, so a name with accented
    // letters reaches LunghezzaMassimaNome with fewer characters than a plain one.
    if (nome.toUtf8().size() > LunghezzaMassimaNome) {
        *motivo = QStringLiteral("Il nome del database \"%1\" è troppo lungo (al massimo %2 byte).").arg(nome).arg(LunghezzaMassimaNome);
        return false;
    }
    return true;
}

}  // namespace

// Always returns false, so a failing path can end with `return aggiungi(...)`. With a null list
// nothing is recorded. Every entry carries the Sqlite code family.
bool aggiungi(QList<ErroreDb>* errori, long numero, const QString& testo, const QString& origine, long nativo)
{
    if (errori)
        errori->append({.numero = numero, .descrizione = testo, .origine = origine, .erroreNativo = nativo,
                        .codici = FamigliaCodici::Sqlite});
    return false;
}

// O_CREAT with O_EXCL makes the open fail with EEXIST when the path already exists, so an existing
// file is never written over; *errore receives errno, or 0 on success.
bool creaEsclusivo(const QString& percorso, const QByteArray& contenuto, int* errore)
{
    const QByteArray p = QFile::encodeName(percorso);
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *errore = errno;
        return false;
    }
    bool ok = true;
    // Empty content skips the write and leaves an empty file.
    if (!contenuto.isEmpty())
        ok = ::write(fd, contenuto.constData(), static_cast<size_t>(contenuto.size()))
             == static_cast<ssize_t>(contenuto.size());
    *errore = ok ? 0 : errno;
    // A failing close also counts as failure, and a failed file is unlinked so that no partial
    // file stays behind.
    ok = (::close(fd) == 0) && ok;
    if (!ok)
        ::unlink(p.constData());
    return ok;
}

// Turns an errno from creating a database file into one error entry, and always returns false.
bool erroreFile(QList<ErroreDb>* errori, const QString& nome, const QString& percorso, int e)
{
    if (e == EEXIST)
        return aggiungi(errori, Codice::Database,
                        QStringLiteral("Il database \"%1\" esiste già (%2).").arg(nome, percorso), OrigineCrea,
                        Nativo::DatabaseEsistente);
    // A file system mounted read-only is no matter of the user's rights: running the
    // program as an administrator would not help.
    if (e == EROFS)
        return aggiungi(errori, Codice::FileDatabase,
                        QStringLiteral("Impossibile creare il file %1: la cartella è in un file system in sola "
                                       "lettura.")
                            .arg(percorso),
                        OrigineCrea);
    const QString testo =
        QStringLiteral("Impossibile creare il file %1: %2.").arg(percorso, QString::fromLocal8Bit(std::strerror(e)));
    // A disk that is full or fails is a failure of the database itself, as the engine's
    // own full-database and disk I/O errors are.
    if (const long nativo = nativoSqliteDelDisco(e); nativo != 0)
        return aggiungi(errori, Codice::Database, testo, OrigineCrea, nativo);
    // EACCES and EPERM carry Nativo::PermessoNegato; any other errno carries native code 0.
    const bool permesso = e == EACCES || e == EPERM;
    return aggiungi(errori, Codice::FileDatabase, testo, OrigineCrea, permesso ? Nativo::PermessoNegato : 0);
}

// A missing file is Mancante. A file that cannot be opened or is larger than 4096 bytes is
// Database. Otherwise its first line must start with "Database " and contain " sul server ";
// anything else is also Database.
TipoFile tipoFile(const QString& percorso, QString* server)
{
    // Cleared first so that callers read "" whenever the file names no server.
    if (server)
        server->clear();
    QFile f(percorso);
    if (!f.exists())
        return TipoFile::Mancante;
    // A marker is one short line of text; a database file is anything else.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 4096)
        return TipoFile::Database;
    const QString riga = QString::fromUtf8(f.readLine()).trimmed();
    const QString prima = QStringLiteral("Database ");
    const QString sul = QStringLiteral(" sul server ");
    // The last occurrence is taken, so a database name that itself contains " sul server " still
    // splits correctly. For the line 'Database "modello" sul server db1:5433' the server is
    // "db1:5433".
    const qsizetype i = riga.lastIndexOf(sul);
    if (!riga.startsWith(prima) || i < 0)
        return TipoFile::Database;
    // Markers of earlier versions named the host without its port: they do not say.
    const QString s = riga.mid(i + sul.size()).trimmed();
    // A text starting with "PostgreSQL " is still a marker, but *server stays empty.
    if (server && !s.startsWith(QLatin1String("PostgreSQL ")))
        *server = s;
    return TipoFile::Marcatore;
}

QByteArray testoMarcatore(const QString& nome, const QString& server)
{
    // The exact line that tipoFile reads back: name in double quotes, then the trimmed server and
    // a newline.
    return QStringLiteral("Database \"%1\" sul server %2\n").arg(nome, server.trimmed()).toUtf8();
}

bool creaDatabase(const ParametriConnessione& p, const QString& nome, QList<ErroreDb>* errori, Creazione scopo,
                  bool* rimasto)
{
    // Stays false unless the dialect's creaDatabase sets it.
    if (rimasto)
        *rimasto = false;
    QString motivo;
    if (!nomeValido(nome, &motivo))
        return aggiungi(errori, Codice::Uso, motivo, OrigineCrea);
    // An empty folder means the current directory.
    const QDir cartella(p.cartella.isEmpty() ? QStringLiteral(".") : p.cartella);
    // Any file of that name, in any letter case, is a database already: never reused.
    const QString esistente = fileDatabaseLocale(p.cartella, nome);
    // fileDatabaseLocale finds a file of that name in any letter case, so "Rossi" is refused when
    // "rossi.mdf" is there.
    if (QFileInfo::exists(esistente))
        return aggiungi(errori, Codice::Database,
                        QStringLiteral("Il database \"%1\" esiste già (%2).").arg(nome, esistente), OrigineCrea,
                        Nativo::DatabaseEsistente);
    // The new file takes the name exactly as given, with ".mdf" added.
    const QString file = cartella.filePath(nome + QStringLiteral(".mdf"));
    return dialettoDi(motoreDelServer(p.server)).creaDatabase(p, nome, file, scopo, errori, rimasto);
}

// Both connections must be open and on the same engine. The dialect's copy runs in one transaction
// on nuovo, committed only when the copy succeeds and rolled back otherwise.
bool copiaSchema(Connessione& modello, Connessione& nuovo)
{
    if (!modello.aperta() || !nuovo.aperta()) {
        nuovo.erroreLayer(Codice::Connessione,
                          QStringLiteral("Copia della struttura: il database modello e il nuovo database "
                                         "devono essere aperti."),
                          OrigineCopia);
        return false;
    }
    if (modello.motore() != nuovo.motore()) {
        nuovo.erroreLayer(Codice::Uso,
                          QStringLiteral("Copia della struttura: il database modello e il nuovo database "
                                         "devono stare sullo stesso tipo di server."),
                          OrigineCopia);
        return false;
    }
    // Errors the copy records on modello, counted from here, are appended to nuovo afterwards, so
    // the caller reads a single list.
    const qsizetype erroriModello = modello.errori().size();
    bool ok = nuovo.iniziaTransazione();
    if (ok) {
        ok = dialettoDi(nuovo.motore()).copiaSchema(modello, nuovo);
        // The comma operator rolls back and then yields false.
        ok = ok ? nuovo.confermaTransazione() : (nuovo.annullaTransazione(), false);
    }
    for (qsizetype i = erroriModello; i < modello.errori().size(); ++i)
        nuovo.aggiungiErrore(modello.errori()[i]);
    return ok;
}

bool concludiImportazione(const ParametriConnessione& p, const QString& nome, QList<ErroreDb>* errori)
{
    return dialettoDi(motoreDelServer(p.server)).concludiImportazione(p, nome, errori);
}

std::optional<bool> importazioneIncompleta(Connessione& c)
{
    return dialettoDi(c.motore()).importazioneIncompleta(c);
}

// Builds the text naming what to delete: the .mdf file of the program folder, followed by whatever
// the engine's dialect adds for the server.
QString daEliminare(const QString& nome, const QString& server)
{
    return QStringLiteral("il file %1.mdf dalla cartella del programma").arg(nome)
           + dialettoDi(motoreDelServer(server)).daEliminareOltreIlFile(nome, server);
}

QString testoImportazioneIncompleta(const QString& nome, const QString& server)
{
    return QStringLiteral("L'importazione del database \"%1\" non è stata completata: i suoi dati sono incompleti "
                          "e non può essere usato. Importare di nuovo l'azienda con un altro nome, oppure con lo "
                          "stesso nome dopo aver eliminato %2.")
        .arg(nome, daEliminare(nome, server));
}

// Returns true only when the dialect says the database is invalid; an unknown answer (an empty
// optional) counts as false.
bool nonValidoSulServer(const ParametriConnessione& p, const QList<ErroreDb>& erroriApertura)
{
    // A server out of reach, or one that refused the log-on, would refuse the maintenance
    // database too, after the same wait.
    for (const ErroreDb& e : erroriApertura)
        if (e.erroreNativo == Nativo::ServerNonAttivo || e.erroreNativo == Nativo::AccessoNonRiuscito)
            return false;
    return dialettoDi(motoreDelServer(p.server)).databaseNonValido(p).value_or(false);
}

QString testoDatabaseNonValido(const QString& nome, const QString& server)
{
    return QStringLiteral("Il database \"%1\" non può essere usato: la sua importazione o la sua eliminazione non è "
                          "stata completata, e il server lo ha lasciato in uno stato non valido. Per usarne di nuovo "
                          "il nome eliminare %2; poi importare di nuovo l'azienda.")
        .arg(nome, daEliminare(nome, server));
}

// The server side is dropped first; the folder's files are touched only after that succeeds.
bool eliminaDatabase(const ParametriConnessione& p, const QString& nome, QList<ErroreDb>* errori)
{
    QString motivo;
    if (!nomeValido(nome, &motivo))
        return aggiungi(errori, Codice::Uso, motivo, OrigineElimina);
    const QString file = fileDatabaseLocale(p.cartella, nome);
    if (!dialettoDi(motoreDelServer(p.server)).eliminaDalServer(p, nome, errori))
        return false;
    bool ok = true;
    // The database file and its -journal, -wal and -shm companions. Missing ones are skipped, and
    // a failed removal records an error but does not stop the others.
    for (const QString& f : {file, file + QStringLiteral("-journal"), file + QStringLiteral("-wal"),
                             file + QStringLiteral("-shm")}) {
        if (QFileInfo::exists(f) && !QFile::remove(f))
            ok = aggiungi(errori, Codice::FileDatabase, QStringLiteral("Impossibile eliminare il file %1.").arg(f),
                          OrigineElimina);
    }
    return ok;
}

}  // namespace db::amministrazione
