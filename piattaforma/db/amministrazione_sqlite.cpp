// The embedded engine's administration of company databases (see db::amministrazione):
// the new company file, marked when an import is to fill it, the copy of the model's
// schema from its catalogue, and the import's mark in the file's header. Dialetto's
// administration for the embedded engine calls it; what both engines share is
// amministrazione.cpp.
#include "piattaforma/db/amministrazione_interna.h"

#include "piattaforma/db/dialetto.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace db::amministrazione::sqlite {

namespace {

// The mark of an import that has not completed, in the file's header: the application
// id, which no program of ours uses otherwise and which changes inside the transaction
// that writes it. It is no part of the schema, so the schema copy never carries it from
// a model to a company.
constexpr int MarcaFile = 0x494D5030;  // "IMP0"

// Makes the embedded file NOME.mdf already marked: the empty database is written and
// marked under a hidden name that no program lists, then linked to its own name, which
// fails when anything of that name is there (as the exclusive creation does). Whenever
// the run stops, the folder holds either no NOME.mdf or one that carries the mark.
bool creaFileSegnato(const QString& file, const QString& nome, QList<ErroreDb>* errori)
{
    const QFileInfo info(file);
    QString provvisorio;
    int e = EEXIST;
    for (int prova = 0; prova < 5 && e == EEXIST; ++prova) {
        provvisorio = info.dir().filePath(QStringLiteral(".%1.nuovo-%2-%3")
                                              .arg(info.fileName())
                                              .arg(QCoreApplication::applicationPid())
                                              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (creaEsclusivo(provvisorio, QByteArray(), &e))
            e = 0;
    }
    if (e != 0)
        return erroreFile(errori, nome, file, e);
    const QByteArray p = QFile::encodeName(provvisorio);
    QString motivo;
    long nativo = 0;
    if (!segnaFileSqlite(provvisorio, MarcaFile, &motivo, &nativo)) {
        ::unlink(p.constData());
        return aggiungi(errori, Codice::Database,
                        QStringLiteral("Impossibile creare il file %1: %2.").arg(file, motivo), OrigineCrea, nativo);
    }
    const QByteArray f = QFile::encodeName(file);
    e = ::link(p.constData(), f.constData()) == 0 ? 0 : errno;
    // A file system without hard links may still rename without replacing.
    if (e != 0 && e != EEXIST && ::renameat2(AT_FDCWD, p.constData(), AT_FDCWD, f.constData(), RENAME_NOREPLACE) == 0)
        e = 0;
    ::unlink(p.constData());
    if (e != 0)
        return erroreFile(errori, nome, file, e);
    // The new name reaches the disk before anything is written under it.
    sincronizzaCartella(info.absolutePath());
    return true;
}

}  // namespace

bool creaDatabase(const QString& nome, const QString& file, Creazione scopo, QList<ErroreDb>* errori)
{
    const QString cartella = QFileInfo(file).absolutePath();
    if (const QString rete = fileSystemDiReteDellaCartella(cartella); !rete.isEmpty())
        return aggiungi(errori, Codice::Uso,
                        QStringLiteral("Impossibile creare il database \"%1\": %2")
                            .arg(nome, testoCartellaDiRete(cartella, rete)),
                        OrigineCrea);
    // An empty file is an empty database for the engine; O_EXCL makes the creation
    // fail rather than take over a file that appeared meanwhile.
    if (scopo == Creazione::Importazione)
        return creaFileSegnato(file, nome, errori);
    int e = 0;
    if (!creaEsclusivo(file, QByteArray(), &e))
        return erroreFile(errori, nome, file, e);
    return true;
}

bool copiaSchema(Connessione& modello, Connessione& nuovo)
{
    struct Oggetto {
        QString tipo, nome, sql;
    };
    QList<Oggetto> oggetti;
    {
        // Tables first, then what stands on them; within a kind, the model's own order.
        Lettura l = modello.leggi(QStringLiteral(
            "SELECT type, name, sql FROM sqlite_master "
            "WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite!_%' ESCAPE '!' "
            "ORDER BY CASE type WHEN 'table' THEN 0 WHEN 'index' THEN 1 WHEN 'view' THEN 2 ELSE 3 END, rowid"));
        if (!l.valida())
            return false;
        for (; !l.fine(); l.prossima())
            oggetti.append({l.campo(0).testo(), l.campo(1).testo(), l.campo(2).testo()});
    }
    // Objects of the same names in the new database give way to the model's.
    for (auto it = oggetti.crbegin(); it != oggetti.crend(); ++it) {
        const QString tipo = it->tipo.toUpper();
        if (!nuovo.esegui(QStringLiteral("DROP %1 IF EXISTS %2").arg(tipo, virgolette(it->nome))))
            return false;
    }
    for (const Oggetto& o : std::as_const(oggetti))
        if (!nuovo.esegui(o.sql)) {
            nuovo.erroreLayer(Codice::Database,
                              QStringLiteral("Copia della struttura non riuscita all'istruzione: %1").arg(o.sql),
                              OrigineCopia);
            return false;
        }
    return true;
}

bool concludiImportazione(const ParametriConnessione& p, const QString& nome, QList<ErroreDb>* errori)
{
    Connessione c;
    ParametriConnessione q = p;
    q.database = nome;
    const bool ok = c.apri(q) && c.esegui(QStringLiteral("PRAGMA application_id = 0"));
    if (!ok && errori)
        errori->append(c.errori());
    return ok;
}

std::optional<bool> importazioneIncompleta(Connessione& c)
{
    bool ok = false;
    const Campo marca = c.valore(QStringLiteral("PRAGMA application_id"), {}, &ok);
    if (!ok)
        return std::nullopt;
    return marca.intero() == MarcaFile;
}

}  // namespace db::amministrazione::sqlite
