// The transfer's writer on the embedded engine: each write at once, in a transaction
// committed at the end of every group of source records, through SQLite's own interface.
#include "travix/trasferimento/scrittura_sqlite.h"

#include <QSqlError>

#include "travix/console/registro.h"

namespace trasferimento {

ScrittoreSqlite::ScrittoreSqlite(db::Connessione& c, int righePerGruppo) : Scrittore(c, righePerGruppo) {}

ScrittoreSqlite::~ScrittoreSqlite() { svuota(); }

void ScrittoreSqlite::scrivi(int istruzione, const QVariantList& valori)
{
    if (fermo())
        return;
    inizia();
    QString d;
    if (!esegui(istruzione, valori, &d) && !fermo())
        righeErrore(premessa_, d);
}

void ScrittoreSqlite::rigaInOrdine(const QString& testo) { registro::AggiungiRiga(testo); }

QSqlError ScrittoreSqlite::erroreConferma()
{
    const QSqlError e = c_.qtPerIstruzioniProprie().lastError();
    // The driver keeps no result code of a failed commit.
    if (!e.nativeErrorCode().isEmpty())
        return e;
    return QSqlError(e.driverText(), e.databaseText(), e.type(),
                     QString::number(db::codiceErroreSqlite(c_.qtPerIstruzioniProprie())));
}

void ScrittoreSqlite::lasciaIstruzioni()
{
    for (auto& d : dirette_)
        d.reset();
}

bool ScrittoreSqlite::esegui(int istruzione, const QVariantList& valori, QString* descrizione)
{
    db::Connessione::Attesa attesa(c_, QStringLiteral("trasferimento"));
    if (!pronta(descrizione))
        return false;
    // The engine's own message, worded as the driver's error with that message.
    const auto descrizioneMotore = [](const QString& m) { return descrizioneErrore(QSqlError(QString(), m)); };
    std::unique_ptr<db::IstruzioneSqlite>& diretta = dirette_[std::size_t(istruzione)];
    if (!diretta) {
        QString m;
        diretta = db::IstruzioneSqlite::prepara(c_.qtPerIstruzioniProprie(), testoIstruzione(istruzione), &m);
        if (!diretta) {
            *descrizione = descrizioneMotore(m);
            return false;
        }
    }
    QString m;
    switch (diretta->esegui(valori, &m)) {
    case db::IstruzioneSqlite::Esito::Fatta:
        return true;
    case db::IstruzioneSqlite::Esito::Rifiutata:
        *descrizione = descrizioneMotore(m);
        guasto(c_.erroreDi(
            QSqlError(QString(), m, QSqlError::StatementError, QString::number(diretta->codiceErrore()))));
        return false;
    case db::IstruzioneSqlite::Esito::DaDriver:
        break;
    }
    return eseguiConDriver(istruzione, valori, descrizione);
}

}  // namespace trasferimento
