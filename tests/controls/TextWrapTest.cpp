// Where a message's lines break, in English and in Chinese: at spaces and
// clause marks first, a path and any Latin run whole, inside a clause only
// when it cannot fit on a line at all; a path too long for a line between
// its names (Chinese ones too), inside one only when it is longer than a line.
#include "controls/core/TextWrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u32string Decode(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int more = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        char32_t c = more == 0 ? b : b & (0x3F >> more);
        for (int k = 1; k <= more; ++k)
            c = (c << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
        out += c;
        i += static_cast<size_t>(more) + 1;
    }
    return out;
}

std::string Encode(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        const int more = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
        out += static_cast<char>(((0xFF00 >> (more + 1)) & 0xFF) | (c >> (6 * more)));
        for (int k = more - 1; k >= 0; --k)
            out += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
    }
    return out;
}

// As a font draws them, near enough: a Chinese character or mark twice as
// wide as a Latin one.
int Cells(std::u32string_view line) {
    int width = 0;
    for (char32_t c : line)
        width += c >= 0x1100 ? 2 : 1;
    return width;
}

struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.text << " at " << c.width;
}

class TextWrapTest : public ::testing::TestWithParam<Case> {};

TEST_P(TextWrapTest, BreaksWhereTheTextAllowsItMostReadily) {
    const Case& c = GetParam();
    std::vector<std::string> lines;
    for (const std::u32string& line : textwrap::WrapLines(Decode(c.text), c.width, Cells)) {
        lines.push_back(Encode(line));
        // Only a single character wider than the line may pass its end.
        if (line.size() > 1) {
            EXPECT_LE(Cells(line), c.width) << lines.back();
        }
    }
    EXPECT_EQ(lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    EnglishAndChinese, TextWrapTest,
    ::testing::Values(
        // Whole when it fits, the line's own breaks kept, empty lines too.
        Case{"是否打开？", 10, {"是否打开？"}}, Case{"a\n\nb", 5, {"a", "", "b"}},
        // Spaces at a break go; words stay whole.
        Case{
            "The file /tmp/x cannot be written.", 16, {"The file /tmp/x", "cannot be", "written."}},
        Case{"aaa   bbb", 3, {"aaa", "bbb"}},
        // A clause that does not fit the rest of the line starts the next:
        // not "是否打 / 开？" nor "可能是另一 / 台设备！".
        Case{"此设备的主音量开关处于关闭状态。是否打开？",
             40,
             {"此设备的主音量开关处于关闭状态。", "是否打开？"}},
        Case{"此设备的连接方式不同，可能是另一台设备！",
             30,
             {"此设备的连接方式不同，", "可能是另一台设备！"}},
        Case{"没有权限；不保存未完成传输的记录", 24, {"没有权限；", "不保存未完成传输的记录"}},
        // A half-width mark between Chinese characters ends a clause too.
        Case{"验证失败,密码错误", 10, {"验证失败,", "密码错误"}},
        Case{
            "输入密码格式不正确!请输入8位数密码!", 24, {"输入密码格式不正确!", "请输入8位数密码!"}},
        // Before an opening mark, never after it.
        Case{"保留设备（否）", 8, {"保留设备", "（否）"}},
        Case{"保留（设备现有的数据）", 12, {"保留（设备现", "有的数据）"}},
        Case{"（保留设备现有的数据）", 7, {"（保留", "设备现", "有的数", "据）"}},
        // A path stays whole: not "USB /dev/ / hidraw3".
        Case{"记录于 2026-12-12 09:30，来自 USB /dev/hidraw3（序列号 0483A1），VELK-FV1.00。",
             40,
             {"记录于 2026-12-12 09:30，来自 USB", "/dev/hidraw3（序列号 0483A1），",
              "VELK-FV1.00。"}},
        Case{"来自 USB /dev/hidraw3", 16, {"来自 USB", "/dev/hidraw3"}},
        Case{"The file /home/someone/.local/state/lumara/unfinished-transfer cannot be written.",
             56,
             {"The file", "/home/someone/.local/state/lumara/unfinished-transfer",
              "cannot be written."}},
        // A clause longer than a line breaks between its characters, never
        // before a closing mark: from the next line, unless going on where the
        // line stands takes fewer lines.
        Case{"上次发送到设备的整机场景没有完成。", 20, {"上次发送到设备的整机", "场景没有完成。"}},
        Case{"上次发送到设备的整机场景没有完成。", 32, {"上次发送到设备的整机场景没有完", "成。"}},
        Case{"前一句，上次发送到设备的整机场景没有完成。",
             20,
             {"前一句，", "上次发送到设备的整机", "场景没有完成。"}},
        // Chinese beside a Latin run without a space: the run stays whole.
        Case{"请把设备USB2连接到电脑", 10, {"请把设备", "USB2连接到", "电脑"}},
        // A run longer than a line: a path after its '/', its names whole (not
        // "…/unfinished-" / "transfer.lock"); a word after its '-'; then anywhere.
        Case{"/home/someone/.local/state/lumara/unfinished-transfer",
             20,
             {"/home/someone/", ".local/state/lumara/", "unfinished-transfer"}},
        Case{"/home/someone/.local/state/lumara/unfinished-transfer.lock",
             46,
             {"/home/someone/.local/state/lumara/", "unfinished-transfer.lock"}},
        Case{"记录 /tmp/lumara-gallery-notes/lumara/unfinished-transfer 留在原处",
             50,
             {"记录 /tmp/lumara-gallery-notes/lumara/", "unfinished-transfer 留在原处"}},
        Case{"unfinished-transfer-lock", 12, {"unfinished-", "transfer-", "lock"}},
        Case{"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        Case{"记录 /aaaa/bbbbbb/cccccc/dd", 16, {"记录 /aaaa/", "bbbbbb/cccccc/dd"}},
        // A path's Chinese names as whole as its Latin ones: after a '/'
        // first, inside a name longer than a line only then.
        Case{"无法写入文件 /home/安装师/文档/二零二六年十二月各车型的调音方案和备份/预设.jssh。",
             30,
             {"无法写入文件", "/home/安装师/文档/", "二零二六年十二月各车型的调音方",
              "案和备份/预设.jssh。"}},
        Case{"记录 /home/安装师/文档/调音方案备份/预设.jssh 留在原处",
             20,
             {"记录 /home/安装师/", "文档/调音方案备份/", "预设.jssh 留在原处"}},
        // Nothing narrower than one character.
        Case{"设备", 1, {"设", "备"}}));

} // namespace
