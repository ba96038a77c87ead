// The print service through the CUPS library: one connection per print, closed at its
// end, so that a service restarted or reconfigured since the last print is seen as it is
// now. What went wrong is known by the service's status codes and the connection's
// state, never by the words of its messages. Every request goes over that one connection,
// whose waits end at the print's bound: none of the library's lookups that open
// connections of their own (with their own, much longer waits) is used.
#include "piattaforma/stampa/servizio_stampa.h"

#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace stampa {

namespace {

// A service that does not take the connection within this time does not answer.
constexpr int AttesaConnessioneMs = 5000;
// What a job taken but not whole may still wait for its cancellation past the bound.
constexpr double AttesaAnnullamentoSecondi = 0.5;
// The library's own wait, before the one the connection is given, for the service's
// go-ahead to a request (100-continue).
constexpr double AttesaConsensoSecondi = 1.0;

// The bound of the press under way on this thread, when an AttesaServizio holds one.
thread_local const QDeadlineTimer* scadenzaInCorso = nullptr;

// The bound of one print, and whether the service let it pass.
struct Attesa {
    QDeadlineTimer scadenza;
    bool scaduta = false;
};

// Called by the library when a wait took all that was left of the bound: give up.
int scaduta(http_t*, void* dati) {
    static_cast<Attesa*>(dati)->scaduta = true;
    return 0;
}

// Gives the connection's next request what is left of the bound (at least minimo), since
// the library waits for some parts of an answer once for the whole of the connection's
// time, without asking again; false when nothing is left.
bool restoDellAttesa(http_t* http, Attesa& attesa, double minimo = 0) {
    const double resto = attesa.scadenza.remainingTime() / 1000.0 - AttesaConsensoSecondi;
    const double secondi = std::max(resto, minimo);
    if (secondi <= 0) {
        attesa.scaduta = true;
        return false;
    }
    httpSetTimeout(http, secondi, scaduta, &attesa);
    return true;
}

struct ChiudiConnessione {
    void operator()(http_t* h) const { httpClose(h); }
};
struct LiberaDestinazione {
    void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
struct LiberaRisposta {
    void operator()(ipp_t* r) const { ippDelete(r); }
};

class Opzioni {
public:
    ~Opzioni() { cupsFreeOptions(n_, o_); }
    void aggiungi(const char* nome, const QString& valore) {
        if (!valore.isEmpty()) n_ = cupsAddOption(nome, valore.toUtf8().constData(), n_, &o_);
    }
    int numero() const { return n_; }
    cups_option_t* elenco() const { return o_; }

private:
    int n_ = 0;
    cups_option_t* o_ = nullptr;
};

// A job the service took with some of its options ignored or substituted (a paper the
// printer lacks) is a job taken: it prints as the printer can.
bool riuscito(ipp_status_t stato) { return stato <= IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED; }

// Why the service did not take a print, from how the connection ended and the status of
// the last answer. A request left without an answer says nothing about the queue.
QString motivoDi(ipp_status_t stato, http_t* http, const Attesa& attesa, const QString& coda) {
    if (attesa.scaduta || httpError(http) != 0 || stato == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        return ServizioNonRisponde;
    if (stato == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) return stampanteNonAccetta(coda);
    if (stato == IPP_STATUS_ERROR_NOT_FOUND || stato == IPP_STATUS_ERROR_GONE) return stampanteNonEsistePiu(coda);
    return QStringLiteral("Il servizio di stampa non ha accettato la stampa (stato IPP 0x%1).")
        .arg(static_cast<int>(stato), 4, 16, QLatin1Char('0'));
}

// A queue as the service describes it now.
struct Coda {
    QString nome;
    bool accetta = true;
    bool inPausa = false;
};

// The default queue: the user's own default (the environment, the user's and the
// machine's lpoptions, as every other program of the machine takes it) or the service's.
std::optional<Coda> codaPredefinita(http_t* http) {
    std::unique_ptr<cups_dest_t, LiberaDestinazione> dest(cupsGetNamedDest(http, nullptr, nullptr));
    if (!dest) return std::nullopt;
    auto attributo = [&](const char* a) {
        return QString::fromUtf8(cupsGetOption(a, dest->num_options, dest->options));
    };
    return Coda{QString::fromUtf8(dest->name), attributo("printer-is-accepting-jobs") != QLatin1String("false"),
                attributo("printer-state").toInt() == IPP_PSTATE_STOPPED};
}

// A queue asked for by name, to the service alone.
std::optional<Coda> codaPerNome(http_t* http, const QString& nome) {
    const QByteArray n = nome.toUtf8();
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     n.constData());
    ipp_t* domanda = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(domanda, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const voluti[] = {"printer-name", "printer-state", "printer-is-accepting-jobs"};
    ippAddStrings(domanda, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, voluti);
    const std::unique_ptr<ipp_t, LiberaRisposta> risposta(cupsDoRequest(http, domanda, "/"));
    if (!risposta || !riuscito(ippGetStatusCode(risposta.get()))) return std::nullopt;
    ipp_attribute_t* accetta = ippFindAttribute(risposta.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    ipp_attribute_t* stato = ippFindAttribute(risposta.get(), "printer-state", IPP_TAG_ENUM);
    return Coda{nome, !accetta || ippGetBoolean(accetta, 0),
                stato && ippGetInteger(stato, 0) == IPP_PSTATE_STOPPED};
}

// The service's name of a paper, in portrait sense.
QString nomeCarta(QSizeF mm) {
    if (mm.isEmpty()) return {};
    const int corto = static_cast<int>(std::lround(std::min(mm.width(), mm.height()) * 100));
    const int lungo = static_cast<int>(std::lround(std::max(mm.width(), mm.height()) * 100));
    const pwg_media_t* carta = pwgMediaForSize(corto, lungo);
    return carta ? QString::fromUtf8(carta->pwg) : QString();
}

}  // namespace

AttesaServizio::AttesaServizio() : scadenza_(AttesaServizioMs) {
    if (!scadenzaInCorso) {
        scadenzaInCorso = &scadenza_;
        propria_ = true;
    }
}

AttesaServizio::~AttesaServizio() {
    if (propria_) scadenzaInCorso = nullptr;
}

QString stampanteNonEsistePiu(const QString& coda) {
    return QStringLiteral("La stampante \"%1\" non esiste più.").arg(coda);
}

QString stampanteNonAccetta(const QString& coda) {
    return QStringLiteral("La stampante \"%1\" non accetta lavori.").arg(coda);
}

EsitoServizio inviaAlServizio(const LavoroServizio& lavoro, const QString& codaPrecedente) {
    EsitoServizio esito;
    Attesa attesa{scadenzaInCorso ? *scadenzaInCorso : QDeadlineTimer(AttesaServizioMs)};
    const int connessione = static_cast<int>(std::min<qint64>(AttesaConnessioneMs, attesa.scadenza.remainingTime()));
    std::unique_ptr<http_t, ChiudiConnessione> http(
        connessione > 0 ? httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, connessione,
                                       nullptr)
                        : nullptr);
    if (!http) {
        // The bound already spent by the copies before: the service did not answer them in
        // time. Otherwise the connection itself could not be made.
        esito.motivo = connessione > 0 ? ServizioNonRaggiungibile : ServizioNonRisponde;
        return esito;
    }

    // The queue as the service knows it now: the default, or the one asked for by name.
    std::optional<Coda> coda;
    if (restoDellAttesa(http.get(), attesa))
        coda = lavoro.coda.isEmpty() ? codaPredefinita(http.get()) : codaPerNome(http.get(), lavoro.coda);
    if (!coda) {
        const ipp_status_t stato = cupsLastError();
        const QString cercata = lavoro.coda.isEmpty() ? codaPrecedente : lavoro.coda;
        if (stato == IPP_STATUS_ERROR_NOT_FOUND && !attesa.scaduta && httpError(http.get()) == 0)
            esito.motivo = cercata.isEmpty() ? NessunaStampante : stampanteNonEsistePiu(cercata);
        else
            esito.motivo = motivoDi(stato, http.get(), attesa, cercata);
        return esito;
    }
    esito.coda = coda->nome;
    if (!coda->accetta) {
        esito.motivo = stampanteNonAccetta(esito.coda);
        return esito;
    }
    esito.inPausa = coda->inPausa;
    const QByteArray nome = esito.coda.toUtf8();

    // The job asks for the layout's paper and orientation and, unless the dialog chose
    // otherwise, one side: a queue's own default (Letter, two sides) must not shrink the
    // page or print two receipts back to back.
    Opzioni opzioni;
    if (lavoro.copie > 1) opzioni.aggiungi("copies", QString::number(lavoro.copie));
    opzioni.aggiungi("media", nomeCarta(lavoro.cartaMm));
    if (!lavoro.cartaMm.isEmpty())
        opzioni.aggiungi("orientation-requested",
                         QString::number(lavoro.orizzontale ? IPP_ORIENT_LANDSCAPE : IPP_ORIENT_PORTRAIT));
    opzioni.aggiungi("sides", lavoro.facciate);
    opzioni.aggiungi("page-ranges", lavoro.pagine);
    const QByteArray titolo = lavoro.nome.toUtf8();
    const char* t = titolo.isEmpty() ? nullptr : titolo.constData();
    const int id = restoDellAttesa(http.get(), attesa)
        ? cupsCreateJob(http.get(), nome.constData(), t, opzioni.numero(), opzioni.elenco())
        : 0;
    if (id <= 0) {
        esito.motivo = motivoDi(cupsLastError(), http.get(), attesa, esito.coda);
        return esito;
    }
    bool inviato = restoDellAttesa(http.get(), attesa)
        && cupsStartDocument(http.get(), nome.constData(), id, t, CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE
        && restoDellAttesa(http.get(), attesa)
        && cupsWriteRequestData(http.get(), lavoro.pdf.constData(), static_cast<size_t>(lavoro.pdf.size()))
            == HTTP_STATUS_CONTINUE;
    // The answer to the document is read even after a failed write: it says why.
    inviato = restoDellAttesa(http.get(), attesa) && riuscito(cupsFinishDocument(http.get(), nome.constData()))
        && inviato;
    if (!inviato) {
        esito.motivo = motivoDi(cupsLastError(), http.get(), attesa, esito.coda);
        // A job without its whole document must not print later, half or empty.
        restoDellAttesa(http.get(), attesa, AttesaAnnullamentoSecondi);
        cupsCancelJob2(http.get(), nome.constData(), id, 0);
        esito.inPausa = false;
        return esito;
    }
    esito.preso = true;
    esito.lavoro = id;
    return esito;
}

}  // namespace stampa
