#include "tests/support/FreshProgramState.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

// GoogleTest main of the libraries below the windows (vt_core, vt_model,
// vt_cache, vt_link) and of the stand-in server: an application object
// without a GUI, so what these libraries claim to do headless is proved so.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProgramState);
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return RUN_ALL_TESTS();
}
