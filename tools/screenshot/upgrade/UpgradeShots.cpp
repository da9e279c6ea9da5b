/*
 * Poses the firmware update dialog before, during and after an update without any device, and
 * writes the three pictures in English and Chinese. It drives the display port behind the
 * session's test seam directly. PoseUpgradeDialog swaps a fixed path into the update-file setting,
 * builds and shows the dialog, sets range, tip and position, lets events settle and grabs it; the
 * setting and the display are put back afterwards. WriteUpgradeDialogShots sets g_LanguageFlag for
 * each pass and restores it on every return.
 */
#include "tools/screenshot/upgrade/UpgradeShots.h"

#include "features/firmware/FirmwareUpdateDialog.h"
#include "link/DeviceSession.h"
#include "model/Globals.h"
#include "platform/Settings.h"
#include "tests/link/SessionSeam.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>

namespace {

// The path an update file has while it is shown.
constexpr char kShownPath[] = "/home/user/VELK-FV1.02.bin";

// Spins the event loop for ms milliseconds, at most 5 ms per pass, so queued repaints land before
// a grab.
void Settle(int ms = 50) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

// Samples every third pixel each way; more than 8 distinct colours counts as drawn, so a blank or
// nearly one-colour picture fails.
bool IsDrawn(const QImage& image) {
    if (image.isNull()) return false;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return colours.size() > 8;
}

QImage PoseUpgradeDialog(CDeviceSession& session, platform::ViewSettings& settings,
                         UpgradeShot shot) {
    // Kept so the user's own update file is back in the settings after the pose.
    const std::string keptPath = settings.UpdateFile();
    settings.SetUpdateFile(kShownPath);
    QImage picture;
    {
        CFirmwareUpdateDialog dialog(session.Firmware(), session.Finder(), settings);
        dialog.show();
        CUpdateDisplayPort& display = Seam(session).Firmware().Display();
        // The bar of a full file: a DSP image and a 64 KB controller part.
        const int total = 7329;
        switch (shot) {
        case UpgradeShot::Before:
            break;
        case UpgradeShot::During:
            display.SetRange(total);
            display.SetTip(g_ProgrammingText.Pick());
            // Integer division: 7329 * 2 / 5 is 2931, plus 17 gives position 2948 of 7329.
            display.SetPos(total * 2 / 5 + 17);
            break;
        case UpgradeShot::After:
            display.SetRange(total);
            display.SetTip(g_UpdateDoneText.Pick());
            display.SetPos(total);
            break;
        }
        Settle();
        picture = dialog.grab().toImage();
        // Reset after the grab, so the next pose does not start from this one's tip and range.
        display.SetTip(std::string());
        display.SetRange(100);
    }
    settings.SetUpdateFile(keptPath);
    return picture;
}

QStringList WriteUpgradeDialogShots(CDeviceSession& session, platform::ViewSettings& settings,
                                    const QString& folder) {
    // The result is not checked here; a folder that cannot be made shows up as a failed save
    // below.
    QDir().mkpath(folder);
    const int keptLanguage = g_LanguageFlag.load();
    QStringList written;
    const struct {
        UpgradeShot shot;
        const char* name;
    } shots[] = {{UpgradeShot::Before, "before"},
                 {UpgradeShot::During, "during"},
                 {UpgradeShot::After, "after"}};
    for (int language : {0, 1}) {
        g_LanguageFlag = language;
        for (const auto& s : shots) {
            const QString file = QDir(folder).filePath(
                QStringLiteral("upgrade-%1-%2.png").arg(s.name, language ? "zh" : "en"));
            const QImage picture = PoseUpgradeDialog(session, settings, s.shot);
            // Any null picture or failed save restores the language and returns an empty list,
            // even when earlier files were already written.
            if (picture.isNull() || !picture.save(file)) {
                g_LanguageFlag = keptLanguage;
                return {};
            }
            written << file;
        }
    }
    g_LanguageFlag = keptLanguage;
    return written;
}
