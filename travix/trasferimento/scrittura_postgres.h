// The transfer's writer on PostgreSQL. A refused statement spoils its whole transaction,
// so a group of rows is sent under one transaction and, when one of them is refused, the
// group is rolled back and sent again with a savepoint per statement, which leaves every
// other row in. A group of added rows goes to the server as one bulk load per table (COPY),
// not a statement and a round trip per row; a group the load cannot carry exactly as the
// statements would (see piattaforma/db/carico_server.h) is sent statement by statement.
// The server stores a group while the next one is read: its answer, its commit and its
// lines come when the next group is sent, or at svuota. A refused load is sent again in
// halves, each behind a savepoint, down to the refused rows, which go by statement (their
// descriptions are the statements'); a few round trips per refused row instead of a few
// per row of the group. The run-log lines given while a group is held come out after its
// own.
#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

#include "travix/trasferimento/scrittura.h"

namespace trasferimento {

class ScrittorePostgres final : public Scrittore {
public:
    ScrittorePostgres(db::Connessione& c, int righePerGruppo);
    ~ScrittorePostgres() override;

    using Scrittore::scrivi;
    void scrivi(int istruzione, const QVariantList& valori) override;

private:
    struct Voce {
        int istruzione = -1;    // the statement, or -1 for a line of the log
        QString testo;          // the line
        QVariantList valori;
        QString premessa;
    };
    // The rows of one statement in a group, as COPY lines.
    struct Lotto {
        int istruzione = -1;
        std::vector<std::size_t> voci;   // their places in the group
        std::vector<qsizetype> inizi;    // where each line begins in righe, then the end
        QByteArray righe;
    };
    struct Inserimento {
        QString tabella;    // empty: not a row added to a table
        QStringList colonne;
        std::vector<db::TipoColonna> tipi;
    };

    void fineGruppo() override { inviaGruppo(); }
    void inviaTutto() override;
    void completa() override;
    void fermato() override;
    void rigaInOrdine(const QString& testo) override;
    bool connessionePersa(const QString& descrizione) override;
    QSqlError erroreConferma() override { return c_.qtPerIstruzioniProprie().lastError(); }
    // The server may have committed before the connection went.
    bool confermaIncerta() const override { return true; }
    void registrata(const QString& tabella, const QStringList& colonne,
                    const std::vector<db::TipoColonna>& tipi) override;
    void lasciaIstruzioni() override {}

    bool esegui(const Voce& v, QString* descrizione);
    static void righeDi(const std::vector<Voce>& gruppo);
    void annulla();
    bool comando(const QString& sql);
    void inviaGruppo();
    void ripeti(const std::vector<Voce>& gruppo, int finoAlRecord);
    bool daSola(const Voce& v, QString* descrizione);
    bool componi(const std::vector<Voce>& gruppo, std::vector<Lotto>& lotti);
    enum class Carico { InVolo, Rifiutato, NonPossibile };
    Carico carica(std::vector<Voce>& gruppo, int finoAlRecord);
    void ripetiCaricando(const std::vector<Voce>& gruppo, int finoAlRecord);
    void isola(const Lotto& l, std::size_t da, std::size_t a, const std::vector<Voce>& gruppo,
               std::vector<std::optional<QString>>& rifiuti);

    std::vector<Voce> attesa_;   // the group not yet sent
    std::vector<Voce> inVolo_;   // the group sent, its answer not yet read
    bool attesaConIstruzioni_ = false;
    int finoInVolo_ = 0;         // the last record of the group sent
    std::vector<Inserimento> inserimenti_;  // number -> what it adds
};

}  // namespace trasferimento
