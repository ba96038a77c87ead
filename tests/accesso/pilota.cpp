// A clerk at the keyboard of a program that runs as itself: loaded into the built program
// with LD_PRELOAD, it starts with the program's application object and carries out the
// steps of the environment variable PILOTA, one after another, on the program's own
// windows. The program is not changed for it.
//
// Steps are separated by ';', each one "finestra:azione": finestra is the object name or
// the class name of a visible top-level window (the step waits for it); azione is
//   clic=NOME          clicks the window's button named NOME (object name or text),
//   scrivi=NOME=TESTO  types TESTO into the window's line edit NOME, replacing its text
//                      ("$VARIABILE": the text of that environment variable),
//   chiudi             closes the window as its title bar's close control does.
// Every message box the program shows is written to standard error as
// "pilota: <text>", so that a test sees what the clerk was told, and confirmed with its
// default button (Enter), as a clerk who reads it does.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <type_traits>

namespace {

QWidget* finestra(const QString& nome)
{
    // The modal window on top first: a step acts on what the clerk can reach.
    QWidget* modale = QApplication::activeModalWidget();
    auto corrisponde = [&](QWidget* w) {
        return w && w->isVisible()
               && (w->objectName() == nome || QString::fromLatin1(w->metaObject()->className()) == nome);
    };
    if (corrisponde(modale))
        return modale;
    if (modale)
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (corrisponde(w))
            return w;
    return nullptr;
}

template <typename T>
T* figlio(QWidget* w, const QString& nome)
{
    for (T* f : w->findChildren<T*>()) {
        if (f->objectName() == nome)
            return f;
        if constexpr (std::is_base_of_v<QAbstractButton, T>)
            if (f->text() == nome)
                return f;
    }
    return nullptr;
}

// Carries out the step on the window; false when the window lacks what the step names.
bool esegui(QWidget* w, const QString& azione)
{
    if (azione == QLatin1String("chiudi")) {
        QPointer<QWidget> p(w);
        QTimer::singleShot(0, qApp, [p] {
            if (p)
                p->close();
        });
        return true;
    }
    const qsizetype uguale = azione.indexOf(QLatin1Char('='));
    const QString verbo = azione.left(uguale);
    const QString resto = azione.mid(uguale + 1);
    if (verbo == QLatin1String("clic")) {
        QPointer<QAbstractButton> b = figlio<QAbstractButton>(w, resto);
        if (!b)
            return false;
        // Queued, so that what the click opens runs outside this step.
        QTimer::singleShot(0, qApp, [b] {
            if (b)
                b->click();
        });
        return true;
    }
    if (verbo == QLatin1String("scrivi")) {
        const qsizetype u = resto.indexOf(QLatin1Char('='));
        QLineEdit* e = figlio<QLineEdit>(w, resto.left(u));
        if (!e || u < 0)
            return false;
        const QString t = resto.mid(u + 1);
        e->setText(t.startsWith(QLatin1Char('$')) ? qEnvironmentVariable(qPrintable(t.mid(1))) : t);
        return true;
    }
    return false;
}

void avvia()
{
    const QString testo = qEnvironmentVariable("PILOTA");
    if (testo.isEmpty())
        return;
    auto passi = std::make_shared<QStringList>(testo.split(QLatin1Char(';'), Qt::SkipEmptyParts));
    auto* t = new QTimer(qApp);
    t->setInterval(50);
    QObject::connect(t, &QTimer::timeout, qApp, [passi] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* m = qobject_cast<QMessageBox*>(w);
            if (m && m->isVisible() && !m->property("pilota_visto").toBool()) {
                m->setProperty("pilota_visto", true);
                std::fprintf(stderr, "pilota: %s\n", qPrintable(m->text()));
                std::fflush(stderr);
                QPointer<QAbstractButton> b(static_cast<QAbstractButton*>(m->defaultButton()));
                if (!b && !m->buttons().isEmpty())
                    b = m->buttons().first();
                QTimer::singleShot(0, qApp, [b] {
                    if (b)
                        b->click();
                });
            }
        }
        if (passi->isEmpty())
            return;
        const QString passo = passi->first();
        const qsizetype dp = passo.indexOf(QLatin1Char(':'));
        QWidget* w = finestra(passo.left(dp));
        if (!w)
            return;
        if (!esegui(w, passo.mid(dp + 1))) {
            std::fprintf(stderr, "pilota: passo non eseguibile: %s\n", qPrintable(passo));
            std::fflush(stderr);
        }
        passi->removeFirst();
    });
    t->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(avvia)
