// How the tests name the link's enumerations: a row named by its parameters
// and a failed comparison read in words, not as bytes.
#pragma once

#include "link/BacklogNote.h"
#include "link/HidTransport.h"
#include "link/LinkSettling.h"
#include "link/NoteFile.h"
#include "link/SessionHost.h"
#include "link/TransferUnderWay.h"
#include "link/UpdateFile.h"
#include "model/DeviceView.h"

#include <ostream>

namespace link_printers {

// names[value], or the value itself where it names none.
template <typename E, size_t N>
void PrintName(E value, const char* const (&names)[N], std::ostream* os) {
    // The enumerator's underlying value is the index, so each table below must list its names in
    // declaration order from zero; a negative value wraps to a large size_t and prints as a
    // number.
    const auto i = static_cast<size_t>(value);
    // A value past the table prints in parentheses: for QuestionAnswer, whose table has three
    // names, a value of 3 prints "(3)" rather than reading past the array.
    if (i < N)
        *os << names[i];
    else
        *os << "(" << i << ")";
}

} // namespace link_printers

// Google Test calls a PrintTo overload for a type when it names a parameter row or shows the
// operands of a failed comparison.
inline void PrintTo(QuestionAnswer a, std::ostream* os) {
    // The braced list binds to the array reference, so N is deduced as 3 here.
    link_printers::PrintName(a, {"Yes", "No", "None"}, os);
}

inline void PrintTo(WhichDevice w, std::ostream* os) {
    link_printers::PrintName(w, {"This", "Another", "Drop", "None"}, os);
}

inline void PrintTo(WhichDeviceQuestion::Holds h, std::ostream* os) {
    link_printers::PrintName(h, {"Start", "End", "Step", "Other", "NotKnown"}, os);
}

inline void PrintTo(TransferKind k, std::ostream* os) {
    link_printers::PrintName(k, {"None", "PresetLoad", "SceneStore", "WholeDevice", "Recall"}, os);
}

// Eight names, so WindowStep values 0 to 7 print by name and anything higher prints as a number.
inline void PrintTo(WindowStep s, std::ostream* os) {
    link_printers::PrintName(s,
                             {"None", "OutputEqReset", "OutputEqMode", "InputEqReset",
                              "InputEqMode", "InputBypass", "LockReset", "End"},
                             os);
}

inline void PrintTo(NoteLink l, std::ostream* os) {
    link_printers::PrintName(l, {"None", "Usb", "Network"}, os);
}

inline void PrintTo(OwedWord w, std::ostream* os) {
    link_printers::PrintName(w, {"None", "GivenUp", "DoneElsewhere"}, os);
}

inline void PrintTo(NoteRead r, std::ostream* os) {
    link_printers::PrintName(r, {"None", "Taken", "SetAside", "Unreadable"}, os);
}

inline void PrintTo(UpdateFileResult r, std::ostream* os) {
    link_printers::PrintName(r, {"Ok", "CannotOpen", "TooLarge", "Refused"}, os);
}

inline void PrintTo(HidOpenError e, std::ostream* os) {
    link_printers::PrintName(e, {"None", "NotFound", "Permission", "Other"}, os);
}

inline void PrintTo(StepPlace p, std::ostream* os) {
    link_printers::PrintName(p, {"Its", "Ask", "Other"}, os);
}

// Overloads for nested enumerations take the qualified type, so each one has its own table.
inline void PrintTo(CLinkSettling::Settled s, std::ostream* os) {
    link_printers::PrintName(s, {"Go", "Wait", "PutOff"}, os);
}

inline void PrintTo(CTransferUnderWay::Ending e, std::ostream* os) {
    link_printers::PrintName(e, {"StepsOwn", "DevicesOwn"}, os);
}

inline void PrintTo(SayCaption c, std::ostream* os) {
    link_printers::PrintName(c, {"Prompt", "Warning"}, os);
}

inline void PrintTo(SayClose c, std::ostream* os) {
    link_printers::PrintName(c, {"ByItself", "ByUser"}, os);
}

inline void PrintTo(ViewRead r, std::ostream* os) {
    link_printers::PrintName(r, {"Name", "Block", "Record"}, os);
}

// A struct has no single index, so its fields print directly, e.g. "{point 4, at the start}" when
// atStart is set, otherwise "{point 4}".
inline void PrintTo(const CourseShown& c, std::ostream* os) {
    *os << "{point " << c.point << (c.atStart ? ", at the start}" : "}");
}
