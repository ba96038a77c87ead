// What the administration of company databases shares between amministrazione.cpp and
// the engines' own administration (amministrazione_sqlite.cpp, amministrazione_postgres.cpp,
// which each engine's Dialetto calls): the origins its errors carry, the errors of the
// program folder's files, the exclusive creation of a file, and the engines' parts.
// Included only by the layer's own .cpp files.
#pragma once

#include "piattaforma/db/db.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace db::amministrazione {

inline const QString OrigineCrea = QStringLiteral("creaDatabase");
inline const QString OrigineCopia = QStringLiteral("copiaSchema");
inline const QString OrigineConcludi = QStringLiteral("concludiImportazione");

// An error of the administration itself, or of a file of the program folder, said in the
// embedded engine's codes (a full disk as its full-database error). Always false.
bool aggiungi(QList<ErroreDb>* errori, long numero, const QString& testo, const QString& origine,
              long nativo = 0);
// Creates path, failing when anything of that name is already there.
bool creaEsclusivo(const QString& percorso, const QByteArray& contenuto, int* errore);
// The creation of the database nome's file percorso refused with errno e. Always false.
bool erroreFile(QList<ErroreDb>* errori, const QString& nome, const QString& percorso, int e);

// The embedded engine's part (amministrazione_sqlite.cpp).
namespace sqlite {
bool creaDatabase(const QString& nome, const QString& file, Creazione scopo, QList<ErroreDb>* errori);
bool copiaSchema(Connessione& modello, Connessione& nuovo);
bool concludiImportazione(const ParametriConnessione& p, const QString& nome, QList<ErroreDb>* errori);
std::optional<bool> importazioneIncompleta(Connessione& c);
}  // namespace sqlite

// The server's part (amministrazione_postgres.cpp).
namespace postgres {
bool creaDatabase(const ParametriConnessione& p, const QString& nome, const QString& file, Creazione scopo,
                  QList<ErroreDb>* errori, bool* rimasto);
bool copiaSchema(Connessione& modello, Connessione& nuovo);
bool concludiImportazione(const ParametriConnessione& p, const QString& nome, QList<ErroreDb>* errori);
std::optional<bool> importazioneIncompleta(Connessione& c);
QString daEliminareSulServer(const QString& nome, const QString& server);
bool eliminaDalServer(const ParametriConnessione& p, const QString& nome, QList<ErroreDb>* errori);
std::optional<bool> databaseNonValido(const ParametriConnessione& p);
}  // namespace postgres

}  // namespace db::amministrazione
