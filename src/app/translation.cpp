/*
 * Loads Qt's Japanese base texts and installs them for the application, returning null if loading
 * fails.
 */
#include "app/translation.h"

#include <memory>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace varn::app {

QTranslator* installJapaneseQtTranslation(QCoreApplication& application)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    // The application becomes owner before release() lets go; on the early return unique_ptr
    // deletes the translator.
    translator->setParent(&application);
    application.installTranslator(translator.get());
    return translator.release();
}

} // namespace varn::app
