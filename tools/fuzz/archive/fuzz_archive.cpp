// A document's preset archive from untrusted bytes: the load is all or
// nothing, and whatever values it brings must be safe to poll, write back
// into the image and draw.
//
// Only the work an input needs: the model as it stood before the input is
// kept from the last input that changed it (a refused load must leave it
// as it was), and the graph areas are set once, since a load lays out
// every filter it reads for the area it already has. Only channels whose
// settings the input changed are drawn: a channel drawn with the same
// settings before computes the same curve again. Polling stops at the
// first status request: with nothing left to send, every later poll only
// walks the same channels again.
//
// The input is the document in the fuzzer's form (ArchiveInput.h): edits of
// the document a new model stores, or a document spelt out.
#include "model/Archive.h"
#include "model/DataDefine.h"
#include "model/FrameBuilder.h"
#include "model/Globals.h"
#include "model/PresetModel.h"
#include "tools/fuzz/archive/ArchiveInput.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The model as stored; kept in one buffer that later stores reuse.
std::vector<uint8_t> g_Before;

// The model stored into one archive kept for every store, so that no store
// takes fresh pages.
const CArchive& Store(CPresetModel& model) {
    static CArchive ar;
    ar.Rewind();
    model.Serialize(ar);
    return ar;
}

void Keep(CPresetModel& model) {
    const CArchive& ar = Store(model);
    g_Before.assign(ar.Data(), ar.Data() + ar.Size());
}

bool Holds(CPresetModel& model) {
    const CArchive& ar = Store(model);
    return ar.Size() == g_Before.size() && std::memcmp(ar.Data(), g_Before.data(), ar.Size()) == 0;
}

// The settings each channel was last drawn with, as the channel stores them.
std::vector<uint8_t> g_Drawn[kOutputCount + kMusicInputCount];

template <class Channel> void DrawIfChanged(Channel& channel, std::vector<uint8_t>& drawn) {
    static CArchive ar;
    ar.Rewind();
    channel.Serialize(ar);
    if (ar.Size() == drawn.size() && std::memcmp(ar.Data(), drawn.data(), ar.Size()) == 0) return;
    drawn.assign(ar.Data(), ar.Data() + ar.Size());
    channel.UpdateCurve();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CPresetModel* model = [] {
        InitParamModel();
        auto* m = new CPresetModel;
        m->SetOutputGraphRect({0, 0, 900, 300});
        m->SetMusicGraphRect({0, 0, 900, 300});
        Keep(*m);
        return m;
    }();
    static auto* documents = new archivefuzz::DocumentOfInput(g_Before);

    const auto [document, documentSize] = documents->Make(data, size);
    CArchive in(document, documentSize);
    if (!LoadOrRestore(*model, in)) {
        if (!Holds(*model)) std::abort(); // a failed load changed the model
        return 0;
    }
    g_DeviceSynced = 1;
    model->ClearChangeFlags();
    for (int i = 0; i < 40; ++i) {
        const PacketPtr p = model->TakeNextPacket();
        if (p && IsStatusRequest(*p)) break;
    }
    model->WriteAllToImage();
    for (int i = 0; i < kOutputCount; ++i)
        DrawIfChanged(*model->GetOut(i), g_Drawn[i]);
    for (int i = 0; i < kMusicInputCount; ++i)
        DrawIfChanged(*model->GetMusic(i), g_Drawn[kOutputCount + i]);
    g_DeviceSynced = 0;
    Keep(*model);
    return 0;
}
