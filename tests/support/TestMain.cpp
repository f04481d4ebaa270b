#include "core/gui/CodePageGuard.h"
#include "tests/support/FreshProgramState.h"

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

// GoogleTest main of the widget folders: a (headless) application object, so
// tests can use event loops, timers, the network and widgets.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProgramState);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Text boxes keep what the code page stores, as in the program.
    CodePageGuard::Install();
    return RUN_ALL_TESTS();
}
