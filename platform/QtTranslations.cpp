#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace platform {

namespace {

// The translator lives as a child of the application, found by its name:
// one at most, gone with the application.
const char* const kTranslatorName = "lumara-qt-chinese";

QTranslator* Installed() {
    QCoreApplication* app = QCoreApplication::instance();
    return app ? app->findChild<QTranslator*>(QLatin1String(kTranslatorName),
                                              Qt::FindDirectChildrenOnly)
               : nullptr;
}

} // namespace

bool FollowLanguageInQt(bool chinese) {
    QCoreApplication* app = QCoreApplication::instance();
    QTranslator* installed = Installed();
    if (!chinese) {
        if (installed) {
            QCoreApplication::removeTranslator(installed);
            delete installed;
        }
        return true;
    }
    if (installed) return true;
    if (!app) return false;
    auto translator = std::make_unique<QTranslator>(app);
    // qtbase holds the widgets' texts: the file dialog, the buttons, the menus.
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    translator->setObjectName(QLatin1String(kTranslatorName));
    QCoreApplication::installTranslator(translator.get());
    translator.release(); // the application's child now
    return true;
}

bool QtChineseInstalled() {
    return Installed() != nullptr;
}

} // namespace platform
