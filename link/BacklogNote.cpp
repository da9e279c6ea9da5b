#include "link/BacklogNote.h"

#include "model/DeviceRecords.h"
#include "model/UserFiles.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const int kNoteRecords[8] = {kRecordSources,      kRecordMaster,      kRecordOutputMapA,
                             kRecordOutputMapB,   kRecordSourceSetup, kRecordDeviceKept,
                             kRecordPresetSelect, kRecordPageTable};

namespace {

// "LUMARA-UNFINISHED", the layout's version, a newline.
constexpr char kMagic[] = "LUMARA-UNFINISHED 1\n";
constexpr size_t kMagicSize = sizeof kMagic - 1;
// No record a note keeps is longer than the page table.
constexpr size_t kLongestRecord = 98;
// A whole note is far below this: the image, six presets and the records.
constexpr size_t kLongestNote = 64 * 1024;

// FNV-1a over the note's bytes: a cut or changed file does not pass.
uint32_t Checksum(const std::string& bytes, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) {
        h ^= static_cast<uint8_t>(bytes[i]);
        h *= 16777619u;
    }
    return h;
}

class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    void U8(unsigned v) { out_.push_back(static_cast<char>(v & 0xFF)); }
    void U16(unsigned v) {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Bytes(const std::vector<uint8_t>& b) { out_.append(b.begin(), b.end()); }

private:
    std::string& out_;
};

class Reader {
public:
    Reader(const std::string& in, size_t end) : in_(in), end_(end) {}
    bool U8(unsigned& v) {
        if (at_ + 1 > end_) return false;
        v = static_cast<uint8_t>(in_[at_++]);
        return true;
    }
    bool U16(unsigned& v) {
        unsigned lo = 0, hi = 0;
        if (!U8(lo) || !U8(hi)) return false;
        v = lo | hi << 8;
        return true;
    }
    bool U32(uint32_t& v) {
        unsigned lo = 0, hi = 0;
        if (!U16(lo) || !U16(hi)) return false;
        v = lo | static_cast<uint32_t>(hi) << 16;
        return true;
    }
    bool Bytes(std::vector<uint8_t>& b, size_t n) {
        if (n > end_ - at_) return false;
        b.assign(in_.begin() + static_cast<long>(at_), in_.begin() + static_cast<long>(at_ + n));
        at_ += n;
        return true;
    }
    bool AtEnd() const { return at_ == end_; }

private:
    const std::string& in_;
    size_t end_;
    size_t at_ = kMagicSize;
};

bool IsNoteRecord(int record) {
    for (int r : kNoteRecords)
        if (r == record) return true;
    return false;
}

} // namespace

std::string EncodeBacklogNote(const BacklogNote& note) {
    std::string out(kMagic, kMagicSize);
    Writer w(out);
    w.U8(static_cast<unsigned>(note.cut));
    w.U8(static_cast<unsigned>(note.scene));
    w.U8(note.fromModel ? 1 : 0);
    w.U8(note.current ? 1 : 0);
    w.U8(note.storedSlots);
    w.U8(note.masterOn < 0 ? 0xFF : static_cast<unsigned>(note.masterOn));
    w.U8(static_cast<unsigned>(note.records.size()));
    for (int r : note.records)
        w.U8(static_cast<unsigned>(r));
    w.U16(static_cast<unsigned>(note.image.size()));
    w.Bytes(note.image);
    for (int n = 1; n <= kStoredPresetCount; ++n)
        if (note.storedSlots & (1u << n)) w.Bytes(note.presets[static_cast<size_t>(n - 1)]);
    w.U8(static_cast<unsigned>(note.recordBytes.size()));
    for (const auto& [record, bytes] : note.recordBytes) {
        w.U8(static_cast<unsigned>(record));
        w.U8(static_cast<unsigned>(bytes.size()));
        w.Bytes(bytes);
    }
    w.U32(Checksum(out, out.size()));
    return out;
}

bool DecodeBacklogNote(const std::string& bytes, BacklogNote* note) {
    if (bytes.size() < kMagicSize + 4 || bytes.size() > kLongestNote ||
        bytes.compare(0, kMagicSize, kMagic) != 0)
        return false;
    const size_t end = bytes.size() - 4;
    uint32_t stored = 0;
    for (int i = 3; i >= 0; --i)
        stored = stored << 8 | static_cast<uint8_t>(bytes[end + static_cast<size_t>(i)]);
    if (stored != Checksum(bytes, end)) return false;

    Reader r(bytes, end);
    BacklogNote n;
    unsigned cut = 0, scene = 0, fromModel = 0, current = 0, slots = 0, master = 0, count = 0;
    if (!r.U8(cut) || !r.U8(scene) || !r.U8(fromModel) || !r.U8(current) || !r.U8(slots) ||
        !r.U8(master) || !r.U8(count))
        return false;
    if (cut > static_cast<unsigned>(TransferKind::Recall) || scene > kStoredPresetCount ||
        fromModel > 1 || current > 1 || (slots & 1u) != 0 ||
        slots >= 1u << (kStoredPresetCount + 1) || (master > 1 && master != 0xFF))
        return false;
    n.cut = static_cast<TransferKind>(cut);
    n.scene = static_cast<int>(scene);
    n.fromModel = fromModel != 0;
    n.current = current != 0;
    n.storedSlots = static_cast<uint8_t>(slots);
    n.masterOn = master == 0xFF ? -1 : static_cast<int>(master);
    for (unsigned i = 0; i < count; ++i) {
        unsigned record = 0;
        if (!r.U8(record) || !IsNoteRecord(static_cast<int>(record))) return false;
        n.records.push_back(static_cast<int>(record));
    }
    unsigned imageSize = 0;
    if (!r.U16(imageSize) || (imageSize != 0 && imageSize != kParamBlockSize) ||
        !r.Bytes(n.image, imageSize))
        return false;
    for (int p = 1; p <= kStoredPresetCount; ++p)
        if ((n.storedSlots & (1u << p)) &&
            !r.Bytes(n.presets[static_cast<size_t>(p - 1)], kParamBlockSize))
            return false;
    unsigned kept = 0;
    if (!r.U8(kept)) return false;
    for (unsigned i = 0; i < kept; ++i) {
        unsigned record = 0, size = 0;
        std::vector<uint8_t> b;
        if (!r.U8(record) || !IsNoteRecord(static_cast<int>(record)) || !r.U8(size) ||
            size > kLongestRecord || !r.Bytes(b, size) ||
            n.recordBytes.count(static_cast<int>(record)))
            return false;
        n.recordBytes[static_cast<int>(record)] = std::move(b);
    }
    if (!r.AtEnd()) return false;
    *note = std::move(n);
    return true;
}

// ---------------------------------------------------------------------------
// The file
// ---------------------------------------------------------------------------

namespace {

bool MakeFolders(const std::string& folder) {
    // Every level from the first after the root, as mkdir -p does.
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Say(std::string* why, const std::string& text) {
    if (why) *why = text;
}

} // namespace

std::string CBacklogNoteFile::Path() const {
    return folder_.empty() ? std::string() : folder_ + "/" + kFileName;
}

bool CBacklogNoteFile::Save(const BacklogNote& note, std::string* why) const {
    if (folder_.empty()) return true;
    if (!MakeFolders(folder_)) {
        Say(why, folder_ + ": " + std::strerror(errno));
        return false;
    }
    // The program's own file, private: a link at its place is replaced, not
    // written through, and whatever mode an old note had, the new one is 0600.
    FileWriteOptions options;
    options.followLinks = false;
    options.mode = 0600;
    std::string reason;
    if (ReplaceFileWhole(Path(), EncodeBacklogNote(note), reason, options)) return true;
    Say(why, reason); // it names the file
    return false;
}

bool CBacklogNoteFile::Load(BacklogNote* note, std::string* why) const {
    if (folder_.empty()) return false;
    const std::string path = Path();
    // Only a regular file, opened without waiting on anything else.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT) Say(why, path + ": " + std::strerror(errno));
        return false;
    }
    struct stat st {};
    std::string bytes;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular) {
        char buf[8192];
        for (;;) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) {
                bytes.append(buf, static_cast<size_t>(n));
                if (bytes.size() > kLongestNote) break;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
    }
    close(fd);
    if (!regular) {
        Say(why, path + ": not a regular file");
        return false;
    }
    if (DecodeBacklogNote(bytes, note)) return true;
    // Kept aside rather than deleted: someone may want to look at it.
    const std::string aside = path + ".bad";
    if (rename(path.c_str(), aside.c_str()) != 0) unlink(path.c_str());
    Say(why, path + ": not a note of this program; set aside as " + aside);
    return false;
}

void CBacklogNoteFile::Remove() const {
    if (!folder_.empty()) unlink(Path().c_str());
}

bool CBacklogNoteFile::Exists() const {
    struct stat st {};
    return !folder_.empty() && lstat(Path().c_str(), &st) == 0;
}
