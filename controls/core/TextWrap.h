// Where a message's text breaks into lines of a given width, in English and
// in Chinese, which has no spaces between its words. A line breaks where the
// text allows it most readily: at a line break of its own; then at a space,
// after a Chinese clause's mark (，。；：！？、 and the closing marks), after a
// half-width one between Chinese characters, or before an opening mark. A
// clause that does not fit the rest of the line starts the next one whole.
// Only a piece that cannot fit on a line at all breaks inside: a clause
// between its Chinese characters (never before a closing mark or after an
// opening one) and around a run of Latin letters, digits and path characters,
// which stays whole; such a run then after its '/' (a path, whose names stay
// whole, Chinese ones too) or its '-' (a long word), and as a last resort
// between any two characters. Such a piece starts on the next line too,
// unless going on where the line stands takes fewer lines; a name of a path
// or a part of a word always does.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace textwrap {

// The width a line of text takes as it is drawn, in the unit of the width
// asked for (pixels).
using Measure = std::function<int(std::u32string_view line)>;

// The lines of text at width: spaces at a break are dropped; a piece of one
// character wider than width stands alone on its line.
std::vector<std::u32string> WrapLines(std::u32string_view text, int width, const Measure& measure);

} // namespace textwrap
