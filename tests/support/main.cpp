// Shared main of every test program: a QApplication on the offscreen platform inside a private HOME.
#include "platform/automation/Shutdown.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    qm::test::TempHome home;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmar"));
    const int rc = RUN_ALL_TESTS();
    // Office instances end while the runtime they are reached through still stands.
    qm::automation::shutdown();
    return rc;
}
