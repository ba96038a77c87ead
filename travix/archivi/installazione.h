// Writes source installations for the tests and the demo: a few lines describe the
// companies, years and records, and everything goes through our own VmxCreate and
// VmxPut, so the files are exactly those the importer reads.
//
//   archivi::Installazione inst(cartella);
//   inst.aziende({{"001", "Rossi Forniture srl"}});
//   inst.scrivi<RecordPianoConti>(Archivio::Pc, "001", "2024",
//                                 {{"00051", Mastro("Immobilizzazioni")}});
#pragma once

#include "piattaforma/isam/isam.h"
#include "travix/archivi/archivi.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace archivi {

class Installazione {
public:
    // The folder is created when missing; its name gets a trailing "/".
    explicit Installazione(const QString& cartella);

    const QString& cartella() const { return cartella_; }
    QString nome(Archivio a, const QString& codice = {}, const QString& anno = {}) const;

    // "dataz": one record per company (code, name shown in the company list).
    std::int16_t aziende(const std::vector<std::pair<QString, QString>>& codiceNome);

    // Creates the archive when missing (with `tracciato`, or the record type's layout) and
    // writes the records under their keys, replacing any already there. Returns the first
    // status that is not 0, or 0.
    template <isam::Record R>
    std::int16_t scrivi(Archivio a, const QString& codice, const QString& anno,
                        const std::vector<std::pair<QString, R>>& record, const QString& tracciato = {}) {
        return scrivi(nome(a, codice, anno), record, tracciato);
    }
    template <isam::Record R>
    std::int16_t scrivi(const QString& nomeArchivio, const std::vector<std::pair<QString, R>>& record,
                        const QString& tracciato = {}) {
        std::vector<std::pair<QString, QByteArray>> dati;
        dati.reserve(record.size());
        for (const auto& [chiave, r] : record) dati.emplace_back(chiave, isam::codifica(r));
        return scriviDati(nomeArchivio, tracciato.isEmpty() ? isam::tracciatoDi<R>() : tracciato, dati);
    }

    // An empty archive (a year's "ct" that the year list only probes, for instance).
    std::int16_t crea(Archivio a, const QString& codice, const QString& anno, const QString& tracciato);

    std::int16_t scriviDati(const QString& nomeArchivio, const QString& tracciato,
                            const std::vector<std::pair<QString, QByteArray>>& record);

private:
    QString cartella_;
};

// Chart-of-accounts records as the source keeps them: a ledger group ("m"), an account
// ("cc") under a group, a sub-account ("s") under a group and an account, and the
// customers ("c"), suppliers ("f") and agents ("ag") with their search texts.
RecordPianoConti Mastro(const QString& descrizione, const QString& tipo = QStringLiteral("p"));
RecordPianoConti Conto(const QString& descrizione, const QString& mastro, const QString& tipo = QStringLiteral("p"));
RecordPianoConti Sottoconto(const QString& descrizione, const QString& mastro, const QString& conto,
                            const QString& tipo = QStringLiteral("p"));
RecordPianoConti Nominativo(const QString& genere, const QString& descrizione, const QString& indirizzo,
                            const QString& citta, const QString& iva);

}  // namespace archivi
