#include "sellora/vendita/file_cassa.h"

#include "piattaforma/db/db.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace vendita {

DatabaseSospesa DatabaseSospesa::di(const db::Connessione& c)
{
    return {c.parametri().server.trimmed(), c.parametri().database};
}

namespace filecassa {

const QString InizioFile = QStringLiteral("vendita_sospesa-");
const QString InizioFileVecchio = QStringLiteral("vendita_sospesa_");
const QString Estensione = QStringLiteral(".json");

namespace {

// A name as a file name carries it on every file system, two different names never
// alike: small letters and digits stay, every other byte of its UTF-8 is "_" and its two
// hexadecimal digits (capitals too, so that a file system blind to letter case keeps
// "Rossi" and "rossi" apart). A name too long for a file name is its hash instead.
QString perFile(const QString& nome)
{
    const QByteArray u = nome.toUtf8();
    QString t;
    for (const char c : u) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'))
            t += QLatin1Char(c);
        else
            t += QStringLiteral("_%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    constexpr qsizetype Massimo = 60;
    if (t.size() > Massimo)
        return QLatin1Char('~') + QString::fromLatin1(QCryptographicHash::hash(u, QCryptographicHash::Sha256).toHex().left(40));
    return t;
}

QString vecchioPerFile(QString s)
{
    static const QRegularExpression altro(QStringLiteral("[^A-Za-z0-9.-]"));
    return s.replace(altro, QStringLiteral("-"));
}

// Whether a running program holds the lock file: every holder keeps the system's lock on
// it for as long as it runs, and the system lets it go with its process, however it ends.
bool tenutoDaUnProgramma(const QString& lock)
{
#ifdef Q_OS_UNIX
    const int f = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
    if (f < 0)
        return errno != ENOENT;
    const bool tenuto = ::flock(f, LOCK_EX | LOCK_NB) != 0;
    ::close(f);
    return tenuto;
#else
    Q_UNUSED(lock);
    return true;
#endif
}

// Why the folder would refuse a new file, as the system tells it: EROFS, EACCES or EPERM
// for a folder that cannot be written, ENOSPC for a full disk; 0 when it would take it.
int rifiutoCartella(const QString& cartella)
{
#ifdef Q_OS_UNIX
    if (::access(QFile::encodeName(cartella).constData(), W_OK) != 0)
        return errno;
    struct statvfs v {};
    if (::statvfs(QFile::encodeName(cartella).constData(), &v) == 0 && v.f_bavail == 0)
        return ENOSPC;
#else
    Q_UNUSED(cartella);
#endif
    return 0;
}

QJsonObject inJson(const RegistrazioneSospesa& s, const DatabaseSospesa& luogo)
{
    QJsonArray righe;
    for (const RigaElenco& r : s.righe)
        righe.append(QJsonObject{{QStringLiteral("linea"), r.linea},
                                 {QStringLiteral("cod_art"), r.valori.cod_art},
                                 {QStringLiteral("des_art"), r.valori.des_art},
                                 {QStringLiteral("quantita"), r.valori.quantita},
                                 {QStringLiteral("prezzo"), r.valori.prezzo},
                                 {QStringLiteral("sconto"), r.valori.sconto},
                                 {QStringLiteral("importo"), r.valori.importo}});
    return QJsonObject{{QStringLiteral("server"), luogo.server},
                       {QStringLiteral("azienda"), luogo.database},
                       {QStringLiteral("identita"), luogo.identita},
                       {QStringLiteral("transazione"), s.transazione.id},
                       {QStringLiteral("processo"), QString::number(s.transazione.processo)},
                       {QStringLiteral("avvio"), s.transazione.avvio},
                       {QStringLiteral("marca"), s.marca},
                       {QStringLiteral("iddocumento"), QString::number(s.iddocumento)},
                       {QStringLiteral("numero"), s.numero},
                       {QStringLiteral("data"), s.data},
                       {QStringLiteral("pagamento"), s.pagamento},
                       {QStringLiteral("riga_note"), s.riga_note},
                       {QStringLiteral("totale"), s.totale.testo()},
                       {QStringLiteral("in_corso"), s.inCorso},
                       {QStringLiteral("righe"), righe}};
}

// A file of the last version names no server: it is the folder's (one folder serves one
// server), luogo->server stays empty.
bool daJson(const QJsonObject& o, RegistrazioneSospesa* s, DatabaseSospesa* luogo)
{
    luogo->server = o.value(QStringLiteral("server")).toString();
    luogo->database = o.value(QStringLiteral("azienda")).toString();
    luogo->identita = o.value(QStringLiteral("identita")).toString();
    s->transazione.id = o.value(QStringLiteral("transazione")).toString();
    s->transazione.processo = o.value(QStringLiteral("processo")).toString().toLongLong();
    s->transazione.avvio = o.value(QStringLiteral("avvio")).toString();
    s->marca = o.value(QStringLiteral("marca")).toString();
    s->iddocumento = o.value(QStringLiteral("iddocumento")).toString().toLongLong();
    s->numero = o.value(QStringLiteral("numero")).toInt();
    s->data = o.value(QStringLiteral("data")).toString();
    s->pagamento = o.value(QStringLiteral("pagamento")).toString();
    s->riga_note = o.value(QStringLiteral("riga_note")).toString();
    s->inCorso = o.value(QStringLiteral("in_corso")).toBool();
    if (!comune::Fisso::daTesto(o.value(QStringLiteral("totale")).toString(), &s->totale))
        return false;
    s->righe.clear();
    for (const QJsonValue& v : o.value(QStringLiteral("righe")).toArray()) {
        const QJsonObject r = v.toObject();
        RigaElenco e;
        e.linea = r.value(QStringLiteral("linea")).toString();
        e.valori.cod_art = r.value(QStringLiteral("cod_art")).toString();
        e.valori.des_art = r.value(QStringLiteral("des_art")).toString();
        e.valori.quantita = r.value(QStringLiteral("quantita")).toDouble();
        e.valori.prezzo = r.value(QStringLiteral("prezzo")).toDouble();
        e.valori.sconto = static_cast<qint16>(r.value(QStringLiteral("sconto")).toInt());
        e.valori.importo = r.value(QStringLiteral("importo")).toDouble();
        s->righe.append(e);
    }
    return s->presente() && !luogo->database.isEmpty();
}

#ifdef Q_OS_UNIX
// Written by this user alone: the bytes go to a file created 0600 (one left behind with
// other rights taken back first), never a window where another user may read them.
int apri(const QByteArray& nome, int modo)
{
    const int f = ::open(nome.constData(), modo | O_CREAT | O_CLOEXEC, 0600);
    if (f >= 0)
        ::fchmod(f, 0600);
    return f;
}

// Every byte of testo written to f; false with errno set (0 where the disk took none).
bool scriviTutto(int f, const QByteArray& testo)
{
    errno = 0;
    for (qsizetype fatti = 0; fatti < testo.size();) {
        const ssize_t n = ::write(f, testo.constData() + fatti, static_cast<size_t>(testo.size() - fatti));
        if (n > 0)
            fatti += n;
        else if (!(n < 0 && errno == EINTR))
            return false;
    }
    return true;
}
#endif

}  // namespace

QString nome(const QString& database, const QString& computer, const QString& utente)
{
    return InizioFile + perFile(database) + QLatin1Char('-') + perFile(computer) + QLatin1Char('-') + perFile(utente)
           + Estensione;
}

QString nome(const QString& database)
{
    return nome(database, QSysInfo::machineHostName(), db::utenteSistema());
}

QString coda()
{
    return nome(QString()).mid(InizioFile.size());
}

QString codaVecchia()
{
    return QLatin1Char('_') + vecchioPerFile(QSysInfo::machineHostName()) + QLatin1Char('_')
           + vecchioPerFile(db::utenteSistema()) + Estensione;
}

QString notaMarche(const QString& file)
{
    return file.chopped(Estensione.size()) + QStringLiteral(".marche");
}

QString notaDetta(const QString& file)
{
    return file + QStringLiteral(".detta");
}

// A rename or a removal in the folder reaches the disk: a power cut right after it keeps
// it. False when it cannot be made sure.
bool sincronizzaCartella(const QString& file)
{
    return db::sincronizzaCartella(QFileInfo(file).absolutePath());
}

bool TitolareBlocco::qui() const
{
    return (computer.isEmpty() && processo == 0)
           || (computer == QSysInfo::machineHostName() && (macchina.isEmpty() || macchina == QSysInfo::machineUniqueId()));
}

TitolareBlocco titolare(const QString& file)
{
    const QString lock = file + QStringLiteral(".lock");
    TitolareBlocco t;
    QString programma;
    QLockFile(lock).getLockInfo(&t.processo, &t.computer, &programma);
    if (QFile f(lock); f.open(QIODevice::ReadOnly))
        t.macchina = f.readAll().split('\n').value(3).trimmed();
    return t;
}

std::unique_ptr<QLockFile> blocca(const QString& file, int* errore)
{
    const QString lock = file + QStringLiteral(".lock");
    auto b = std::make_unique<QLockFile>(lock);
    b->setStaleLockTime(0);
    int rifiuto = 0;
    if (!b->tryLock(0)) {
        if (b->error() != QLockFile::LockFailedError) {
            rifiuto = rifiutoCartella(QFileInfo(file).absolutePath());
            if (rifiuto == 0)
                rifiuto = EIO;
        } else if (titolare(file).qui() && !tenutoDaUnProgramma(lock)) {
            if (::unlink(QFile::encodeName(lock).constData()) != 0)
                rifiuto = errno;
            else if (b->tryLock(0))
                rifiuto = -1;
            else
                rifiuto = b->error() == QLockFile::LockFailedError ? 0 : rifiutoCartella(QFileInfo(file).absolutePath());
        }
        if (rifiuto != -1) {
            if (errore)
                *errore = rifiuto;
            return nullptr;
        }
    }
    // It names this program's process and machine: its user's alone, as the till's files.
    // Not checked: a lock others may read tells them no mark.
    QFile::setPermissions(lock, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return b;
}

Lettura leggi(const QString& file, RegistrazioneSospesa* s, DatabaseSospesa* luogo)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return f.exists() ? Lettura::Illeggibile : Lettura::Assente;
    const QJsonDocument d = QJsonDocument::fromJson(f.readAll());
    return d.isObject() && daJson(d.object(), s, luogo) ? Lettura::Letta : Lettura::Illeggibile;
}

QString leggiNota(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

EsitoScrittura scriviIntero(const QString& file, const QByteArray& testo)
{
    EsitoScrittura e;
#ifdef Q_OS_UNIX
    const QByteArray nome = QFile::encodeName(file);
    const QByteArray nuovo = nome + ".nuovo";
    const int f = apri(nuovo, O_WRONLY | O_TRUNC);
    if (f < 0) {
        e.errore = errno;
        return e;
    }
    bool scritto = scriviTutto(f, testo);
    if (!scritto)
        e.errore = errno ? errno : ENOSPC;
    if (scritto && ::fsync(f) != 0) {
        scritto = false;
        e.errore = errno;
    }
    if (::close(f) != 0 && scritto) {
        scritto = false;
        e.errore = errno;
    }
    if (scritto && ::rename(nuovo.constData(), nome.constData()) != 0) {
        scritto = false;
        e.errore = errno;
        e.sostituzione = true;
    }
    if (!scritto) {
        ::unlink(nuovo.constData());
        return e;
    }
#else
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(testo) != testo.size() || !f.commit())
        return e;
#endif
    if (sincronizzaCartella(file)) {
        e.esito = Scrittura::Fatta;
    } else {
        e.esito = Scrittura::NonSincronizzata;
        e.errore = errno;
    }
    return e;
}

EsitoScrittura scrivi(const QString& file, const RegistrazioneSospesa& s, const DatabaseSospesa& luogo)
{
    return scriviIntero(file, QJsonDocument(inJson(s, luogo)).toJson());
}

bool scriviNota(const QString& file, const QByteArray& testo)
{
#ifdef Q_OS_UNIX
    const int f = apri(QFile::encodeName(file), O_WRONLY | O_TRUNC);
    if (f < 0)
        return false;
    const bool scritto = scriviTutto(f, testo);
    return ::close(f) == 0 && scritto;
#else
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(testo) == testo.size();
#endif
}

bool togli(const QString& file)
{
#ifdef Q_OS_UNIX
    return ::unlink(QFile::encodeName(file).constData()) == 0 || errno == ENOENT;
#else
    return QFile::remove(file) || !QFileInfo::exists(file);
#endif
}

// Not made sure: a power cut that undoes the rename finds the same file again, and sets it
// aside again.
QString mettiDaParte(const QString& file, const QString& coda)
{
    QString nuovo = file + coda;
    for (int n = 2; QFileInfo::exists(nuovo); ++n)
        nuovo = file + coda + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(file, nuovo))
        return {};
    // Not made sure: a power cut that undoes the rename finds the same file again, and
    // sets it aside again.
    sincronizzaCartella(nuovo);
    return nuovo;
}
}  // namespace filecassa

}  // namespace vendita
