/*
 * Turns device values into text, and typed text back into values, for each value type. Format
 * switches on the type and builds the text from the value, scale, offset, unit and temperature; a
 * few types first limit the value to the range. ReadText parses the whole typed number once with
 * ReadNumber, lets the type's case map it to a code, limits that code to [minimum, maximum], and
 * marks the result refused when the text held no number. Commit runs the commit reading and
 * decides whether to store, reformat and notify. Quiet readings skip numbers outside the shown
 * window where a commit would limit them.
 */
#include "controls/core/NumValue.h"

#include "model/ValueScale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace numfield {

namespace {

constexpr const char* kOffEn = "OFF";
constexpr const char* kOffCn = "关闭";

// Speeds of sound of the distance types at temperature code t.
double Speed331(int t) {
    // Temperature code t is degrees Celsius + 50: code 75 (25 °C) gives 331 + 0.6 x 25 = 346 m/s.
    return 331.0 + 0.6 * (t - 50);
}
double Speed3314(int t) {
    // Same slope from 331.4: code 75 gives 346.4 m/s.
    return 331.4 + 0.6 * (t - 50);
}

constexpr double kFeetPerMetre = 3.2808;
// Equals kFeetPerMetre x 12 (3.2808 x 12 = 39.3696), so inches read back through the same factor
// Format multiplies by.
constexpr double kInchesPerMetre = 39.3696;
constexpr double kStep021 = 0.021;
constexpr double kStep0104 = 0.0104;
constexpr int kFineTimeKnee = 9616; // the fine-time code shown as 100 ms

std::string Fixed(double x, int decimals) {
    char buf[400];
    // Fixed notation through to_chars, which ignores the process locale; if the conversion fails,
    // the text is "0".
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return "0";
    std::string out(buf, r.ptr);
    // A negative number that rounds to zero shows as zero, not "-0".
    if (out.size() > 1 && out[0] == '-' && out.find_first_not_of("0.", 1) == std::string::npos)
        out.erase(0, 1);
    return out;
}

std::string Int(long long v) {
    return std::to_string(v);
}

// "%d" of a real: toward zero, but a product that lands a rounding error
// below a whole number (30 x 0.1 = 2.9999...) counts as that number.
long long TruncTolerant(double x) {
    if (std::isnan(x)) return 0;
    const double nearest = std::nearbyint(x);
    if (std::fabs(x - nearest) <= 1e-9 * std::max(1.0, std::fabs(x))) x = nearest;
    x = std::trunc(x);
    if (x >= 9.2e18) return static_cast<long long>(9.2e18);
    if (x <= -9.2e18) return static_cast<long long>(-9.2e18);
    return static_cast<long long>(x);
}

// Clamps to the int range, so an over-large reading saturates at INT_MAX or INT_MIN.
int ToInt(long long v) {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Nearest whole number, halves upward.
int RoundNearest(double x) {
    // 2.5 gives 3, and -2.5 gives floor(-2.0) = -2.
    return SaturatingToInt(std::floor(x + 0.5));
}

// Raised to a when below, then lowered to b when above.
template <class T> T Limit(T x, T a, T b) {
    if (x < a) x = a;
    if (x > b) x = b;
    return x;
}

int LimitToRange(const State& s, int v) {
    return Limit(v, s.minimum, s.maximum);
}

// Milliseconds of a delay code: the maximum stands for 15 ms.
double DelayMs(const State& s, int v) {
    // Only the top code is pinned to exactly 15 ms; every other code is value x g_DelayStepMs.
    return v == s.maximum ? 15.0 : v * g_DelayStepMs;
}

std::string Trim(std::string_view t) {
    // Whitespace here is space, tab, newline, vertical tab, form feed and carriage return, tested
    // without the locale.
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!t.empty() && isSpace(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && isSpace(t.back()))
        t.remove_suffix(1);
    return std::string(t);
}

// After trimming, the Chinese form must match exactly, while the English form matches in any case
// ("off", "Off").
bool IsOffText(std::string_view text) {
    const std::string t = Trim(text);
    if (t == kOffCn) return true;
    if (t.size() != 3) return false;
    return (t[0] == 'O' || t[0] == 'o') && (t[1] == 'F' || t[1] == 'f') &&
           (t[2] == 'F' || t[2] == 'f');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The bandwidth code whose Q is nearest; a Q shown with two decimals reads
// back to its own code.
int NearestBandwidthCode(double q) {
    // Linear scan over the whole table; the strict < keeps the lower code on a tie.
    int best = 0;
    for (int c = 1; c < kQTableSize; ++c)
        if (std::fabs(g_QTable[c] - q) < std::fabs(g_QTable[best] - q)) best = c;
    return best;
}

} // namespace

const char* OffText(bool chinese) {
    return chinese ? kOffCn : kOffEn;
}

// Multiplies by 10 digits + 1 times so the last integer digit is the rounding digit. For example,
// 12.7 with 0 digits gives 127; the 7 rounds up to 130, and dividing back gives 13.0.
double RoundDigits(double x, int digits) {
    if (digits < 0) digits = 0;
    for (int i = 0; i <= digits; ++i)
        x *= 10.0;
    long long n =
        static_cast<long long>(std::isnan(x) ? 0.0 : std::clamp(std::trunc(x), -9.2e18, 9.2e18));
    // In C++ the remainder takes the sign of n, so a negative n gives r <= 0 and is never rounded
    // up.
    const long long r = n % 10;
    n -= r;
    if (r >= 5) n += 10;
    double y = static_cast<double>(n);
    for (int i = 0; i <= digits; ++i)
        y /= 10.0;
    return y;
}

std::optional<std::string> Format(const State& s, int& value, bool chinese) {
    const long long v = value;
    // x is the level that the dB-style types show: value x scale - offset.
    const double x = value * s.scale - s.offset;
    const bool noUnit = s.unit.empty();
    switch (s.type) {
    case kDelayMs:
    case kDelayMsLong:
        // The top code shows "15.000", with the suffix only when the state has a unit.
        return Fixed(RoundDigits(DelayMs(s, value), 3), 3) +
               (noUnit ? "" : (chinese ? "毫秒" : "MS"));
    case kDelayCm: {
        // Centimetres = speed / 1000 x ms x 100: the top at code 75 shows 346 / 1000 x 15 x 100 =
        // 519.
        const double d =
            RoundDigits(Speed331(s.temperature) / 1000.0 * DelayMs(s, value) * 100.0, 0);
        return Fixed(d, 0) + (noUnit ? "" : (chinese ? "厘米" : "CM"));
    }
    case kDelayInch: {
        // The top uses the 331.4 speed and 15 ms. At code 75 this gives 204.56 inches; RoundDigits
        // turns 2045 (r = 5) into 2050, so the text is "205INCH".
        const bool top = value == s.maximum;
        const double speed = top ? Speed3314(s.temperature) : Speed331(s.temperature);
        const double ms = top ? 15.0 : value * g_DelayStepMs;
        const double d = RoundDigits(speed / 1000.0 * ms * kFeetPerMetre * 12.0, 0);
        return Fixed(d, 0) + (noUnit ? "" : (chinese ? "英寸" : "INCH"));
    }
    case kCentred:
        // With maximum 20 and scale 1, value 7 shows (7 - 10) = "-3.0".
        return Fixed(static_cast<double>(v - s.maximum / 2) * s.scale, 1);
    case kInteger:
        return Int(v);
    case kShortTime:
        // Codes 0..6 show 0.3..0.9 ms and higher codes show whole ms: 4 gives "0.7ms", 10 gives
        // "4ms".
        return v <= 6 ? Fixed(static_cast<double>(v + 3) * 0.1, 1) + "ms" : Int(v - 6) + "ms";
    case kIntegerUnit:
        return Int(v) + s.unit;
    case kFraction:
        // Code 0 shows 0.05; with scale 0.01, code 10 shows "0.15". ReadText subtracts the same
        // 0.05.
        return Fixed(value * s.scale + 0.05, 2);
    case kFrequency:
        return Int(v) + "Hz";
    case kFrequencyTop:
        return value == s.maximum ? std::string("20000Hz") : Int(v) + "Hz";
    case kLevel:
        return Fixed(x, 1);
    case kQ: {
        const double q = BandwidthCodeToQ(value);
        return Fixed(q, q > 10 ? 2 : 3);
    }
    case kTemperature: {
        const long long c = v - 50;
        // Adding 0.5 then truncating: code 75 (25 C) gives 77.5, shown as "25C(77F)"; code 40 (-10
        // C) gives 14.5, shown as 14F.
        const long long f = TruncTolerant(static_cast<double>(c) * 1.8 + 32 + 0.5);
        return Int(c) + "C(" + Int(f) + "F)";
    }
    case kPercent:
        return Int(TruncTolerant(value * s.scale)) + "%" + s.unit;
    case kHundredths:
        return Fixed(value * 0.01, 2) + s.unit;
    case kIntegerTop:
        return Int(std::min(value, s.maximum)) + s.unit;
    case kFineTime:
        // Below the knee: four decimals in 0.0104 ms steps. At the knee: exactly 100. Above it:
        // 0.021 ms steps, so 9617 shows "100.021".
        if (value < kFineTimeKnee) return Fixed(value * kStep0104, 4);
        if (value == kFineTimeKnee) return Fixed(100.0, 3);
        return Fixed(100.0 + static_cast<double>(v - kFineTimeKnee) * kStep021, 3);
    case kDistanceCm021:
        // At code 75, value 1000 is 21 ms; 346.4 / 1000 x 21 x 100 gives "727.440".
        return Fixed(Speed3314(s.temperature) / 1000.0 * (value * kStep021) * 100.0, 3);
    case kDistanceFeet021:
        return Fixed(Speed3314(s.temperature) / 1000.0 * (value * kStep021) * kFeetPerMetre, 3);
    case kScaledInteger:
        return Int(TruncTolerant(value * s.scale)) + s.unit;
    case kTenths:
        return Fixed(value * 0.1, 1) + s.unit;
    case kDoubledTop:
        // The code is shown doubled after the cap: 7 shows "14".
        return Int(2LL * std::min(value, s.maximum)) + s.unit;
    case kThreshold:
        if (value == s.minimum) return std::string(OffText(chinese));
        return s.unit == "dBu" ? Fixed(x, 0) + "dBu" : Fixed(x, 1) + "dB";
    case kLevelDbu:
        return Fixed(x, 1) + "dBu";
    case kGain:
        if (value == s.minimum) return std::string(OffText(chinese));
        return Fixed(x, 0) + "dB";
    case kLevelWhole:
        value = LimitToRange(s, value);
        // An empty unit gives the "dBu" suffix and any unit gives "dB".
        return Fixed(value * s.scale - s.offset, 0) + (noUnit ? "dBu" : "dB");
    case kScaledDb:
        return Int(TruncTolerant(value * s.scale)) + "dB" + s.unit;
    case kLowBandFreq:
        if (value == s.minimum) return std::string("20Hz");
        if (value == s.maximum) return std::string("1000Hz");
        return Int(v) + "Hz";
    case kHighBandFreq:
        if (value == s.minimum) return std::string("5000Hz");
        if (value == s.maximum) return std::string("20000Hz");
        return Int(v) + "Hz";
    case kLevelOffTop:
        if (value == s.maximum) return std::string(OffText(chinese));
        return Fixed(x, 1) + "dBu";
    case kBalance:
        // 0..99 show "R_100%".."R_1%", 100 shows "OFF", 101 up to the maximum show "L_1%" onward,
        // and anything above the maximum shows an empty text.
        if (v <= 99) return "R_" + Int(100 - v) + "%";
        if (v == 100) return std::string(kOffEn); // English in both languages
        if (value <= s.maximum) return "L_" + Int(v - 100) + "%";
        return std::string();
    case kVoltage:
        value = LimitToRange(s, value);
        if (value == s.maximum) return std::string(OffText(chinese));
        // Peak-to-peak volts = 2.2 x 10^(dB / 20): 0 dB shows "2.200Vpp" and 6 dB shows
        // "4.390Vpp".
        return Fixed(2.2 * std::pow(10.0, (value * s.scale - s.offset) / 20.0), 3) + "Vpp";
    case kLimited:
        value = LimitToRange(s, value);
        return Int(value);
    case kPhase:
        value = LimitToRange(s, value);
        // Two degrees per step from the minimum: minimum + 45 shows "90°".
        return Int((static_cast<long long>(value) - s.minimum) * 2) + "°";
    case kPercentBelow: {
        value = LimitToRange(s, value);
        // The level runs downward from offset: offset 100, scale 1 and code 70 show 30.
        const double below = s.offset - value * s.scale;
        return noUnit ? Fixed(below, 0) + "dBu%" : Fixed(below, 0) + "%";
    }
    case kRatio:
        if (value == 1) return std::string("1:1");
        // Tenths from (v + 9): 6 shows "1.5:1" and 11 shows "2.0:1". Code 1 would come out as
        // "1.0:1", which is why it is caught first.
        return Int((v + 9) / 10) + "." + Int((v + 9) % 10) + ":1";
    default:
        // The types without a case (35, 36, 37, 39 and unknown ones) produce no text.
        return std::nullopt;
    }
}

// The hand scan checks the shape of the whole text, and from_chars then converts only [begin,
// end). The sign is skipped here and applied at the end, since from_chars in C++ does not accept
// '+'.
std::optional<double> ReadNumber(std::string_view t) {
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    size_t i = 0;
    while (i < t.size() && isSpace(t[i]))
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    const size_t begin = i;
    size_t digits = 0;
    // Where the first significant digit stands relative to the decimal point,
    // for telling an overflow from an underflow.
    long long magnitude = 0;
    bool significant = false, point = false;
    for (; i < t.size(); ++i) {
        if (IsDigit(t[i])) {
            ++digits;
            if (t[i] != '0') significant = true;
            // Digits from the first nonzero one up to the point count up; zeros after the point
            // before the first nonzero count down. So "123.4" gives 3 and "0.001" gives -2.
            if (!point && significant) ++magnitude;
            if (point && !significant) --magnitude;
        } else if (t[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    long long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        size_t j = i + 1;
        bool expNegative = false;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) expNegative = t[j++] == '-';
        // The exponent must follow the digits directly, so "5em" is refused while "5 em" reads 5.
        if (j >= t.size() || !IsDigit(t[j])) return std::nullopt; // "1e", "1e+"
        for (; j < t.size() && IsDigit(t[j]); ++j)
            if (exponent < 100000) exponent = exponent * 10 + (t[j] - '0');
        if (expNegative) exponent = -exponent;
        i = j;
    }
    const size_t end = i;
    // After the number only spaces and a unit word: a word that goes on
    // with the number (1.5.2, 1,5, 0x10, 12-3) makes it no number.
    while (i < t.size() && isSpace(t[i]))
        ++i;
    // Any later digit refuses the text: in "0x10" the scan stops at 'x', then finds "10"; "12 Hz3"
    // is refused too.
    if (i < t.size() && (t[i] == '.' || t[i] == ',' || t[i] == '+' || t[i] == '-'))
        return std::nullopt;
    for (; i < t.size(); ++i)
        if (IsDigit(t[i])) return std::nullopt;

    double x = 0.0;
    const auto r = std::from_chars(t.data() + begin, t.data() + end, x, std::chars_format::general);
    // For an out-of-range result the digit position decides: "1e400" (1 + 400 > 0) becomes
    // infinity and "1e-400" becomes 0; "-1e400" then becomes -infinity.
    if (r.ec == std::errc::result_out_of_range)
        x = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else if (r.ec != std::errc())
        return std::nullopt;
    return negative ? -x : x;
}

ReadResult ReadText(const State& s, std::string_view text, Reading reading) {
    const bool quiet = reading == Reading::Quiet;
    ReadResult out;
    out.readable = true;
    // Every value taken passes through here, so each stored value lies in [minimum, maximum].
    const auto take = [&](int v) { out.value = LimitToRange(s, v); };
    const int lo = s.minimum, hi = s.maximum;
    // The typed number, read whole; a text that holds none is refused below,
    // whatever the type's reading made of the 0 it stands in for.
    const std::optional<double> typed = ReadNumber(text);
    bool refused = false;
    // Only cases that call number() or integer() can be refused; cases that stop early on "OFF"
    // never are.
    const auto number = [&] {
        if (!typed) refused = true;
        return typed.value_or(0.0);
    };
    const auto integer = [&] { return SaturatingToInt(std::trunc(number())); };

    switch (s.type) {
    case kDelayMs:
    case kDelayMsLong: {
        const double x = number();
        const double top = s.type == kDelayMs ? 15.0 : 60.0;
        if (quiet) {
            if (x < 0 || x > top) break;
            // 15 ms exactly takes the maximum; otherwise code = round(ms x 48), so 2.5 ms gives
            // 120. In a commit, 15 ms and above take the maximum for both types.
            take(x == 15.0 ? hi : RoundNearest(x * 48.0));
        } else if (x < 0) {
            take(lo);
        } else if (x >= 15.0) {
            take(hi);
        } else {
            take(RoundNearest(x * 48.0));
        }
        break;
    }
    case kDelayCm: {
        const double c = Speed331(s.temperature);
        // A temperature code that makes the speed zero, negative or NaN reads nothing.
        if (!(c > 0)) break;
        double m = number() / 100.0;
        // At code 75 the top is 5.19 m, and the quiet window allows up to 519.5 cm. Typing 346 cm
        // gives 3.46 m, which is 10 ms, code 480.
        const double top = c / 1000.0 * 15.0;
        // The window takes in what the top shows: whole centimetres, rounded.
        if (quiet && (m < 0 || m > top + 0.005)) break;
        m = Limit(m, 0.0, top);
        const double ms = 1000.0 * m / c;
        take(quiet && ms >= 15.0 ? hi : RoundNearest(ms * 48.0));
        break;
    }
    case kDelayInch: {
        const double c = Speed3314(s.temperature);
        if (!(c > 0)) break;
        double x = number();
        const double top = c / 1000.0 * 15.0 * kFeetPerMetre * 12.0;
        // At code 75 the top shows "205" inches, and 205 lies within top + 0.5, so reading the
        // shown text back is not skipped.
        if (quiet && (x < 0 || x > top + 0.5)) break; // the top shows rounded
        x = Limit(x, 0.0, top);
        const double ms = 1000.0 * (x / kInchesPerMetre) / c;
        take(quiet && ms >= 15.0 ? hi : RoundNearest(ms * 48.0));
        break;
    }
    case kCentred: {
        if (s.scale == 0) break;
        const int h = s.maximum / 2;
        // The window is what the range shows (an odd maximum shows h + 1).
        const double a = (static_cast<double>(lo) - h) * s.scale;
        const double b = (static_cast<double>(hi) - h) * s.scale;
        double x = number();
        if (quiet && (x < a || x > b)) break;
        x = Limit(x, a, b);
        take(RoundNearest(h + x / s.scale));
        break;
    }
    case kInteger:
    case kFrequency:
    case kFrequencyTop: {
        // An exact, trimmed "OFF" leaves these types unchanged without a refusal.
        if (Trim(text) == kOffEn) break;
        int n = integer();
        if (s.type == kFrequencyTop && n == 20000) n = hi; // what the top shows
        if (quiet && (n < lo || n > hi)) break;
        take(n);
        break;
    }
    case kShortTime: {
        double x = number();
        if (!quiet) {
            if (x < 0.3) x = 0.3;
            if (x + 6 > hi) x = hi - 6.0;
        }
        // 0.5 gives round(2.0) = code 2. 4.7 is cut to 4, giving code 10. A commit first holds x
        // inside [0.3, maximum - 6].
        if (x >= 0.3 && x <= 0.9)
            take(RoundNearest((x - 0.3) / 0.1));
        else if (x >= 1 && x <= hi - 6.0)
            take(SaturatingToInt(std::trunc(x)) + 6);
        break; // between 0.9 and 1 the value stays
    }
    case kIntegerUnit:
    case kLimited:
        // Truncated toward zero, then limited by take, in both readings.
        take(integer());
        break;
    case kFraction: {
        if (s.scale == 0) break;
        double x = number();
        if (quiet && (x < 0.05 || x > 3.0)) break;
        x = Limit(x, 0.05, 3.0);
        // 0.15 with scale 0.01 gives round(9.999...) = 10, the code that Format shows as "0.15".
        take(RoundNearest((x - 0.05) / s.scale));
        break;
    }
    case kLevel:
    case kThreshold:
    case kLevelDbu:
    case kGain:
    case kLevelWhole:
    case kLevelOffTop:
    case kPercentBelow: {
        if (s.scale == 0) break;
        // "OFF" reads back to the end of the range that shows it.
        if ((s.type == kThreshold || s.type == kGain) && IsOffText(text)) {
            take(lo);
            break;
        }
        if (s.type == kLevelOffTop && IsOffText(text)) {
            take(hi);
            break;
        }
        double x;
        // For the remaining level types "OFF" reads as 20 (kLevelDbu) or 0, and is then limited
        // like a number.
        if (IsOffText(text)) {
            x = s.type == kLevelDbu ? 20.0 : 0.0;
        } else {
            x = number();
        }
        if (s.type == kPercentBelow) {
            // The window is the range as shown, and the inverse mirrors Format: offset 100, scale
            // 1 and typed 30 give code 70. For the other types, scale 0.5 and offset 60 map a
            // typed -12 to (-12 + 60) / 0.5 = 96.
            x = Limit(x, s.offset - hi * s.scale, s.offset - lo * s.scale);
            take(RoundNearest((s.offset - x) / s.scale));
        } else {
            x = Limit(x, lo * s.scale - s.offset, hi * s.scale - s.offset);
            take(RoundNearest((x + s.offset) / s.scale));
        }
        break;
    }
    case kQ: {
        double x = number();
        // The window runs from the table's last Q to its first.
        const double a = g_QTable[kQTableSize - 1], b = g_QTable[0];
        if (quiet && (x < a || x > b)) break;
        x = Limit(x, a, b);
        take(NearestBandwidthCode(x));
        break;
    }
    case kPercent:
    case kScaledInteger:
    case kScaledDb: {
        if (s.scale == 0) break;
        const double a = lo * s.scale, b = hi * s.scale;
        double x = number();
        if (quiet && (x < a || x > b)) break;
        x = Limit(x, a, b);
        // The tolerant cut keeps 3 / 0.1 = 29.999999999999996 at code 30 rather than 29.
        take(ToInt(TruncTolerant(x / s.scale)));
        break;
    }
    case kHundredths:
    case kTenths: {
        const double e = s.type == kHundredths ? 0.01 : 0.1;
        const double a = lo * e, b = hi * e;
        double x = number();
        if (quiet && (x < a || x > b)) break;
        x = Limit(x, a, b);
        // With kHundredths, 1.23 gives round(123) = 123.
        take(RoundNearest(x / e));
        break;
    }
    case kIntegerTop:
    case kDoubledTop: {
        double x = number();
        // The text shows twice the code, so a typed 15 gives 7.5, which is cut to 7.
        if (s.type == kDoubledTop) x /= 2;
        if (quiet && (x < lo || x > hi)) break;
        x = Limit(x, static_cast<double>(lo), static_cast<double>(hi));
        take(SaturatingToInt(std::trunc(x)));
        break;
    }
    case kFineTime: {
        const double x = number();
        // Below 100 ms the code is capped at the knee - 1, so a number just under 100 cannot reach
        // the knee's code. From 100 up, 100.021 gives 9617. A commit takes the minimum below 0 and
        // the maximum above 8400.
        if (quiet && (x < 0 || x > 8400)) break;
        if (x < 0)
            take(lo);
        else if (x > 8400)
            take(hi);
        else if (x < 100.0)
            take(std::min(RoundNearest(x / kStep0104), kFineTimeKnee - 1));
        else
            take(kFineTimeKnee + RoundNearest((x - 100.0) / kStep021));
        break;
    }
    case kDistanceCm021:
    case kDistanceFeet021: {
        const double c = Speed3314(s.temperature);
        if (!(c > 0)) break;
        const bool feet = s.type == kDistanceFeet021;
        const double perMetre = feet ? kFeetPerMetre : 100.0;
        // The top is the distance of 8400 ms: 290976 cm at code 75. Typing 727.44 cm gives 21 ms,
        // code 1000, the same text Format shows.
        const double top = c / 1000.0 * 8400.0 * perMetre;
        double x = number();
        if (quiet && (x < 0 || x > top)) break;
        x = Limit(x, 0.0, top);
        const double ms = 1000.0 * (x / perMetre) / c;
        take(RoundNearest(ms / kStep021));
        break;
    }
    case kLowBandFreq:
    case kHighBandFreq: {
        // No number reads as 0 here, and the final check marks the result refused.
        const int n = integer();
        if (quiet && (n < lo || n > hi)) break;
        take(n);
        break;
    }
    case kVoltage: {
        // The voltage type has no quiet reading, so a quiet reading reports itself unreadable. A
        // commit with scale 0 reads nothing but stays readable.
        if (quiet || s.scale == 0) {
            out.readable = !quiet;
            break;
        }
        if (IsOffText(text)) {
            take(hi);
            break;
        }
        double x;
        {
            const double volts = number();
            // dB = 20 log10(V / 2.2): 4.4 Vpp gives about 6.02 dB. Zero or negative volts become
            // -infinity, which Limit raises to the bottom of the range.
            x = volts > 0 ? 20.0 * std::log10(volts / 2.2)
                          : -std::numeric_limits<double>::infinity();
        }
        x = Limit(x, lo * s.scale - s.offset, hi * s.scale - s.offset);
        take(RoundNearest((x + s.offset) / s.scale));
        break;
    }
    case kPhase: {
        int n = integer();
        // Integer division halves the degrees: 91° gives 45 steps above the minimum. A quiet
        // reading skips the 0..360 clamp, but take still limits the code.
        if (!quiet) n = Limit(n, 0, 360);
        // Two degrees a step from the range's start (the page's 20).
        take(ToInt(static_cast<long long>(n / 2) + lo));
        break;
    }
    default:
        out.readable = false;
        break;
    }
    // Refusal overrides any value the type's case took, so a text without a number never moves the
    // value; readable keeps whatever the case set.
    if (refused) {
        out.value = std::nullopt;
        out.refused = true;
    }
    return out;
}

CommitResult Commit(const State& s, int current, std::string_view text, bool modified) {
    CommitResult c;
    // value starts as current, so every early return reports the unchanged value.
    c.value = current;
    const ReadResult r = ReadText(s, text, Reading::Commit);
    if (!r.readable || r.refused) {
        // Nothing to read: the value stays, and the field shows it again
        // rather than leaving typed text that the value does not match.
        c.format = modified;
        return c;
    }
    switch (s.type) {
    case kDelayMs:
    case kDelayCm:
    case kDelayInch:
    case kFineTime:
    case kDistanceCm021:
    case kDistanceFeet021:
    case kDelayMsLong:
        // For the delay and distance types an unedited text is not applied at all: nothing is
        // stored, reformatted or notified.
        if (!modified) return c;
        break;
    case kInteger:
    case kFrequency:
    case kFrequencyTop:
    case kLowBandFreq:
    case kHighBandFreq:
        // An unedited text reads back to what it shows, limited to the range.
        if (r.value) {
            c.store = true;
            c.value = *r.value;
        }
        c.format = c.notify = modified;
        return c;
    default:
        break;
    }
    // The other types store only a modified text's value; refused texts were already returned
    // above.
    if (modified && r.value) {
        c.store = true;
        c.value = *r.value;
    }
    c.format = c.notify = modified;
    return c;
}

// Only an exact match is swapped, so "off" or " OFF " stays as it is.
std::string SwapOffText(const std::string& text, bool chinese) {
    if (chinese && text == kOffEn) return kOffCn;
    if (!chinese && text == kOffCn) return kOffEn;
    return text;
}

} // namespace numfield
