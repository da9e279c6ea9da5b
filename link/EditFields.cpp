/*
 * Keeps a base of the window's data and records, then marks what changed since into a Leftovers'
 * masks. TakeBase takes the base from what the model would write, without leaving its write in the
 * shared image, and ForgetBase drops it. MarkSince compares the current data and records against
 * that base, so TakeBase must come first. MarkWhatDiffers needs no base: it compares the window's
 * image with the device's own data, for notes whose fields were never known.
 */
#include "link/EditFields.h"

#include "model/DataDefine.h"
#include "model/DataFields.h"
#include "model/DeviceRecords.h"
#include "model/DeviceView.h"
#include "model/PresetModel.h"

#include <algorithm>

namespace {

// The model's data written into the image, read, and the image put back.
std::vector<uint8_t> AsTheModelWritesIt(CPresetModel& model) REQUIRES(g_DeviceLock) {
    // WriteAllToImage writes into the shared image, so the image is copied first and put back
    // after; the caller gets only the returned copy.
    const std::vector<uint8_t> kept(ParamImage(), ParamImage() + kParamBlockSize);
    (void)model.WriteAllToImage();
    std::vector<uint8_t> written(ParamImage(), ParamImage() + kParamBlockSize);
    std::copy(kept.begin(), kept.end(), ParamImage());
    return written;
}

} // namespace

void CEditFields::TakeBase() {
    image_ = AsTheModelWritesIt(model_);
    records_.clear();
    // A record that reads back empty is not kept, so MarkSince later finds no base for it and
    // marks none of its fields.
    for (int record : kLackedRecords) {
        std::vector<uint8_t> bytes = g_DeviceRecords.Record(record);
        if (!bytes.empty()) records_[record] = std::move(bytes);
    }
}

void CEditFields::MarkSince(Leftovers& left) {
    // With no base taken, or one forgotten, image_ is empty and nothing at all is marked.
    if (image_.size() != kParamBlockSize) return;
    // Fields an earlier layout did not keep stay not known: marked from the
    // window's data as the start took it, they would count as no edit at all.
    if (left.Edits() && left.fieldsKnown) {
        const std::vector<uint8_t> now = AsTheModelWritesIt(model_);
        MarkChangedImageFields(image_.data(), now.data(), left.editMask);
    }
    for (int record : left.records) {
        const std::vector<uint8_t> now = g_DeviceRecords.Record(record);
        const auto base = records_.find(record);
        // A record is compared only where both the base and the current bytes exist and have the
        // same size; otherwise its mask stays as it was.
        if (!now.empty() && base != records_.end() && base->second.size() == now.size())
            MarkChangedRecordFields(record, base->second.data(), now.data(), now.size(),
                                    left.recordMasks[record]);
    }
}

std::vector<uint8_t> DeviceImageAsKnown(const DeviceView& device, const uint8_t* window,
                                        bool unknownAsWindow) {
    std::vector<uint8_t> image(kParamBlockSize);
    for (size_t i = 0; i < kParamBlockSize; ++i) {
        size_t in = 0;
        const int region = ViewRegionOfImage(i, &in);
        const std::vector<uint8_t>* own =
            region >= 0 ? &device.regions[static_cast<size_t>(region)] : nullptr;
        // A byte whose region the view lacks, or holds empty, becomes the window's byte or its
        // inverse; for example, window 0x12 gives 0xED, which always differs, so that byte is
        // marked.
        image[i] = own && !own->empty() ? (*own)[in]
                   : unknownAsWindow    ? window[i]
                                        : static_cast<uint8_t>(~window[i]);
    }
    return image;
}

void CEditFields::MarkWhatDiffers(const DeviceView& device, Leftovers& left) {
    if (left.fieldsKnown) return;
    left.fieldsKnown = true;
    if (left.Edits())
        MarkChangedImageFields(DeviceImageAsKnown(device, ParamImage(), true).data(), ParamImage(),
                               left.editMask);
}
