// The server's statements sent through the client library: see invio_server.h.
#include "piattaforma/db/invio_server.h"

#include "piattaforma/db/dialetto.h"
#include "piattaforma/db/sintassi.h"

#include <QLocale>

#include <sys/socket.h>

namespace db {

namespace {

// The kind of a Null, as the driver gives it.
QMetaType tipoQt(Oid tipo)
{
    switch (tipo) {
    case 16:
        return QMetaType::fromType<bool>();
    case 20:
        return QMetaType::fromType<qlonglong>();
    case 21:
    case 23:
        return QMetaType::fromType<int>();
    case 700:
    case 701:
    case 1700:
        return QMetaType::fromType<double>();
    default:
        return QMetaType::fromType<QString>();
    }
}

// The statement with the server's own placeholders ($1, $2...) for the layer's '?', or
// nothing when their number is not that of the values.
std::optional<QByteArray> conSegnapostiServer(const QString& sql, qsizetype valori)
{
    QString testo;
    testo.reserve(sql.size() + 16);
    qsizetype da = 0;
    int n = 0;
    for (const sintassi::Parola& p : sintassi::parole(sql)) {
        if (p.tipo != sintassi::Parola::Segno || p.testo != QLatin1String("?"))
            continue;
        testo += QStringView(sql).mid(da, p.posizione - da);
        testo += QLatin1Char('$') + QString::number(++n);
        da = p.posizione + 1;
    }
    if (n != valori)
        return std::nullopt;
    testo += QStringView(sql).mid(da);
    return testo.toUtf8();
}

// The values as texts the server types by their place in the statement, as the driver's
// own statements have them typed: Null, texts, whole and floating-point numbers (the
// shortest text that reads back as the same double). Nothing for any other kind (the
// driver then writes it its own way), or for a text the server cannot take (with a NUL).
std::optional<ParametriServer> parametriServer(const Dialetto& dialetto, const QVariantList& valori)
{
    ParametriServer p;
    p.testi.resize(valori.size());
    p.puntatori.assign(valori.size(), nullptr);
    for (qsizetype i = 0; i < valori.size(); ++i) {
        const QVariant v = dialetto.perVincolo(valori[i]);
        if (!v.isValid() || v.isNull())
            continue;
        switch (v.typeId()) {
        case QMetaType::QString:
            p.testi[i] = v.toString().toUtf8();
            if (p.testi[i].contains('\0'))
                return std::nullopt;
            break;
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
            p.testi[i] = QByteArray::number(v.toLongLong());
            break;
        case QMetaType::Double: {
            const double d = v.toDouble();
            if (qIsNaN(d))
                p.testi[i] = "NaN";
            else if (qIsInf(d))
                p.testi[i] = d > 0 ? "Infinity" : "-Infinity";
            else
                p.testi[i] = QString::number(d, 'g', QLocale::FloatingPointShortest).toLatin1();
            break;
        }
        default:
            return std::nullopt;
        }
        p.puntatori[i] = p.testi[i].constData();
    }
    return p;
}

// The first failure of a send, kept with its statement and the server's code.
struct Fallimento {
    EsitoInvio& esito;
    const ErroreInvio& errore;
    void operator()(const PGresult* r, qsizetype i) const
    {
        if (!esito.riuscito)
            return;
        esito.riuscito = false;
        esito.istruzione = i;
        if (const char* stato = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr)
            esito.statoSql = stato;
        esito.errore = errore(r, i);
    }
};

// A statement sent under its name, or as its text.
bool invia(PGconn* pg, const Invio& v)
{
    const int n = int(v.parametri.puntatori.size());
    const char* const* valori = v.parametri.puntatori.data();
    return v.nome.isEmpty() ? PQsendQueryParams(pg, v.testo.constData(), n, nullptr, valori, nullptr, nullptr, 0)
                            : PQsendQueryPrepared(pg, v.nome.constData(), n, valori, nullptr, nullptr, 0);
}

}  // namespace

Campo RigaServer::campo(int i) const
{
    if (i < 0 || i >= PQnfields(r_))
        return Campo();
    const Oid tipo = PQftype(r_, i);
    if (PQgetisnull(r_, riga_, i))
        return Campo(QVariant(tipoQt(tipo), nullptr));
    const char* v = PQgetvalue(r_, riga_, i);
    const int n = PQgetlength(r_, riga_, i);
    switch (tipo) {
    case 16:  // bool
        return Campo(QVariant(v[0] == 't'));
    case 20:  // int8
        return Campo(QVariant(QByteArray::fromRawData(v, n).toLongLong()));
    case 21:  // int2
    case 23:  // int4
        return Campo(QVariant(QByteArray::fromRawData(v, n).toInt()));
    case 700:  // float4
    case 701: {  // float8
        bool ok = false;
        double d = QByteArray::fromRawData(v, n).toDouble(&ok);
        if (!ok) {
            if (qstricmp(v, "Infinity") == 0)
                d = qInf();
            else if (qstricmp(v, "-Infinity") == 0)
                d = -qInf();
            else if (qstricmp(v, "NaN") != 0)
                return Campo();
        }
        return Campo(QVariant(d));
    }
    case 1700:  // numeric
        return Campo(QVariant(QString::fromLatin1(v, n)), true);
    default:
        return Campo(QVariant(QString::fromUtf8(v, n)));
    }
}

std::optional<Invio> invioDi(const Dialetto& dialetto, const QString& sql, const QVariantList& valori)
{
    std::optional<ParametriServer> p = parametriServer(dialetto, valori);
    std::optional<QByteArray> t = conSegnapostiServer(sql, valori.size());
    if (!p || !t)
        return std::nullopt;
    return Invio{std::move(*t), std::move(*p)};
}

void abbandona(PGconn* pg)
{
    if (PQsocket(pg) >= 0)
        ::shutdown(PQsocket(pg), SHUT_RDWR);
    PQconsumeInput(pg);
}

std::optional<EsitoInvio> inviaInsieme(Connessione& c, PGconn* pg, std::span<const QByteArray> lasciare,
                                       std::span<const Invio> invii, const QString& origine,
                                       const ErroreInvio& errore,
                                       const std::function<void(qsizetype, const PGresult*)>& righe,
                                       const std::function<void(qsizetype)>& preparata)
{
    Connessione::Attesa attesa(c, origine);
    if (!PQenterPipelineMode(pg))
        return std::nullopt;
    EsitoInvio esito;
    const Fallimento fallita{esito, errore};
    // What the server answers, in order: a name let go, a statement's name prepared, a
    // statement run.
    enum class Tipo { Lascia, Prepara, Esegue };
    struct Comando {
        qsizetype istruzione;
        Tipo tipo;
    };
    std::vector<Comando> comandi;
    comandi.reserve(lasciare.size() + invii.size() * 2);
    for (const QByteArray& nome : lasciare) {
        const QByteArray testo = "DEALLOCATE " + nome;
        if (!PQsendQueryParams(pg, testo.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)) {
            fallita(nullptr, -1);
            break;
        }
        comandi.push_back({-1, Tipo::Lascia});
    }
    for (qsizetype i = 0; esito.riuscito && i < qsizetype(invii.size()); ++i) {
        const Invio& v = invii[size_t(i)];
        if (v.prepara) {
            if (!PQsendPrepare(pg, v.nome.constData(), v.testo.constData(), int(v.parametri.puntatori.size()),
                               nullptr)) {
                fallita(nullptr, i);
                break;
            }
            comandi.push_back({i, Tipo::Prepara});
        }
        if (!invia(pg, v)) {
            fallita(nullptr, i);
            break;
        }
        comandi.push_back({i, Tipo::Esegue});
    }
    if (esito.riuscito && !PQpipelineSync(pg))
        fallita(nullptr, -1);
    // A send that failed midway leaves statements on their way with no point that would
    // end them: the connection is given up, so that the server runs none of them to its
    // end and the next statement goes on a new connection.
    if (!esito.riuscito) {
        abbandona(pg);
        return esito;
    }
    // The answers, command by command: each one's results end with a null, and the
    // synchronisation point ends them all. A lost connection ends them at once.
    size_t k = 0;
    for (bool fine = false; !fine;) {
        PGresult* r = PQgetResult(pg);
        const Comando* comando = k < comandi.size() ? &comandi[k] : nullptr;
        if (!r) {
            if (PQstatus(pg) == CONNECTION_BAD) {
                fallita(nullptr, comando ? comando->istruzione : -1);
                break;
            }
            if (++k > comandi.size()) {
                fallita(nullptr, -1);
                break;
            }
            continue;
        }
        switch (PQresultStatus(r)) {
        case PGRES_PIPELINE_SYNC:
            fine = true;
            break;
        case PGRES_TUPLES_OK:
            if (esito.riuscito && comando && comando->tipo == Tipo::Esegue)
                righe(comando->istruzione, r);
            break;
        case PGRES_COMMAND_OK:
            if (comando && comando->tipo == Tipo::Prepara)
                preparata(comando->istruzione);
            break;
        case PGRES_PIPELINE_ABORTED:
            break;
        default:
            fallita(r, comando ? comando->istruzione : -1);
        }
        PQclear(r);
    }
    // Still in the middle of the batch (its answers not all read): no statement could
    // follow on this connection, which is given up.
    if (!PQexitPipelineMode(pg)) {
        fallita(nullptr, -1);
        abbandona(pg);
    }
    return esito;
}

EsitoInvio leggiRigaPerRiga(Connessione& c, PGconn* pg, const Invio& invio, const QString& origine,
                            const ErroreInvio& errore, const std::function<void(const PGresult*)>& righe)
{
    EsitoInvio esito;
    const Fallimento fallita{esito, errore};
    bool inviata = false;
    {
        Connessione::Attesa attesa(c, origine);
        inviata = invia(pg, invio);
    }
    if (!inviata) {
        fallita(nullptr, 0);
        return esito;
    }
    // The caller's work on one row overlaps the server's on the next. Should the library
    // refuse the mode, the whole result comes at once, read all the same.
    PQsetSingleRowMode(pg);
    for (;;) {
        PGresult* r = nullptr;
        if (PQisBusy(pg)) {
            Connessione::Attesa attesa(c, origine);
            r = PQgetResult(pg);
        } else {
            r = PQgetResult(pg);
        }
        if (!r)
            break;
        switch (PQresultStatus(r)) {
        case PGRES_SINGLE_TUPLE:
        case PGRES_TUPLES_OK:
            if (esito.riuscito)
                righe(r);
            break;
        case PGRES_COMMAND_OK:
            break;
        default:
            fallita(r, 0);
        }
        PQclear(r);
    }
    return esito;
}

}  // namespace db
