// Compiled, not run (see LockCheck.h): the filters' settings, marks and
// applied frequencies, which the link worker's poller steps and packs under
// the lock, change (and the worker's marks are read) only under it, whatever
// way the code reaches a filter.
#include "model/Equaliser.h"
#include "model/LinkedEdits.h"
#include "model/MusicInput.h"
#include "model/OutputChannel.h"
#include "tests/model/LockCheck.h"

#include <vector>

// A music input's reset, as its step takes it: every band flat at its
// frequency.
#if LUMARA_CASE == 0 || LUMARA_CASE == 1
void ResetInputBands(CMusicInput& in) {
    LUMARA_MAYBE_LOCKED;
    for (int i = 0; i < in.GetBandCount(); ++i)
        in.GetFilter(i)->ResetBand(CEqualiser::MixedBandFreq(i));
}
#endif

// A page's edit of one band.
#if LUMARA_CASE == 0 || LUMARA_CASE == 2
void SetBandGain(COutputChannel& out) {
    LUMARA_MAYBE_LOCKED;
    out.GetFilter(4)->SetGainCode(kGainCodeFlat + 30);
}
#endif

// The poller's step of an applied frequency.
#if LUMARA_CASE == 0 || LUMARA_CASE == 3
void StepFilter(CFilter& f) {
    LUMARA_MAYBE_LOCKED;
    f.StepAppliedFreq(0);
}
#endif

// The mark the poller clears.
#if LUMARA_CASE == 0 || LUMARA_CASE == 4
bool BandMarked(const CMusicInput& in) {
    LUMARA_MAYBE_LOCKED;
    return in.GetFilter(2)->IsChanged() != 0;
}
#endif

// A drag on the graph.
#if LUMARA_CASE == 0 || LUMARA_CASE == 5
int DragBand(CFilter& f) {
    LUMARA_MAYBE_LOCKED;
    return f.Graph().DragHandleTo({200, 40});
}
#endif

// An edit spread over the outputs linked with the one edited.
#if LUMARA_CASE == 0 || LUMARA_CASE == 6
void SpreadGain(const COutputChannel& out, const std::vector<COutputChannel*>& linked) {
    LUMARA_MAYBE_LOCKED;
    CopyBandEdit(out, 4, BandEdit::Gain, 0, linked);
}
#endif
