#include "controls/core/TextWrap.h"

#include <utility>

namespace textwrap {

namespace {

// How readily a line breaks before a character: the higher, the sooner.
enum Rank : int {
    kNever = 0,    // before a space: spaces stay at the end of their line
    kAnywhere = 1, // inside a run of Latin characters, before a closing mark, after an opening one
    kInRun = 2,    // after a '/' or '-' of such a run (a path's folders)
    kInClause = 3, // between Chinese characters, and between them and a Latin run
    kClause = 4,   // after a space or a clause's mark, before an opening mark
};

bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\u3000';
}

// Marks that end a Chinese clause.
bool IsClauseMark(char32_t c) {
    return std::u32string_view(U"，。；：！？、…").find(c) != std::u32string_view::npos;
}

bool IsHalfWidthMark(char32_t c) {
    return std::u32string_view(U",;:!?").find(c) != std::u32string_view::npos;
}

bool IsOpening(char32_t c) {
    return std::u32string_view(U"([{（［｛「『【《〈“‘〔〖").find(c) != std::u32string_view::npos;
}

bool IsClosing(char32_t c) {
    return std::u32string_view(U")]}）］｝」』】》〉”’〕〗").find(c) != std::u32string_view::npos;
}

bool IsHalfWidth(char32_t c) {
    return c < 0x80;
}

// Nothing starts a line with these.
bool NoBreakBefore(char32_t c) {
    return IsClauseMark(c) || IsClosing(c) || IsHalfWidthMark(c) || c == U'.' || c == U'%';
}

// Chinese, Japanese and Korean characters, which break between each other.
bool IsWide(char32_t c) {
    if (IsClauseMark(c) || IsOpening(c) || IsClosing(c)) return false;
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF01 && c <= 0xFF60) || (c >= 0x20000 && c <= 0x3FFFF);
}

Rank RankBetween(char32_t prev, char32_t next) {
    if (IsSpace(next)) return kNever;
    if (IsSpace(prev)) return kClause;
    // Inside a run of Latin letters, digits and marks ("/dev/hidraw3", "1.00,").
    if (IsHalfWidth(prev) && IsHalfWidth(next))
        return prev == U'/' || prev == U'-' ? kInRun : kAnywhere;
    if (NoBreakBefore(next) || IsOpening(prev)) return kAnywhere;
    // A mark before Chinese text ends a clause, a half-width one too ("失败,密码").
    if (IsClauseMark(prev) || IsClosing(prev) || IsHalfWidthMark(prev)) return kClause;
    if (IsOpening(next)) return kClause;
    if (IsWide(prev) || IsWide(next)) return kInClause;
    return kAnywhere;
}

// A path's names stay whole: inside a run that holds a '/', a line breaks
// after a '/' only, not after a '-' of a name ("unfinished-transfer.lock")
// nor between the Chinese characters of one. A path that starts with '/'
// runs on through such names ("/home/someone/文档/").
void KeepPathNamesWhole(std::u32string_view text, std::vector<Rank>& rank) {
    const auto inRun = [](char32_t c) { return IsHalfWidth(c) && !IsSpace(c); };
    const auto inPath = [&inRun](char32_t c) { return inRun(c) || IsWide(c); };
    for (size_t start = 0; start < text.size();) {
        if (!inRun(text[start])) {
            ++start;
            continue;
        }
        size_t end = start;
        const bool path = text[start] == U'/';
        while (end < text.size() && (path ? inPath(text[end]) : inRun(text[end])))
            ++end;
        if (text.substr(start, end - start).find(U'/') != std::u32string_view::npos)
            for (size_t i = start + 1; i < end; ++i)
                rank[i] = text[i - 1] == U'/' ? kInRun : kAnywhere;
        start = end;
    }
}

std::u32string_view TrimEnd(std::u32string_view s) {
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// One paragraph (a text without line breaks) and where it may break.
struct Paragraph {
    std::u32string_view text;
    int width;
    const Measure& measure;
    std::vector<Rank> rank; // before each character

    bool Fits(std::u32string_view s) const {
        s = TrimEnd(s);
        return s.empty() || measure(s) <= width;
    }
    // Where the highest rank below level divides [from, to); none when no rank does.
    std::vector<size_t> Cuts(size_t from, size_t to, int level) const {
        for (int r = level - 1; r >= kAnywhere; --r) {
            std::vector<size_t> cuts;
            for (size_t i = from + 1; i < to; ++i)
                if (rank[i] >= r) cuts.push_back(i);
            if (!cuts.empty()) return cuts;
        }
        return {};
    }
    int RankOf(size_t cut) const { return rank[cut]; }
};

// The lines a paragraph has filled so far.
class Filler {
public:
    explicit Filler(const Paragraph& p) : p_(&p) {}

    std::vector<std::u32string> Run() && {
        Add(0, p_->text.size(), kClause + 1);
        Flush();
        return std::move(lines_);
    }

private:
    void Flush() {
        lines_.emplace_back(TrimEnd(line_));
        line_.clear();
    }
    bool LineEmpty() const { return TrimEnd(line_).empty(); }

    // Places text [from, to), a piece without a break of rank level or higher
    // inside: on the line where it fits, else whole at the start of the next,
    // else divided at the highest rank that divides it.
    void Add(size_t from, size_t to, int level) {
        const std::u32string_view piece = p_->text.substr(from, to - from);
        if (p_->Fits(line_ + std::u32string(piece))) {
            line_ += piece;
            return;
        }
        const std::vector<size_t> cuts = p_->Cuts(from, to, level);
        if (p_->Fits(piece) || cuts.empty()) {
            // One character, or one with its spaces, wider than the line stands alone.
            if (!LineEmpty()) Flush();
            line_ = piece;
            return;
        }
        // Divided anyway: from the next line, a break at this piece's own
        // rank, unless going on where the line stands takes fewer lines; a
        // name of a path (or a word's part) always from the next line, after
        // the '/' (or '-') before it.
        if (LineEmpty() || level == kInRun) {
            if (!LineEmpty()) Flush();
            line_.clear();
            Divide(from, to, cuts);
            return;
        }
        Filler fresh = *this;
        fresh.Flush();
        fresh.Divide(from, to, cuts);
        Divide(from, to, cuts);
        if (fresh.lines_.size() <= lines_.size()) *this = std::move(fresh);
    }

    void Divide(size_t from, size_t to, const std::vector<size_t>& cuts) {
        const int rank = p_->RankOf(cuts.front());
        size_t start = from;
        for (size_t cut : cuts) {
            Add(start, cut, rank);
            start = cut;
        }
        Add(start, to, rank);
    }

    const Paragraph* p_;
    std::vector<std::u32string> lines_;
    std::u32string line_;
};

} // namespace

std::vector<std::u32string> WrapLines(std::u32string_view text, int width, const Measure& measure) {
    std::vector<std::u32string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(U'\n', start);
        Paragraph p{text.substr(start, end == std::u32string_view::npos ? end : end - start),
                    width,
                    measure,
                    {}};
        p.rank.assign(p.text.size(), kNever);
        for (size_t i = 1; i < p.text.size(); ++i)
            p.rank[i] = RankBetween(p.text[i - 1], p.text[i]);
        KeepPathNamesWhole(p.text, p.rank);
        for (std::u32string& line : Filler(p).Run())
            lines.push_back(std::move(line));
        if (end == std::u32string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

} // namespace textwrap
