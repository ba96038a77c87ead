// The demo source installation of the older product: the archives the importer reads,
// written through our own ISAM library, so that an import can be tried without a real
// installation.
#pragma once

#include <QString>
#include <QStringList>

namespace demo {

// The companies of the installation's "dataz": the first has years, the second none.
inline const QString CodiceAziendaDemo = QStringLiteral("001");
inline const QString NomeAziendaDemo = QStringLiteral("Rossi Forniture srl");

// The years written when none are asked for; the transfer's tests count on them.
inline const QStringList AnniDemo = {QStringLiteral("2023"), QStringLiteral("2024")};

// Writes into `cartella` (created when missing):
//   "dataz" with two companies;
//   for the first company, each year of `anni` (four digits, in the order given): a chart
//   of accounts "pc" (the standard accounts with balances, ledger groups, accounts and
//   sub-accounts above 50, customers with destinations, suppliers and an agent) and every
//   archive the transfer reads, "ct" included, so each year appears in the year list.
// Archives already in the folder are written over record by record. Returns the first
// ISAM status that is not 0, or 0.
int ScriviInstallazioneDemo(const QString& cartella, const QStringList& anni = AnniDemo);

}  // namespace demo
