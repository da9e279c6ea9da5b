// The note's file: where running copies keep their notes side by side,
// how one is read (a note that cannot be taken is set aside, each reason
// said in its own words), and how one is written whole beside its place,
// never through a link, with the user's own mode. What a note holds and
// its bytes are BacklogNote.h's.
#pragma once

#include "model/UserFiles.h"

#include <cstddef>
#include <optional>
#include <string>

#include <sys/types.h>

struct BacklogNote;

// What reading a note found.
enum class NoteRead {
    None,       // no note there
    Taken,      // a note of this program, read whole
    SetAside,   // one that is none of this program's (another program's file, a cut one, one
                // the program could not have written, no regular file, a link): renamed ".bad"
    Unreadable, // one that is there but could not be read (its mode, an I/O error):
                // renamed ".bad" too, the reason in the system's words
};

// The system's calls a read of a note makes: its open and its reads, each
// answering as its system call does (-1 with errno). The program makes the
// system's own; a test sets calls that answer as a note it may not open or
// a disk that fails would (tests/link/NoteFaults.h), once, for the rest of
// its run.
class INoteReadCalls {
public:
    virtual ~INoteReadCalls() = default;
    virtual int Open(const char* path, int flags) = 0;
    virtual ssize_t Read(int fd, void* buffer, std::size_t size) = 0;
};
// The calls every read of a note makes from then on (nullptr: the system's
// own). They are not freed.
void SetNoteReadCalls(INoteReadCalls* calls);

// The note files of a folder: running copies keep theirs side by side, at
// places 1 (kNoteFileName) to kNotePlaces (kNoteFileName-k); which place is
// whose is the note's keeper's to decide (NoteKeeper.h).
constexpr const char* kNoteFileName = "unfinished-transfer";
constexpr int kNotePlaces = 16;
std::string NotePath(const std::string& folder, int place);

// Where one note lies: its folder and its file.
struct NotePlace {
    std::string folder;
    std::string path;
};

// Reads the note at path: a note it cannot take is set aside (SetAside or
// Unreadable), and *why says what became of it. Only a regular file is
// read, opened without following a link or waiting on anything else.
NoteRead ReadNote(const std::string& path, BacklogNote* note, std::string* why = nullptr);
// A note's bytes written whole beside its place (creating its folder), as a
// file of mode 0600 that will take the place of whatever link is there, and
// synced (PreparedFile): the caller puts them in place or lets them go;
// nullopt with *why (which names the file) when it could not. On any thread.
std::optional<PreparedFile> PrepareNote(const NotePlace& place, const std::string& bytes,
                                        std::string* why = nullptr);
void RemoveNote(const NotePlace& place);
// Makes the folder and those above it that are missing, mode 0700.
bool MakeNoteFolders(const std::string& folder);
// Why they could not be made (error: the errno it met): a level that is
// there as something else than a folder, named, or the system's reason,
// after the folder's path.
std::string FolderNotMadeReason(const std::string& folder, int error);
