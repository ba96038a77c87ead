#include "azienda.h"

#include <QCoreApplication>

#include <atomic>
#include <memory>

#include "sellora/accesso/stato.h"

namespace prova_accesso {

namespace {
std::atomic<int> progressivo{0};

QString nomeUnico()
{
    return QStringLiteral("acc_%1_%2").arg(QCoreApplication::applicationPid()).arg(++progressivo);
}
}  // namespace

Azienda::Azienda(bool postgres, QString nome)
    : DatabaseModello(postgres, nome.isEmpty() ? nomeUnico() : std::move(nome))
{
    // The model's own company row becomes this company's, in 2014; the importer would
    // have seeded the warehouse counter.
    if (completa(QStringLiteral("update dati_azienda set archivio = ?, anno = '2014', Descrizione = 'Ditta di prova'"),
                 {DatabaseModello::nome()}))
        completa(QStringLiteral("insert into prog (idprog, prnumero, prdata) values ('magaz', 0, '')"));
}

Azienda::~Azienda()
{
    // The program's connection goes first, so the database can be dropped.
    sellora::Stato.Connessione.reset();
}

bool Azienda::apriStato()
{
    sellora::Stato.cartella_app = cartella() + QLatin1Char('/');
    sellora::Stato.Connessione = std::make_unique<db::Connessione>();
    return sellora::Stato.Connessione->apri(parametri());
}

}  // namespace prova_accesso
