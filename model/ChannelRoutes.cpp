/*
 * Builds the channels of the three route kinds in channel order: one microphone, four music inputs
 * and twelve outputs. Each channel gets its name, curve colours, channel index and equaliser. Each
 * output also takes its speaker type from the bytes handed in, indexed by output number.
 */
#include "model/ChannelRoutes.h"

#include "model/DataDefine.h"
#include "model/SpeakerTypes.h"

CMicRoute::CMicRoute() {
    CMicInput& mic = Add();
    mic.SetName("Mic 1");
    mic.SetCurveColor(g_MicCurveColor);
    mic.SetCurveGdiColor(g_MicCurveArgb);
    mic.SetChannelIndex(0);
    mic.BuildEq(8, 10, 20000);
}

CMusicRoute::CMusicRoute() {
    static const char* const names[kMusicInputCount] = {"Music 1", "Music 2", "Music 3", "Music 4"};
    for (int i = 0; i < kMusicInputCount; ++i) {
        CMusicInput& in = Add();
        in.SetDefaultName(names[i]);
        in.SetCurveColor(g_MusicCurveColor[i]);
        in.SetCurveGdiColor(g_MusicCurveArgb[i]);
        // Only music input 0 gets a gain of 450; inputs 1..3 get a spare value of 0 instead.
        if (i == 0)
            in.SetGain(450);
        else
            in.SetSpareValue(0);
        in.SetChannelIndex(i);
        // Unlike the microphone's equaliser, which is built with 8 and 10, the music inputs'
        // equalisers are built with 30 and 32.
        in.BuildEq(30, 32, 20000);
    }
}

static_assert(kOutputCount == kTypedOutputCount, "a type byte for every output");

COutputRoute::COutputRoute(const OutputTypeBytes& types) {
    static const char* const names[6] = {"FL", "FR", "SL", "SR", "Center", "ULF"};
    static const int highPassOptions[kOutputCount] = {11, 10, 9, 11, 10, 9, 9, 9, 9, 9, 9, 9};
    // The guard is held across the whole loop, so every SetSpeakerType call runs under it.
    DeviceLockGuard lock(g_DeviceLock); // the speaker type sets the crossover's filters
    for (int i = 0; i < kOutputCount; ++i) {
        COutputChannel& out = Add();
        out.SetCurveColor(g_OutCurveColor[i]);
        out.SetCurveGdiColor(g_OutCurveArgb[i]);
        // names has six entries, so outputs 6..11 get no name here.
        if (i < 6) out.SetName(names[i]);
        // highPassOptions has one entry per output, so index i stays in range for all twelve.
        out.BuildEq(30, 32, highPassOptions[i], 20, 20000);
        out.SetSpeakerType(types[static_cast<size_t>(i)]);
        out.SetChannelIndex(i);
    }
}
