// The names a server connection keeps its statements under, so that the server parses
// and plans a till's statements once and runs them by name sale after sale. Each name
// costs the server process the statement's plan for as long as the connection lives: one
// text of a family is named at a time (sintassi::famiglia: a sale of another size lets the
// one of the last size go on the server), a text whose result follows a table's columns
// is never named, and at most so many are, the least used let go when a new one needs the
// room. A name the server refuses because a table changed under it is let go there and
// prepared anew; names it no longer knows are forgotten.
#pragma once

#include "piattaforma/db/invio_server.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <span>
#include <vector>

namespace db {

class NomiServer {
public:
    // Whether the server's code stato, refusing a statement run by its name, says that the
    // name is at fault rather than the statement (its plan no longer fits a table changed
    // since, 0A000; the name unknown, 26000): sent again as new, it can run.
    static bool rifiutoDelNome(const QByteArray& stato);

    // Each of invii (whose texts as the layer gave them are testi) named: by the name its
    // text has, or by a new one prepared with it (a text seen twice among them is prepared
    // by its first), or left unnamed. The names to let go on the server before them go to
    // lasciare.
    void nomina(std::span<Invio> invii, const QList<QString>& testi, std::vector<QByteArray>& lasciare);
    // The server has prepared invio's name (its text as the layer gave it: testo): it is kept.
    void preparato(const Invio& invio, const QString& testo);
    // The server refused the statement run by nome with stato: whether it was the name's
    // fault (rifiutoDelNome), in which case the name is let go (on the server with the next
    // send, unless the server no longer knows it).
    bool rifiutato(const QByteArray& nome, const QByteArray& stato);
    // The connection closed: its names went with its server process.
    void dimenticaTutti();

private:
    struct Nome {
        QByteArray nome;
        QString famiglia;
        quint64 uso = 0;  // the send that last ran it
    };
    // Room for a name more: the least used let go (into lasciare); false when every name
    // kept runs in this send.
    bool faiPosto(std::vector<QByteArray>& lasciare);

    // At most so many, of texts no longer than so: a till's own statements are a few dozen.
    static constexpr qsizetype Massimo = 128;
    static constexpr qsizetype TestoMassimo = 16384;

    QHash<QByteArray, Nome> nomi_;   // by the text as the server gets it
    QHash<QString, QByteArray> famiglie_;  // the family's text that has a name
    std::vector<QByteArray> daLasciare_;  // refused: let go with the next send
    QSet<QString> senzaNome_;        // texts already found never to be named
    quint64 orologio_ = 0;
    int dati_ = 0;
};

}  // namespace db
