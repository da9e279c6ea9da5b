// Reading typed text back into a value: the examples the field must keep,
// every shown value reading back to its own code, and hostile text.
#include "controls/core/NumValue.h"
#include "tests/controls/NumStates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>

using numfield::CommitResult;
using numfield::Reading;
using numfield::State;

namespace {

std::string Text(const State& s, int v, bool chinese = false) {
    return numfield::Format(s, v, chinese).value_or("<none>");
}

} // namespace

// A typed number is read whole, exponent and all; spaces around it and a unit
// word after it are allowed; a text that holds no number, or a number that
// goes on, is none.
TEST(NumRead, ATypedNumberIsReadWholeOrNotAtAll) {
    // Overflowing texts such as "1e400" or 400 nines are expected to read as infinity with their
    // sign rather than as no number, while the spelled-out words "inf" and "nan" are refused.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // An expected value of nullopt means the text holds no single number.
    struct Case {
        std::string text;
        std::optional<double> expected;
    } cases[] = {
        {" 12.5dB", 12.5},
        {"-0.3ms", -0.3},
        {"+4", 4},
        {".5", 0.5},
        {"5.", 5},
        {"  5 ", 5},
        {"\t\n7", 7},
        {"42Hz", 42},
        {"12 dB", 12},
        {"12abc", 12},
        {"360°", 360},
        {"1.000毫秒", 1},
        {"3.9", 3.9},
        {"1e3", 1000},
        {"1e9", 1e9},
        {"-1e9", -1e9},
        {"1e-3", 0.001},
        {"2E-2x", 0.02},
        {"1e-400", 0},
        {"000000000000000000000001.25", 1.25},
        {"99999999999", 99999999999.0},
        {"1e400", kInf},
        {"-99999e999", -kInf},
        {std::string(400, '9'), kInf},
        {"-" + std::string(400, '9'), -kInf},
        // No number, or more than one.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"abc", std::nullopt},
        {"x", std::nullopt},
        {"--5", std::nullopt},
        {"+-3", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"nan", std::nullopt},
        {"1.5.2", std::nullopt},
        {"1,5", std::nullopt},
        {"0x10", std::nullopt},
        {"0x1A", std::nullopt},
        {"12-3", std::nullopt},
        {"12abc3", std::nullopt},
        {"1e9e9", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
    };
    // EXPECT_EQ on optional<double> compares exactly, so each text must read to the same double as
    // the literal beside it; the text is printed with any failure.
    for (const Case& c : cases)
        EXPECT_EQ(numfield::ReadNumber(c.text), c.expected) << c.text;
}

// One rule for every numeric field: the number read whole, then limited to
// the field's range ("1e9" is the top of a frequency, "-1e9" the bottom of a
// gain); a text that is no number is refused: the value stays, the field
// shows it again and the page hears nothing.
TEST(NumRead, EveryFieldReadsTheWholeNumberIntoItsRangeOrRefusesTheText) {
    // Frequency codes are the hertz themselves here: "1e3" is expected at code 1000, and "12abc"
    // (12 Hz) is raised to the bottom code 20.
    const State frequency = S(8, 20, 20000);   // Hz, from 1000 Hz
    // Worked from the table: 5 dB is expected at code 170 and 12 dB at 240, the top; "1e-3" stays
    // at 120, the 0 dB code.
    const State gain = S(10, 0, 240, 0.1, 12); // -12..12 dB, from 0 dB
    // The table gives 48 codes per millisecond: "12abc" is 12 × 48 = 576 and "  5 " is 5 × 48 =
    // 240, while "1e-3" (0.048 of a code) is expected at 0.
    const State delay = S(0, 0, 720);          // 0..15 ms, from 1 ms
    // Each code is two degrees above code 20: "12abc" (12°) is expected at 26 and "90°" elsewhere
    // at 65.
    const State phase = S(34, 20, 200);        // 0..360°, from 0°
    const State mix = S(33, 0, 100);           // from 50
    // Q codes run the other way: bigger numbers give smaller codes, so "1e9" lands on 0, "-1e9" on
    // 295, "12abc" on 7 and "  5 " on 24.
    const State q = S(11, 0, 295);             // from code 100
    struct Field {
        const char* name;
        State state;
        // The code the field holds before the commit; a refused text must leave exactly this
        // value.
        int current;
    } fields[] = {{"frequency", frequency, 1000}, {"gain", gain, 120}, {"delay", delay, 48},
                  {"phase", phase, 20},           {"mix", mix, 50},    {"Q", q, 100}};
    // Four hundred nines overflow a double, so they are expected to land on the same range ends as
    // "1e9" and "-1e9".
    const std::string nines(400, '9');
    struct Case {
        std::string text;
        // The six columns follow the order of fields[], because the loop below pairs them by
        // index.
        std::optional<int> frequency, gain, delay, phase, mix, q; // nullopt: refused
    } cases[] = {
        {"1e9", 20000, 240, 720, 200, 100, 0},
        {"-1e9", 20, 0, 0, 20, 0, 295},
        {"1e3", 1000, 240, 720, 200, 100, 0},
        {"12abc", 20, 240, 576, 26, 12, 7},
        {"  5 ", 20, 170, 240, 22, 5, 24},
        {"1e-3", 20, 120, 0, 20, 0, 295},
        {nines, 20000, 240, 720, 200, 100, 0},
        {"-" + nines, 20, 0, 0, 20, 0, 295},
        {"1.5.2", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {"0x10", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {"inf", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Built in the same order as fields[], so want[f] belongs to fields[f].
        const std::optional<int> want[] = {c.frequency, c.gain, c.delay, c.phase, c.mix, c.q};
        for (size_t f = 0; f < std::size(fields); ++f) {
            const Field& field = fields[f];
            // Only the first 20 characters go into the trace, which keeps the 400-digit cases
            // readable.
            SCOPED_TRACE(std::string(field.name) + " \"" + c.text.substr(0, 20) + "\"");
            const CommitResult r = numfield::Commit(field.state, field.current, c.text, true);
            // An accepted text is both stored and reported; a refused one is neither, and value
            // falls back to the field's current code.
            EXPECT_EQ(r.store, want[f].has_value());
            EXPECT_EQ(r.value, want[f].value_or(field.current));
            EXPECT_TRUE(r.format); // the field shows the value it keeps
            EXPECT_EQ(r.notify, want[f].has_value());
            // The quiet reading refuses the same texts and keeps values
            // outside its window.
            const numfield::ReadResult q = numfield::ReadText(field.state, c.text, Reading::Quiet);
            EXPECT_EQ(q.refused, !want[f].has_value());
            // The quiet reading may hold no value for a text it can read but whose number falls
            // outside its window, so the value is compared only when present.
            if (q.value) {
                EXPECT_EQ(q.value, want[f]);
            }
        }
    }
}

// The expected braces follow CommitResult's member order, used here as store, value, format,
// notify; modified says whether the user edited the text.
struct CommitCase {
    const char* what;
    State state;
    int current;
    const char* text;
    bool modified;
    CommitResult expected;
};

// Worked case "ms 0.104": 0.104 × 48 = 4.992, expected at 5, so the reading rounds to the nearest
// code. The rows show that a store can happen without a notify and the reverse ("frequency OFF" is
// not stored but still notifies), and that with modified false only frequency fields store, and
// then without reformatting or notifying.
TEST(NumRead, CommitOnFocusLoss) {
    const CommitCase cases[] = {
        // The examples of the field's behaviour.
        {"ms 0.104", S(0, 0, 720), 0, "0.104", true, {true, 5, true, true}},
        {"ms above 15", S(0, 0, 720), 0, "16", true, {true, 720, true, true}},
        {"ms negative", S(0, 0, 720), 9, "-1", true, {true, 0, true, true}},
        {"cm at 15 ms", S(1, 0, 720), 0, "519", true, {true, 720, true, true}},
        {"cm beyond 15 ms", S(1, 0, 720), 0, "1000", true, {true, 720, true, true}},
        {"inch at 15 ms", S(2, 0, 720), 0, "205", true, {true, 720, true, true}},
        {"short time 0.5", S(5, 0, 206), 0, "0.5", true, {true, 2, true, true}},
        {"short time 250", S(5, 0, 206), 0, "250", true, {true, 206, true, true}},
        {"short time 0.95 keeps", S(5, 0, 206), 9, "0.95", true, {false, 9, true, true}},
        {"threshold OFF", S(23, -60, 0, 1, 0), -3, "OFF", true, {true, -60, true, true}},
        {"threshold 关闭", S(23, -60, 0, 1, 0), -3, "关闭", true, {true, -60, true, true}},
        {"gain OFF", S(25, 0, 66, 1, 60), 60, "OFF", true, {true, 0, true, true}},
        {"ratio has no reading", S(40, 1, 191), 16, "3", true, {false, 16, true, false}},
        {"phase", S(34, 20, 200), 20, "90°", true, {true, 65, true, true}},
        {"phase beyond 360", S(34, 20, 200), 20, "720", true, {true, 200, true, true}},
        // Shown values that a truncating reading stored one code low.
        {"level -59.7", S(23, 0, 600, 0.1, 60), 0, "-59.7dB", true, {true, 3, true, true}},
        {"limiter 0.6 ms", S(5, 0, 206), 0, "0.6ms", true, {true, 3, true, true}},
        {"limiter 0.9 ms", S(5, 0, 206), 0, "0.9ms", true, {true, 6, true, true}},
        {"Q shown with two decimals", S(11, 0, 295), 50, "28.85", true, {true, 0, true, true}},
        {"hundredths 0.29", S(14, 0, 100), 0, "0.29", true, {true, 29, true, true}},
        // An unedited field: frequencies store what they show, the rest wait.
        {"unedited level", S(23, 0, 600, 0.1, 60), 3, "-50.0dB", false, {false, 3, false, false}},
        {"unedited delay", S(0, 0, 720), 3, "1.000", false, {false, 3, false, false}},
        {"unedited frequency", S(8, 20, 20000), 1000, "1000Hz", false, {true, 1000, false, false}},
        {"frequency limited", S(8, 20, 20000), 1000, "25000", true, {true, 20000, true, true}},
        {"frequency OFF", S(8, 20, 20000), 1000, "OFF", true, {false, 1000, true, true}},
        // No number: refused, the value kept and shown again.
        {"no number", S(6, 50, 5000, 0, 0, "ms"), 100, "abc", true, {false, 100, true, false}},
        {"mix level", S(33, 0, 100), 10, "250", true, {true, 100, true, true}},
        {"temperature has no reading", S(12, 0, 200), 75, "30", true, {false, 75, true, false}},
        {"voltage OFF", S(32, 0, 420, 0.1, 30), 0, "OFF", true, {true, 420, true, true}},
        // "OFF" reads back to the code that shows it in any range.
        {"noise gate OFF", S(23, 0, 100, 1, 120), 50, "OFF", true, {true, 0, true, true}},
        {"level OFF at the top", S(30, 0, 360, 0.1, 30), 5, "关闭", true, {true, 360, true, true}},
        {"voltage zero", S(32, 0, 420, 0.1, 30), 300, "0", true, {true, 0, true, true}},
        {"voltage negative", S(32, 0, 420, 0.1, 30), 300, "-2", true, {true, 0, true, true}},
    };
    for (const CommitCase& c : cases) {
        const CommitResult r = numfield::Commit(c.state, c.current, c.text, c.modified);
        EXPECT_EQ(r.store, c.expected.store) << c.what;
        EXPECT_EQ(r.value, c.expected.value) << c.what;
        EXPECT_EQ(r.format, c.expected.format) << c.what;
        EXPECT_EQ(r.notify, c.expected.notify) << c.what;
    }
}

// Three outcomes are checked: readable false means the field type has no quiet reading at all
// (voltage, ratio); readable with no value means the number lies outside the window; and some
// states ("level limited", "phase") clamp to their end instead.
TEST(NumRead, QuietReadingLeavesValuesOutsideItsWindowAlone) {
    struct Case {
        const char* what;
        State state;
        const char* text;
        bool readable;
        std::optional<int> value;
    } cases[] = {
        {"ms above 15", S(0, 0, 720), "16", true, std::nullopt},
        {"ms at 15", S(0, 0, 720), "15", true, 720},
        {"ms 0.104", S(0, 0, 720), "0.104", true, 5},
        {"cm beyond", S(1, 0, 720), "600", true, std::nullopt},
        {"short time beyond", S(5, 0, 206), "250", true, std::nullopt},
        {"frequency beyond", S(4, 0, 20000), "30000", true, std::nullopt},
        {"frequency", S(4, 0, 20000), "1234", true, 1234},
        {"Q beyond", S(11, 0, 295), "40", true, std::nullopt},
        {"level limited", S(10, 80, 320, 0.1, 20), "30", true, 320},
        {"phase", S(34, 20, 200), "1000", true, 200},
        {"voltage has none", S(32, 0, 420, 0.1, 30), "1", false, std::nullopt},
        {"ratio has none", S(40, 1, 191), "1", false, std::nullopt},
    };
    for (const auto& c : cases) {
        const numfield::ReadResult r = numfield::ReadText(c.state, c.text, Reading::Quiet);
        EXPECT_EQ(r.readable, c.readable) << c.what;
        EXPECT_EQ(r.value, c.value) << c.what;
    }
}

// Every code of a field, shown and read back, gives a code that shows the
// same text; where no two codes share a text that is the code itself.
struct RoundTripCase {
    State state;
    bool chinese;
    bool oneTextPerCode; // false where the shown unit is coarser than a code
};

// Each case walks every code of its range; a code whose text reads back to another code is allowed
// only when oneTextPerCode is false, and even then both codes must show the same text.
TEST(NumRead, EveryShownValueReadsBackToItsOwnCode) {
    const RoundTripCase cases[] = {
        {S(0, 0, 720), false, true},
        {S(0, 0, 720, 0, 0, "x"), true, true},
        {S(19, 0, 720), false, true},
        {S(1, 0, 720, 0, 0, "x"), false, false},
        {S(1, 0, 720, 0, 0, "x"), true, false},
        {S(2, 0, 720, 0, 0, "x"), false, false},
        {S(3, 0, 240, 0.1), false, true},
        {S(3, 0, 240, 0.5), false, true},
        {S(3, 0, 241, 0.1), false, true},
        {S(4, 0, 20000), false, true},
        {S(5, 0, 206), false, true},
        {S(6, 50, 5000, 0, 0, "ms"), false, true},
        {S(7, 0, 295, 0.01), false, true},
        {S(8, 20, 20000), false, true},
        {S(9, 20, 19000), false, true},
        {S(10, 80, 320, 0.1, 20), false, true},
        {S(11, 0, 295), false, true},
        {S(13, 0, 100, 1), false, true},
        {S(13, 0, 50, 2), false, true},
        {S(13, 0, 200, 0.5), false, false},
        {S(14, -500, 500), false, true},
        {S(15, 0, 100), false, true},
        {S(16, 0, 12000), false, true},
        {S(17, 0, 5000), false, true},
        {S(18, 0, 5000), false, true},
        {S(20, 0, 100, 1, 0, "s"), false, true},
        {S(21, -500, 500), false, true},
        {S(22, 0, 100), false, true},
        {S(23, 0, 600, 0.1, 60), false, true},
        {S(23, 0, 600, 0.1, 60), true, true},
        {S(23, 0, 100, 1, 120), false, true},
        {S(23, -60, 0, 1, 0), false, true},
        {S(23, 0, 100, 1, 120, "dBu"), false, true},
        {S(24, 0, 420, 0.1, 30), false, true},
        {S(25, 0, 66, 1, 60), true, true},
        {S(25, 0, 60, 1, 60), false, true},
        {S(26, 0, 66, 1, 60), false, true},
        {S(27, 0, 40, 1), false, true},
        {S(28, 20, 1000), false, true},
        {S(29, 5000, 20000), false, true},
        {S(30, 0, 420, 0.1, 30), true, true},
        {S(32, 150, 420, 0.1, 30), false, true},
        {S(32, 150, 420, 0.1, 30), true, true},
        {S(33, 0, 100), false, true},
        {S(34, 20, 200), false, true},
        {S(38, 0, 100, 1, 100, "%"), false, true},
        {S(38, 0, 100, 1, 100), false, true},
    };
    for (const RoundTripCase& c : cases) {
        const std::string what = "type " + std::to_string(c.state.type) + " range " +
                                 std::to_string(c.state.minimum) + ".." +
                                 std::to_string(c.state.maximum);
        // Collects the distinct shown texts, to count them against the number of codes after the
        // walk.
        std::set<std::string> texts;
        // The walk stops after five failures, so one broken mapping reports a few codes rather
        // than hundreds.
        int failures = 0;
        for (int code = c.state.minimum; code <= c.state.maximum && failures < 5; ++code) {
            const std::string shown = Text(c.state, code, c.chinese);
            texts.insert(shown);
            // Committing from the minimum, the text must still be stored even when it names the
            // minimum itself.
            const CommitResult r = numfield::Commit(c.state, c.state.minimum, shown, true);
            ASSERT_TRUE(r.store) << what << " code " << code << " text " << shown;
            const std::string again = Text(c.state, r.value, c.chinese);
            if (again != shown || (c.oneTextPerCode && r.value != code)) {
                ++failures;
                ADD_FAILURE() << what << ": code " << code << " shows \"" << shown
                              << "\", reads back as " << r.value << " showing \"" << again << "\"";
            }
            // The quiet reading (a page asking for the value) agrees.
            const numfield::ReadResult q = numfield::ReadText(c.state, shown, Reading::Quiet);
            // Only a readable quiet result is compared; -99999 is used only for printing when it
            // has no value.
            if (q.readable && q.value != r.value) {
                ++failures;
                ADD_FAILURE() << what << ": code " << code << " quietly reads as "
                              << q.value.value_or(-99999);
            }
        }
        // The range is inclusive, so 0..720 has 721 codes.
        const size_t codes = static_cast<size_t>(c.state.maximum - c.state.minimum + 1);
        // The number of distinct texts equals the number of codes exactly when every code has its
        // own text.
        EXPECT_EQ(texts.size() == codes, c.oneTextPerCode) << what;
    }
}

// Whatever the text and field type, any value that is stored or read quietly must stay within the
// state's minimum and maximum.
TEST(NumRead, HostileTextStaysInsideTheRange) {
    const char* texts[] = {"",
                           "nan",
                           "-nan",
                           "inf",
                           "-inf",
                           "1e999",
                           "-1e999",
                           "0x7fffffff",
                           "99999999999999999999",
                           "-99999999999999999999",
                           "OFF",
                           "关闭",
                           "\xff\xfe",
                           "1e-999",
                           "--5",
                           ".",
                           "360°",
                           "+-3",
                           "   ",
                           "1.7976931348623157e308"};
    // The loop takes -1 and kTypeCount too, as well as every type between them.
    for (int type = -1; type <= numfield::kTypeCount; ++type) {
        // The four states include a range whose ends are equal and one with a negative step.
        for (const State& base : {S(type, 0, 720, 0.1, 60), S(type, 20, 200, 1, 20),
                                  S(type, 5, 5, 0, 0), S(type, -100, 100, -0.5, 3)}) {
            for (const char* t : texts) {
                const CommitResult r = numfield::Commit(base, base.minimum, t, true);
                // A refused text stores nothing, so only stored values are checked against the
                // range.
                if (r.store) {
                    EXPECT_GE(r.value, base.minimum) << "type " << type << " text " << t;
                    EXPECT_LE(r.value, base.maximum) << "type " << type << " text " << t;
                }
                const numfield::ReadResult q = numfield::ReadText(base, t, Reading::Quiet);
                if (q.value) {
                    EXPECT_GE(*q.value, base.minimum) << "type " << type << " text " << t;
                    EXPECT_LE(*q.value, base.maximum) << "type " << type << " text " << t;
                }
            }
        }
    }
}
