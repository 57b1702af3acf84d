/*
 * Finds the program for a document, starts programs, and keeps named mutexes, all through the host
 * system. FindExecutable maps the document to a host path, asks the query program for its type and
 * then for that type's desktop id, and takes the program from the desktop file's Exec line.
 * ShellExecute starts a program without waiting and records its process id, so that a later call
 * can collect it once it has ended. A mutex is a lock on a file whose name comes from the mutex
 * name, which lets separate processes meet at it.
 */
#include "platform/win/system/shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/system/files.h"

extern char** environ;

namespace win {

namespace {

std::string gMimeQueryProgram;
std::string gMutexFolder;
// Programs ShellExecute started whose end has not been collected yet.
std::vector<pid_t> gStarted;

// What a query may print; more is not an answer.
constexpr size_t kQueryOutputLimit = 4096;

// Folders can carry the execute permission too, so the regular-file test is needed beside access.
bool IsProgramFile(const std::string& hostPath) {
    struct stat st;
    return !hostPath.empty() && stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           access(hostPath.c_str(), X_OK) == 0;
}

// out is set only on success; a null or empty path fails.
bool ToHost(const char* windowsPath, std::string* out) {
    if (!windowsPath || !windowsPath[0]) return false;
    char host[4096];
    if (!MapToHostPath(windowsPath, host, sizeof host)) return false;
    *out = host;
    return true;
}

// Ended children stay in the process table until waited for. WNOHANG keeps this from blocking on
// those still running, and ECHILD drops an id that is no longer a child to wait for.
void ReapFinished() {
    for (size_t i = 0; i < gStarted.size();) {
        int status = 0;
        pid_t r = waitpid(gStarted[i], &status, WNOHANG);
        if (r == gStarted[i] || (r < 0 && errno == ECHILD))
            gStarted.erase(gStarted.begin() + long(i));
        else
            ++i;
    }
}

// Spawn attributes every child gets: its own session, default signals and
// no blocked ones, so it lives on apart from the player.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        // The system does not let the action of these two be changed, so they are left out of the
        // set.
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &all);
        // Each attribute takes effect only when its flag is set here.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
        // Standard input reads as empty, so a child cannot take the player's input.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    // A copy would destroy the same spawn objects twice.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// The pointers lead into args, which must stay alive and unchanged until the spawn; the null ends
// the list.
std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Runs the query program with args; its first output line when it ends
// with status 0.
bool Query(std::vector<std::string> args, std::string* line) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    SpawnSetup s;
    // The actions run in the order added: the pipe must become descriptor 1 before everything from
    // 3 up is closed.
    posix_spawn_file_actions_adddup2(&s.actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&s.actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&s.actions, 3);
    const std::string program = gMimeQueryProgram.empty() ? "xdg-mime" : gMimeQueryProgram;
    args.insert(args.begin(), program);
    std::vector<char*> argv = Argv(args);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), &s.actions, &s.attr, argv.data(), environ);
    // Without closing our own write end, the read below would never see the end of the output.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    std::string out;
    char buf[512];
    for (;;) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Past the limit the output is still read but dropped, so that the child does not block on
        // a full pipe. The last piece kept may overshoot, and a size at or above the limit is
        // refused below.
        if (out.size() < kQueryOutputLimit) out.append(buf, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    // The child is collected here, so it has no place in gStarted.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.size() >= kQueryOutputLimit) return false;
    *line = out.substr(0, out.find('\n'));
    while (!line->empty() && (line->back() == '\r' || line->back() == ' ')) line->pop_back();
    return !line->empty();
}

bool IsMimeType(const std::string& s) {
    // Exactly one "/" with text on both sides: "text/plain" passes, "text/" and "a/b/c" do not.
    size_t slash = s.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == s.size() ||
        s.find('/', slash + 1) != std::string::npos)
        return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/+-._", c))) return false;
    return true;
}

// The absolute folders of a colon-separated list, each ending with "/".
std::vector<std::string> AbsoluteFolders(const std::string& list) {
    std::vector<std::string> folders;
    size_t start = 0;
    // "/a::b:/c/" gives "/a/" and "/c/": empty and relative entries are skipped.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string d = list.substr(start, end - start);
        if (!d.empty() && d[0] == '/') folders.push_back(d + (d.back() == '/' ? "" : "/"));
        start = end + 1;
    }
    return folders;
}

// The user's own folder comes first, so a desktop file there wins over the system's of the same
// id.
std::vector<std::string> ApplicationFolders() {
    std::vector<std::string> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    if (home && home[0] == '/')
        folders.push_back(std::string(home) + "/applications/");
    else if (const char* h = std::getenv("HOME"); h && h[0] == '/')
        folders.push_back(std::string(h) + "/.local/share/applications/");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    for (const auto& d : AbsoluteFolders(dirs && dirs[0] ? dirs : "/usr/local/share:/usr/share"))
        folders.push_back(d + "applications/");
    return folders;
}

// The desktop file of a desktop id; a '-' of the id may stand for a folder.
std::string FindDesktopFile(const std::string& id) {
    std::vector<std::string> names{id};
    if (size_t dash = id.find('-'); dash != std::string::npos) {
        std::string sub = id;
        // Only the first "-" is tried as a folder: "a-b-c.desktop" also looks for "a/b-c.desktop".
        sub[dash] = '/';
        names.push_back(sub);
    }
    for (const auto& folder : ApplicationFolders())
        for (const auto& name : names) {
            std::string path = folder + name;
            struct stat st;
            if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
        }
    return "";
}

// The Exec key's program: its first word, quoted or not.
std::string ExecProgram(const std::string& desktopFile) {
    std::ifstream in(desktopFile);
    std::string line, exec;
    bool inEntry = false;
    size_t lines = 0;
    while (std::getline(in, line) && ++lines < 10000) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            // Other groups of the file can have Exec lines of their own; only the main group's
            // counts.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry || line.compare(0, 4, "Exec") != 0) continue;
        // Blanks may stand before "=", but a longer key that starts with "Exec" fails here, as its
        // next character is not "=".
        size_t eq = line.find_first_not_of(' ', 4);
        if (eq == std::string::npos || line[eq] != '=') continue;
        size_t value = line.find_first_not_of(' ', eq + 1);
        if (value != std::string::npos) exec = line.substr(value);
        break;
    }
    std::string word;
    if (!exec.empty() && exec[0] == '"') {
        size_t i = 1;
        for (; i < exec.size() && exec[i] != '"'; ++i) {
            // A backslash inside the quotes takes the next character as it is, so an escaped quote
            // does not end the word.
            if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
            word += exec[i];
        }
        // The closing quote was not found, so the line names no program.
        if (i >= exec.size()) return "";
    } else {
        word = exec.substr(0, exec.find(' '));
    }
    // A field code where the program should be names none.
    if (word.empty() || word.find('%') != std::string::npos) return "";
    // A word with a "/" must be an absolute path; a bare name is looked for along PATH.
    if (word.find('/') != std::string::npos) return word[0] == '/' && IsProgramFile(word) ? word : "";
    const char* path = std::getenv("PATH");
    for (const auto& d : AbsoluteFolders(path ? path : "/usr/local/bin:/usr/bin:/bin"))
        if (IsProgramFile(d + word)) return d + word;
    return "";
}

// Processes that are to share a mutex must arrive at the same folder here, or they lock different
// files.
std::string RuntimeFolder() {
    if (!gMutexFolder.empty()) return gMutexFolder;
    for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* v = std::getenv(var);
        struct stat st;
        if (v && v[0] == '/' && stat(v, &st) == 0 && S_ISDIR(st.st_mode)) return v;
    }
    return "/tmp";
}

}  // namespace

HANDLE CreateMutex(void* security, BOOL initialOwner, const char* name, BOOL* existed) {
    if (existed) *existed = FALSE;
    if (!name || !name[0]) return 0;
    std::string path = MutexFile(name);
    // O_CLOEXEC keeps the descriptor out of started programs; a child that inherited it would hold
    // the lock after the player has gone. O_NOFOLLOW refuses a symbolic link in the file's place.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return 0;
    // Held elsewhere, the handle names the mutex all the same. The lock ends
    // with its descriptor, so a holder that died leaves it free.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && existed) *existed = TRUE;
    return HANDLE(fd + 1);  // descriptor 0 is a handle too
}

BOOL CloseMutex(HANDLE mutex) {
    if (!mutex) return FALSE;
    // Undoes the + 1 of CreateMutex. Closing gives up the lock if this handle had it; the file
    // itself stays for the next use.
    return close(int(mutex) - 1) == 0 ? TRUE : FALSE;
}

HINSTANCE FindExecutable(const char* file, const char* directory, char* result) {
    if (result) result[0] = 0;
    if (!file || !file[0] || !result) return 0;
    std::string windowsPath = file;
    bool hasDrive = windowsPath.size() >= 2 && windowsPath[1] == ':';
    // A path with a drive stands alone; otherwise "a.txt" in "C:\docs" becomes "C:\docs\a.txt".
    if (!hasDrive && directory && directory[0]) windowsPath = std::string(directory) + "\\" + windowsPath;
    std::string document;
    if (!ToHost(windowsPath.c_str(), &document)) return 0;
    struct stat st;
    if (stat(document.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;

    std::string type, id;
    if (!Query({"query", "filetype", document}, &type) || !IsMimeType(type)) return 0;
    if (!Query({"query", "default", type}, &id)) return 0;
    // The answer may list several ids separated by ";"; the first one is used.
    id = id.substr(0, id.find(';'));
    // The id needs at least one character before ".desktop", and no "/", since it is joined to the
    // application folders.
    if (id.size() <= 8 || id.compare(id.size() - 8, 8, ".desktop") != 0 || id.find('/') != std::string::npos ||
        id[0] == '.')
        return 0;
    std::string desktopFile = FindDesktopFile(id);
    if (desktopFile.empty()) return 0;
    std::string program = ExecProgram(desktopFile);
    // result is emptied again on failure, so callers find either a whole path or "".
    if (program.empty() || !MapFromHostPath(program.c_str(), result, MAX_PATH)) {
        result[0] = 0;
        return 0;
    }
    // Nothing has been started; the value only signals success, as in ShellExecute.
    return kShellStarted;
}

HINSTANCE ShellExecute(HWND owner, const char* verb, const char* file, const char* parameters, const char* directory,
                       int showCommand) {
    ReapFinished();
    // A null or empty verb counts as "open"; any other is refused.
    if (verb && verb[0] && std::strcmp(verb, "open") != 0) return 0;
    std::string program;
    if (!ToHost(file, &program) || !IsProgramFile(program)) return 0;
    std::vector<std::string> args{program};
    // The parameters are taken as one document path, mapped to the host and passed as a single
    // argument, not split at blanks.
    if (parameters && parameters[0]) {
        std::string document;
        if (!ToHost(parameters, &document)) return 0;
        args.push_back(document);
    }
    std::string folder;
    if (directory && directory[0]) {
        std::string dir = directory;
        if (dir.size() == 2 && dir[1] == ':') dir += '\\';  // a drive's root
        if (!ToHost(dir.c_str(), &folder)) return 0;
    } else {
        // Without a directory the program runs in its own folder: "/opt/x/run" gives "/opt/x/".
        folder = program.substr(0, program.rfind('/') + 1);
    }
    struct stat st;
    if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;

    SpawnSetup s;
    posix_spawn_file_actions_addchdir_np(&s.actions, folder.c_str());
    posix_spawn_file_actions_addclosefrom_np(&s.actions, 3);
    std::vector<char*> argv = Argv(args);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &s.actions, &s.attr, argv.data(), environ) != 0) return 0;
    // Kept so that ReapFinished can collect it on a later call.
    gStarted.push_back(pid);
    return kShellStarted;
}

std::string MutexFile(const char* name) {
    // FNV-1a: a short file name for a name as long as a path.
    uint64_t hash = 14695981039346656037ull;
    // The bytes are hashed as they are, so names that differ in letter case are different mutexes.
    for (const char* p = name; *p; ++p) hash = (hash ^ uint8_t(*p)) * 1099511628211ull;
    char file[64];
    std::snprintf(file, sizeof file, "/sw-%016llx.lock", static_cast<unsigned long long>(hash));
    // file begins with "/", so the folder's trailing ones are dropped.
    std::string folder = RuntimeFolder();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + file;
}

namespace testing {

void SetMimeQueryProgram(const char* hostPath) { gMimeQueryProgram = hostPath ? hostPath : ""; }

void SetMutexFolder(const char* hostPath) { gMutexFolder = hostPath ? hostPath : ""; }

// Blocks until every started program has ended, so one that keeps running holds up the caller.
void WaitForStartedPrograms() {
    for (pid_t pid : gStarted) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    gStarted.clear();
}

}  // namespace testing

}  // namespace win
