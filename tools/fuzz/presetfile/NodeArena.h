// cJSON's memory for the preset-file fuzz targets: one arena, emptied at the
// start of each input. A whole-device file parses into some 30,000 nodes, and
// under the address sanitizer each malloc records a stack and each free goes
// through the quarantine, which cost more than the parse itself. Here a node
// costs a bump of a pointer, and what the sanitizer would find is still found:
// - every chunk is followed by poisoned bytes (an overflow is reported);
// - a freed chunk stays poisoned until the input ends, and the whole arena is
//   poisoned between inputs (a use after free is reported);
// - freeing a chunk twice, or a pointer that is no chunk's, aborts;
// - a chunk still live when the input ends is a leak (the input aborts).
// Without the sanitizer (the seed replay of the plain build) the same checks
// of frees and leaks run; the poisoning is then a no-op.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <cjson/cJSON.h>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

namespace presetfuzz {

class NodeArena {
public:
    // The arena cJSON allocates from from the first call on.
    static NodeArena& Installed() {
        static NodeArena* arena = [] {
            auto* a = new NodeArena;
            cJSON_Hooks hooks{&NodeArena::Allocate, &NodeArena::Free};
            cJSON_InitHooks(&hooks);
            return a;
        }();
        return *arena;
    }

    // An input begins: everything of the previous one is poisoned and reused.
    void Begin() {
        ASAN_POISON_MEMORY_REGION(m_Base, m_Used);
        m_Used = 0;
        m_Live = 0;
    }
    bool AllFreed() const { return m_Live == 0; }

private:
    // Room for some twenty whole-device parses; more falls back to malloc.
    static constexpr size_t kBytes = size_t{64} << 20;
    static constexpr size_t kHead = 16; // the chunk's size and state, poisoned
    static constexpr size_t kGuard = 16;
    static constexpr uint64_t kLive = 0x4c49564543484e4bull;
    static constexpr uint64_t kFreed = 0x4652454543484e4bull;

    struct Head {
        uint64_t size;
        uint64_t state;
    };

    NodeArena() {
        void* p = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) std::abort();
        m_Base = static_cast<uint8_t*>(p);
        ASAN_POISON_MEMORY_REGION(m_Base, kBytes);
    }

    bool Holds(const void* p) const {
        const auto* b = static_cast<const uint8_t*>(p);
        return b >= m_Base && b < m_Base + kBytes;
    }

    static Head ReadHead(uint8_t* chunk) {
        Head h;
        ASAN_UNPOISON_MEMORY_REGION(chunk, kHead);
        std::memcpy(&h, chunk, sizeof h);
        ASAN_POISON_MEMORY_REGION(chunk, kHead);
        return h;
    }
    static void WriteHead(uint8_t* chunk, Head h) {
        ASAN_UNPOISON_MEMORY_REGION(chunk, kHead);
        std::memcpy(chunk, &h, sizeof h);
        ASAN_POISON_MEMORY_REGION(chunk, kHead);
    }

    static void* Allocate(size_t n) {
        NodeArena& a = Installed();
        const size_t room = kHead + ((n + 15) & ~size_t{15}) + kGuard;
        if (room > kBytes - a.m_Used) return std::malloc(n);
        uint8_t* chunk = a.m_Base + a.m_Used;
        a.m_Used += room;
        WriteHead(chunk, Head{n, kLive});
        // Only the n bytes asked for: the rounding and the guard stay poisoned.
        ASAN_UNPOISON_MEMORY_REGION(chunk + kHead, n);
        ++a.m_Live;
        return chunk + kHead;
    }

    static void Free(void* p) {
        if (!p) return;
        NodeArena& a = Installed();
        if (!a.Holds(p)) {
            std::free(p);
            return;
        }
        uint8_t* chunk = static_cast<uint8_t*>(p) - kHead;
        if (chunk < a.m_Base || chunk + kHead > a.m_Base + a.m_Used) std::abort();
        const Head h = ReadHead(chunk);
        if (h.state != kLive) std::abort(); // freed twice, or not a chunk's start
        WriteHead(chunk, Head{h.size, kFreed});
        ASAN_POISON_MEMORY_REGION(p, h.size);
        --a.m_Live;
    }

    uint8_t* m_Base = nullptr;
    size_t m_Used = 0;
    size_t m_Live = 0;
};

// One input's use of the arena: emptied at the start, every chunk freed at the end.
class ArenaScope {
public:
    ArenaScope() : m_Arena(NodeArena::Installed()) { m_Arena.Begin(); }
    ~ArenaScope() {
        if (!m_Arena.AllFreed()) std::abort();
    }
    ArenaScope(const ArenaScope&) = delete;
    ArenaScope& operator=(const ArenaScope&) = delete;

private:
    NodeArena& m_Arena;
};

} // namespace presetfuzz
