/*
 * Holds the page's eighteen rows as one constant table and answers every question about it by
 * scanning that table: which row and part a control id names, which rows a device variant has a
 * place for, a row's tooltip, the live, dimmed or hidden state of rows 1..16 for an active source
 * code, and the edits' focus ring. No function keeps state, so they can be called in any order.
 */
#include "pages/input/MixRows.h"

#include <cstddef>
#include <utility>

namespace {

// Template 965: ids, then the template places (dialog units).
// clang-format off
constexpr std::array<MixRowLayout, kMixRowCount> kRows = {{
    {1, "Hi.Level1", "高电平1", "Hi.Level1", "高电平1",
     2818, 2838, 2837, 2930, 2912, 2946, 2962, 2882, 2898, 1182, 120, 161, 213, 53, 49, 52},
    {2, "Hi.Level2", "高电平2", "Hi.Level2", "高电平2",
     2820, 2840, 2839, 2931, 2915, 2954, 2963, 2883, 2899, 1182, 619, 661, 712, 53, 49, 52},
    {3, "Hi.Level3", "高电平3", "Hi.Level3", "高电平3",
     2822, 2842, 2841, 2932, 2916, 2947, 2964, 2884, 2900, 1182, 120, 161, 213, 117, 112, 116},
    {4, "Hi.Level4", "高电平4", "Hi.Level4", "高电平4",
     2824, 2844, 2843, 2933, 2917, 2955, 2965, 2885, 2901, 1182, 619, 661, 712, 117, 112, 116},
    {5, "Hi.Level5", "高电平5", "Hi.Level5", "高电平5",
     2826, 2846, 2845, 2934, 2918, 2948, 2966, 2886, 2902, 1182, 120, 161, 213, 178, 172, 177},
    {6, "Hi.Level6", "高电平6", "Hi.Level6", "高电平6",
     2828, 2848, 2847, 2935, 2919, 2956, 2967, 2887, 2903, 1182, 619, 661, 712, 178, 173, 177},
    {7, "Hi.Level7", "高电平7", "AUX1", "AUX1",
     2830, 2850, 2849, 2936, 2920, 2949, 2968, 2888, 2904, 1182, 120, 161, 213, 429, 425, 428},
    {8, "Hi.Level8", "高电平8", "AUX2", "AUX2",
     2832, 2852, 2851, 2937, 2921, 2957, 2969, 2889, 2905, 1182, 619, 661, 713, 429, 425, 428},
    {9, "Hi.Level9", "高电平9", "AUX3", "AUX3",
     2834, 2854, 2853, 2938, 2922, 2950, 2970, 2890, 2906, 1183, 120, 161, 213, 416, 412, 415},
    {10, "Hi.Level10", "高电平10", "AUX4", "AUX4",
     2836, 2856, 2855, 2939, 2923, 2958, 2971, 2891, 2907, 1183, 619, 661, 713, 416, 412, 415},
    {11, "AUX1", "AUX1", "AUX5", "AUX5",
     2860, 2859, 2858, 2940, 2924, 2951, 2972, 2892, 2908, 1183, 123, 161, 213, 240, 236, 240},
    {12, "AUX2", "AUX2", "AUX6", "AUX6",
     2864, 2863, 2862, 2941, 2925, 2959, 2973, 2893, 2909, 1183, 619, 661, 712, 240, 234, 238},
    {13, "SPDIF-L", "数字左", "SPDIF-L", "数字左",
     2868, 2867, 2866, 2942, 2926, 2952, 2974, 2894, 2910, 1184, 120, 161, 213, 302, 298, 301},
    {14, "SPDIF-R", "数字右", "SPDIF-R", "数字右",
     2872, 2871, 2870, 2943, 2927, 2960, 2975, 2895, 2911, 1184, 619, 661, 712, 302, 298, 301},
    {15, "Bluetooth/Player-L", "蓝牙/播放器-左", "Bluetooth/Player-L", "蓝牙/播放器-左",
     2876, 2875, 2874, 2944, 2928, 2953, 2976, 2896, 2913, 1185, 120, 161, 213, 365, 361, 364},
    {16, "Bluetooth/Player-R", "蓝牙/播放器-右", "Bluetooth/Player-R", "蓝牙/播放器-右",
     2880, 2879, 2878, 2945, 2929, 2961, 2977, 2897, 2914, 1185, 619, 661, 712, 365, 361, 364},
    {17, nullptr, nullptr, nullptr, nullptr,
     2979, 2991, 2978, 2985, 2983, 2987, 2989, 0, 0, 0, 120, 161, 213, 447, 443, 445},
    {18, nullptr, nullptr, nullptr, nullptr,
     2981, 2992, 2980, 2986, 2984, 2988, 2990, 0, 0, 0, 619, 661, 713, 447, 443, 445},
}};
// clang-format on

constexpr std::array<int, 16> kSpareButtons = {2819, 2821, 2823, 2825, 2827, 2829, 2831, 2833,
                                               2835, 2857, 2861, 2865, 2869, 2873, 2877, 2881};

bool InRange(int source, int first, int last) {
    return source >= first && source <= last;
}

// The sources an active source code makes live.
bool IsLive(unsigned code, bool wide, int source) {
    // Examples: code 1 makes sources 1..10 live on a wide variant but only 1..6 on a narrow one;
    // code 3 makes 11..12 live on a wide variant and 7..10 on a narrow one; codes 2 and 5 give the
    // same rows.
    switch (code) {
    case 0:
        return InRange(source, 13, 14);
    case 1:
        return InRange(source, 1, wide ? 10 : 6);
    case 2:
    case 5:
        return InRange(source, 15, 16);
    case 3:
        return wide ? InRange(source, 11, 12) : InRange(source, 7, 10);
    default:
        return false;
    }
}

// A linear search over the 18 edits, giving the row index 0..17, or -1 for an id that is no row's
// edit.
int EditIndex(int editId) {
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (kRows[i].edit == editId) return static_cast<int>(i);
    return -1;
}

} // namespace

const std::array<MixRowLayout, kMixRowCount>& MixRows() {
    return kRows;
}

const MixRowLayout* MixRowOfSource(int source) {
    // Source 1 gives kRows[0]; 0 and 19 fall outside and give null.
    return source >= 1 && source <= kMixRowCount ? &kRows[static_cast<std::size_t>(source - 1)]
                                                 : nullptr;
}

std::array<std::pair<int, MixPart>, 9> MixRowParts(const MixRowLayout& r) {
    return {{{r.edit, MixPart::Edit},
             {r.spin, MixPart::Spin},
             {r.fader, MixPart::Fader},
             {r.greyFader, MixPart::GreyFader},
             {r.valueStatic, MixPart::ValueStatic},
             {r.onOff, MixPart::OnOff},
             {r.indicator, MixPart::Indicator},
             {r.stepDown, MixPart::StepDown},
             {r.stepUp, MixPart::StepUp}}};
}

// Ids of 0 or below return no row at once, so the zero step ids of rows 17 and 18 never match.
// Otherwise the first row and part in table order that carry the id win.
MixControl FindMixControl(int id) {
    if (id <= 0) return {};
    for (const MixRowLayout& r : kRows)
        for (const auto& [partId, part] : MixRowParts(r))
            if (partId == id) return MixControl{r.source, part};
    return {};
}

const std::array<int, 16>& MixSpareButtons() {
    return kSpareButtons;
}

bool WideVariant(int variant) {
    // Only variants 2 and 3 count as wide; every other value, including unknown ones, is narrow.
    return variant == 2 || variant == 3;
}

bool MixRowHasPlace(int source, int variant) {
    // Example: variant 2 gives auxPair 11, so sources 1..6, 11, 12 and 13..16 have a place;
    // variant 0 gives 7 and 8 instead of 11 and 12. Either way that is twelve rows.
    const int auxPair = WideVariant(variant) ? 11 : 7;
    return InRange(source, 1, 6) || InRange(source, 13, 16) ||
           InRange(source, auxPair, auxPair + 1);
}

const char* MixRowName(int source, int chinese, int variant) {
    const MixRowLayout* r = MixRowOfSource(source);
    if (!r) return nullptr;
    // Rows 17 and 18 carry null names in the table, so they yield null on every variant.
    if (WideVariant(variant)) return chinese ? r->nameWideCn : r->nameWideEn;
    return chinese ? r->nameNarrowCn : r->nameNarrowEn;
}

bool MixRowStatesFor(unsigned code, int variant, MixRowStates& out) {
    // For codes 4 and above 5 the function returns false and leaves out untouched, so the caller
    // keeps its previous states.
    if (code == 4 || code > 5) return false;
    const bool wide = WideVariant(variant);
    for (int s = 1; s <= kNamedMixRows; ++s) {
        MixRowState state = MixRowState::Dimmed;
        // On a narrow variant IsLive never makes 11 or 12 live, so those two rows are hidden for
        // every accepted code there. On a wide variant, each row that is not live is dimmed.
        if (IsLive(code, wide, s))
            state = MixRowState::Live;
        else if (!wide && InRange(s, 11, 12))
            state = MixRowState::Hidden;
        out[static_cast<std::size_t>(s - 1)] = state;
    }
    return true;
}

int NextMixEdit(int editId) {
    const int i = EditIndex(editId);
    // The ring wraps: the edit of source 18 (index 17) gives (17 + 1) % 18 = 0, which is the edit
    // of source 1.
    return i < 0 ? 0 : kRows[static_cast<std::size_t>((i + 1) % kMixRowCount)].edit;
}

int PreviousMixEdit(int editId) {
    const int i = EditIndex(editId);
    // Adding kMixRowCount keeps the operand non-negative. For source 1's edit, (0 + 17) % 18 = 17,
    // which is the edit of source 18.
    return i < 0 ? 0 : kRows[static_cast<std::size_t>((i + kMixRowCount - 1) % kMixRowCount)].edit;
}
