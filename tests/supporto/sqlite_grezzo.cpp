/*
 * Wraps the SQLite C library directly. The constructor opens an existing file for reading and
 * writing, and esegui runs statements through sqlite3_exec, collecting each row as text.
 */
#include "tests/supporto/sqlite_grezzo.h"

#include <QStringList>

#include <sqlite3.h>

namespace prova_supporto {

SqliteGrezzo::SqliteGrezzo(const QString& file)
{
    // Without SQLITE_OPEN_CREATE a missing file fails to open. A handle may still be allocated on
    // failure, so it is closed and s_ is reset to null.
    if (sqlite3_open_v2(file.toUtf8().constData(), &s_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(s_);
        s_ = nullptr;
        return;
    }
    sqlite3_busy_timeout(s_, 5000);
}

SqliteGrezzo::~SqliteGrezzo()
{
    sqlite3_close(s_);
}

QString SqliteGrezzo::esegui(const QString& sql)
{
    if (!s_)
        return QStringLiteral("errore: file non aperto");
    QStringList righe;
    auto riga = [](void* r, int n, char** valori, char**) {
        QStringList colonne;
        for (int i = 0; i < n; ++i)
            colonne << QString::fromUtf8(valori[i] ? valori[i] : "");
        static_cast<QStringList*>(r)->append(colonne.join(QLatin1Char('|')));
        return 0;
    };
    char* errore = nullptr;
    // Rows from every statement in sql accumulate in the same list.
    if (sqlite3_exec(s_, sql.toUtf8().constData(), riga, &righe, &errore) != SQLITE_OK) {
        const QString testo = QStringLiteral("errore: ") + QString::fromUtf8(errore ? errore : sqlite3_errmsg(s_));
        sqlite3_free(errore);
        return testo;
    }
    return righe.join(QLatin1Char('\n'));
}

QString sqliteGrezzo(const QString& file, const QString& sql)
{
    return SqliteGrezzo(file).esegui(sql);
}

}  // namespace prova_supporto
