/*
 * Looks up strings and named resources, first among the overrides that tests set and then in the
 * compiled tables. An override marked missing ends the search, so it hides a compiled entry
 * instead of falling through to it. Both override lists are searched from the front and hold at
 * most one entry for a resource, because setting one removes the old entry first.
 */
#include "platform/win/system/resources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/win/system/resource_data.h"

namespace win {

namespace {

struct StringOverride {
    UINT id = 0;
    bool missing = false;
    std::string text;
};

// A static inside the function is built on first use, so the list is ready even for calls made
// during static initialization.
std::vector<StringOverride>& StringOverrides() {
    static std::vector<StringOverride> v;
    return v;
}

}  // namespace

int LoadString(HINSTANCE, UINT id, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    for (const StringOverride& o : StringOverrides()) {
        // Ids count by their low 16 bits: 0x10005 finds string 5.
        if (o.id != (id & 0xFFFFu)) continue;
        if (o.missing) return 0;
        const int n = int(std::min(o.text.size(), size_t(size - 1)));
        std::memcpy(buffer, o.text.data(), size_t(n));
        buffer[n] = 0;
        return n;
    }
    const auto* begin = resdata::kStrings;
    const auto* end = resdata::kStrings + resdata::kStringCount;
    // The binary search relies on kStrings being sorted by id.
    const auto* it =
        std::lower_bound(begin, end, id & 0xFFFFu, [](const resdata::StringEntry& e, UINT v) { return e.id < v; });
    if (it == end || it->id != (id & 0xFFFFu)) return 0;
    int n = int(std::min<uint32_t>(it->length, uint32_t(size - 1)));
    std::memcpy(buffer, it->text, size_t(n));
    buffer[n] = 0;
    return n;
}

namespace {

struct Override {
    std::string type, name;
    bool missing = false;
    std::vector<uint8_t> data;
};

std::vector<Override>& Overrides() {
    static std::vector<Override> v;
    return v;
}

}  // namespace

const uint8_t* FindResourceData(const char* type, const char* name, size_t* size) {
    if (size) *size = 0;
    if (!type || !name) return nullptr;
    // A number name (MAKEINTRESOURCE) is stored as "#<number>".
    char number[16];
    // A pointer value this small is a number and must not be read as text; 5 becomes "#5".
    if (reinterpret_cast<uintptr_t>(name) <= 0xFFFF) {
        std::snprintf(number, sizeof number, "#%u", unsigned(reinterpret_cast<uintptr_t>(name)));
        name = number;
    }
    for (const Override& o : Overrides()) {
        if (strcasecmp(o.type.c_str(), type) != 0 || strcasecmp(o.name.c_str(), name) != 0) continue;
        if (o.missing) return nullptr;
        if (size) *size = o.data.size();
        // An empty override answers a real address with size 0, since null would mean that the
        // resource is missing.
        static const uint8_t kEmpty = 0;
        // The pointer is into the override's own bytes and holds until that resource is overridden
        // again or the overrides are cleared.
        return o.data.empty() ? &kEmpty : o.data.data();
    }
    for (size_t i = 0; i < resdata::kBlobCount; ++i) {
        const auto& b = resdata::kBlobs[i];
        if (b.data && strcasecmp(b.type, type) == 0 && strcasecmp(b.name, name) == 0) {
            if (size) *size = b.size;
            return b.data;
        }
    }
    return nullptr;
}

namespace testing {

// name is read as text here, so a numbered resource is overridden under its "#5" form.
void OverrideResource(const char* type, const char* name, const uint8_t* data, size_t size) {
    if (!type || !name) return;
    auto& v = Overrides();
    v.erase(std::remove_if(v.begin(), v.end(),
                           [&](const Override& o) {
                               return strcasecmp(o.type.c_str(), type) == 0 && strcasecmp(o.name.c_str(), name) == 0;
                           }),
            v.end());
    Override o;
    o.type = type;
    o.name = name;
    // Null data marks the resource missing; data that is not null with size 0 makes it empty.
    o.missing = data == nullptr;
    if (data) o.data.assign(data, data + size);
    v.push_back(std::move(o));
}

void OverrideString(UINT id, const char* text) {
    auto& v = StringOverrides();
    v.erase(std::remove_if(v.begin(), v.end(), [id](const StringOverride& o) { return o.id == (id & 0xFFFFu); }),
            v.end());
    // Stored under the low 16 bits, the form LoadString compares with.
    v.push_back(StringOverride{id & 0xFFFFu, text == nullptr, text ? text : ""});
}

void ClearResourceOverrides() {
    Overrides().clear();
    StringOverrides().clear();
}

}  // namespace testing

}  // namespace win
