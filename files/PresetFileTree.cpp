/*
 * Maps the preset file's JSON header to and from a PresetFileHeader through tables of member
 * pointers, and supplies the reader's checked lookups. Need finds a typed member, ReadBytes takes
 * a byte array, and each failure records in a ReadError the code and the dotted or indexed path of
 * the entry it refused. TreeBuilder::Header and ReadHeader walk the same tables in the same order,
 * so a key added to a table is both written and required on reading. The first failing entry ends
 * a read, and the header record may by then be partly filled.
 */
#include "files/PresetFileTree.h"

#include <climits>
#include <cmath>

namespace {

using presetfile::ReadError;

// Header layout: keys in file order and the record member each one fills.
using TextMember = std::string PresetFileHeader::*;
using IntMember = int PresetFileHeader::*;

struct TextField {
    const char* key;
    TextMember member;
};

// "Varno" and "client" share their keys.
constexpr const char* kCompanyKeys[9] = {
    "company_brand",    "company_briefing_en", "company_briefing_zh",
    "company_contacts", "company_name",        "company_qq",
    "company_tel",      "company_web",         "company_weixin",
};
// In the same order as kCompanyKeys: entry i of one goes with entry i of the other, so the three
// arrays must be reordered together.
constexpr TextMember kMakerMembers[9] = {
    &PresetFileHeader::makerBrand,      &PresetFileHeader::makerBriefingEn,
    &PresetFileHeader::makerBriefingZh, &PresetFileHeader::makerContacts,
    &PresetFileHeader::makerName,       &PresetFileHeader::makerQq,
    &PresetFileHeader::makerTel,        &PresetFileHeader::makerWeb,
    &PresetFileHeader::makerWeixin,
};
// Client members, paired with kCompanyKeys by index just as the maker's are.
constexpr TextMember kClientMembers[9] = {
    &PresetFileHeader::clientBrand,      &PresetFileHeader::clientBriefingEn,
    &PresetFileHeader::clientBriefingZh, &PresetFileHeader::clientContacts,
    &PresetFileHeader::clientName,       &PresetFileHeader::clientQq,
    &PresetFileHeader::clientTel,        &PresetFileHeader::clientWeb,
    &PresetFileHeader::clientWeixin,
};

// Text is a JSON string, Flag a JSON bool kept as 1 or 0 in an int member, and Int a JSON number
// that must be a whole int.
enum class InfoType { Text, Flag, Int };
// Exactly one of text and number is set, as type says; operator== skips the null one.
struct InfoField {
    const char* key;
    InfoType type;
    TextMember text;
    IntMember number;
};
// Both the writer and ReadHeader walk this table front to back, so the first missing key in this
// order is the one a refusal names.
constexpr InfoField kInfoFields[19] = {
    {"data_android_version", InfoType::Text, &PresetFileHeader::androidVersion, nullptr},
    {"data_car_brand", InfoType::Text, &PresetFileHeader::carBrand, nullptr},
    {"data_car_type", InfoType::Text, &PresetFileHeader::carType, nullptr},
    {"data_eff_briefing", InfoType::Text, &PresetFileHeader::effBriefing, nullptr},
    {"data_encryption_bool", InfoType::Flag, nullptr, &PresetFileHeader::encrypted},
    {"data_encryption_byte", InfoType::Int, nullptr, &PresetFileHeader::encryptionByte},
    {"data_group_name", InfoType::Text, &PresetFileHeader::groupName, nullptr},
    {"data_group_num", InfoType::Int, nullptr, &PresetFileHeader::groupNum},
    {"data_head_data", InfoType::Int, nullptr, &PresetFileHeader::headData},
    {"data_ios_version", InfoType::Text, &PresetFileHeader::iosVersion, nullptr},
    {"data_json_version", InfoType::Text, &PresetFileHeader::jsonVersion, nullptr},
    {"data_machine_type", InfoType::Text, &PresetFileHeader::machineType, nullptr},
    {"data_mcu_version", InfoType::Text, &PresetFileHeader::mcuVersion, nullptr},
    {"data_pc_version", InfoType::Text, &PresetFileHeader::pcVersion, nullptr},
    {"data_upload_time", InfoType::Text, &PresetFileHeader::uploadTime, nullptr},
    {"data_user_info", InfoType::Text, &PresetFileHeader::userInfo, nullptr},
    {"data_user_mailbox", InfoType::Text, &PresetFileHeader::userMailbox, nullptr},
    {"data_user_name", InfoType::Text, &PresetFileHeader::userName, nullptr},
    {"data_user_tel", InfoType::Text, &PresetFileHeader::userTel, nullptr},
};

// Accepts only whole numbers within int's range: 3.0 gives 3, while 3.5, 1e10 and NaN (which fails
// both comparisons) are refused and leave out unchanged.
bool ReadInt(const cJSON* item, int& out) {
    const double v = item->valuedouble;
    if (!(v >= INT_MIN && v <= INT_MAX) || v != std::floor(v)) return false;
    out = static_cast<int>(v);
    return true;
}

// A missing company object is named by its key alone, and a missing field as key.field, for
// example client.company_tel.
bool ReadCompany(const cJSON* root, const char* key, const TextMember (&members)[9],
                 PresetFileHeader& h, ReadError& e) {
    const cJSON* obj = presetfile::Need(root, key, cJSON_IsObject, "", e);
    if (!obj) return false;
    for (int i = 0; i < 9; ++i) {
        const cJSON* s = presetfile::Need(obj, kCompanyKeys[i], cJSON_IsString, key, e);
        if (!s) return false;
        h.*members[i] = s->valuestring;
    }
    return true;
}

} // namespace

namespace presetfile {

// Indexed("data", 2) gives "data[2]".
std::string Indexed(const std::string& path, size_t i) {
    return path + "[" + std::to_string(i) + "]";
}
// An empty path gives the bare key, so top-level entries read as "fileType", not ".fileType".
std::string Joined(const std::string& path, const char* key) {
    return path.empty() ? key : path + "." + key;
}

// A key that exists with the wrong type reports WrongType rather than MissingMember; on either
// failure null is returned and e names path.key.
const cJSON* Need(const cJSON* obj, const char* key, TypeTest isType, const std::string& path,
                  ReadError& e) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(obj, key);
    if (!item) {
        e.Set(PresetFileError::MissingMember, Joined(path, key));
        return nullptr;
    }
    if (!isType(item)) {
        e.Set(PresetFileError::WrongType, Joined(path, key));
        return nullptr;
    }
    return item;
}

// Takes elements in order up to limit: with limit 4, [1, -1, 255, 7, 9] gives 01 FF FF 07 and the
// 9 is never examined. A shorter array gives fewer bytes and an empty one none, which is not an
// error; 300, 1.5 or a string refuse at that element's index.
bool ReadBytes(const cJSON* array, size_t limit, const std::string& path, std::vector<uint8_t>& out,
               ReadError& e) {
    if (!cJSON_IsArray(array)) return e.Set(PresetFileError::WrongType, path);
    // Cleared first, so a reused vector holds only this array's bytes.
    out.clear();
    out.reserve(limit);
    size_t i = 0;
    for (const cJSON* it = array->child; it && i < limit; it = it->next, ++i) {
        if (!cJSON_IsNumber(it)) return e.Set(PresetFileError::WrongType, Indexed(path, i));
        const double v = it->valuedouble;
        if (!(v >= -128.0 && v <= 255.0) || v != std::floor(v))
            return e.Set(PresetFileError::BadValue, Indexed(path, i));
        out.push_back(static_cast<uint8_t>(static_cast<int>(v) & 0xFF));
    }
    return true;
}

// An object that cannot be added is skipped with its contents, and ok is already false, so the
// save fails instead of writing a short header. fileType is not written here; Write adds it for
// the kind of file.
void TreeBuilder::Header(cJSON* root, const PresetFileHeader& h) {
    if (cJSON* maker = Object(root, "Varno"))
        for (int i = 0; i < 9; ++i)
            Text(maker, kCompanyKeys[i], h.*kMakerMembers[i]);
    if (cJSON* client = Object(root, "client"))
        for (int i = 0; i < 9; ++i)
            Text(client, kCompanyKeys[i], h.*kClientMembers[i]);
    cJSON* info = Object(root, "data_info");
    if (!info) return;
    for (const InfoField& f : kInfoFields) {
        switch (f.type) {
        case InfoType::Text:
            Text(info, f.key, h.*f.text);
            break;
        // Files are never written encrypted, whatever the last one read said.
        case InfoType::Flag:
            Add(info, f.key, cJSON_CreateFalse());
            break;
        case InfoType::Int:
            Add(info, f.key, cJSON_CreateNumber(h.*f.number));
            break;
        }
    }
}

// Stops at the first bad entry, which e names; members read before it are already filled, so Read
// reads into a header of its own and keeps it only once the whole file is accepted.
bool ReadHeader(const cJSON* root, PresetFileHeader& h, ReadError& e) {
    if (!ReadCompany(root, "Varno", kMakerMembers, h, e) ||
        !ReadCompany(root, "client", kClientMembers, h, e))
        return false;
    const cJSON* info = Need(root, "data_info", cJSON_IsObject, "", e);
    if (!info) return false;
    for (const InfoField& f : kInfoFields) {
        switch (f.type) {
        case InfoType::Text: {
            const cJSON* s = Need(info, f.key, cJSON_IsString, "data_info", e);
            if (!s) return false;
            h.*f.text = s->valuestring;
            break;
        }
        case InfoType::Flag: {
            const cJSON* b = Need(info, f.key, cJSON_IsBool, "data_info", e);
            if (!b) return false;
            // The bool is kept as 1 or 0 in the int member.
            h.*f.number = cJSON_IsTrue(b) ? 1 : 0;
            break;
        }
        case InfoType::Int: {
            const cJSON* n = Need(info, f.key, cJSON_IsNumber, "data_info", e);
            if (!n) return false;
            // A number that is not a whole int is BadValue rather than WrongType, named as
            // data_info.key.
            if (!ReadInt(n, h.*f.number))
                return e.Set(PresetFileError::BadValue, Joined("data_info", f.key));
            break;
        }
        }
    }
    // fileType is a root member, outside data_info; Read compares it with the kind being loaded.
    const cJSON* type = Need(root, "fileType", cJSON_IsString, "", e);
    if (!type) return false;
    h.fileType = type->valuestring;
    return true;
}

} // namespace presetfile

// Compares all nine maker and client texts, each info field through whichever member pointer it
// has, and the file type.
bool PresetFileHeader::operator==(const PresetFileHeader& o) const {
    for (int i = 0; i < 9; ++i)
        if (this->*kMakerMembers[i] != o.*kMakerMembers[i] ||
            this->*kClientMembers[i] != o.*kClientMembers[i])
            return false;
    for (const InfoField& f : kInfoFields) {
        if (f.text && this->*f.text != o.*f.text) return false;
        if (f.number && this->*f.number != o.*f.number) return false;
    }
    return fileType == o.fileType;
}
