/*
 * Reads and edits INI files by loading the whole file into a list of lines on each call; nothing
 * is cached between calls. Reading and writing share the same path: resolve the file name, load
 * the lines, then find the first section of the name as a range of lines. A read copies a value or
 * a list of names out of that range, while a write changes single lines and saves the whole list
 * again. The parsed names and values are views into the loaded lines, so they hold only while
 * those lines stay unchanged. The Windows folder is the one state kept between calls.
 */
#include "platform/win/system/profile.h"

#include "platform/win/system/files_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace win {
namespace {

std::string gWindowsFolder;

struct IniFile {
    std::vector<std::string> lines;  // without "\n"; a "\r" stays on its line
    // Ending for added lines; a missing or empty file keeps this default and so starts out with
    // "\r\n".
    bool crlf = true;
};

// The result is a view into s. Counting "\r" as blank keeps a line's ending out of names and
// values.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Folds A to Z only, whatever the locale; other bytes, such as accented letters, must match
// exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool SectionName(const std::string& line, std::string_view* name) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() != '[') return false;
    // Text after the first "]" is ignored: "[ Fonts ] x" names the section "Fonts".
    size_t close = t.find(']');
    if (close == std::string_view::npos) return false;
    *name = Trim(t.substr(1, close - 1));
    return true;
}

bool KeyLine(const std::string& line, std::string_view* key, std::string_view* value) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return false;
    // The first "=" splits the line, so "a=b=c" is key "a" with value "b=c". A line without one is
    // no key.
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    *key = Trim(t.substr(0, eq));
    std::string_view v = Trim(t.substr(eq + 1));
    // Strips one pair of equal quotes, which protects blanks inside them; a lone or unmatched
    // quote stays part of the value.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    *value = v;
    return true;
}

std::string ResolvePath(const char* path) {
    std::string p = path ? path : "";
    // Any "/" makes it a path of its own; a bare name goes into the Windows folder.
    if (p.find('/') != std::string::npos) return p;
    std::string folder = GetWindowsFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + p;
}

IniFile Load(const std::string& path) {
    IniFile ini;
    std::ifstream in(path, std::ios::binary);
    // A file that is not there reads as one without sections, which lets a write create it.
    if (!in) return ini;
    std::string line;
    bool sawLf = false, sawCr = false;
    while (std::getline(in, line)) {
        sawLf = true;
        if (!line.empty() && line.back() == '\r') sawCr = true;
        ini.lines.push_back(line);
    }
    // One "\r\n" line is enough to keep crlf on; it goes off when every line read ends in a plain
    // "\n".
    if (sawLf && !sawCr) ini.crlf = false;
    return ini;
}

// [begin, end) of the first section of that name; begin is its header line.
bool FindSection(const IniFile& ini, std::string_view section, size_t* begin, size_t* end) {
    std::string_view name;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        if (!SectionName(ini.lines[i], &name) || !SameName(name, section)) continue;
        // The section runs to the next header of any name or to the end of the file. A later
        // section of the same name is not reached.
        size_t j = i + 1;
        while (j < ini.lines.size() && !SectionName(ini.lines[j], &name)) ++j;
        *begin = i;
        *end = j;
        return true;
    }
    return false;
}

bool Save(const std::string& path, const IniFile& ini) {
    std::string text;
    for (const auto& l : ini.lines) text += l + "\n";
    // Write beside the file and rename, so a failed write loses nothing.
    std::string tmp = path + ".XXXXXX";
    // mkstemp fills in the X characters in place, so it needs a writable, zero-terminated copy of
    // the name.
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than asked, so go on from where it stopped.
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    struct stat st;
    // mkstemp creates the file for its owner alone; without this the rename would replace the old
    // file's permissions with those.
    fchmod(fd, stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    bool ok = done == text.size() && close(fd) == 0;
    if (ok && rename(name.data(), path.c_str()) == 0) return true;
    unlink(name.data());
    return false;
}

DWORD CopyOut(std::string_view value, char* out, DWORD size) {
    if (!out || size == 0) return 0;
    // Leaves room for the final zero: "hello" with size 4 gives "hel" and answers 3.
    size_t n = value.size() < size - 1 ? value.size() : size - 1;
    std::memcpy(out, value.data(), n);
    out[n] = 0;
    return DWORD(n);
}

// Zero-separated names ending in an extra zero; cut lists end "...\0\0".
DWORD CopyList(const std::vector<std::string_view>& names, char* out, DWORD size) {
    if (!out || size == 0) return 0;
    if (size == 1) {
        out[0] = 0;
        return 0;
    }
    size_t at = 0;
    for (auto n : names) {
        if (at + n.size() + 2 > size) {
            size_t room = size - 2 - at;
            std::memcpy(out + at, n.data(), room);
            out[size - 2] = 0;
            out[size - 1] = 0;
            return size - 2;
        }
        std::memcpy(out + at, n.data(), n.size());
        at += n.size();
        out[at++] = 0;
    }
    out[at] = 0;
    // An empty list also ends in two zeros, for callers that scan for the pair.
    if (at == 0 && size > 1) out[1] = 0;
    return DWORD(at);
}

std::string NewLine(const IniFile& ini, std::string text) { return ini.crlf ? text + "\r" : text; }

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* out, DWORD size,
                              const char* hostPath) {
    IniFile ini = Load(ResolvePath(hostPath));
    std::string_view name, k, v;
    if (!section) {
        std::vector<std::string_view> names;
        for (const auto& l : ini.lines)
            if (SectionName(l, &name)) names.push_back(name);
        return CopyList(names, out, size);
    }
    size_t begin = 0, end = 0;
    // When the section is missing, the loops below do not run: a key list comes out empty and a
    // single key falls back to def.
    bool found = FindSection(ini, section, &begin, &end);
    if (!key) {
        std::vector<std::string_view> keys;
        for (size_t i = begin + 1; found && i < end; ++i)
            if (KeyLine(ini.lines[i], &k, &v)) keys.push_back(k);
        return CopyList(keys, out, size);
    }
    // The first line with the key wins. A key with an empty value answers the empty text, not def.
    for (size_t i = begin + 1; found && i < end; ++i)
        if (KeyLine(ini.lines[i], &k, &v) && SameName(k, Trim(key))) return CopyOut(v, out, size);
    // Unlike a value from the file, the default keeps its quotes and leading blanks.
    std::string_view d = def ? def : "";
    while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
    return CopyOut(d, out, size);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* hostPath) {
    if (!section) return FALSE;
    std::string path = ResolvePath(hostPath);
    IniFile ini = Load(path);
    std::string_view k, v;
    size_t begin = 0, end = 0;
    if (!FindSection(ini, section, &begin, &end)) {
        // Deleting from a section that is not there succeeds without touching the file.
        if (!key || !value) return TRUE;
        ini.lines.push_back(NewLine(ini, "[" + std::string(section) + "]"));
        ini.lines.push_back(NewLine(ini, std::string(Trim(key)) + "=" + value));
        return Save(path, ini) ? TRUE : FALSE;
    }
    if (!key) {
        // Removes the header and all up to the next one, comments and blank lines included.
        ini.lines.erase(ini.lines.begin() + long(begin), ini.lines.begin() + long(end));
        return Save(path, ini) ? TRUE : FALSE;
    }
    // A new key goes after the last line that is not blank, so the gap before the next section
    // stays. With "[a]", "x=1", "", "[b]" lastFilled is 1 and the key goes in at index 2.
    size_t lastFilled = begin;
    for (size_t i = begin + 1; i < end; ++i) {
        if (!Trim(ini.lines[i]).empty()) lastFilled = i;
        if (!KeyLine(ini.lines[i], &k, &v) || !SameName(k, Trim(key))) continue;
        if (!value) {
            ini.lines.erase(ini.lines.begin() + long(i));
        } else {
            // The replaced line keeps its own ending, which in a mixed file can differ from
            // ini.crlf.
            bool cr = !ini.lines[i].empty() && ini.lines[i].back() == '\r';
            // k points into the line being replaced, so the new text is built before the
            // assignment. It keeps the file's spelling of the key.
            std::string line = std::string(k) + "=" + value;
            ini.lines[i] = cr ? line + "\r" : line;
        }
        return Save(path, ini) ? TRUE : FALSE;
    }
    if (!value) return TRUE;
    ini.lines.insert(ini.lines.begin() + long(lastFilled + 1), NewLine(ini, std::string(Trim(key)) + "=" + value));
    return Save(path, ini) ? TRUE : FALSE;
}

DWORD GetProfileString(const char* section, const char* key, const char* def, char* out, DWORD size) {
    return GetPrivateProfileString(section, key, def, out, size, "WIN.INI");
}

BOOL WriteProfileString(const char* section, const char* key, const char* value) {
    return WritePrivateProfileString(section, key, value, "WIN.INI");
}

// Null or "" brings the default back at the next GetWindowsFolder.
void SetWindowsFolder(const char* hostFolder) { gWindowsFolder = hostFolder ? hostFolder : ""; }

// The pointer is into the shared string, so it holds only until the folder is set again.
const char* GetWindowsFolder() {
    if (gWindowsFolder.empty()) gWindowsFolder = detail::ExecutableFolder();
    return gWindowsFolder.c_str();
}

}  // namespace win
