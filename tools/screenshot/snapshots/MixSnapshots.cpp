/*
 * Draws the mix page into an image for a chosen language, active source code, current output and
 * device variant. PoseScope makes every global change the page needs and undoes it when it ends,
 * so each render leaves the process as it found it.
 */
#include "tools/screenshot/snapshots/MixSnapshots.h"

#include "model/DataDefine.h"
#include "model/Globals.h"
#include "model/ModelLock.h"
#include "model/PresetModel.h"
#include "pages/input/MixPage.h"
#include "platform/DialogUnits.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>

namespace {

// What posing the page changes, put back when the picture is taken; the
// model given, or one of its own made from the image.
class PoseScope {
public:
    // The active source is read and replaced under one lock, so nothing sees a state between the
    // save and the change; the link keys are saved there too.
    PoseScope(int language, int code, int output, int variant, CPresetModel* given)
        : language_(g_LanguageFlag.load()), variant_(g_DeviceVariant.load()) {
        WithDeviceLock([&]() REQUIRES(g_DeviceLock) {
            code_ = g_DeviceRecords.ActiveSource();
            g_DeviceRecords.SetActiveSource(code);
            std::copy(std::begin(g_LinkKey), std::end(g_LinkKey), keys_.begin());
        });
        g_LanguageFlag = language ? 1 : 0;
        g_DeviceVariant = variant;
        // Without a model, one is built and loaded from the parameter image under the device lock;
        // a given model is used as it is.
        if (!given) {
            own_ = std::make_unique<CPresetModel>();
            WithDeviceLock([&]() REQUIRES(g_DeviceLock) { own_->LoadFromImage(ParamImage(), -1); });
        }
        model_ = given ? given : own_.get();
        output_ = model_->Editor().currentOutput;
        model_->Editor().currentOutput = output;
    }
    // The current output goes back first, while model_ is still valid; the active source and link
    // keys are restored after the own model is dropped.
    ~PoseScope() {
        model_->Editor().currentOutput = output_;
        own_.reset();
        WithDeviceLock([&]() REQUIRES(g_DeviceLock) {
            g_DeviceRecords.SetActiveSource(code_);
            std::copy(keys_.begin(), keys_.end(), std::begin(g_LinkKey));
        });
        g_LanguageFlag = language_;
        g_DeviceVariant = variant_;
    }
    PoseScope(const PoseScope&) = delete;
    PoseScope& operator=(const PoseScope&) = delete;

    CPresetModel* Model() const { return model_; }

private:
    int language_;
    int variant_;
    std::unique_ptr<CPresetModel> own_;
    CPresetModel* model_ = nullptr;
    int output_ = 0;
    uint8_t code_ = 0;
    std::array<int, kOutputCount> keys_{};
};

} // namespace

QSize MixPageSize() {
    // The main view's page area (template 101, Arial 8).
    return platform::DluToPixels(QSize(850, 347), platform::kArial8);
}

// The scope outlives the grab, so the page is drawn with the posed source, and the page is laid
// out for the same code.
QImage RenderMixPageSnapshot(int language, int code, int output, int variant, CPresetModel* model) {
    PoseScope scope(language, code, output, variant, model);
    CMixPage page;
    page.resize(MixPageSize());
    page.SetChannelArray(scope.Model());
    page.Init();
    page.LayoutForInputMode(code);
    return page.grab().toImage();
}

// The folder is not created here; the first picture that fails to save returns false, leaving the
// later ones unwritten.
bool SaveMixPageSnapshots(const QString& folder, CPresetModel* model) {
    QDir dir(folder);
    for (int language : {0, 1}) {
        const char* lang = language ? "zh" : "en";
        const QImage high = RenderMixPageSnapshot(language, 1, 0, 2, model);
        const QImage aux = RenderMixPageSnapshot(language, 3, 0, 1, model);
        if (!high.save(dir.filePath(QStringLiteral("mix-page-%1.png").arg(QLatin1String(lang)))))
            return false;
        if (!aux.save(dir.filePath(QStringLiteral("mix-page-aux-%1.png").arg(QLatin1String(lang)))))
            return false;
    }
    return true;
}
