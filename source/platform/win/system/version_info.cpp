/*
 * Answers version queries from a text resource of the library itself, rebuilt on each call. A
 * caller asks for the size, has the block copied into its own buffer, then looks values up in that
 * copy, which must keep its closing zeros because the lookup is given no size.
 */
#include "platform/win/system/version_info.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "platform/win/system/files.h"
#include "platform/win/system/library.h"
#include "platform/win/system/resources.h"

namespace win {

namespace {

// The block: the resource's lines, each ended by a zero, then one more zero.
std::string Block(const char* path) {
    char own[MAX_PATH];
    if (!path || !GetModuleFileName(kLibraryModule, own, sizeof own) || strcasecmp(path, own) != 0) return {};
    size_t size = 0;
    const uint8_t* data = FindResourceData("VERSION", "#1", &size);
    if (!data) return {};
    std::string block;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        // An empty line would read as the block's end and an inner zero would split a line, so
        // both are dropped, as is the gap between \r and \n.
        if (!line.empty() && line.find('\0') == std::string::npos) block += line + '\0';
        at = end + 1;
    }
    // Left off when no line was kept, so that the size stays 0.
    if (!block.empty()) block += '\0';
    return block;
}

}  // namespace

DWORD GetFileVersionInfoSize(const char* path, DWORD* handle) {
    if (handle) *handle = 0;
    return DWORD(Block(path).size());
}

BOOL GetFileVersionInfo(const char* path, DWORD, DWORD size, void* data) {
    const std::string block = Block(path);
    if (block.empty() || !data || size < block.size()) return FALSE;
    std::memcpy(data, block.data(), block.size());
    return TRUE;
}

BOOL VerQueryValue(const void* block, const char* subBlock, void** buffer, UINT* length) {
    if (!block || !subBlock || !buffer || !length) return FALSE;
    const size_t want = std::strlen(subBlock);
    // Lines until the empty one that ends the block.
    for (char* line = static_cast<char*>(const_cast<void*>(block)); *line; line += std::strlen(line) + 1) {
        // The blank must follow directly, so a mere prefix of a path fails. For "\A", the line "\A
        // 1.0" has want 2 and yields "1.0", length 4.
        if (std::strlen(line) <= want || line[want] != ' ' || strncasecmp(line, subBlock, want) != 0) continue;
        *buffer = line + want + 1;
        *length = UINT(std::strlen(line + want + 1) + 1);
        return TRUE;
    }
    return FALSE;
}

}  // namespace win
