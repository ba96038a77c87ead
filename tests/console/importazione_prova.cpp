// One import run of Travix as its own process, for the tests that kill it: the main
// window on a program folder, the source installation chosen through its picker, the
// company and the year 2024, the new database's name, "OK" and the confirmation answered
// SI. Arguments: program folder, source folder, database name, company.
// Exit status 0 when the run ended with its closing box; every box goes to stderr.
#include "travix/console/form1.h"
#include "travix/console/messaggio.h"

#include "piattaforma/ui/messaggi.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(travix::TitoloApplicazione);
    const QStringList a = app.arguments();
    if (a.size() < 5) {
        std::fprintf(stderr, "uso: importazione_prova cartella sorgente database azienda\n");
        return 255;
    }
    ui::prova::avvia();
    int esito = 2;
    {
        travix::Form1 f(a[1]);
        f.impostaSceltaCartella([&] { return a[2]; });
        f.impostaAnnoCorrente([] { return 2024; });
        f.impostaUscita([&] { esito = 3; });
        f.Sfoglia();
        auto* aziende = f.findChild<QComboBox*>(QStringLiteral("Combo10"));
        aziende->setCurrentIndex(aziende->findText(a[4]));
        f.SceltaAzienda();
        f.findChild<QLineEdit*>(QStringLiteral("text50"))->setText(a[3]);
        ui::prova::prossimaRisposta(6);
        f.Avvia();
        const auto& m = ui::prova::messaggi();
        for (const ui::Messaggio& x : m)
            std::fprintf(stderr, "[%s] %s\n", qPrintable(x.titolo), qPrintable(x.testo));
        if (esito == 2 && f.InCorso == 0 && !m.isEmpty() && m.last().testo.startsWith(QStringLiteral("Operazione effettuata")))
            esito = 0;
    }
    ui::prova::ferma();
    return esito;
}
