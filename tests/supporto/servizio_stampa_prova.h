// A print service of the test's own: a cupsd started by the test with its own
// configuration folder and socket, which this process (and the commands the test runs)
// reaches through CUPS_SERVER, and stopped by its process id. Its queues hand each job to
// a small backend of the test's own, which writes the job's document, queue, name and
// copies into a folder the test reads.
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace prova_supporto {

class ServizioStampaProva {
public:
    // Makes the folder and points this process at the service's socket (the service is
    // not started yet).
    ServizioStampaProva();
    // Stops the service if it runs and points the process back where it pointed.
    ~ServizioStampaProva();
    ServizioStampaProva(const ServizioStampaProva&) = delete;
    ServizioStampaProva& operator=(const ServizioStampaProva&) = delete;

    // Starts cupsd (again, with the queues it had) and waits until it answers, or lets a
    // frozen one go on; altreRighe go into its cupsd.conf. False, with errore() saying
    // why, when it cannot start.
    bool avvia(const QString& altreRighe = {});
    // Stops it by its process id and waits for its end.
    bool ferma();
    // Freezes it (SIGSTOP to its process id): it keeps taking connections on its socket
    // and answers none, as a hung or swapping service; riprendiServizio lets it go on.
    bool congela();
    bool riprendiServizio();
    const QString& errore() const { return errore_; }

    // The queues, through the service's own administration commands (false and errore()
    // when a command fails). A new queue accepts jobs and prints them; predefiniti are
    // its defaults ("media-default=na_letter_8.5x11in"), as lpadmin -o sets them.
    bool aggiungiCoda(const QString& nome, const QStringList& predefiniti = {});
    bool rendiPredefinita(const QString& nome);
    bool rimuoviCoda(const QString& nome);
    bool rifiutaLavori(const QString& nome);
    bool sospendi(const QString& nome);
    bool riprendi(const QString& nome);

    // How many jobs the service holds or held, whatever became of them; with soloAttivi,
    // those still to print (-1 when it does not answer).
    int lavoriNelServizio(bool soloAttivi = false) const;

    // A job as its queue printed it.
    struct Stampato {
        int lavoro = 0;
        QString coda;
        QString nome;
        int copie = 0;
        QString opzioni;  // the job's options as the queue got them ("media=... sides=...")
        QByteArray documento;
    };
    // Every job printed so far, in job order.
    QList<Stampato> stampati() const;
    // Waits until at least `quanti` jobs are printed (a queue prints after it answered).
    bool attendiStampati(int quanti, int millisecondi = 20000) const;

private:
    bool comando(const QString& programma, const QStringList& argomenti);
    bool segnale(int numero);

    QTemporaryDir cartella_;
    QString socket_;
    QByteArray serverPrima_;
    bool cerano_ = false;
    std::unique_ptr<QProcess> cupsd_;
    QString errore_;
};

// The text of a PDF document (pdftotext), to check what a job holds.
QString testoPdf(const QByteArray& pdf);

}  // namespace prova_supporto
