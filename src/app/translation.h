#pragma once

// Qt's own texts in Japanese: the file dialogs, the message box buttons and the edit boxes'
// context menu, whatever the user's locale, as the rest of the window is Japanese.

class QCoreApplication;
class QTranslator;

namespace varn::app {

// Loads Qt's Japanese translation (Debian package qt6-translations-l10n) from Qt's translations
// folder and installs it in the application, which owns it. Nothing when it is not installed.
QTranslator* installJapaneseQtTranslation(QCoreApplication& application);

} // namespace varn::app
