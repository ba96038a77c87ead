// The print service through the CUPS library: one connection per print, closed at its
// end, so that a service restarted or reconfigured since the last print is seen as it is
// now. What went wrong is known by the service's status codes and the connection's
// state, never by the words of its messages.
#include "piattaforma/stampa/servizio_stampa.h"

#include <cups/cups.h>

#include <memory>

namespace stampa {

namespace {

// A service that does not take the connection within this time does not answer.
constexpr int AttesaConnessioneMs = 5000;
// Nor does one that leaves a request without an answer for this long.
constexpr double AttesaRispostaSecondi = 10.0;

// Called by the library when a wait reaches its bound: give up rather than wait again.
int nonAttendere(http_t*, void*) { return 0; }

struct ChiudiConnessione {
    void operator()(http_t* h) const { httpClose(h); }
};
struct LiberaDestinazione {
    void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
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

// Why the service did not take a print, from the status of its last answer and the state
// of the connection.
QString motivoDi(ipp_status_t stato, http_t* http, const QString& coda) {
    if (stato == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) return stampanteNonAccetta(coda);
    if (stato == IPP_STATUS_ERROR_NOT_FOUND || stato == IPP_STATUS_ERROR_GONE) return stampanteNonEsistePiu(coda);
    if (stato == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || httpError(http) != 0) return ServizioNonRisponde;
    return QStringLiteral("Il servizio di stampa non ha accettato la stampa (stato IPP 0x%1).")
        .arg(static_cast<int>(stato), 4, 16, QLatin1Char('0'));
}

}  // namespace

QString stampanteNonEsistePiu(const QString& coda) {
    return QStringLiteral("La stampante \"%1\" non esiste più.").arg(coda);
}

QString stampanteNonAccetta(const QString& coda) {
    return QStringLiteral("La stampante \"%1\" non accetta lavori.").arg(coda);
}

EsitoServizio inviaAlServizio(const LavoroServizio& lavoro, const QString& codaPrecedente) {
    EsitoServizio esito;
    std::unique_ptr<http_t, ChiudiConnessione> http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC,
                                                                 cupsEncryption(), 1, AttesaConnessioneMs, nullptr));
    if (!http) {
        esito.motivo = ServizioNonRisponde;
        return esito;
    }
    httpSetTimeout(http.get(), AttesaRispostaSecondi, nonAttendere, nullptr);

    // The queue as the service knows it now: its default (or the user's own default, as
    // every other program of the machine takes it), or the one asked for by name.
    const QByteArray chiesta = lavoro.coda.toUtf8();
    std::unique_ptr<cups_dest_t, LiberaDestinazione> dest(
        cupsGetNamedDest(http.get(), chiesta.isEmpty() ? nullptr : chiesta.constData(), nullptr));
    if (!dest) {
        const ipp_status_t stato = cupsLastError();
        const QString cercata = lavoro.coda.isEmpty() ? codaPrecedente : lavoro.coda;
        if (stato == IPP_STATUS_ERROR_NOT_FOUND)
            esito.motivo = cercata.isEmpty() ? NessunaStampante : stampanteNonEsistePiu(cercata);
        else
            esito.motivo = motivoDi(stato, http.get(), cercata);
        return esito;
    }
    const char* nome = dest->name;
    esito.coda = QString::fromUtf8(nome);
    auto attributo = [&](const char* a) {
        return QString::fromUtf8(cupsGetOption(a, dest->num_options, dest->options));
    };
    if (attributo("printer-is-accepting-jobs") == QLatin1String("false")) {
        esito.motivo = stampanteNonAccetta(esito.coda);
        return esito;
    }
    esito.inPausa = attributo("printer-state").toInt() == IPP_PSTATE_STOPPED;

    Opzioni opzioni;
    if (lavoro.copie > 1) opzioni.aggiungi("copies", QString::number(lavoro.copie));
    opzioni.aggiungi("sides", lavoro.facciate);
    opzioni.aggiungi("page-ranges", lavoro.pagine);
    const QByteArray titolo = lavoro.nome.toUtf8();
    const char* t = titolo.isEmpty() ? nullptr : titolo.constData();
    const int id = cupsCreateJob(http.get(), nome, t, opzioni.numero(), opzioni.elenco());
    if (id <= 0) {
        esito.motivo = motivoDi(cupsLastError(), http.get(), esito.coda);
        return esito;
    }
    bool inviato = cupsStartDocument(http.get(), nome, id, t, CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE
        && cupsWriteRequestData(http.get(), lavoro.pdf.constData(), static_cast<size_t>(lavoro.pdf.size()))
            == HTTP_STATUS_CONTINUE;
    // The answer to the document is read even after a failed write: it says why.
    inviato = cupsFinishDocument(http.get(), nome) == IPP_STATUS_OK && inviato;
    if (!inviato) {
        esito.motivo = motivoDi(cupsLastError(), http.get(), esito.coda);
        // A job without its whole document must not print later, half or empty.
        cupsCancelJob2(http.get(), nome, id, 0);
        esito.inPausa = false;
        return esito;
    }
    esito.preso = true;
    esito.lavoro = id;
    return esito;
}

}  // namespace stampa
