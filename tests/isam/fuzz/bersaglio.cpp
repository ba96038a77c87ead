// Fuzz target of the ISAM library: the record decoder, the layout reader and the file
// reader must answer any input with a status, never a crash, a hang or a leak.
//
// The first byte chooses what the rest feeds:
//   0  record bytes, decoded as each record type; what decodes must encode back to bytes
//      that decode to the same record;
//   1  a layout string and record bytes checked against it;
//   2  an archive file, opened and read every way the importer reads one, and written.
#include "piattaforma/isam/isam.h"
#include "travix/archivi/record.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

template <class R>
void provaRecord(QByteArrayView dati) {
    R r;
    if (!isam::decodifica(dati, r)) return;
    // Compared as bytes: a Double may be a NaN, which equals nothing.
    const QByteArray una = isam::codifica(r);
    R di_nuovo;
    if (!isam::decodifica(una, di_nuovo) || isam::codifica(di_nuovo) != una) std::abort();
}

const QString& cartella() {
    static const QString c = [] {
        QString d = QDir::tempPath() + QStringLiteral("/isam-fuzz-%1").arg(::getpid());
        QDir().mkpath(d);
        return d;
    }();
    return c;
}

void provaFile(QByteArrayView dati) {
    const QString nome = cartella() + QStringLiteral("/a");
    {
        QFile f(nome + QStringLiteral(".isd"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        f.write(dati.data(), dati.size());
    }
    std::int32_t h = 0;
    if (isam::VmxOpen(nome, 0, 3, h, isam::PasswordPredefinita) == isam::Fatto) {
        QString ki, kp;
        QByteArray grezzo;
        archivi::RecordPianoConti pc;
        archivi::RecordAzienda az;
        for (int indice = 0; indice < 3; ++indice) {
            isam::VmxBOF(h, std::int16_t(indice));
            for (int i = 0; i < 64; ++i) {
                std::int16_t e = isam::VmxGet(h, std::int16_t(indice), isam::Successivo, {}, ki, kp, grezzo);
                if (e == isam::FineArchivio || e == isam::HandleNonValido || e == isam::ArgomentoNonValido) break;
            }
        }
        isam::VmxBOF(h, 0);
        isam::VmxGet(h, 0, isam::Successivo, {}, ki, kp, pc);
        isam::VmxGet(h, 1, isam::PerChiave, kp, ki, kp, az);
        isam::VmxGet(h, 0, isam::PerChiave, QStringLiteral("00025"), ki, kp, grezzo);
        isam::VmxPut(h, QStringLiteral("00099"), grezzo, isam::Sostituisci);
        isam::VmxPut(h, QStringLiteral("00098"), pc, isam::SoloNuovo);
        isam::VmxGet(h, 0, isam::Successivo, {}, ki, kp, grezzo);
        isam::VmxClose(h);
    }
    QFile::remove(nome + QStringLiteral(".isd"));
    QFile::remove(nome + QStringLiteral(".isd-journal"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    if (n == 0) return 0;
    const QByteArrayView resto(reinterpret_cast<const char*>(dati + 1), qsizetype(n - 1));
    switch (dati[0] % 3) {
    case 0:
        provaRecord<archivi::RecordPianoConti>(resto);
        provaRecord<archivi::RecordIvaSospesa>(resto);
        provaRecord<archivi::RecordAzienda>(resto);
        provaRecord<archivi::RecordProgressivo>(resto);
        break;
    case 1: {
        // The layout runs to the first NUL; the record bytes follow it.
        const qsizetype fine = resto.indexOf('\0');
        const QByteArrayView testo = fine < 0 ? resto : resto.first(fine);
        const isam::Tracciato t = isam::leggiTracciato(QString::fromLatin1(testo));
        if (fine >= 0 && t.valido) {
            const QByteArrayView record = resto.sliced(fine + 1);
            if (isam::datiValidi(t, record))
                for (int s = 0; s < int(t.stringhe.size()); ++s) isam::testoStringa(t, record, s);
        }
        break;
    }
    default:
        provaFile(resto);
        break;
    }
    return 0;
}
