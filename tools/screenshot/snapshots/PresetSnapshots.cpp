/*
 * Renders the preset dialogs and the lock panel offscreen in one language, and saves the whole set
 * in English and Chinese. Every render holds a PresetLanguageScope, which sets g_LanguageFlag
 * while the widget is built and grabbed and puts the old value back afterwards. The name prompt,
 * password and machine-preset dialogs go through Framed, which paints a title bar with the window
 * title above the grabbed client area; the scene picker and the lock panel are grabbed bare.
 */
#include "tools/screenshot/snapshots/PresetSnapshots.h"

#include "features/presets/LockPanelPage.h"
#include "features/presets/LockPasswordDialog.h"
#include "features/presets/MachinePresetDialog.h"
#include "features/presets/PresetNamePrompt.h"
#include "features/presets/ScenePickerDialog.h"
#include "model/Globals.h"
#include "platform/Fonts.h"
#include "tools/screenshot/snapshots/SnapshotFiles.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QPainter>

namespace {

// Puts the kept flag back when destroyed; copying is deleted, so the restore happens once per
// scope.
class PresetLanguageScope {
public:
    explicit PresetLanguageScope(int language) : kept_(g_LanguageFlag.load()) {
        g_LanguageFlag = language;
    }
    ~PresetLanguageScope() { g_LanguageFlag = kept_; }
    PresetLanguageScope(const PresetLanguageScope&) = delete;
    PresetLanguageScope& operator=(const PresetLanguageScope&) = delete;

private:
    int kept_;
};

// The dialog's client area under a title bar with its caption, in a title
// bar's size; a caption longer than the bar is elided, as a window manager does.
QImage Framed(QDialog& dialog) {
    const QImage client = dialog.grab().toImage();
    constexpr int kTitle = 24;
    // One pixel of border left, right and below, and the title bar on top: a 300×200 client gives
    // a 302×225 image.
    QImage out(client.width() + 2, client.height() + kTitle + 1, QImage::Format_RGB32);
    out.fill(QColor(96, 106, 122));
    QPainter p(&out);
    p.setPen(Qt::white);
    const QFont font = platform::ArialFont(13, 600);
    p.setFont(font);
    // The caption gets the bar less 8 pixels on each side, so a 302-wide image leaves 286 pixels
    // for text before it is elided.
    const QRect bar(8, 0, out.width() - 16, kTitle);
    p.drawText(bar, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font).elidedText(dialog.windowTitle(), Qt::ElideRight, bar.width()));
    // Drawn at x 1 and y 24, so the fill colour shows as the border around the client.
    p.drawImage(1, kTitle, client);
    return out;
}

} // namespace

QImage RenderNamePromptSnapshot(int language, int preset) {
    PresetLanguageScope scope(language);
    CPresetNamePrompt dialog;
    dialog.SetPresetNumber(preset);
    dialog.OnInitDialog();
    return Framed(dialog);
}

QImage RenderScenePickerSnapshot(int language, int mode) {
    PresetLanguageScope scope(language);
    CScenePickerDialog dialog;
    dialog.SetMode(mode);
    dialog.OnInitDialog();
    // Grabbed without Framed, so no title bar is painted over it.
    return dialog.grab().toImage();
}

QImage RenderPasswordSnapshot(int language, int mode) {
    PresetLanguageScope scope(language);
    CLockPasswordDialog dialog(mode);
    dialog.OnInitDialog();
    return Framed(dialog);
}

QImage RenderLockPanelSnapshot(int language) {
    PresetLanguageScope scope(language);
    QWidget area;
    // The same 1275×607 area the pages fill in the view; the panel is given all of it.
    area.resize(1275, 607);
    CLockPanelPage panel(&area);
    panel.setGeometry(area.rect());
    return panel.grab().toImage();
}

QImage RenderMachinePresetSnapshot(int language, int mode) {
    PresetLanguageScope scope(language);
    CMachinePresetDialog dialog(nullptr);
    dialog.SetMode(mode);
    // Shown (off the screen) so that the grid lays out its scroll bars as
    // it does in the program.
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.show();
    // Lets the events queued by show() run, so the layout and scroll bars are settled before the
    // grab.
    QCoreApplication::processEvents();
    const QImage picture = Framed(dialog);
    dialog.hide();
    return picture;
}

bool SavePresetSnapshots(const QString& folder) {
    // The lambda gets a language and a save callback; each stem names one picture, and within a
    // language the renders run in the order listed.
    return SaveInBothLanguages(folder, [](int language, const SaveSnapshot& save) {
        save(RenderNamePromptSnapshot(language, 3), "name-prompt");
        save(RenderScenePickerSnapshot(language, CScenePickerDialog::kLoad), "scene-picker-load");
        save(RenderScenePickerSnapshot(language, CScenePickerDialog::kSave), "scene-picker-save");
        save(RenderPasswordSnapshot(language, CLockPasswordDialog::kLock), "password-lock");
        save(RenderPasswordSnapshot(language, CLockPasswordDialog::kUnlock), "password-unlock");
        save(RenderLockPanelSnapshot(language), "lock-panel");
        save(RenderMachinePresetSnapshot(language, CMachinePresetDialog::kLoad),
             "machine-preset-load");
        save(RenderMachinePresetSnapshot(language, CMachinePresetDialog::kSaveAs),
             "machine-preset-save-as");
        save(RenderMachinePresetSnapshot(language, CMachinePresetDialog::kDelete),
             "machine-preset-delete");
    });
}
