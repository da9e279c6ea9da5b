// The input page and the level and delay page with the device's data
// (nothing in the main window opens them).
// Before any Qt header: Qt's "slots" keyword would take the groups' member name.
#include "model/DeviceRecords.h"
#include "model/Globals.h"
#include "model/ModelLock.h"
#include "model/MusicInput.h"
#include "model/OutputChannel.h"
#include "model/PresetModel.h"
#include "model/SpeakerGroups.h"
#include "pages/input/InputPage.h"
#include "pages/leveldelay/LevelDelayPage.h"
#include "tests/app/ViewSeam.h"
#include "tests/link/MasterReply.h"
#include "tools/screenshot/gallery/Gallery.h"

namespace {

const ShotRegistration kInputPage("input-page", [](Gallery& g) {
    auto* page = new CInputPage;
    page->SetHosts(&g.View(), &g.View().Sources(), &g.View().Inputs(), &g.View(),
                   &SessionOf(g.View()).UserMaster());
    page->SetDataModel(g.View().Data());
    page->ApplyModeAndSource(0);
    page->show();
    g.Settle();
    return Pose{page, {}, {}, [page] { delete page; }};
});

} // namespace

namespace {

// The level and delay page with the device's levels, delays and lamps.
Pose LevelDelayPage(Gallery& g) {
    auto* page = new CLevelDelayPage;
    page->SetView(&g.View());
    page->SetMaster(&SessionOf(g.View()).UserMaster());
    page->SetChannelArray(g.View().Data());
    CPresetModel& data = *g.View().Data();
    data.SpeakerGroups().Analyse(data.SpeakerTypes());
    page->Refresh();
    page->UpdateInputArea();
    page->UpdateLamps();
    page->show();
    g.Settle();
    return Pose{page, {}, {}, [page] { delete page; }};
}

const ShotRegistration kLevelDelayPage("level-delay-page", LevelDelayPage);

// The levels of the shown music inputs (1 and 3) and of outputs 1 to 4, as
// the page shows data from the device: nothing to send, so the data keeps its
// name. Returns the levels they had.
struct PageLevels {
    int master;
    int inputs[2];
    int outputs[4];
};
constexpr int kShownInputs[2] = {1, 3};

PageLevels ShowLevels(Gallery& g, const PageLevels& levels) {
    CPresetModel& data = *g.View().Data();
    PageLevels before{};
    WithDeviceLock([&]() REQUIRES(g_DeviceLock) {
        for (int i = 0; i < 2; ++i) {
            CMusicInput* in = data.GetMusic(kShownInputs[i]);
            const int dirty = in->IsBasicDirty();
            before.inputs[i] = in->GetGain();
            in->SetGain(levels.inputs[i]);
            in->SetBasicDirty(dirty);
        }
        for (int o = 0; o < 4; ++o) {
            COutputChannel* out = data.GetOut(o);
            const int dirty = out->IsBasicDirty();
            before.outputs[o] = out->GetGain();
            out->SetGain(static_cast<int16_t>(levels.outputs[o]));
            out->SetBasicDirty(dirty);
        }
    });
    // The master's volume as the device's reply brings it: a load of the
    // record through its owner, which sends nothing.
    MasterRecord master = g_DeviceRecords.Master();
    before.master = GetS16(master.data());
    PutU16(master.data(), static_cast<unsigned>(levels.master));
    TakeMasterAsTheDeviceReplies(master);
    return before;
}

// The widest levels, with the sign, and the narrowest: the master at -59 dB,
// the inputs at -59.9 and -25.5 dB, the outputs at -59.9 dB, off, -10.0 and
// 0.0 dB. Everything is put back.
const ShotRegistration kLevelDelayLevels("level-delay-page-levels", [](Gallery& g) {
    const PageLevels kept = ShowLevels(g, {1, {1, 345}, {1, 0, 500, 600}});
    Pose pose = LevelDelayPage(g);
    pose.undo = [&g, kept, leave = pose.undo] {
        leave();
        ShowLevels(g, kept);
    };
    return pose;
});

} // namespace
