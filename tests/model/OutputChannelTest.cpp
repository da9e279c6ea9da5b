/*
 * Checks COutputChannel against the default image that LoadedModelTest loads into a fresh
 * CPresetModel before each test. The checks cover writing items back into ParamImage byte for
 * byte, the change marks (which depend on g_DeviceSynced), speaker-type crossover defaults, where
 * each mix level lands, the archive round trip, value texts and the drawn curve. Tests set globals
 * such as g_DeviceSynced and g_LanguageFlag freely, because ResetModelState clears them before the
 * next test. Frames are compared as byte vectors, so a failure prints both sides.
 */
#include "model/Archive.h"
#include "model/OutputTexts.h"
#include "model/PresetModel.h"
#include "tests/model/ModelFixture.h"

#include <array>
#include <functional>
#include <memory>

namespace {

// A null packet becomes an empty vector, so a missing frame fails the size assertions that follow
// instead of being dereferenced.
std::vector<uint8_t> ChannelFrame(const PacketPtr& p) {
    return p ? Bytes(p->GetData(), static_cast<size_t>(p->GetLength())) : std::vector<uint8_t>{};
}

using OutputChannelTest = LoadedModelTest;

} // namespace

// An output block is 36 items of 8 bytes, except the last, which carries 6, so writing covers 35 *
// 8 + 6 = 286 bytes. Pre-filling with 0xCC shows which bytes a writer left alone.
TEST_F(OutputChannelTest, LoadThenWriteReproducesEveryDefaultBlock) {
    std::vector<uint8_t> before(ParamImage(), ParamImage() + kParamBlockSize);
    std::memset(ParamImage() + kOutputBlockOffset, 0xCC, kOutputCount * kOutputBlockSize);
    for (int ch = 0; ch < kOutputCount; ++ch)
        Out(ch).WriteAllItems();
    for (int ch = 0; ch < kOutputCount; ++ch) {
        const uint8_t* want = DefaultOutputBlock(ch);
        for (int item = 0; item < 36; ++item)
            EXPECT_EQ(Bytes(OutputBlock(ch) + 8 * item, item == 35 ? 6 : 8),
                      Bytes(want + 8 * item, item == 35 ? 6 : 8))
                << "output " << ch << " item " << item;
        EXPECT_EQ(Bytes(OutputBlock(ch) + 286, 10), std::vector<uint8_t>(10, 0xCC))
            << "286..295 are not written";
    }
    // Only the bytes before the first output block are compared with the snapshot; the output area
    // itself was overwritten with 0xCC above.
    EXPECT_EQ(Bytes(ParamImage(), kOutputBlockOffset), Bytes(before.data(), kOutputBlockOffset));
}

// For each channel, three values that differ from the image are set. Writing that channel must
// then change something inside its own 286 bytes and nothing anywhere else in the image.
TEST_F(OutputChannelTest, WritingOneChannelTouchesOnlyItsOwnBytes) {
    for (int ch = 0; ch < kOutputCount; ++ch) {
        // Values that differ from the image everywhere the channel writes.
        Out(ch).SetGain(123);
        Out(ch).MixDynamics().SetMixLevel(3, 7);
        Out(ch).GetFilter(4)->SetGainCode(222);
        std::vector<uint8_t> before(ParamImage(), ParamImage() + kParamBlockSize);
        Out(ch).WriteAllItems();
        // The channel's block starts at kOutputBlockOffset plus one block size per channel;
        // channel 2 starts two blocks past the offset.
        const int first = kOutputBlockOffset + kOutputBlockSize * ch;
        for (int i = 0; i < kParamBlockSize; ++i) {
            if (i >= first && i < first + 286) continue;
            ASSERT_EQ(ParamImage()[i], before[static_cast<size_t>(i)])
                << "output " << ch << " wrote byte " << i;
        }
        // Without this check, a writer that wrote nothing would pass the loop above without
        // proving anything.
        EXPECT_NE(Bytes(ParamImage() + first, 286), Bytes(before.data() + first, 286));
    }
}

TEST_F(OutputChannelTest, LoadedDefaults) {
    EXPECT_EQ(Out(0).MixDynamics().GetMixLevel(17), 164);
    EXPECT_EQ(Out(0).MixDynamics().GetMixLevel(18), 1);
    EXPECT_EQ(Out(0).GetName(), "");
    EXPECT_EQ(Out(2).GetSpeakerType(), 7);
    EXPECT_EQ(Out(0).GetHighPass()->GetFreq(), 70);
    EXPECT_EQ(Out(10).GetLowPass()->GetFreq(), 55);
    for (int ch = 0; ch < kOutputCount; ++ch)
        for (int i = 0; i < Out(ch).GetEq().GetCount(); ++i)
            EXPECT_FALSE(Out(ch).GetFilter(i)->IsChanged());
}

// The name is read from bytes 288 to 295 of the block. "46 4C" followed by zeros reads as "FL",
// and a run of only spaces and zeros reads as an empty name.
TEST_F(OutputChannelTest, NameFromTheLockBytes) {
    uint8_t block[kOutputBlockSize];
    std::memcpy(block, DefaultOutputBlock(0), sizeof block);
    std::memcpy(block + 288, Hex("46 4C 00 00 00 00 00 00").data(), 8);
    Out(0).LoadFromImageBlock(block);
    EXPECT_EQ(Out(0).GetName(), "FL");
    std::memcpy(block + 288, Hex("20 00 20 20 20 20 20 00").data(), 8);
    Out(0).LoadFromImageBlock(block);
    EXPECT_EQ(Out(0).GetName(), "");
}

// Each of the 25 speaker types maps to one crossover default. The option field is the high-pass
// drag option; the low-pass option stays 12 for every type, and every slope is 1.
TEST_F(OutputChannelTest, SpeakerTypeCrossoverDefaults) {
    struct Default {
        int high, highFamily, low, lowFamily, option;
    };
    const Default none{20, 1, 20000, 1, 12}, tweeter{3400, 1, 20000, 1, 11},
        mid{600, 1, 1900, 1, 12}, woofer{70, 1, 320, 1, 12}, midTweeter{600, 1, 20000, 1, 12},
        midWoofer{70, 1, 1900, 1, 12}, full{70, 1, 20000, 1, 12}, sub{30, 2, 50, 2, 12};
    const Default table[25] = {
        none,   tweeter,    mid,       woofer, midTweeter, midWoofer, full, tweeter, mid,
        woofer, midTweeter, midWoofer, full,   tweeter,    woofer,    full, tweeter, woofer,
        full,   tweeter,    woofer,    full,   sub,        sub,       sub};
    // The device counts as synchronised, so each SetSpeakerType must leave both pass filters
    // marked as changed.
    g_DeviceSynced = 1;
    for (int type = 0; type < 25; ++type) {
        // Types are spread over the outputs with a modulo, so each output takes several types one
        // after another. Each type must therefore overwrite whatever crossover the previous one
        // left.
        COutputChannel& o = Out(type % kOutputCount);
        o.SetSpeakerType(type);
        const Default& d = table[type];
        EXPECT_EQ(o.GetSpeakerType(), type);
        EXPECT_EQ(o.GetHighPass()->GetFreq(), d.high) << type;
        EXPECT_EQ(o.GetHighPass()->GetFamily(), d.highFamily) << type;
        EXPECT_EQ(o.GetHighPass()->GetSlope(), 1) << type;
        EXPECT_EQ(o.GetLowPass()->GetFreq(), d.low) << type;
        EXPECT_EQ(o.GetLowPass()->GetFamily(), d.lowFamily) << type;
        EXPECT_EQ(o.GetLowPass()->GetSlope(), 1) << type;
        EXPECT_EQ(o.GetHighPass()->GetDragOption(), d.option) << type;
        EXPECT_EQ(o.GetLowPass()->GetDragOption(), 12) << type;
        EXPECT_TRUE(o.GetHighPass()->IsChanged() && o.GetLowPass()->IsChanged()) << type;
    }
    // An unknown type keeps the crossover.
    Out(0).SetSpeakerType(22);
    // Type 22 (sub) first sets a 30 Hz high-pass. Type 200 has no table entry, so the type is
    // stored but the 30 Hz crossover stays.
    Out(0).SetSpeakerType(200);
    EXPECT_EQ(Out(0).GetHighPass()->GetFreq(), 30);
    EXPECT_EQ(Out(0).GetSpeakerType(), 200);
}

TEST_F(OutputChannelTest, KeepCrossoverAndLoadedTypeChangeOnlyTheType) {
    // The frequency stays at the loaded 70 Hz rather than the tweeter's 3400, because this setter
    // keeps the crossover.
    Out(0).SetSpeakerTypeKeepCrossover(7);
    EXPECT_EQ(Out(0).GetSpeakerType(), 7);
    EXPECT_EQ(Out(0).GetHighPass()->GetDragOption(), 11);
    EXPECT_EQ(Out(0).GetHighPass()->GetFreq(), 70);

    // "58 02" is 0x0258 = 600 and the last byte 0x16 is type 22. Type 22 is a sub, yet loading a
    // basic record leaves the 70 Hz high-pass as it was.
    auto rec = Hex("01 00 58 02 00 00 00 16");
    Out(1).LoadBasicRecord(rec.data());
    EXPECT_EQ(Out(1).GetSpeakerType(), 22);
    EXPECT_EQ(Out(1).GetHighPass()->GetFreq(), 70);
}

// Each case names one change and the mark it must raise. The loop checks three things in turn: the
// mark is set while synchronised; it is set again after the marks are cleared and the image
// reloaded; and any further change made while not synchronised clears it.
TEST_F(OutputChannelTest, ChangeMarkRules) {
    struct Case {
        const char* what;
        std::function<void(COutputChannel&)> change;
        std::function<int(COutputChannel&)> mark;
    } cases[] = {
        {"gain", [](COutputChannel& o) { o.SetGain(500); },
         [](COutputChannel& o) { return o.IsBasicDirty(); }},
        {"delay", [](COutputChannel& o) { o.SetDelay(5); },
         [](COutputChannel& o) { return o.IsBasicDirty(); }},
        {"on", [](COutputChannel& o) { o.SetOutputOn(0); },
         [](COutputChannel& o) { return o.IsBasicDirty(); }},
        {"polarity", [](COutputChannel& o) { o.SetPolarity(1); },
         [](COutputChannel& o) { return o.IsBasicDirty(); }},
        {"eq mode", [](COutputChannel& o) { o.SetEqMode(1); },
         [](COutputChannel& o) { return o.IsBasicDirty(); }},
        {"name", [](COutputChannel& o) { o.SetName("X"); },
         [](COutputChannel& o) { return o.IsNameDirty(); }},
        {"mix 5", [](COutputChannel& o) { o.MixDynamics().SetMixLevel(5, 9); },
         [](COutputChannel& o) { return o.MixDynamics().IsMixADirty(); }},
        {"mix 12", [](COutputChannel& o) { o.MixDynamics().SetMixLevel(12, 9); },
         [](COutputChannel& o) { return o.MixDynamics().IsMixBDirty(); }},
        {"mix 17", [](COutputChannel& o) { o.MixDynamics().SetMixLevel(17, 9); },
         [](COutputChannel& o) { return o.MixDynamics().IsDynamicsDirty(); }},
        {"attack", [](COutputChannel& o) { o.MixDynamics().SetAttackTime(3); },
         [](COutputChannel& o) { return o.MixDynamics().IsDynamicsDirty(); }},
        {"release", [](COutputChannel& o) { o.MixDynamics().SetReleaseTime(3); },
         [](COutputChannel& o) { return o.MixDynamics().IsDynamicsDirty(); }},
        {"left off", [](COutputChannel& o) { o.Sources().SetLeftOff(1); },
         [](COutputChannel& o) { return o.Sources().IsChanged(); }},
    };
    for (const Case& c : cases) {
        COutputChannel& o = Out(3);
        g_DeviceSynced = 1;
        c.change(o);
        EXPECT_TRUE(c.mark(o)) << c.what << " while synchronised";
        o.SetAllDirty(0);
        o.SetNameDirty(0);
        // Reloading with -1 restores the values from the image, so the second change differs from
        // the stored value again, just as the first one did.
        model->LoadFromImage(ParamImage(), -1); // back to the same values
        c.change(o);
        ASSERT_TRUE(c.mark(o)) << c.what;
        g_DeviceSynced = 0;
        // Every setter from every case is called here, so whichever mark the current case watches
        // has a change made while unsynchronised.
        o.SetGain(600);
        o.SetName("Y");
        o.MixDynamics().SetMixLevel(5, 50);
        o.MixDynamics().SetMixLevel(12, 50);
        o.MixDynamics().SetMixLevel(17, 50);
        o.MixDynamics().SetAttackTime(11);
        o.MixDynamics().SetReleaseTime(11);
        o.Sources().SetLeftOff(0);
        EXPECT_FALSE(c.mark(o)) << c.what
                                << ": a change while not synchronised clears the pending mark";
        model->LoadFromImage(ParamImage(), -1);
    }
}

// The block offset is 263 plus the source number for every source. Sources 1 to 8 go into item A
// (1 lands at 264, 8 at 271), sources 9 to 16 into item B (9 at 272, 16 at 279), and sources 17
// and 18 into the dynamics item at 280 and 281.
TEST_F(OutputChannelTest, EachSourcesMixLevelIsKeptMarkedAndWrittenWhereItsItemCarriesIt) {
    enum class Item { MixA, MixB, Dynamics };
    struct Case {
        int source;
        Item item;
        int blockOffset;
    } cases[] = {{1, Item::MixA, 264},      {5, Item::MixA, 268},     {8, Item::MixA, 271},
                 {9, Item::MixB, 272},      {12, Item::MixB, 275},    {16, Item::MixB, 279},
                 {17, Item::Dynamics, 280}, {18, Item::Dynamics, 281}};
    g_DeviceSynced = 1;
    COutputChannel& o = Out(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // The marks are cleared first, so only the item holding this source can show a mark.
        o.SetAllDirty(0);
        o.MixDynamics().SetMixLevel(c.source, 0x3C);
        EXPECT_EQ(o.MixDynamics().GetMixLevel(c.source), 0x3C);
        EXPECT_EQ(o.MixDynamics().IsMixADirty() != 0, c.item == Item::MixA);
        EXPECT_EQ(o.MixDynamics().IsMixBDirty() != 0, c.item == Item::MixB);
        EXPECT_EQ(o.MixDynamics().IsDynamicsDirty() != 0, c.item == Item::Dynamics);
        // All three items are written, so the byte is checked no matter which item carries it;
        // only one of them holds the new value.
        o.MixDynamics().WriteMixItemA(0);
        o.MixDynamics().WriteMixItemB(0);
        o.MixDynamics().WriteDynamicsItem(0);
        EXPECT_EQ(OutputBlock(3)[c.blockOffset], 0x3C);
    }
    // No source outside 1..18: nothing kept, nothing marked.
    for (int source : {0, 19, -1}) {
        o.SetAllDirty(0);
        o.MixDynamics().SetMixLevel(source, 0x3C);
        EXPECT_EQ(o.MixDynamics().GetMixLevel(source), 0) << source;
        EXPECT_FALSE(o.MixDynamics().IsMixADirty() || o.MixDynamics().IsMixBDirty() ||
                     o.MixDynamics().IsDynamicsDirty())
            << source;
    }
}

// Setting an equal mix level or attack time raises no mark, but setting an equal gain does. A gain
// of 0 also mutes the channel.
TEST_F(OutputChannelTest, EqualValuesAndMute) {
    g_DeviceSynced = 1;
    Out(0).MixDynamics().SetMixLevel(5, Out(0).MixDynamics().GetMixLevel(5));
    EXPECT_FALSE(Out(0).MixDynamics().IsMixADirty()) << "an equal mix level changes nothing";
    Out(0).MixDynamics().SetAttackTime(Out(0).MixDynamics().GetAttackTime());
    EXPECT_FALSE(Out(0).MixDynamics().IsDynamicsDirty());
    Out(0).SetGain(Out(0).GetGain());
    EXPECT_TRUE(Out(0).IsBasicDirty()) << "an equal gain is still sent";

    Out(0).SetGain(0);
    EXPECT_TRUE(Out(0).IsMuted());
    EXPECT_EQ(Out(0).GetGain(), 0);
    Out(0).WriteBasicItem(0);
    EXPECT_EQ(Bytes(OutputBlock(0) + 250, 2), Hex("00 00"));
    Out(0).SetGain(600);
    EXPECT_FALSE(Out(0).IsMuted());
    Out(0).WriteBasicItem(0);
    // A gain of 600 is stored little-endian at block bytes 250 and 251 as 58 02.
    EXPECT_EQ(Bytes(OutputBlock(0) + 250, 2), Hex("58 02"));
}

// Filters 0 to 30 are the graphic bands, and the high-pass and low-pass are separate filters.
// SetFiltersOption returns 33, one for each filter it reaches. A band gain code of 250 clears the
// all-bypassed result.
TEST_F(OutputChannelTest, EqModeReachesBandsOnlyFiltersOptionReachesAll) {
    Out(0).SetEqMode(1);
    for (int i = 0; i < 31; ++i)
        EXPECT_TRUE(Out(0).GetFilter(i)->IsGraphicEq());
    EXPECT_FALSE(Out(0).GetHighPass()->IsGraphicEq());
    EXPECT_FALSE(Out(0).GetLowPass()->IsGraphicEq());

    EXPECT_EQ(Out(0).SetFiltersOption(1), 33);
    EXPECT_EQ(Out(0).UpdateAllEqBypassed(), 1);
    Out(0).SetFiltersOption(0);
    Out(0).GetFilter(3)->SetGainCode(250);
    EXPECT_EQ(Out(0).UpdateAllEqBypassed(), 0);
}

TEST_F(OutputChannelTest, ChannelIndexSwitchesItsInput) {
    struct Case {
        int index, leftOff, rightOff;
    } cases[] = {{4, 0, 1}, {5, 1, 0}, {6, 1, 1}};
    for (const Case& c : cases) {
        // A fresh channel is used for each index, so the off flags come only from SetChannelIndex
        // and not from any loaded image.
        COutputChannel o;
        o.SetChannelIndex(c.index);
        EXPECT_EQ(o.Sources().GetLeftSourceOff(), c.leftOff) << c.index;
        EXPECT_EQ(o.Sources().GetRightSourceOff(), c.rightOff) << c.index;
    }
    Out(0).Sources().SetLeftOff(1);
    EXPECT_EQ(Out(0).Sources().GetLeftSource(), 0);
    EXPECT_EQ(Out(2).Sources().GetLeftSourceOff(), 0) << "linked outputs are the pages' business";
}

TEST_F(OutputChannelTest, ItemWriters) {
    for (int s = 9; s <= 16; ++s)
        Out(3).MixDynamics().SetMixLevel(s, static_cast<uint8_t>(s));
    // The frame is 24 bytes: a 14-byte head, the 8 levels of sources 9 to 16, and a 2-byte tail
    // that holds the checksum at size minus 2.
    const auto frame = ChannelFrame(Out(3).MixDynamics().WriteMixItemB(1));
    ASSERT_EQ(frame.size(), 24u);
    EXPECT_EQ(Bytes(frame.data() + 7, 3), Hex("04 03 22"));
    EXPECT_EQ(Bytes(frame.data() + 14, 8), Hex("09 0A 0B 0C 0D 0E 0F 10"));

    // Bytes 286 and 287 are pre-set so the check can show that the dynamics item stops at 285. The
    // expected bytes decode as mix 17 = 0xA4 (164, its default), mix 18 = 1, attack 0x0102
    // little-endian, then release 0x0014.
    OutputBlock(3)[286] = 0x5A;
    OutputBlock(3)[287] = 0xA5;
    Out(3).MixDynamics().SetAttackTime(0x0102);
    Out(3).MixDynamics().WriteDynamicsItem(0);
    EXPECT_EQ(Bytes(OutputBlock(3) + 280, 8), Hex("A4 01 02 01 14 00 5A A5"));

    // The name packet is built from the block's name bytes, not from the name held by SetName, so
    // "ignored" never reaches it.
    std::memcpy(OutputBlock(3) + 288, Hex("20 21 31 32 33 34 35 36").data(), 8);
    Out(3).SetName("ignored");
    const auto name = ChannelFrame(Out(3).NameItemPacket());
    EXPECT_EQ(Bytes(name.data() + 14, 8), Hex("20 21 31 32 33 34 35 36"));

    // Index 31 is the first filter past the bands, and -1 is below range; both give a null packet.
    EXPECT_EQ(Out(3).WriteBandItem(31, 31), nullptr) << "only bands go through WriteBandItem";
    EXPECT_EQ(Out(3).WriteBandItem(-1, 0), nullptr);

    // With index 12, writing all items must leave every byte of the image as it was, and the basic
    // item must give a null packet.
    COutputChannel stray; // an index outside 0..11 selects no block
    stray.BuildEq(30, 32, 9, 20, 20000);
    stray.SetChannelIndex(12);
    std::vector<uint8_t> before(ParamImage(), ParamImage() + kParamBlockSize);
    stray.WriteAllItems();
    EXPECT_EQ(stray.WriteBasicItem(1), nullptr);
    EXPECT_EQ(Bytes(ParamImage(), kParamBlockSize), before);
}

TEST_F(OutputChannelTest, CrossoverFromFiltersSendsTargetsAtOnce) {
    g_DeviceSynced = 1;
    // With the device synchronised, the high-pass is still moving up from 20 Hz toward 70. The
    // frame sends the targets 0x0046 = 70 and 0x0140 = 320 with family 1 and slope 1, and sending
    // clears both changed marks.
    Out(5).SetSpeakerType(3); // 70 / 320, high-pass lagging behind from 20 Hz
    const auto frame = ChannelFrame(Out(5).WriteCrossoverFromFilters());
    ASSERT_EQ(frame.size(), 24u);
    EXPECT_EQ(Bytes(frame.data() + 14, 8), Hex("46 00 01 01 40 01 01 01"));
    EXPECT_FALSE(Out(5).GetHighPass()->IsChanged());
    EXPECT_FALSE(Out(5).GetLowPass()->IsChanged());

    Out(5).GetHighPass()->SetFreq(1000, 1);
    // 0x01F4 = 500 and 0x2710 = 10000. Loading replaces the pending 1000 Hz, applies 500 at once
    // without a changed mark, and hands back the same 8 bytes.
    const auto rec = Hex("F4 01 02 03 10 27 02 03");
    Out(5).LoadCrossover(rec.data()); // another output's crossover, taken as it is
    EXPECT_FALSE(Out(5).GetHighPass()->IsChanged());
    EXPECT_EQ(Out(5).GetHighPass()->GetAppliedFreq(), 500);
    const ItemRecord back = Out(5).GetCrossoverRecord();
    EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.end()), rec);
}

TEST_F(OutputChannelTest, TakeCrossoverChangedOnceMoreAfterArrival) {
    g_DeviceSynced = 1;
    // A move from 70 to 100 Hz reports a crossover change once; taking it clears the report.
    Out(0).GetHighPass()->SetFreq(100, 1); // from 70 Hz: within an octave
    EXPECT_TRUE(Out(0).GetEq().TakeCrossoverChanged());
    EXPECT_FALSE(Out(0).GetEq().TakeCrossoverChanged());
}

TEST_F(OutputChannelTest, ArchiveRoundTrip) {
    COutputChannel& o = Out(1);
    o.SetName("Door L");
    o.SetOutputOn(0);
    o.SetPolarity(1);
    o.SetGain(321);
    o.SetDelay(77);
    o.SetSpeakerType(9);
    o.MixDynamics().SetAttackTime(9);
    o.MixDynamics().SetReleaseTime(4);
    o.Sources().SetLeftOff(1);
    o.GetFilter(10)->SetGainCode(290);
    o.MixDynamics().SetMixLevel(2, 33);
    CArchive out;
    o.Serialize(out);

    COutputChannel& p = Out(7);
    // Out(7) is given a different mix level before loading, to show that loading the archive
    // leaves mix levels alone.
    p.MixDynamics().SetMixLevel(2, 66);
    CArchive in(out.Bytes());
    p.Serialize(in);
    EXPECT_FALSE(in.Failed());
    // The position must equal the archive size, so the reader consumed exactly what the writer
    // produced.
    EXPECT_EQ(in.Position(), out.Bytes().size());
    EXPECT_EQ(p.GetName(), "Door L");
    EXPECT_EQ(p.GetOutputOn(), 0);
    EXPECT_EQ(p.GetPolarity(), 1);
    EXPECT_EQ(p.GetGain(), 321);
    EXPECT_EQ(p.GetDelay(), 77);
    EXPECT_EQ(p.GetSpeakerType(), 9);
    EXPECT_EQ(p.MixDynamics().GetAttackTime(), 9);
    EXPECT_EQ(p.MixDynamics().GetReleaseTime(), 4);
    // While the left source is off, it reads as 0.
    EXPECT_EQ(p.Sources().GetLeftSource(), 0);
    EXPECT_EQ(p.Sources().GetLeftSourceOff(), 1);
    EXPECT_EQ(p.GetFilter(10)->GetGainCode(), 290);
    EXPECT_EQ(p.GetHighPass()->GetFreq(), 70);
    EXPECT_EQ(p.MixDynamics().GetMixLevel(2), 66) << "mix levels are not in the archive";
    // name, 2 bytes, 2 words, 5 bytes, 2 words, a dword, 33 filters of 52 bytes
    EXPECT_EQ(out.Bytes().size(), 7 + 2 + 4 + 5 + 4 + 4 + 33u * 52);
}

// A gain of 0 reads -60.0dB and 555 reads -4.5dB, which fits tenths of a dB below 600. Delay is
// not on one scale: 45 reads 4.5ms but 150 reads 60.0ms. Attack codes up to 6 show tenths of a ms
// and 7 or more show whole ms; release codes 6 and 7 have no text.
TEST_F(OutputChannelTest, ValueTexts) {
    COutputChannel& o = Out(0);
    const COutputTexts texts(o);
    const COutputSources& sources = o.Sources();
    o.SetGain(0);
    EXPECT_EQ(texts.GetGainText(), "-60.0dB");
    o.SetGain(555);
    EXPECT_EQ(texts.GetGainText(), "-4.5dB");
    EXPECT_EQ(texts.GetPolarityText(), "Pol+");
    // Language flag 1 switches the polarity text to the other language. The flag is set back to 0
    // so the texts checked after it are in the default language.
    g_LanguageFlag = 1;
    EXPECT_EQ(texts.GetPolarityText(), "正相");
    o.SetPolarity(1);
    EXPECT_EQ(texts.GetPolarityText(), "反相");
    g_LanguageFlag = 0;
    EXPECT_EQ(texts.GetOutputOnText(), "On");
    o.SetDelay(45);
    EXPECT_EQ(texts.GetDelayText(), "4.5ms");
    o.SetDelay(150);
    EXPECT_EQ(texts.GetDelayText(), "60.0ms");
    struct Attack {
        int code;
        const char* text;
    } attacks[] = {{0, "0.3ms"}, {6, "0.9ms"}, {7, "1ms"}, {20, "14ms"}};
    for (const Attack& a : attacks) {
        o.MixDynamics().SetAttackTime(static_cast<int16_t>(a.code));
        EXPECT_EQ(texts.GetAttackText(), a.text);
    }
    const char* releases[] = {"Atk * 2",  "Atk * 4",  "Atk * 6", "Atk * 8",
                              "Atk * 16", "Atk * 32", "",        ""};
    for (int r = 0; r < 8; ++r) {
        o.MixDynamics().SetReleaseTime(static_cast<int16_t>(r));
        EXPECT_EQ(texts.GetReleaseText(), releases[r]) << r;
    }
    EXPECT_EQ(sources.GetLeftSourceText(), "1%");
    EXPECT_EQ(sources.GetRightSourceText(), "0%");
    EXPECT_EQ(sources.GetPercentTextE(), "80%");
    EXPECT_EQ(sources.GetPercentTextC(), "50%");
    EXPECT_EQ(sources.GetPercentTextD(), "40%");
    EXPECT_EQ(sources.GetRatioText(), "50%:50%");
    EXPECT_EQ(sources.GetLeftSwitchText(), "ON");
    EXPECT_EQ(sources.GetRightSwitchText(), "ON") << "right source byte 50 reads as on";
    EXPECT_EQ(sources.GetSwitchBitText(4), "On");
    EXPECT_EQ(sources.GetSwitchBitText(0), "OFF");
    EXPECT_EQ(sources.GetSwitchBitText(5), "");
    EXPECT_EQ(texts.GetEmptyTextB(), "");
}

TEST_F(OutputChannelTest, CopyEqFromTakesModeAndBands) {
    Out(1).SetEqMode(1);
    Out(1).GetFilter(6)->SetGainCode(260);
    Out(0).SetGain(0);
    // The copy takes the EQ mode and the band gains, but not the gain, so Out(0) stays muted.
    Out(0).CopyEqFrom(Out(1));
    EXPECT_EQ(Out(0).GetEqMode(), 1);
    EXPECT_TRUE(Out(0).GetFilter(6)->IsGraphicEq());
    EXPECT_EQ(Out(0).GetFilter(6)->GetGainCode(), 260);
    EXPECT_TRUE(Out(0).IsMuted());
}

TEST_F(OutputChannelTest, CurveFollowsTheGraphRect) {
    model->SetOutputGraphRect({0, 0, 900, 300});
    Out(0).UpdateCurve();
    const CChannelCurve& c = Out(0).GetCurve();
    // The curve's zero-dB line is 10 pixels below GainToGraphY(0, 300), and real point 240 is the
    // 20 kHz end, 40 pixels past FreqToGraphXExact(20000, 900).
    EXPECT_EQ(c.GetOffset(), GainToGraphY(0, 300) + 10);
    EXPECT_EQ(c.GetPoints()[0].y, 150);
    EXPECT_NEAR(c.GetRealPoints()[240].y, c.GetOffset(), 0.05)
        << "the 70 Hz high-pass leaves 20 kHz at 0 dB";
    EXPECT_GT(c.GetRealPoints()[0].y, c.GetOffset() + 5) << "and cuts 20 Hz";
    EXPECT_FLOAT_EQ(c.GetRealPoints()[240].x,
                    static_cast<float>(FreqToGraphXExact(20000, 900) + 40));
}
