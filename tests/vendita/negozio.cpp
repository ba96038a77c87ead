#include "negozio.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <atomic>

#include "modello/modello.h"
#include "sellora/accesso/stato.h"

namespace prova_vendita {

namespace {

std::atomic<int> progressivo{0};

QString nomeUnico()
{
    return QStringLiteral("ven_%1_%2").arg(QCoreApplication::applicationPid()).arg(++progressivo);
}

void indirizzoServer(QSqlDatabase& db, const QString& database)
{
    const QString s = serverPg();
    const qsizetype dp = s.lastIndexOf(QLatin1Char(':'));
    db.setHostName(dp < 0 ? s : s.left(dp));
    if (dp >= 0)
        db.setPort(s.mid(dp + 1).toInt());
    db.setUserName(qEnvironmentVariable("TEST_PG_USER"));
    db.setPassword(qEnvironmentVariable("TEST_PG_PASSWORD"));
    db.setDatabaseName(database);
}

bool eseguiSulServer(const QString& connessione, const QString& istruzione, QString* errore)
{
    bool ok = false;
    {
        QSqlDatabase amm = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connessione);
        indirizzoServer(amm, QStringLiteral("postgres"));
        if (!amm.open()) {
            *errore = amm.lastError().text();
        } else {
            QSqlQuery q(amm);
            ok = q.exec(istruzione);
            if (!ok)
                *errore = q.lastError().text();
            amm.close();
        }
    }
    QSqlDatabase::removeDatabase(connessione);
    return ok;
}

// What every shop of the tests sells.
const char* const RigheNegozio[] = {
    "insert into prog (idprog, prnumero, prdata) values ('magaz', 0, '')",
    "insert into prog (idprog, prnumero, prdata) values ('xx', 0, '')",
    "insert into prog (idprog, prnumero, prdata) values ('mm', 0, '')",
    "insert into prog (idprog, prnumero, prdata) values ('xx1', 0, '')",
    "insert into prog (idprog, prnumero, prdata) values ('xx2', 0, '')",
    "insert into prog (idprog, prnumero, prdata) values ('xx3', 0, '')",
    "insert into prog (idprog, prnumero, prdata) values ('co1', 0, '')",
    "insert into codici_iva (ID, codice_iva, aliq_iva, des_iva) values (1, '22', 22, 'Aliquota 22%')",
    "insert into codici_iva (ID, codice_iva, aliq_iva, des_iva) values (2, '10', 10, 'Aliquota 10%')",
    "insert into codici_iva (ID, codice_iva, aliq_iva, des_iva) values (3, '4', 4, 'Aliquota 4%')",
    "insert into codici_iva (ID, codice_iva, aliq_iva, des_iva) values (4, 'E', 0, 'Esente')",
    "insert into magazanag (codice, codice_barre, descrizione, iva, categoria, libero1, libero2) "
    "values ('A100', '8000000000017', 'PENNA BLU', '22', 'CANC', 'L1', 'L2')",
    "insert into magazanag (codice, codice_barre, descrizione, iva, categoria) "
    "values ('B200', '8001234567890', 'PANE', '4', 'ALIM')",
    "insert into magazanag (codice, codice_barre, descrizione, iva) values ('C300', '', 'LIBRO', 'E')",
    "insert into magazanag (codice, codice_barre, descrizione, iva) values ('L''ABC', '', 'ARTICOLO CON APOSTROFO', '10')",
    "insert into magazanag (codice, codice_barre, descrizione, iva) values ('NOPREZZO', '', 'SENZA LISTINO', '22')",
    "insert into magazlistini (codice, numero, listino) values ('A100', 1, 1.20)",
    "insert into magazlistini (codice, numero, listino) values ('A100', 2, 1.10)",
    "insert into magazlistini (codice, numero, listino) values ('B200', 1, 2.35)",
    "insert into magazlistini (codice, numero, listino) values ('C300', 1, 10.00)",
    "insert into magazlistini (codice, numero, listino) values ('L''ABC', 1, 12.20)",
    "insert into magazvalori (codice, magazzino, es_finale, disponibilita) values ('A100', 1, 100, 100)",
    "insert into magazvalori (codice, magazzino, es_finale, disponibilita) values ('B200', 1, 100, 100)",
    "insert into magazvalori (codice, magazzino, es_finale, disponibilita) values ('C300', 1, 100, 100)",
    "insert into magazvalori (codice, magazzino, es_finale, disponibilita) values ('L''ABC', 1, 100, 100)",
};

}  // namespace

QString serverPg()
{
    return qEnvironmentVariable("TEST_PG_SERVER");
}

bool pgObbligatorio()
{
    return qEnvironmentVariable("TEST_PG_REQUIRED") == QLatin1String("1");
}

Negozio::Negozio(bool postgres) : postgres_(postgres), nome_(nomeUnico())
{
    connQt_ = QStringLiteral("negozio_") + nome_;
    if (postgres_) {
        if (serverPg().isEmpty()) {
            errore_ = QStringLiteral("TEST_PG_SERVER non impostato");
            return;
        }
        if (!eseguiSulServer(connQt_ + QStringLiteral("_amm"),
                             QStringLiteral("CREATE DATABASE \"%1\"").arg(nome_), &errore_))
            return;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connQt_);
        indirizzoServer(db, nome_);
        if (!db.open()) {
            errore_ = db.lastError().text();
            return;
        }
        scriviFile(nome_ + QStringLiteral(".mdf"), {});
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connQt_);
        db.setDatabaseName(db::fileDatabaseLocale(dir_.path(), nome_));
        if (!db.open()) {
            errore_ = db.lastError().text();
            return;
        }
    }
    QSqlDatabase db = QSqlDatabase::database(connQt_);
    if (!modello::creaModello(db, postgres_, &errore_))
        return;
    QSqlQuery q(db);
    for (const char* r : RigheNegozio) {
        if (!q.exec(QString::fromUtf8(r))) {
            errore_ = QString::fromUtf8(r) + QStringLiteral(": ") + q.lastError().text();
            return;
        }
    }
    pronto_ = true;
}

Negozio::~Negozio()
{
    sellora::Stato.Connessione.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(connQt_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connQt_);
    if (postgres_ && !serverPg().isEmpty()) {
        QString errore;
        eseguiSulServer(connQt_ + QStringLiteral("_amm"),
                        QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(nome_), &errore);
    }
}

db::ParametriConnessione Negozio::parametri(int timeoutComando) const
{
    db::ParametriConnessione p;
    p.server = postgres_ ? serverPg() : QString::fromLatin1(db::ServerLocale);
    p.cartella = dir_.path();
    p.database = nome_;
    p.utente = postgres_ ? qEnvironmentVariable("TEST_PG_USER") : QStringLiteral("sa");
    p.password = postgres_ ? qEnvironmentVariable("TEST_PG_PASSWORD") : QString();
    p.timeoutComando = timeoutComando;
    return p;
}

std::unique_ptr<db::Connessione> Negozio::apri(int timeoutComando) const
{
    auto c = std::make_unique<db::Connessione>();
    EXPECT_TRUE(c->apri(parametri(timeoutComando))) << c->ultimoErrore().toStdString();
    return c;
}

bool Negozio::apriStato()
{
    using sellora::Stato;
    Stato.cartella_app = dir_.path() + QLatin1Char('/');
    Stato.Connessione = apri();
    Stato.anno_esercizio = QString::number(QDate::currentDate().year());
    Stato.maschera_data = QStringLiteral("__/__/") + Stato.anno_esercizio;
    Stato.magazzino_corrente = 1;
    Stato.Parametri.max_ricerca = 100;
    return Stato.Connessione->aperta();
}

void Negozio::sql(const QString& testo, const QVariantList& valori)
{
    QSqlQuery q(QSqlDatabase::database(connQt_));
    ASSERT_TRUE(q.prepare(testo)) << testo.toStdString() << ": " << q.lastError().text().toStdString();
    for (const QVariant& v : valori)
        q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << testo.toStdString() << ": " << q.lastError().text().toStdString();
}

QVariant Negozio::valore(const QString& testo, const QVariantList& valori)
{
    QSqlQuery q(QSqlDatabase::database(connQt_));
    q.setForwardOnly(true);
    EXPECT_TRUE(q.prepare(testo)) << testo.toStdString() << ": " << q.lastError().text().toStdString();
    for (const QVariant& v : valori)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << testo.toStdString() << ": " << q.lastError().text().toStdString();
    return q.next() ? q.value(0) : QVariant();
}

qint64 Negozio::intero(const QString& testo, const QVariantList& valori)
{
    return valore(testo, valori).toLongLong();
}

comune::Fisso Negozio::fisso(const QString& testo, const QVariantList& valori)
{
    const QVariant v = valore(testo, valori);
    comune::Fisso f;
    if (!comune::Fisso::daTesto(v.toString(), &f))
        f = comune::Fisso::daDouble(v.toDouble());
    return f;
}

QStringList Negozio::righe(const QString& testo)
{
    QStringList r;
    QSqlQuery q(QSqlDatabase::database(connQt_));
    q.setForwardOnly(true);
    EXPECT_TRUE(q.exec(testo)) << testo.toStdString() << ": " << q.lastError().text().toStdString();
    while (q.next()) {
        QStringList campi;
        for (int i = 0; i < q.record().count(); ++i)
            campi << q.value(i).toString();
        r << campi.join(QLatin1Char('|'));
    }
    return r;
}

void Negozio::scriviFile(const QString& nome, const QByteArray& contenuto)
{
    QFile f(dir_.filePath(nome));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contenuto);
}

QStringList istantanea(Negozio& n)
{
    QStringList s;
    s << n.righe(QStringLiteral("select idprog, prnumero, prdata from prog order by idprog"));
    s << n.righe(QStringLiteral("select * from Mov_magazzino order by idmov_magazzino"));
    s << n.righe(QStringLiteral("select * from documenti order by iddocumento"));
    s << n.righe(QStringLiteral("select * from documenti_righe order by iddocumenti_riga"));
    s << n.righe(QStringLiteral("select * from documenti_iva order by iddocumenti_iva"));
    s << n.righe(QStringLiteral("select * from magazvalori order by codice, magazzino"));
    return s;
}

}  // namespace prova_vendita
