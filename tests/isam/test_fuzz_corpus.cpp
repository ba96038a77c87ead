// Replays the fuzz target's corpus, so that every input that once found a fault (and the
// seeds) runs in each test run, also where the fuzzer itself is not built.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n);

TEST(FuzzCorpus, EveryInputRunsWithoutFault) {
    const QDir cartella(QStringLiteral(CORPUS_FUZZ));
    const QStringList file = cartella.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(file.size(), 3) << "the corpus is missing";
    for (const QString& f : file) {
        QFile in(cartella.filePath(f));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << qPrintable(f);
        const QByteArray dati = in.readAll();
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(dati.constData()), std::size_t(dati.size())), 0)
            << qPrintable(f);
    }
}
