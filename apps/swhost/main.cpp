// The browser's side: loads the plug-in library, gives it a window inside a
// page, streams a stack file into it in blocks, runs the page's message loop
// and takes the plug-in down again, in the order a browser does.
//
// The platform layer is the system both sides share: this program exports
// it (see its link options) and the library binds to it when it is loaded.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/file_slots.h"
#include "platform/npapi/npapi.h"
#include "platform/printing/printing.h"
#include "platform/win/backend.h"
#include "platform/win/headless/event_script.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

namespace {

// Plays the browser for one plug-in instance, from the command line to the exit status. main()
// reads the options, the event script and the whole stack file before it loads the library, so bad
// input ends the program early. It then trades function tables with the plug-in, makes the page
// window and the child window, and calls the plug-in through its table: new, set window, stream,
// run, destroy, shutdown. PumpMessages() serves the windows in between and tells whether the page
// still stands. The exit status is 2 for bad options or a bad script and 1 for a later failure.
struct Options {
    std::string plugin;
    std::string stack;
    std::string png;
    std::string events;
    long block = 4096;
    long runMs = 3000;
    long depth = 32;
    bool desktop = false;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: swhost [--plugin libNPSWW.so] [--block bytes] [--run ms] [--png file.png]\n"
                 "              [--events script] [--depth bits] [--pages folder] [--desktop] stack.skx\n"
                 "  --plugin  the plug-in library (default: libNPSWW.so beside swhost)\n"
                 "  --block   bytes per NPP_Write (default 4096)\n"
                 "  --run     how long the page runs, in milliseconds (default 3000)\n"
                 "  --png     write the plug-in window's picture there at the end\n"
                 "  --events  play this event script; the page runs until it ends\n"
                 "  --depth   the display depth: 8, 16, 24 or 32 (default 32)\n"
                 "  --pages   headless, write each page printed there (page-N.png, job-N.pdf)\n"
                 "  --desktop show the plug-in window on the desktop\n");
}

// Takes a decimal number of at least low and writes *out only on success, so a default survives a
// refusal. strtol() stops at the first character it cannot use, so "12x" leaves end on the x and
// fails. A number too large comes back as LONG_MAX, which is refused too.
bool ParseNumber(const char* text, long low, long* out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // The test of text[0] is needed: strtol() turns "" into 0 with end on the closing zero, which
    // would pass where low is 0, as for --run.
    if (!text[0] || *end || v < low || v == LONG_MAX) return false;
    *out = v;
    return true;
}

// An option that lacks its value matches no branch and ends in the last else, so it is refused
// like an unknown one. A second stack name is refused the same way, because o->stack is already
// filled. --pages takes effect here at once and is not kept in Options.
bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--plugin" && hasValue)
            o->plugin = argv[++i];
        else if (a == "--png" && hasValue)
            o->png = argv[++i];
        else if (a == "--events" && hasValue)
            o->events = argv[++i];
        else if (a == "--pages" && hasValue)
            win::SetPrintedPagesFolder(argv[++i]);
        else if (a == "--desktop")
            o->desktop = true;
        else if (a == "--depth" && hasValue) {
            // At least 8, a multiple of 8 and at most 32 leaves 8, 16, 24 and 32; 12 is refused
            // because 12 % 8 is 4.
            if (!ParseNumber(argv[++i], 8, &o->depth) || o->depth % 8 != 0 || o->depth > 32) return false;
        } else if (a == "--block" && hasValue) {
            // The cap keeps a block's length within the int32_t that the plug-in's write call
            // takes.
            if (!ParseNumber(argv[++i], 1, &o->block) || o->block > INT32_MAX) return false;
        } else if (a == "--run" && hasValue) {
            if (!ParseNumber(argv[++i], 0, &o->runMs)) return false;
        } else if (!a.empty() && a[0] != '-' && o->stack.empty())
            o->stack = a;
        else
            return false;
    }
    return !o->stack.empty();
}

// Follows the link to the running program and swaps its file name for the given one:
// /opt/sw/swhost gives /opt/sw/libNPSWW.so. When the link cannot be read the bare name is
// returned, and dlopen() then searches its usual folders.
std::string BesideThisProgram(const char* name) {
    char self[PATH_MAX];
    // readlink() does not end the text with a zero, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return name;
    self[n] = 0;
    std::string path(self);
    size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name;
}

// The browser's services.
void* HostMemAlloc(uint32_t size) { return std::malloc(size ? size : 1); }
// Pairs with the malloc() in HostMemAlloc(); memory that passes between the two sides through this
// table must come from and go back to the same heap.
void HostMemFree(void* p) { std::free(p); }
uint32_t HostMemFlush(uint32_t) { return 0; }
const char* HostUserAgent(NPP) { return "swhost/1.0"; }
void HostStatus(NPP, const char* message) { std::fprintf(stderr, "status: %s\n", message ? message : ""); }
// Nothing is fetched for the plug-in: this, the post and the new stream all answer with an error,
// so the stack file is the one stream it gets.
NPError HostGetURL(NPP, const char*, const char*) { return NPERR_GENERIC_ERROR; }
NPError HostPostURL(NPP, const char*, const char*, uint32_t, const char*, NPBool) { return NPERR_GENERIC_ERROR; }
NPError HostRequestRead(NPStream*, NPByteRange*) { return NPERR_STREAM_NOT_SEEKABLE; }
NPError HostNewStream(NPP, NPMIMEType, const char*, NPStream**) { return NPERR_GENERIC_ERROR; }
int32_t HostWrite(NPP, NPStream*, int32_t, void*) { return -1; }
NPError HostDestroyStream(NPP, NPStream*, NPReason) { return NPERR_NO_ERROR; }
void HostReloadPlugins(NPBool) {}

// The braces zero the table first, so an entry not set below stays null. The size and version tell
// the plug-in which entries the table has.
NPNetscapeFuncs MakeBrowserFuncs() {
    NPNetscapeFuncs f{};
    f.size = uint16_t(sizeof f);
    f.version = NP_VERSION_MINOR;  // major 0
    f.geturl = HostGetURL;
    f.posturl = HostPostURL;
    f.requestread = HostRequestRead;
    f.newstream = HostNewStream;
    f.write = HostWrite;
    f.destroystream = HostDestroyStream;
    f.status = HostStatus;
    f.uagent = HostUserAgent;
    f.memalloc = HostMemAlloc;
    f.memfree = HostMemFree;
    f.memflush = HostMemFlush;
    f.reloadplugins = HostReloadPlugins;
    return f;
}

// The page and the embedded window share this procedure, as both are made from one class;
// GetParent() tells them apart. Destroying the child must not post a quit, or the message loop
// would end while the page still stands.
win::LRESULT PageProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    if (msg == win::WM_DESTROY && win::GetParent(hwnd) == 0) win::PostQuitMessage(0);
    // A click gives the embedded window the keys, as a browser does.
    if (msg == win::WM_LBUTTONDOWN && win::GetParent(hwnd) != 0) win::SetFocus(hwnd);
    return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

// The child window, the NPWindow and its clip rectangle all take their size from these two, so the
// plug-in is told the size the window was created with.
constexpr int kEmbedWidth = 512;
constexpr int kEmbedHeight = 342;

// Dispatches what is queued; false once the page has gone.
bool PumpMessages(win::HWND page) {
    // A null window in PeekMessage() takes messages for the plug-in's windows as well as the page.
    // WM_QUIT is used up when it is read here, so a later call learns that the page has gone from
    // IsWindow() instead.
    win::MSG msg;
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
        if (msg.message == win::WM_QUIT) return false;
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
    return win::IsWindow(page) != 0;
}

// Only a regular file is a stack: a folder, a device or a pipe would fail,
// never end, or block. A stream's size is 32 bits. The answer is empty on
// success, else what to tell the user.
std::string ReadStackFile(const std::string& path, std::vector<char>* bytes) {
    // O_NONBLOCK keeps open() from waiting on a pipe that has no writer. The kind and size are
    // then asked of the open descriptor, so they belong to the very file that is read.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "cannot read " + path + ": " + std::strerror(errno);
    struct stat st;
    std::string refused;
    if (fstat(fd, &st) != 0)
        refused = "cannot read " + path + ": " + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        refused = path + " is not a regular file";
    else if (uint64_t(st.st_size) > UINT32_MAX)
        refused = path + " is too large for a stream (over 4 GiB)";
    if (refused.empty()) {
        bytes->resize(size_t(st.st_size));
        size_t done = 0;
        while (done < bytes->size()) {
            // One read may return less than was asked for, so the loop goes on from done. An
            // interrupted read is tried again, a return of 0 is the end of the file, and an error
            // keeps its message and leaves the loop.
            ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) refused = "cannot read " + path + ": " + std::strerror(errno);
            if (n <= 0) break;
            done += size_t(n);
        }
        // A file cut while it was read is streamed as far as it went.
        bytes->resize(done);
    }
    close(fd);
    return refused;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        Usage();
        return 2;
    }
    // On the desktop the page stays until its window is closed.
    bool onDesktop = false;
    if (o.desktop) {
        // A desktop that cannot be used is no error: onDesktop stays false and the rest runs
        // headless.
        onDesktop = win::backend::UseDesktop();
        if (!onDesktop) std::fprintf(stderr, "swhost: no desktop to show the page on; running headless\n");
    }
    std::vector<win::script::Command> script;
    std::string scriptError;
    if (!o.events.empty() && !win::script::LoadScript(o.events.c_str(), &script, &scriptError)) {
        std::fprintf(stderr, "swhost: %s: %s\n", o.events.c_str(), scriptError.c_str());
        return 2;
    }
    if (!onDesktop) {
        // Without --events the list is empty, but the call is still made, as it also carries the
        // display depth.
        win::script::UseScript(std::move(script), int(o.depth));
        win::script::SetPathMapper(MapFromHostPath);
    }
    std::vector<char> data;
    std::string refused = ReadStackFile(o.stack, &data);
    if (!refused.empty()) {
        std::fprintf(stderr, "swhost: %s\n", refused.c_str());
        return 1;
    }
    if (o.plugin.empty()) o.plugin = BesideThisProgram("libNPSWW.so");
    // RTLD_NOW binds the functions at load, so one that is lacking fails here with a message from
    // dlerror() and not at its first call. The library's constructor runs DllMain() inside this
    // call, before any entry point is looked up.
    void* library = dlopen(o.plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "swhost: cannot load %s: %s\n", o.plugin.c_str(), dlerror());
        return 1;
    }
    auto getEntryPoints = reinterpret_cast<NP_GetEntryPointsFunc>(dlsym(library, "NP_GetEntryPoints"));
    auto initialize = reinterpret_cast<NP_InitializeFunc>(dlsym(library, "NP_Initialize"));
    auto shutdown = reinterpret_cast<NP_ShutdownFunc>(dlsym(library, "NP_Shutdown"));
    if (!getEntryPoints || !initialize || !shutdown) {
        std::fprintf(stderr, "swhost: %s is not a plug-in\n", o.plugin.c_str());
        dlclose(library);
        return 1;
    }

    NPNetscapeFuncs browser = MakeBrowserFuncs();
    NPPluginFuncs plugin{};
    // The size goes in before the call, as it tells the plug-in how large a table it is filling.
    plugin.size = uint16_t(sizeof plugin);
    NPError err = getEntryPoints(&plugin);
    // Initialize runs only after the entry points were handed over. When either call fails the
    // library is unloaded without a shutdown call.
    if (err == NPERR_NO_ERROR) err = initialize(&browser);
    if (err != NPERR_NO_ERROR) {
        std::fprintf(stderr, "swhost: the plug-in refused to start (%d)\n", err);
        dlclose(library);
        return 1;
    }

    win::WNDCLASS wc{};
    // With CS_DBLCLKS the windows of this class receive double clicks as such, and not as two
    // single clicks.
    wc.style = win::CS_DBLCLKS;
    wc.lpfnWndProc = PageProc;
    wc.lpszClassName = "SWHostPage";
    win::RegisterClass(&wc);
    // 512 + 40 makes the page 552 wide, which is 20 on either side of the child placed at 20, 20,
    // before the page's frame takes its share.
    win::HWND page = win::CreateWindowEx(0, "SWHostPage", "swhost", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 0, 0,
                                         kEmbedWidth + 40, kEmbedHeight + 80, 0, 0, 0, nullptr);
    win::HWND embed = win::CreateWindowEx(0, "SWHostPage", "", win::WS_CHILD | win::WS_VISIBLE, 20, 20, kEmbedWidth,
                                          kEmbedHeight, page, 0, 0, nullptr);
    win::script::SetPlayerWindow(embed);

    // The address of this record names the instance in the calls that follow, so it has to stay in
    // place until destroy() has returned.
    NPP_t instance{};
    char mime[] = "application/swck";
    // Failures from here on set this to 1 and carry on, so that the teardown at the end still
    // runs.
    int status = 0;
    bool opened = true;
    err = plugin.newp(mime, &instance, NP_EMBED, 0, nullptr, nullptr, nullptr);
    if (err != NPERR_NO_ERROR) {
        std::fprintf(stderr, "swhost: NPP_New failed (%d)\n", err);
        status = 1;
    } else {
        NPWindow window{};
        window.window = NPHandleField(embed);
        window.width = kEmbedWidth;
        window.height = kEmbedHeight;
        // NPRect is top, left, bottom, right, so the height comes before the width: 0, 0, 342,
        // 512.
        window.clipRect = NPRect{0, 0, uint16_t(kEmbedHeight), uint16_t(kEmbedWidth)};
        window.type = NPWindowTypeWindow;
        plugin.setwindow(&instance, &window);

        NPStream stream{};
        // stream.url points into this string, which therefore has to live until destroystream()
        // has returned.
        std::string url = "file://" + o.stack;
        stream.url = url.c_str();
        stream.end = uint32_t(data.size());
        uint16_t stype = NP_NORMAL;
        NPReason reason = NPRES_DONE;
        // The 0 says the stream is not seekable, in line with HostRequestRead(): the bytes come
        // once, in order.
        if (plugin.newstream(&instance, mime, &stream, 0, &stype) != NPERR_NO_ERROR) {
            std::fprintf(stderr, "swhost: the plug-in refused the stream\n");
            status = 1;
        } else {
            size_t offset = 0;
            // Counts the writes that took nothing over the whole stream; progress does not reset
            // it, and the 1001st ends the stream.
            int stalls = 0;
            // With 10000 bytes, the default block and a plug-in that takes all it is given, the
            // writes are 4096, 4096 and 1808 bytes. An empty file makes no write and goes straight
            // to destroystream().
            while (offset < data.size()) {
                int32_t ready = plugin.writeready(&instance, &stream);
                size_t len = std::min<size_t>(data.size() - offset, size_t(o.block));
                // A ready count of 0 or less does not hold the write back: the block is still
                // offered, and the plug-in can answer that it took nothing.
                if (ready > 0) len = std::min<size_t>(len, size_t(ready));
                int32_t taken = plugin.write(&instance, &stream, int32_t(offset), int32_t(len), data.data() + offset);
                if (taken < 0) {
                    std::fprintf(stderr, "swhost: the plug-in failed a write at %zu\n", offset);
                    reason = NPRES_NETWORK_ERR;
                    status = 1;
                    break;
                }
                // The plug-in may take part of a block; the rest is offered again from the new
                // offset.
                offset += size_t(taken);
                // A plug-in that takes nothing for long is given up on.
                if (taken == 0 && ++stalls > 1000) {
                    reason = NPRES_USER_BREAK;
                    status = 1;
                    break;
                }
                // Lets queued messages through, so that a plug-in waiting on one can get ready
                // before the next try.
                if (taken == 0) PumpMessages(page);
            }
            // The plug-in told the person it could not open the stack; the
            // page has nothing to show.
            if (plugin.destroystream(&instance, &stream, reason) != NPERR_NO_ERROR) {
                std::fprintf(stderr, "swhost: the plug-in could not open %s as a stack\n", o.stack.c_str());
                status = 1;
                // Passes over the run and the picture; destroy() and shutdown() still follow.
                opened = false;
            }
        }

        // Handles what is already queued and enters no loop if that closed the page. A --run time
        // is capped at 0x7FFFFFFF before it becomes 32 bits wide: 5000000000 would otherwise wrap
        // to 705032704.
        if (opened && PumpMessages(page)) {
            if (onDesktop)
                win::RunMessageLoop(0xFFFFFFFFu);
            else if (o.events.empty())
                win::RunMessageLoop(win::DWORD(std::min<long>(o.runMs, 0x7FFFFFFF)));
            else
                win::script::RunScriptLoop();
        }
        if (win::script::ScriptFailures()) status = 1;
        // Lets pending paints reach the window before its picture is taken. The picture has to
        // come before destroy(), while the plug-in still has its window.
        PumpMessages(page);
        if (opened && !o.png.empty() && win::IsWindow(embed) && !win::WriteWindowPng(embed, o.png.c_str())) {
            std::fprintf(stderr, "swhost: cannot write %s\n", o.png.c_str());
            status = 1;
        }
        plugin.destroy(&instance, nullptr);
    }
    shutdown();
    // Takes the child window with it. PageProc() then posts a quit, which the next line removes
    // from the queue.
    if (win::IsWindow(page)) win::DestroyWindow(page);
    PumpMessages(page);
    // Unloading comes last, after the windows are gone, and runs the library's detach.
    // SW_KEEP_PLUGIN set to anything, even to nothing, leaves the library loaded.
    if (!std::getenv("SW_KEEP_PLUGIN")) dlclose(library);
    return status;
}
