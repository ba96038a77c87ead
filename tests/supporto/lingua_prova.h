// The language of a test. The run speaks the machine's (scripts/test.sh); with TEST_LINGUA
// naming a locale (C.UTF-8 for English, it_IT.UTF-8) the test program runs as on a
// machine in that language instead: the client library speaks it
// (LANG, set before the application sets the locale), and so does the test server, in
// every session (PGOPTIONS) and in a cluster a test starts of its own (scripts/pg_test.sh
// reads PG_TEST_LC_MESSAGES). The programs the test starts inherit all of it. Called first
// in a test program's main.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace prova_supporto {

inline void linguaDellaProva()
{
    const QByteArray lingua = qgetenv("TEST_LINGUA");
    if (lingua.isEmpty())
        return;
    qputenv("LANG", lingua);
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        qunsetenv(v);
    qputenv("PGOPTIONS", "--lc_messages=" + lingua);
    qputenv("PG_TEST_LC_MESSAGES", lingua);
    if (!std::setlocale(LC_ALL, "")) {
        std::fprintf(stderr, "la localizzazione %s non esiste su questo sistema (scripts/setup.sh la genera)\n",
                     lingua.constData());
        std::exit(1);
    }
}

}  // namespace prova_supporto
