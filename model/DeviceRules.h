// Rules of the device's data that the windows apply, kept here so they hold
// without a window: what the model does when the device's whole data
// arrives, and the records the note of unfinished work keeps. (The master's
// level and switch as the user sets them are its owner's rules, in the user's
// own master: link/UserMaster.h.)
#pragma once

#include "model/DeviceRecords.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class CPresetModel;

// The device's data has arrived in the image (preset `preset`, 0 the
// device's current settings). Under the lock the model takes it: the slot
// the device delivered last, the tweeters' crossovers made safe, every
// channel loaded (the effect unit only for 0 or 6) and nothing counted as
// sent since. Then `show` lets the window show the data while the model is
// still out of step with the device, so that nothing the window sets on the
// way is sent. At last the model is in step with the device and no transfer
// runs.
void TakeDeviceData(CPresetModel& data, int preset, const std::function<void()>& show);

// A system record the window keeps between runs (the note of unfinished
// work holds it): its length, and the fields with a range of their own, the
// master's switch (0 or 1), the stored preset that is current (0 to 6) and
// the current page (0 to 3). The device may report any byte there; the note
// keeps each as the window reads it, so that a note with another value is
// none the program wrote.
// The record's length, 0 for a record the note does not keep.
size_t KeptRecordSize(int record);
// The record has its length and every ranged field in its range.
bool KeptRecordInRange(int record, const uint8_t* bytes, size_t n);
// Each ranged field as the window reads it: a switch that is not 0 is on, a
// stored preset or page past the last is none or the first.
void BringKeptRecordIntoRange(int record, uint8_t* bytes, size_t n);
