// Texts of the archives: 8-bit Windows-1252 on disk, Unicode (QString) in the program.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace isam {

// Unicode of a Windows-1252 text. The five bytes that code page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same number, so every
// byte string comes back unchanged through inAnsi.
QString daAnsi(QByteArrayView testo);
// The same into an existing string, reusing its memory: the record buffers are read
// thousands of times and keep their texts' capacity from one read to the next.
void daAnsi(const char* testo, qsizetype lunghezza, QString& destinazione);

// Windows-1252 of a Unicode text. A character the code page cannot hold becomes '?'
// and, when perdita is given, sets it to true.
QByteArray inAnsi(QStringView testo, bool* perdita = nullptr);
// The same appended to an existing array.
void aggiungiAnsi(QStringView testo, QByteArray& destinazione, bool* perdita = nullptr);

}  // namespace isam
