// The server's statements as its session sends them through the client library, past
// Qt's driver: each as its text with the server's placeholders and its values as texts
// (Invio), and the two ways they go: several in the library's pipeline, all before the
// first answer is waited for (inviaInsieme), or one whose rows are read one by one while
// the caller works on them (leggiRigaPerRiga). Included only by the server's session and
// the names it keeps (nomi_server.h).
#pragma once

#include "piattaforma/db/db.h"

#include <QByteArray>

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <libpq-fe.h>

namespace db {

class Dialetto;

// The values of a statement as the client library takes them (see invioDi).
struct ParametriServer {
    std::vector<QByteArray> testi;
    std::vector<const char*> puntatori;
};

// One statement as the session sends it: its text with the server's placeholders, its
// values, and the name it is prepared under on the server ("": unnamed, parsed and planned
// at every run); prepara: the name is prepared with it, before it.
struct Invio {
    QByteArray testo;
    ParametriServer parametri;
    QByteArray nome = QByteArray();
    bool prepara = false;
};

// A statement of the layer as the session sends it; nothing when its placeholders or its
// values cannot go that way (Qt's driver then takes it).
std::optional<Invio> invioDi(const Dialetto& dialetto, const QString& sql, const QVariantList& valori);

// A row of the server's result as the client library hands it, its values made as Qt's
// driver makes them (with NUMERIC as its exact text), so that a row read here reads as one
// read through the driver.
class RigaServer final : public Riga {
public:
    RigaServer(const PGresult* r, int riga) : r_(r), riga_(riga) {}
    int numeroCampi() const override { return PQnfields(r_); }
    Campo campo(int i) const override;

private:
    const PGresult* r_;
    int riga_;
};

// How a send ended: whether every statement ran, and the first failure: the statement it
// belongs to (-1 for the send as a whole: the connection lost, the pipeline refused) and
// the server's condition code, which tells a refusal the session can mend.
struct EsitoInvio {
    bool riuscito = true;
    qsizetype istruzione = -1;
    QByteArray statoSql;
    std::optional<ErroreDb> errore;
};

// The error of a failure: the server's result r (null when the statement never reached
// it), at statement i (-1: none in particular).
using ErroreInvio = std::function<ErroreDb(const PGresult* r, qsizetype i)>;

// Sends, in the pipeline, first the names in lasciare let go (DEALLOCATE), then the
// statements invii (each prepared first where it says so), and reads every answer, bounded
// as one wait on c: rows of statement i to righe(i, result), preparata(i) once the server
// has prepared statement i's name, nothing after the first failure. A send that failed
// midway, or answers left unread, give the connection up (abbandona). Nothing when the
// pipeline cannot be entered.
std::optional<EsitoInvio> inviaInsieme(Connessione& c, PGconn* pg, std::span<const QByteArray> lasciare,
                                       std::span<const Invio> invii, const QString& origine,
                                       const ErroreInvio& errore,
                                       const std::function<void(qsizetype, const PGresult*)>& righe,
                                       const std::function<void(qsizetype)>& preparata);

// Sends invio alone and hands its rows to righe as they come, one at a time where the
// library allows it: only the waits on the server bounded on c, not the caller's work
// between rows.
EsitoInvio leggiRigaPerRiga(Connessione& c, PGconn* pg, const Invio& invio, const QString& origine,
                            const ErroreInvio& errore, const std::function<void(const PGresult*)>& righe);

// A connection left where no statement can follow: its socket shut down, so that the
// client library finds it lost at once and the layer opens a new one at the next
// operation (outside a transaction; one under way is lost with it).
void abbandona(PGconn* pg);

}  // namespace db
