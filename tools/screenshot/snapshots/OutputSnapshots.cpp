/*
 * Renders the output page and its phase pop-up offscreen into images in one language, and saves
 * each as a pair of PNGs, English and Chinese. Each render opens a CPictureScope for the language
 * and model and builds its widget against scope.Model(), so the widget reads whichever model the
 * scope supplies; the scope ends when the render returns.
 */
#include "tools/screenshot/snapshots/OutputSnapshots.h"

#include "model/Globals.h"
#include "model/PresetModel.h"
#include "pages/output/OutputPage.h"
#include "pages/output/PhaseSettingsDialog.h"
#include "tools/screenshot/snapshots/GraphSnapshots.h"

#include <QDir>

namespace {

// The view's page area: the pages fill it.
constexpr QSize kPageArea(1275, 607);

} // namespace

QImage RenderOutputPageSnapshot(int language, CPresetModel* model, int output) {
    CPictureScope scope(language, model);
    // Set before the page is built and filled, so RefreshAll draws this output.
    scope.Model()->Editor().currentOutput = output;
    COutputPage page;
    // Sized before filling, so the page lays out as it does in the view's 1275×607 page area.
    page.resize(kPageArea);
    page.SetChannelArray(scope.Model());
    page.FillFilterLists();
    page.RefreshAll();
    return page.grab().toImage();
}

bool SaveOutputPageSnapshots(const QString& folder, CPresetModel* model, int output) {
    if (!QDir().mkpath(folder)) return false;
    const QDir dir(folder);
    bool ok = true;
    for (int language : {0, 1}) {
        const QString suffix = language ? QStringLiteral("zh") : QStringLiteral("en");
        // &= keeps going after a failed save, so the other language is still written; the result
        // is false if either save failed.
        ok &= RenderOutputPageSnapshot(language, model, output)
                  .save(dir.filePath(QStringLiteral("output-page-%1.png").arg(suffix)));
    }
    return ok;
}

QImage RenderPhasePopupSnapshot(int language, CPresetModel* model, int output,
                                const QString& name) {
    CPictureScope scope(language, model);
    CPhaseSettingsDialog dialog;
    // Setup comes before OnInitDialog, so the dialog initialises with this output's data and name.
    dialog.Setup(output, scope.Model()->GetOut(output), name);
    dialog.OnInitDialog();
    dialog.Refresh();
    return dialog.grab().toImage();
}

bool SavePhasePopupSnapshots(const QString& folder, CPresetModel* model, int output,
                             const QString& name) {
    if (!QDir().mkpath(folder)) return false;
    const QDir dir(folder);
    bool ok = true;
    for (int language : {0, 1}) {
        const QString suffix = language ? QStringLiteral("zh") : QStringLiteral("en");
        ok &= RenderPhasePopupSnapshot(language, model, output, name)
                  .save(dir.filePath(QStringLiteral("phase-popup-%1.png").arg(suffix)));
    }
    return ok;
}
