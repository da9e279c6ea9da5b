#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QEvent>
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

// Installing or removing a translator announces a language change to the
// application, which passes it on to every window and so to every widget,
// each of which then schedules its repaint: the window would be painted twice
// over a switch. Nobody needs it: the program relabels its own windows, and
// Qt's dialogs (the file and print dialogs) are made for each use, modal,
// and take the texts when they are made. So the application keeps it.
class KeepLanguageChange : public QObject {
public:
    explicit KeepLanguageChange(QCoreApplication* app) : app_(app) {
        app_->installEventFilter(this);
    }
    ~KeepLanguageChange() override { app_->removeEventFilter(this); }
    KeepLanguageChange(const KeepLanguageChange&) = delete;
    KeepLanguageChange& operator=(const KeepLanguageChange&) = delete;
    bool eventFilter(QObject* watched, QEvent* event) override {
        return watched == app_ && event->type() == QEvent::LanguageChange;
    }

private:
    QCoreApplication* app_;
};

} // namespace

bool FollowLanguageInQt(bool chinese) {
    QCoreApplication* app = QCoreApplication::instance();
    QTranslator* installed = Installed();
    if (!chinese) {
        if (installed) {
            KeepLanguageChange quiet(app);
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
    KeepLanguageChange quiet(app);
    QCoreApplication::installTranslator(translator.get());
    translator.release(); // the application's child now
    return true;
}

bool QtChineseInstalled() {
    return Installed() != nullptr;
}

} // namespace platform
