// A clerk at the keyboard of a program that runs as itself: loaded into the built program
// with LD_PRELOAD, it starts with the program's application object and carries out the
// steps of the environment variable PILOTA, one after another, on the program's own
// windows. The program is not changed for it.
//
// Steps are separated by ';', each one "finestra:azione": finestra is the object name or
// the class name of a visible top-level window (the step waits for it); azione is
//   clic=NOME          clicks the window's button named NOME (object name or text),
//   scrivi=NOME=TESTO  puts TESTO into the window's line edit NOME in place of its text,
//   tasti=NOME=TESTO   types TESTO key by key into the window's field NOME, over its text,
//   invio=NOME         presses Enter in the window's field NOME,
//   scegli=NOME=TESTO  chooses the entry TESTO of the window's list box NOME,
//   chiudi             closes the window as its title bar's close control does,
//   attendi=TESTO      does nothing until the file TESTO exists (the steps after it wait
//                      too), so that a test can change the world around a program at a
//                      known moment; while it waits it writes "pilota: attendo <file>" once;
//   taglia=TESTO       goes on at once, and once the file TESTO exists cuts every network
//                      connection the program has then (as a cable pulled out), also while
//                      the program waits on one;
// a TESTO "$VARIABILE" is the text of that environment variable. A step that cannot be
// carried out is written to standard error as "pilota: passo non eseguibile: <step>",
// every other as "pilota> <step>".
// Every message box the program shows (a QMessageBox, or a window named in the
// environment variable PILOTA_AVVISI, names separated by ',') is written to standard
// error as "pilota: <text>", so that a test sees what the clerk was told, and confirmed
// with its default button (Enter), as a clerk who reads it does, unless the next step
// names it.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include <sys/socket.h>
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
// The action itself is queued, so that what it opens (a modal box) runs outside the step.
bool esegui(QWidget* w, const QString& azione)
{
    const qsizetype uguale = azione.indexOf(QLatin1Char('='));
    const QString verbo = uguale < 0 ? azione : azione.left(uguale);
    const QString resto = uguale < 0 ? QString() : azione.mid(uguale + 1);
    const qsizetype u = resto.indexOf(QLatin1Char('='));
    const QString nome = u < 0 ? resto : resto.left(u);
    QString testo = u < 0 ? QString() : resto.mid(u + 1);
    if (testo.startsWith(QLatin1Char('$')))
        testo = qEnvironmentVariable(qPrintable(testo.mid(1)));

    std::function<void(QWidget*)> fai;
    QWidget* bersaglio = w;
    if (verbo == QLatin1String("chiudi")) {
        fai = [](QWidget* x) { x->close(); };
    } else if (verbo == QLatin1String("clic")) {
        bersaglio = figlio<QAbstractButton>(w, nome);
        fai = [](QWidget* x) { static_cast<QAbstractButton*>(x)->click(); };
    } else if (verbo == QLatin1String("scrivi")) {
        bersaglio = figlio<QLineEdit>(w, nome);
        fai = [testo](QWidget* x) { static_cast<QLineEdit*>(x)->setText(testo); };
    } else if (verbo == QLatin1String("tasti")) {
        bersaglio = figlio<QWidget>(w, nome);
        fai = [testo](QWidget* x) {
            x->setFocus();
            if (auto* e = qobject_cast<QLineEdit*>(x))
                e->selectAll();
            QTest::keyClicks(x, testo);
        };
    } else if (verbo == QLatin1String("invio")) {
        bersaglio = figlio<QWidget>(w, nome);
        fai = [](QWidget* x) { QTest::keyClick(x, Qt::Key_Return); };
    } else if (verbo == QLatin1String("taglia")) {
        const QString file = resto.startsWith(QLatin1Char('$')) ? qEnvironmentVariable(qPrintable(resto.mid(1))) : resto;
        std::thread([file] {
            while (!QFile::exists(file))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (const QFileInfo& d : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
                const int fd = d.fileName().toInt();
                sockaddr_storage indirizzo{};
                socklen_t lunghezza = sizeof indirizzo;
                if (::getpeername(fd, reinterpret_cast<sockaddr*>(&indirizzo), &lunghezza) == 0
                    && (indirizzo.ss_family == AF_INET || indirizzo.ss_family == AF_INET6))
                    ::shutdown(fd, SHUT_RDWR);
            }
            std::fprintf(stderr, "pilota: connessioni tagliate\n");
            std::fflush(stderr);
        }).detach();
        return true;
    } else if (verbo == QLatin1String("scegli")) {
        auto* c = figlio<QComboBox>(w, nome);
        const int i = c ? c->findText(testo) : -1;
        bersaglio = i < 0 ? nullptr : c;
        // As the user's pick: the entry becomes current and the box reports it activated.
        fai = [i](QWidget* x) {
            auto* c = static_cast<QComboBox*>(x);
            c->setCurrentIndex(i);
            Q_EMIT c->activated(i);
            Q_EMIT c->textActivated(c->itemText(i));
        };
    }
    if (!fai || !bersaglio)
        return false;
    QPointer<QWidget> p(bersaglio);
    QTimer::singleShot(0, qApp, [p, fai] {
        if (p)
            fai(p);
    });
    return true;
}

// A message box: its text to standard error, then (premi) its default button.
void conferma(QWidget* w, bool premi)
{
    QString testo;
    if (auto* m = qobject_cast<QMessageBox*>(w)) {
        testo = m->text();
    } else {
        for (QLabel* l : w->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                testo += (testo.isEmpty() ? QString() : QStringLiteral(" ")) + l->text();
    }
    std::fprintf(stderr, "pilota: %s\n", qPrintable(testo));
    std::fflush(stderr);
    if (!premi)
        return;
    QPointer<QPushButton> b;
    for (QPushButton* p : w->findChildren<QPushButton*>())
        if (p->isVisible() && (!b || p->isDefault()))
            b = p;
    QTimer::singleShot(0, qApp, [b] {
        if (b)
            b->click();
    });
}

void avvia()
{
    const QString testo = qEnvironmentVariable("PILOTA");
    if (testo.isEmpty())
        return;
    auto passi = std::make_shared<QStringList>(testo.split(QLatin1Char(';'), Qt::SkipEmptyParts));
    const QStringList avvisi = qEnvironmentVariable("PILOTA_AVVISI").split(QLatin1Char(','), Qt::SkipEmptyParts);
    auto* t = new QTimer(qApp);
    t->setInterval(50);
    QObject::connect(t, &QTimer::timeout, qApp, [passi, avvisi] {
        // A box the next step names is answered by that step.
        const QString prossima = passi->isEmpty() ? QString() : passi->first().section(QLatin1Char(':'), 0, 0);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->property("pilota_visto").toBool()
                && (qobject_cast<QMessageBox*>(w) || avvisi.contains(w->objectName()))) {
                w->setProperty("pilota_visto", true);
                conferma(w, prossima.isEmpty()
                                || (w->objectName() != prossima
                                    && QString::fromLatin1(w->metaObject()->className()) != prossima));
            }
        if (passi->isEmpty())
            return;
        const QString passo = passi->first();
        const qsizetype dp = passo.indexOf(QLatin1Char(':'));
        QWidget* w = finestra(passo.left(dp));
        if (!w)
            return;
        if (const QString azione = passo.mid(dp + 1); azione.startsWith(QLatin1String("attendi="))) {
            QString file = azione.mid(8);
            if (file.startsWith(QLatin1Char('$')))
                file = qEnvironmentVariable(qPrintable(file.mid(1)));
            if (!QFile::exists(file)) {
                if (!w->property("pilota_attende").toBool()) {
                    w->setProperty("pilota_attende", true);
                    std::fprintf(stderr, "pilota: attendo %s\n", qPrintable(file));
                    std::fflush(stderr);
                }
                return;
            }
            w->setProperty("pilota_attende", false);
            std::fprintf(stderr, "pilota> %s\n", qPrintable(passo));
            std::fflush(stderr);
            passi->removeFirst();
            return;
        }
        std::fprintf(stderr, esegui(w, passo.mid(dp + 1)) ? "pilota> %s\n" : "pilota: passo non eseguibile: %s\n",
                     qPrintable(passo));
        std::fflush(stderr);
        passi->removeFirst();
    });
    t->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(avvia)
