// Reads that the steps after them need, sent together ahead of those steps (one round trip
// on a server, however many): each step still makes its read, and one of the same text and
// values takes its rows from there, once. Any other read goes to the connection as it
// came; so does every read once the batch has failed, so that a step that fails reports
// what it reported when it read alone. Only for reads whose rows are not changed in place.
#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <utility>

#include "piattaforma/db/db.h"

namespace sellora {

class LettureAnticipate {
public:
    LettureAnticipate(db::Connessione& c, const QList<std::pair<QString, QVariantList>>& letture);
    // The connection's read of sql with valori, or the rows the batch read for it.
    db::Lettura leggi(const QString& sql, const QVariantList& valori = {});

private:
    db::Connessione& c_;
    db::Lotto lotto_;
    bool inviate_ = false;
    struct Voce {
        QString sql;
        QVariantList valori;
        int indice = -1;
        bool presa = false;
    };
    QList<Voce> letture_;
};

}  // namespace sellora
