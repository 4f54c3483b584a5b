// The Qt application lives for the whole test run and ends before the program's static objects,
// as Qt needs; GoogleTest runs inside it.

#include <gtest/gtest.h>

#include <cstdio>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// The offscreen platform says so whenever a window is raised or a popup grabs the keyboard.
void quietOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietOffscreenNotes);
    QApplication application(argc, argv);
    // Settings the windows remember start empty and go with the run.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    return RUN_ALL_TESTS();
}
