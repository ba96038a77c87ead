// A connection of the embedded engine's own library with nothing of the programs
// registered: what any other SQLite tool (the shell, a script, a browser) does to a
// company file.
#pragma once

#include <QString>

struct sqlite3;

namespace prova_supporto {

class SqliteGrezzo {
public:
    // Opens an existing file to read and write; waits up to 5 s for another's lock.
    explicit SqliteGrezzo(const QString& file);
    ~SqliteGrezzo();
    SqliteGrezzo(const SqliteGrezzo&) = delete;
    SqliteGrezzo& operator=(const SqliteGrezzo&) = delete;

    bool aperto() const { return s_ != nullptr; }
    // Runs the statements of sql (separated by ';') and gives the values of their rows,
    // a row per line and its columns joined by '|'; "errore: " and the engine's message
    // when one fails (the statements before it stay done).
    QString esegui(const QString& sql);
    sqlite3* maniglia() const { return s_; }

private:
    sqlite3* s_ = nullptr;
};

// One SqliteGrezzo's esegui on the file.
QString sqliteGrezzo(const QString& file, const QString& sql);

}  // namespace prova_supporto
