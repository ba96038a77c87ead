// The counter window as the tests drive it: opened as the program opens it after the
// log-on, a row typed as a clerk types it, and, on a server, a posting whose COMMIT's
// answer is lost.
#pragma once

#include <QLineEdit>
#include <QSqlDatabase>
#include <QTest>

#include <functional>
#include <memory>
#include <thread>

#include <libpq-fe.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include "negozio.h"
#include "piattaforma/db/sessione.h"
#include "piattaforma/ui/campi.h"
#include "sellora/accesso/stato.h"
#include "sellora/vendita/docdoc.h"
#include "server_cassa.h"

namespace prova_vendita {

// The counter window in f, loaded on the log-on the shared state holds, shown and active.
inline void apriBanco(std::unique_ptr<vendita::DOCDOC>& f)
{
    vendita::DOCDOC::impostaAccesso([] { return true; });
    f = std::make_unique<vendita::DOCDOC>();
    ASSERT_TRUE(f->Form_Load());
    f->show();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
}

// A row as a clerk types it: the code and Enter, then the quantity and Enter.
inline void vendiAlBanco(vendita::DOCDOC& f, const QString& codice, const QString& quantita)
{
    auto scrivi = [](QLineEdit* campo, const QString& testo) {
        campo->setFocus();
        campo->selectAll();
        QTest::keyClicks(campo, testo);
        QTest::keyClick(campo, Qt::Key_Return);
    };
    scrivi(f.findChild<QLineEdit*>(QStringLiteral("Codice")), codice);
    scrivi(f.findChild<ui::CampoNumero*>(QStringLiteral("Quantita")), quantita);
}

// A thread that, once the next posting's COMMIT on the shared state's connection is held
// by the fault of definisciGuasto, closes the shop's database to new connections (chiudi),
// cuts that connection on the program's side, then runs poi. *processo (when given)
// receives the posting's server process.
inline std::thread tagliaAlCommit(Negozio& n, bool chiudi, std::function<void()> poi = {},
                                  qint64* processo = nullptr)
{
    db::Connessione& c = *sellora::Stato.Connessione;
    const qint64 p = c.valore(QStringLiteral("select pg_backend_pid()")).intero();
    if (processo)
        *processo = p;
    QSqlDatabase qt = std::as_const(c).qt();
    const int socket = PQsocket(db::connessioneServer(qt));
    EXPECT_GE(socket, 0);
    return quandoDorme(p, [&n, socket, chiudi, poi] {
        if (chiudi)
            ammetti(n, false);
        ::shutdown(socket, SHUT_RDWR);
        if (poi)
            poi();
    });
}

}  // namespace prova_vendita
