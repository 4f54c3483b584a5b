// varn-simulator: the main window on the catalogue in the current folder; the program ends when
// the window closes.

#include <cstdio>
#include <memory>

#include <QApplication>
#include <QDir>

#include "app/simulator_window.h"
#include "app/translation.h"

namespace {

bool hasDisplay()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv)
{
    if (!hasDisplay()) {
        std::fprintf(stderr,
            "varn-simulator: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
            "Start it from a graphical session, or under a virtual display such as xvfb-run.\n");
        return 1;
    }
    QApplication application(argc, argv);
    // Where settings the windows remember are kept (~/.config/varn/varn-simulator.conf).
    QApplication::setOrganizationName(QStringLiteral("varn"));
    QApplication::setApplicationName(QStringLiteral("varn-simulator"));
    if (!varn::app::installJapaneseQtTranslation(application))
        std::fprintf(stderr,
            "varn-simulator: Qt's Japanese translation is missing (Debian package qt6-translations-l10n);\n"
            "file dialogs and message boxes stay in English.\n");
    auto catalogue = std::make_unique<varn::GameCatalogue>();
    varn::app::SimulatorWindow window(*catalogue, QDir::currentPath().toStdString());
    window.start();
    window.exec();
    return 0;
}
