// The main of the Sellora test programs: the widgets on the offscreen platform unless the
// run names another, and the application named as the program, whose settings and
// messages go by that name.
#include <QApplication>

#include <gtest/gtest.h>

#include "tests/supporto/lingua_prova.h"

int main(int argc, char** argv)
{
    prova_supporto::linguaDellaProva();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sellora"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
