/*
 * Runs a private cupsd for print tests. The constructor makes a temporary folder and points
 * CUPS_SERVER, and the CUPS library's cached server choice, at a socket inside it. avvia lays out
 * the folder, writes the shell backend and two configuration files, starts cupsd in the foreground
 * and polls the socket until it accepts a connection. Queue operations run lpadmin, cupsreject,
 * cupsdisable and cupsenable, which inherit CUPS_SERVER. Printed jobs are read back from the .prn
 * and .info files the backend leaves. congela and riprendiServizio signal the cupsd process, ferma
 * resumes it before terminating it, and the destructor stops it and restores CUPS_SERVER.
 */
#include "tests/supporto/servizio_stampa_prova.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>

#include <signal.h>

#include <cups/cups.h>

namespace prova_supporto {

namespace {

// The backend of the test's queues (device URI "prova:FOLDER"): each job's document goes
// whole into FOLDER/JOB.prn, written under another name first so that a file the test
// sees is complete, and its queue, name, copies and options into FOLDER/JOB.info.
const char* const Backend = R"(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct prova "Prova" "Coda di prova"'; exit 0; fi
cartella=${DEVICE_URI#prova:}
if [ -n "$6" ]; then cat "$6"; else cat; fi > "$cartella/$1.parziale" || exit 1
printf '%s\n%s\n%s\n%s\n' "$PRINTER" "$3" "$4" "$5" > "$cartella/$1.info" || exit 1
mv "$cartella/$1.parziale" "$cartella/$1.prn"
)";

QString programma(const QString& nome)
{
    // If the program is not found on PATH, /usr/sbin and /sbin are searched, where the CUPS
    // administration programs may live. An empty result means the program was not found.
    QString p = QStandardPaths::findExecutable(nome);
    if (p.isEmpty())
        p = QStandardPaths::findExecutable(nome, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return p;
}

bool scrivi(const QString& file, const QByteArray& testo, QFile::Permissions permessi = {})
{
    QFile f(file);
    // A short write counts as failure.
    if (!f.open(QIODevice::WriteOnly) || f.write(testo) != testo.size())
        return false;
    f.close();
    // Empty permissions leave the file's mode as created, and only non-empty ones are applied.
    return !permessi || f.setPermissions(permessi);
}

QString coda(const QString& file, int righe = 15)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList tutte = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    return tutte.mid(std::max<qsizetype>(0, tutte.size() - righe)).join(QLatin1Char('\n'));
}

}  // namespace

ServizioStampaProva::ServizioStampaProva()
    : cartella_(QDir::tempPath() + QStringLiteral("/cups-XXXXXX"))
{
    socket_ = cartella_.filePath(QStringLiteral("cups.sock"));
    // Whether the variable was set is recorded separately, because an unset variable and an empty
    // one are restored differently.
    cerano_ = qEnvironmentVariableIsSet("CUPS_SERVER");
    serverPrima_ = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", socket_.toUtf8());
    // The library keeps the server it read first: make it read the variable again.
    cupsSetServer(nullptr);
}

ServizioStampaProva::~ServizioStampaProva()
{
    ferma();
    if (cerano_)
        qputenv("CUPS_SERVER", serverPrima_);
    else
        qunsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
}

bool ServizioStampaProva::avvia(const QString& altreRighe)
{
    // A service already started only receives SIGCONT. A frozen one resumes, and a running one
    // ignores it. After ferma, cupsd_ is null and this path restarts cupsd in the same folder,
    // where it finds the queues it saved.
    if (cupsd_)
        return riprendiServizio();
    auto fallito = [&](const QString& perche) {
        errore_ = QStringLiteral("Il servizio di stampa di prova non parte: ") + perche;
        return false;
    };
    if (!cartella_.isValid())
        return fallito(QStringLiteral("cartella temporanea non creata"));
    const QString cupsd = programma(QStringLiteral("cupsd"));
    const QString exec = QStringLiteral("/usr/lib/cups/daemon/cups-exec");
    if (cupsd.isEmpty() || !QFile::exists(exec))
        return fallito(QStringLiteral("cupsd o cups-exec mancano (pacchetto cups-daemon, scripts/setup.sh)"));
    if (programma(QStringLiteral("lpadmin")).isEmpty())
        return fallito(QStringLiteral("lpadmin manca (pacchetto cups-client, scripts/setup.sh)"));

    const QDir d(cartella_.path());
    // mkpath also succeeds on folders that already exist, so a restart reuses the layout.
    for (const char* c : {"spool", "tmp", "cache", "stato", "log", "bin/backend", "bin/daemon", "stampati"})
        d.mkpath(QString::fromLatin1(c));
    // The backend is written by the owner of the service, so that it runs as that owner and
    // can write into the folder the test reads.
    QFile::link(exec, d.filePath(QStringLiteral("bin/daemon/cups-exec")));
    if (!scrivi(d.filePath(QStringLiteral("bin/backend/prova")), Backend,
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return fallito(QStringLiteral("backend non scritto"));
    const QString radice = cartella_.path();
    // cupsd listens only on the folder's socket and requires no authentication, so the test's
    // lpadmin calls need no credentials. altreRighe is appended last, so its directives come after
    // the defaults.
    const QByteArray conf = QStringLiteral(
        "Listen %1\n"
        "LogLevel info\n"
        "DefaultAuthType None\n"
        "Browsing No\n"
        "WebInterface No\n"
        "DirtyCleanInterval 0\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n%2\n")
                                .arg(socket_, altreRighe)
                                .toUtf8();
    // Every root, spool, cache, state and log path is inside the temporary folder, so the service
    // writes nothing outside it.
    const QByteArray file = QStringLiteral(
        "ServerRoot %1\n"
        "ServerBin %1/bin\n"
        "RequestRoot %1/spool\n"
        "TempDir %1/tmp\n"
        "CacheDir %1/cache\n"
        "StateDir %1/stato\n"
        "ErrorLog %1/log/error_log\n"
        "AccessLog %1/log/access_log\n"
        "PageLog %1/log/page_log\n"
        "Printcap %1/printcap\n"
        "SystemGroup root\n")
                                .arg(radice)
                                .toUtf8();
    if (!scrivi(d.filePath(QStringLiteral("cupsd.conf")), conf) || !scrivi(d.filePath(QStringLiteral("cups-files.conf")), file))
        return fallito(QStringLiteral("configurazione non scritta"));

    cupsd_ = std::make_unique<QProcess>();
    // Merging the output channels lets a cupsd that exits early report its standard error together
    // with its standard output.
    cupsd_->setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground, so the QProcess's pid is cupsd itself and segnale and
    // terminate reach the daemon.
    cupsd_->start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), d.filePath(QStringLiteral("cupsd.conf")),
                          QStringLiteral("-s"), d.filePath(QStringLiteral("cups-files.conf"))});
    if (!cupsd_->waitForStarted(10000)) {
        const QString perche = cupsd_->errorString();
        cupsd_.reset();
        return fallito(perche);
    }
    // Ready when its socket takes a connection.
    QElapsedTimer orologio;
    orologio.start();
    // The socket is polled every 50 ms for up to 15 s. An exited process is checked first, so an
    // exit is reported with its output and the tail of error_log instead of a timeout.
    while (orologio.elapsed() < 15000) {
        if (cupsd_->state() == QProcess::NotRunning) {
            const QString uscita = QString::fromUtf8(cupsd_->readAll());
            cupsd_.reset();
            return fallito(QStringLiteral("cupsd è terminato subito:\n") + uscita + QLatin1Char('\n')
                           + coda(d.filePath(QStringLiteral("log/error_log"))));
        }
        // A host starting with '/' makes the CUPS library connect over the domain socket. Each
        // attempt waits at most one second.
        if (http_t* h = httpConnect2(socket_.toUtf8().constData(), ippPort(), nullptr, AF_UNSPEC,
                                     HTTP_ENCRYPTION_IF_REQUESTED, 1, 1000, nullptr)) {
            httpClose(h);
            errore_.clear();
            return true;
        }
        QThread::msleep(50);
    }
    // A service that never answered is stopped before the failure is reported, so the next avvia
    // starts from scratch.
    ferma();
    return fallito(QStringLiteral("cupsd non risponde sul suo socket:\n")
                   + coda(d.filePath(QStringLiteral("log/error_log"))));
}

bool ServizioStampaProva::ferma()
{
    if (!cupsd_)
        return true;
    riprendiServizio();  // a stopped process would not take the SIGTERM
    cupsd_->terminate();  // SIGTERM to its own process id
    // If cupsd does not exit within 15 s after SIGTERM, it gets SIGKILL and another 5 s.
    if (!cupsd_->waitForFinished(15000)) {
        cupsd_->kill();
        cupsd_->waitForFinished(5000);
    }
    // The result is always true. Resetting cupsd_ makes the next avvia start a new process.
    cupsd_.reset();
    return true;
}

bool ServizioStampaProva::segnale(int numero)
{
    // processId is 0 when the process is not running, and that case counts as "not running".
    if (!cupsd_ || cupsd_->processId() <= 0 || ::kill(static_cast<pid_t>(cupsd_->processId()), numero) != 0) {
        errore_ = QStringLiteral("Il servizio di stampa di prova non è in esecuzione.");
        return false;
    }
    return true;
}

bool ServizioStampaProva::congela()
{
    return segnale(SIGSTOP);
}

bool ServizioStampaProva::riprendiServizio()
{
    return segnale(SIGCONT);
}

bool ServizioStampaProva::comando(const QString& nome, const QStringList& argomenti)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programma(nome), argomenti);
    // The command must finish normally with status 0 within 20 s. errore_ then holds the command
    // line, its merged output and QProcess's error text, which covers a program that programma
    // could not find.
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        errore_ = nome + QLatin1Char(' ') + argomenti.join(QLatin1Char(' ')) + QStringLiteral(": ")
            + QString::fromUtf8(p.readAll()) + p.errorString();
        return false;
    }
    return true;
}

bool ServizioStampaProva::aggiungiCoda(const QString& nome, const QStringList& predefiniti)
{
    // The device URI "prova:" plus the stampati folder is what the backend strips back to its
    // output folder. -E makes the queue enabled and accepting jobs.
    QStringList argomenti{QStringLiteral("-p"), nome, QStringLiteral("-v"),
                          QStringLiteral("prova:") + cartella_.filePath(QStringLiteral("stampati")), QStringLiteral("-E")};
    // Each default becomes its own -o argument, for example "-o media-default=na_letter_8.5x11in".
    for (const QString& o : predefiniti)
        argomenti << QStringLiteral("-o") << o;
    return comando(QStringLiteral("lpadmin"), argomenti);
}

bool ServizioStampaProva::rendiPredefinita(const QString& nome)
{
    return comando(QStringLiteral("lpadmin"), {QStringLiteral("-d"), nome});
}

bool ServizioStampaProva::rimuoviCoda(const QString& nome)
{
    return comando(QStringLiteral("lpadmin"), {QStringLiteral("-x"), nome});
}

bool ServizioStampaProva::rifiutaLavori(const QString& nome)
{
    return comando(QStringLiteral("cupsreject"), {nome});
}

bool ServizioStampaProva::sospendi(const QString& nome)
{
    return comando(QStringLiteral("cupsdisable"), {nome});
}

bool ServizioStampaProva::riprendi(const QString& nome)
{
    return comando(QStringLiteral("cupsenable"), {nome});
}

int ServizioStampaProva::lavoriNelServizio(bool soloAttivi) const
{
    http_t* h = httpConnect2(socket_.toUtf8().constData(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED,
                             1, 5000, nullptr);
    if (!h)
        return -1;
    // The 5 s timeout also covers the IPP request, so a frozen service makes the call fail instead
    // of hang.
    httpSetTimeout(h, 5.0, nullptr, nullptr);  // a frozen service: -1 after 5 s
    cups_job_t* lavori = nullptr;
    // CUPS_WHICHJOBS_ALL includes completed and cancelled jobs that the service still remembers.
    const int n = cupsGetJobs2(h, &lavori, nullptr, 0, soloAttivi ? CUPS_WHICHJOBS_ACTIVE : CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(n, lavori);
    httpClose(h);
    return n;
}

QList<ServizioStampaProva::Stampato> ServizioStampaProva::stampati() const
{
    QList<Stampato> l;
    const QDir d(cartella_.filePath(QStringLiteral("stampati")));
    // Only .prn files are listed. The backend writes .info before renaming .parziale to .prn, so
    // every listed document is complete and has its .info.
    for (const QString& f : d.entryList({QStringLiteral("*.prn")}, QDir::Files)) {
        Stampato s;
        // The job number comes from the file name, so "12.prn" gives 12.
        s.lavoro = f.chopped(4).toInt();
        QFile documento(d.filePath(f));
        QFile info(d.filePath(f.chopped(4) + QStringLiteral(".info")));
        if (!documento.open(QIODevice::ReadOnly) || !info.open(QIODevice::ReadOnly))
            continue;
        s.documento = documento.readAll();
        // The .info lines follow the backend's printf order: queue, title argument, copies and
        // options. Missing lines become empty strings or 0.
        const QStringList righe = QString::fromUtf8(info.readAll()).split(QLatin1Char('\n'));
        s.coda = righe.value(0);
        s.nome = righe.value(1);
        s.copie = righe.value(2).toInt();
        s.opzioni = righe.value(3);
        l.append(s);
    }
    // entryList sorts by name, which puts "10.prn" before "9.prn", so the jobs are sorted by
    // number here.
    std::sort(l.begin(), l.end(), [](const Stampato& a, const Stampato& b) { return a.lavoro < b.lavoro; });
    return l;
}

bool ServizioStampaProva::attendiStampati(int quanti, int millisecondi) const
{
    QElapsedTimer orologio;
    orologio.start();
    // The folder is reread every 50 ms. Once millisecondi have elapsed with fewer than quanti
    // jobs, the result is false.
    while (stampati().size() < quanti) {
        if (orologio.elapsed() > millisecondi)
            return false;
        QThread::msleep(50);
    }
    return true;
}

QString testoPdf(const QByteArray& pdf)
{
    QTemporaryFile f;
    if (!f.open() || f.write(pdf) != pdf.size())
        return {};
    // Flushing makes all bytes visible to pdftotext while the temporary file stays open and in
    // existence.
    f.flush();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), f.fileName(), QStringLiteral("-")});
    // pdftotext's "-" argument sends the text to standard output. A timeout, a failed start or a
    // failed write gives an empty string.
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace prova_supporto
