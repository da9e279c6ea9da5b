/*
 * Draws the equaliser graph and the dynamics curve alone, each into an image, inside a
 * CPictureScope that keeps the language flag, the shared link key table and the model's current
 * output and puts them back when the render returns. The picture sizes come from the pages'
 * dialog-unit templates, converted with the fonts those pages use. SaveGraphSnapshots runs both
 * languages and writes three pictures for each.
 */
#include "tools/screenshot/snapshots/GraphSnapshots.h"

#include "controls/DynamicsGraph.h"
#include "controls/EqGraph.h"
#include "model/Globals.h"
#include "model/LinkKeys.h"
#include "model/PresetModel.h"
#include "platform/DialogUnits.h"

#include <QDir>

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

// The control templates: the output page's graph (Arial 7) and a dynamics
// curve of the system dialog (Arial 8), in dialog units.
constexpr QSize kOutputGraphDlu(792, 203);
constexpr QSize kDynamicsGraphDlu(67, 90);

} // namespace

// The language is read before it is overwritten, and the link keys are copied before a default
// model is built, because building one repoints the table; the saved copy is the state from before
// the scope.
CPictureScope::CPictureScope(int language, CPresetModel* model) : language_(g_LanguageFlag.load()) {
    const LinkKeyTable keys = LinkKeys();
    std::copy(keys.begin(), keys.end(), std::begin(linkKey_));
    g_LanguageFlag = language ? 1 : 0;
    if (!model) own_ = std::make_unique<CPresetModel>();
    model_ = model ? model : own_.get();
    currentOutput_ = model_->Editor().currentOutput;
}

// The order matters: the current output is put back while model_ still points at a live model, the
// own model is dropped next, and only then are the keys written back, so nothing the model's life
// did to the table survives.
CPictureScope::~CPictureScope() {
    model_->Editor().currentOutput = currentOutput_;
    own_.reset();
    LinkKeyTable keys{};
    std::copy(std::begin(linkKey_), std::end(linkKey_), keys.begin());
    SetLinkKeys(keys);
    g_LanguageFlag = language_;
}

QSize OutputGraphSize() {
    return platform::DluToPixels(kOutputGraphDlu, platform::kArial7);
}

QSize DynamicsGraphSize() {
    return platform::DluToPixels(kDynamicsGraphDlu, platform::kArial8);
}

// Any mode other than kModeMusic draws output 0; the attach kind, the channel shown and the mode
// all follow that one test.
QImage RenderEqCurveSnapshot(int language, int mode, int selectedBand, CPresetModel* model) {
    CPictureScope scope(language, model);
    CEqGraph graph;
    graph.resize(OutputGraphSize());
    const bool music = mode == CEqGraph::kModeMusic;
    graph.Attach(scope.Model(), music ? CEqGraph::kAttachMusic : CEqGraph::kAttachOutput);
    if (music)
        graph.ShowMusic(0);
    else
        graph.ShowOutput(0);
    graph.SetMode(music ? CEqGraph::kModeMusic : CEqGraph::kModeOutput);
    graph.Redraw(selectedBand);
    return graph.grab().toImage();
}

// The model and channel are set before GetLevels, so a negative argument keeps the value read from
// the model; for example, limiterLevel -1 leaves the model's limiter level in place.
QImage RenderDynamicsSnapshot(int language, int channel, int limiterLevel, int compressorLevel,
                              int ratio, CPresetModel* model) {
    CPictureScope scope(language, model);
    CDynamicsGraph graph;
    graph.resize(DynamicsGraphSize());
    graph.InitLayout();
    graph.SetMode(CDynamicsGraph::kModeCurve);
    graph.SetData(scope.Model());
    graph.SetChannel(channel);
    dynamics::Levels levels = graph.GetLevels();
    if (limiterLevel >= 0) levels.limiterLevel = limiterLevel;
    if (compressorLevel >= 0) levels.compressorLevel = compressorLevel;
    if (ratio >= 0) levels.ratio = ratio;
    graph.SetLevels(levels);
    return graph.grab().toImage();
}

// Each result is combined with &= rather than returning early, so every picture is still attempted
// after one fails; a folder that cannot be made returns false before anything is drawn.
bool SaveGraphSnapshots(const QString& folder) {
    if (!QDir().mkpath(folder)) return false;
    const QDir dir(folder);
    bool ok = true;
    for (int language : {0, 1}) {
        const QString suffix = language ? QStringLiteral("zh") : QStringLiteral("en");
        // A band selected (1 kHz), and a limiter at +6 dBu over a 4:1
        // compressor from -10 dBu, so the pictures show their parts.
        ok &= RenderEqCurveSnapshot(language, CEqGraph::kModeOutput, 17)
                  .save(dir.filePath(QStringLiteral("eq-curve-%1.png").arg(suffix)));
        ok &= RenderEqCurveSnapshot(language, CEqGraph::kModeMusic, 4)
                  .save(dir.filePath(QStringLiteral("eq-input-%1.png").arg(suffix)));
        ok &= RenderDynamicsSnapshot(language, 0, 360, 200, 31)
                  .save(dir.filePath(QStringLiteral("dynamics-%1.png").arg(suffix)));
    }
    return ok;
}
