// One counter of the concurrency test: its own process and connection, posting a number
// of sales as fast as it can. Arguments: server ("(locale)" or host:port), program folder,
// database, number of sales, seed. The PostgreSQL role comes from the test environment.
// Exit status: the number of sales that failed; their messages go to stderr.
//
// With a sixth argument "opposte" every sale holds the four articles twice, in the order of
// their codes for an even seed and in the opposite order for an odd one, and a sale that
// fails is not posted again: a wait past the other counter's posting fails it.
//
// With a sixth argument "fermate" the counter posts while the server is stopped and
// started again under it: it goes on after every failure, as a clerk would, and says on
// standard output what it was told of each sale ("R payment|number" registered, "F
// payment" not registered, "S payment" still not known when it ends); a sale whose fate
// the server could not tell is settled before the next one. It stops after the given
// number of sales or when the file "fine" appears in the program folder.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <cstdio>

#include "piattaforma/db/db.h"
#include "piattaforma/ui/messaggi.h"
#include "sellora/vendita/documento.h"
#include "sellora/vendita/registrazione.h"
#include "sellora/vendita/riga.h"
#include "tests/vendita/codici_iva_prova.h"
#include "tests/vendita/vendite_cassa.h"

namespace {

QList<vendita::RigaElenco> righeVendita(int seme, int v)
{
    QList<vendita::RigaElenco> righe;
    for (const prova_vendita::RigaCassa& r : prova_vendita::righeCassa(seme, v))
        righe << vendita::componiRiga(QString::fromUtf8(r.articolo->codice), QString::fromUtf8(r.articolo->descrizione),
                                      r.quantita, r.articolo->prezzo, r.sconto);
    return righe;
}

int registraConFermate(db::Connessione& c, vendita::Documento& doc, int seme, int vendite, const QString& fine)
{
    for (int v = 0; v < vendite && !QFileInfo::exists(fine); ++v) {
        const QList<vendita::RigaElenco> righe = righeVendita(seme, v);
        vendita::DatiRegistrazione d;
        d.numero = static_cast<int>(c.valore(QStringLiteral("select prnumero from prog where IDprog = ?"),
                                             {QStringLiteral("co1")}).intero()) + 1;
        c.pulisciErrori();
        d.data = QStringLiteral("15/03/2011");
        d.pagamento = prova_vendita::pagamentoCassa(seme, v);
        vendita::RegistrazioneSospesa sospesa;
        ui::prova::pulisci();
        bool riuscita = vendita::registra(c, doc, righe, d, nullptr,
                                          [&](const vendita::RegistrazioneSospesa& s) { sospesa = s; });
        char esito = riuscita ? 'R' : 'F';
        // Settled before the next sale, as the counter window does.
        QElapsedTimer orologio;
        orologio.start();
        while (!riuscita && sospesa.presente()) {
            QThread::msleep(100);
            c.pulisciErrori();
            const vendita::EsitoRegistrazione e = vendita::verificaSospesa(c, sospesa, nullptr);
            if (e != vendita::EsitoRegistrazione::Sospesa) {
                esito = e == vendita::EsitoRegistrazione::Registrata ? 'R' : 'F';
                break;
            }
            if (orologio.elapsed() > 20000) {
                esito = 'S';
                break;
            }
        }
        c.pulisciErrori();
        // "*": the connection was lost while the sale's COMMIT was under way.
        bool alCommit = sospesa.presente();
        for (const ui::Messaggio& m : ui::prova::messaggi())
            alCommit = alCommit || m.testo.contains(QStringLiteral("mentre la vendita veniva registrata"));
        std::printf("%c %s|%d%s\n", esito, qPrintable(d.pagamento), d.numero, alCommit ? "|*" : "");
        std::fflush(stdout);
        QThread::msleep(10);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 6) {
        std::fprintf(stderr, "uso: cassa_prova server cartella database vendite seme\n");
        return 255;
    }
    db::ParametriConnessione p;
    p.server = a[1];
    p.cartella = a[2];
    p.database = a[3];
    const int vendite = a[4].toInt();
    const int seme = a[5].toInt();
    if (db::motoreDelServer(p.server) == db::Motore::Postgres) {
        p.utente = qEnvironmentVariable("TEST_PG_USER");
        p.password = qEnvironmentVariable("TEST_PG_PASSWORD");
    } else {
        p.utente = QStringLiteral("sa");
    }
    p.timeoutComando = 60;
    const bool fermate = a.size() > 6 && a[6] == QLatin1String("fermate");
    const bool opposte = a.size() > 6 && a[6] == QLatin1String("opposte");
    if (fermate) {
        p.timeoutConnessione = 2;
        p.timeoutComando = 5;
    }
    const QString fine = p.cartella + QStringLiteral("/fine");

    ui::prova::avvia();
    db::Connessione c;
    vendita::Documento doc;
    QString errore;
    // With the server stopped under it, the counter waits for it at the start too.
    QElapsedTimer attesa;
    attesa.start();
    while (!c.apri(p) || !prova_vendita::caricaCodiciIva(doc, c, &errore)) {
        if (!fermate || attesa.elapsed() > 30000) {
            std::fprintf(stderr, "connessione: %s %s\n", qPrintable(c.ultimoErrore()), qPrintable(errore));
            return 254;
        }
        c.pulisciErrori();
        QThread::msleep(100);
    }
    if (fermate)
        return registraConFermate(c, doc, seme, vendite, fine);

    int falliti = 0;
    for (int v = 0; v < vendite; ++v) {
        QList<vendita::RigaElenco> righe;
        if (opposte) {
            for (int i = 0; i < 8; ++i) {
                const prova_vendita::ArticoloCassa& art = prova_vendita::ArticoliCassa[seme % 2 ? 3 - i % 4 : i % 4];
                righe << vendita::componiRiga(QString::fromUtf8(art.codice), QString::fromUtf8(art.descrizione), 1,
                                              art.prezzo, 0);
            }
        } else {
            righe = righeVendita(seme, v);
        }
        // As the counter window proposes it: the number after the last receipt.
        vendita::DatiRegistrazione d;
        d.numero = static_cast<int>(c.valore(QStringLiteral("select prnumero from prog where IDprog = ?"),
                                             {QStringLiteral("co1")}).intero()) + 1;
        d.data = QStringLiteral("15/03/2011");
        d.pagamento = prova_vendita::pagamentoCassa(seme, v);
        // A clerk told that another counter is posting presses the button again.
        bool riuscita = false;
        for (int tentativo = 0; tentativo < (opposte ? 1 : 5) && !riuscita; ++tentativo) {
            ui::prova::pulisci();
            riuscita = vendita::registra(c, doc, righe, d, nullptr);
            if (!riuscita
                && !(ui::prova::messaggi().size() == 1
                     && ui::prova::messaggi().first().testo.startsWith(db::descrizioneAttesaScaduta())))
                break;
        }
        if (!riuscita) {
            ++falliti;
            for (const ui::Messaggio& m : ui::prova::messaggi())
                std::fprintf(stderr, "vendita %d: %s\n", v, qPrintable(m.testo));
        }
    }
    return falliti;
}
