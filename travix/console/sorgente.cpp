#include "travix/console/sorgente.h"

#include "travix/console/messaggio.h"

#include "travix/archivi/archivi.h"
#include "travix/archivi/errore.h"
#include "travix/archivi/stato.h"

#include "piattaforma/isam/isam.h"

namespace travix::sorgente {

namespace {

using archivi::stato;

constexpr std::int16_t IndiceNome = 1;  // the second index of "dataz": the company name

void apriDataz() {
    stato.EsitoIsam = isam::VmxOpen(stato.CartellaArchivi + QStringLiteral("dataz"), 0, 3, stato.hDataz,
                                    archivi::PasswordArchivi);
}

void chiudiDataz() { stato.EsitoIsam = isam::VmxClose(stato.hDataz); }

// The record itself is never read: only its keys matter here.
// The record goes into the run state's buffer: the seeding takes the company's name from
// the record that the request's check read last.
void leggiDataz(std::int16_t modo, const QString& chiave, QString& chiaveIndice) {
    stato.EsitoIsam =
        isam::VmxGet(stato.hDataz, IndiceNome, modo, chiave, chiaveIndice, stato.ChiaveRecord, stato.RecAzienda);
}

}  // namespace

void installaUscite() {
    archivi::ImpostaMessaggio([](const QString& testo, int stile, const QString& titolo) {
        return Messaggio(testo, static_cast<qint16>(stile), titolo);
    });
}

QStringList elencoAziende(QString* guasto) {
    QStringList aziende;
    apriDataz();
    QString motivo = archivi::TestoFileGuasto(archivi::Archivio::Dataz, stato.EsitoIsam, true);
    if (stato.EsitoIsam == 0) {
        stato.EsitoIsam = isam::VmxBOF(stato.hDataz, IndiceNome);
        QString chiaveIndice;
        while (stato.EsitoIsam == 0) {
            leggiDataz(isam::Successivo, QString(), chiaveIndice);
            if (stato.EsitoIsam == 0)
                aziende.append(chiaveIndice);
        }
        motivo = archivi::TestoFileGuasto(archivi::Archivio::Dataz, stato.EsitoIsam, false);
    }
    chiudiDataz();
    if (guasto)
        *guasto = motivo;
    return aziende;
}

QStringList anniAzienda(const QString& azienda) {
    apriDataz();
    QString chiaveIndice;
    leggiDataz(isam::PerChiave, azienda, chiaveIndice);
    archivi::ErroreArchivio(5, 3, 1294);

    QStringList anni;
    for (int anno = 1990; anno <= 2030; ++anno) {
        const QString t = QString::number(anno).rightJustified(4, QLatin1Char('0'));
        std::int32_t h = 0;
        const QString nome = archivi::NomeArchivio(archivi::Archivio::Ct, stato.CartellaArchivi, stato.ChiaveRecord, t);
        stato.EsitoIsam = isam::VmxOpen(nome, 0, 3, h, archivi::PasswordArchivi);
        if (stato.EsitoIsam == 0) {
            anni.append(t);
            stato.EsitoIsam = isam::VmxClose(h);
        }
    }
    chiudiDataz();
    return anni;
}

bool leggiAzienda(const QString& azienda) {
    apriDataz();
    QString chiaveIndice;
    if (stato.EsitoIsam == 0)
        leggiDataz(isam::PerChiave, azienda, chiaveIndice);
    const std::int16_t esito = stato.EsitoIsam;
    chiudiDataz();
    // A refused request leaves the status of the read, as the check saw it.
    if (esito != 0)
        stato.EsitoIsam = esito;
    return esito == 0;
}

}  // namespace travix::sorgente
