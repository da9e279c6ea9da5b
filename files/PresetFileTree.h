// The preset file's tree, piece by piece, for its reader and writer
// (PresetJson.cpp): a builder of its nodes that remembers a failed
// allocation, the reader's steps that name the entry a refusal is about,
// and the header (the maker's and the client's company, the data's info,
// the file's type), each key in file order with the member it fills.
#pragma once

#include "files/PresetJson.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <cjson/cJSON.h>

namespace presetfile {

// Builds the tree; any allocation failure is remembered and fails the save.
class TreeBuilder {
public:
    bool ok = true;

    cJSON* Add(cJSON* parent, const char* key, cJSON* item) {
        const bool added = item && (key ? cJSON_AddItemToObject(parent, key, item)
                                        : cJSON_AddItemToArray(parent, item));
        if (!added) {
            cJSON_Delete(item);
            ok = false;
            return nullptr;
        }
        return item;
    }
    cJSON* Object(cJSON* parent, const char* key) { return Add(parent, key, cJSON_CreateObject()); }
    cJSON* Array(cJSON* parent, const char* key) { return Add(parent, key, cJSON_CreateArray()); }
    void Text(cJSON* parent, const char* key, const std::string& s) {
        Add(parent, key, cJSON_CreateString(s.c_str()));
    }
    // An array of bytes goes in as the text cJSON prints for an array of
    // integers ("[1, 2, 3]"): a whole-device file holds some 30,000 values,
    // and a node for each made saving slow.
    void Bytes(cJSON* parent, const char* key, const uint8_t* p, int n) {
        std::string text;
        text.reserve(static_cast<size_t>(n) * 5 + 2);
        text += '[';
        for (int i = 0; i < n; ++i) {
            if (i > 0) text += ", ";
            char digits[4];
            const auto end = std::to_chars(digits, digits + sizeof digits, p[i]).ptr;
            text.append(digits, end);
        }
        text += ']';
        Add(parent, key, cJSON_CreateRaw(text.c_str()));
    }

    // The header: the maker's and the client's company and the data's info.
    void Header(cJSON* root, const PresetFileHeader& h);
};

// Why a read refused the file, and the entry it names.
struct ReadError {
    PresetFileError code = PresetFileError::None;
    std::string detail;
    bool Set(PresetFileError c, std::string d) {
        code = c;
        detail = std::move(d);
        return false;
    }
};

// An entry's path as a refusal names it: "data[2]", "data_info.data_car_type".
std::string Indexed(const std::string& path, size_t i);
std::string Joined(const std::string& path, const char* key);

using TypeTest = cJSON_bool (*)(const cJSON*);
// The member key of obj, which must exist and pass the type test.
const cJSON* Need(const cJSON* obj, const char* key, TypeTest isType, const std::string& path,
                  ReadError& e);
// Up to limit values of a byte array. Values are bytes as unsigned (0..255)
// or signed (-128..-1) numbers; the low byte is stored. Elements past the
// limit are not looked at.
bool ReadBytes(const cJSON* array, size_t limit, const std::string& path, std::vector<uint8_t>& out,
               ReadError& e);
// The header whole, and the file's type.
bool ReadHeader(const cJSON* root, PresetFileHeader& h, ReadError& e);

} // namespace presetfile
