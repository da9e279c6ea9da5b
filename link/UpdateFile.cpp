#include "link/UpdateFile.h"

#include "model/UserFiles.h"

#include <cstring>
#include <utility>

namespace {

constexpr char kDspTag[] = "WDSP";
constexpr char kMcuTag[] = "WMCU";
// Bytes of the file per progress step, and the steps of a whole DSP image.
constexpr size_t kBytesPerStep = 48;
constexpr unsigned kDspProgressSteps = 5957;
// What the range leaves out of a full file's size: the tags and the unread byte.
constexpr size_t kFullLayoutOverhead = 5;

} // namespace

bool HasUpdateTag(const uint8_t* data, size_t size, size_t at, const char* tag) {
    return data && at <= size && size - at >= kUpdateTagSize &&
           std::memcmp(data + at, tag, kUpdateTagSize) == 0;
}

uint8_t ControllerCheckByte(const std::vector<uint8_t>& controller) {
    uint8_t x = kCheckByteSeed;
    for (size_t i = kControllerStartSize; i < controller.size(); ++i)
        x ^= controller[i];
    return x;
}

namespace {

// Where a file's parts lie: found from its size and tags alone, before any
// byte is copied.
struct Layout {
    bool hasDsp = false;
    size_t controllerAt = 0; // 0 without a controller part
    size_t counted = 0;      // the size the progress range counts
};

bool FindLayout(const uint8_t* data, size_t size, Layout& layout) {
    if (!data) return false;
    layout.counted = size;
    if (size >= kFullLayoutSize) {
        if (!HasUpdateTag(data, size, 0, kDspTag)) return false;
        layout.hasDsp = true;
        if (HasUpdateTag(data, size, kFullLayoutSize, kMcuTag)) {
            layout.controllerAt = kFullLayoutSize + kUpdateTagSize;
        } else if (size != kFullLayoutSize) {
            // Bytes after the DSP image that no tag announces.
            return false;
        }
        layout.counted = size - kFullLayoutOverhead;
    } else {
        if (!HasUpdateTag(data, size, 0, kMcuTag)) return false;
        layout.controllerAt = kUpdateTagSize;
    }
    // The start step carries 4 start parameters: a shorter part cannot fill it.
    return layout.controllerAt == 0 || size - layout.controllerAt >= kControllerStartSize;
}

// An image of no parts whose vectors keep their room, so that a caller
// reading file after file into one image copies each into the same memory.
void Empty(UpdateImage& image) {
    std::vector<uint8_t> dsp = std::move(image.dsp);
    std::vector<uint8_t> controller = std::move(image.controller);
    image = UpdateImage();
    dsp.clear();
    controller.clear();
    image.dsp = std::move(dsp);
    image.controller = std::move(controller);
}

} // namespace

UpdateFileResult ParseUpdateFile(const uint8_t* data, size_t size, UpdateImage& out) {
    Empty(out);
    if (size > kMaxUpdateFileSize) return UpdateFileResult::TooLarge;
    Layout layout;
    if (!FindLayout(data, size, layout)) return UpdateFileResult::Refused;
    if (layout.hasDsp) {
        out.dsp.assign(data + kUpdateTagSize, data + kUpdateTagSize + kDspImageSize);
        out.hasDsp = true;
    }
    if (layout.controllerAt != 0) {
        out.controller.assign(data + layout.controllerAt, data + size);
        out.hasController = true;
        out.checkByte = ControllerCheckByte(out.controller);
    }
    out.progressRange =
        out.hasDsp ? static_cast<unsigned>((layout.counted - kDspImageSize) / kBytesPerStep) +
                         kDspProgressSteps
                   : static_cast<unsigned>(layout.counted / kBytesPerStep);
    return UpdateFileResult::Ok;
}

UpdateFileResult ReadUpdateFile(const std::string& path, UpdateImage& out, std::string* why) {
    out = UpdateImage();
    // Only a regular file, opened without waiting: a FIFO or a device chosen
    // as the update file is refused at once.
    std::string bytes;
    const FileReadResult read = ReadRegularFile(path, kMaxUpdateFileSize, bytes);
    if (read.error == FileReadError::TooLarge) return UpdateFileResult::TooLarge;
    if (!read.Ok()) {
        if (why) *why = read.Why();
        return UpdateFileResult::CannotOpen;
    }
    return ParseUpdateFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
}
