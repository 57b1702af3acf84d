/*
 * Exchanges clipboard contents with other X11 programs through a connection and an unmapped window
 * of its own, both served by one background thread. A public call builds a Request on its stack,
 * queues it under the lock, wakes the thread through a pipe and waits until it is marked done. The
 * thread carries out requests one by one and answers selection events between them, and also while
 * it waits for another program. What the player puts here stays in its Windows form and is
 * converted when some program asks for it. StartClipboard has to succeed before the calls can do
 * anything but fail.
 */
#include "platform/win/desktop/clipboard_x11.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/win/controls/clipboard.h"
#include "platform/win/controls/clipboard_images.h"
#include "platform/win/desktop/desktop_sdl.h"

// After the system's names: Xlib's macros would stand in their way.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace win::desktop::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// How long another program may take to answer one step of ours, and how
// long the player's own call may wait for the thread.
constexpr auto kStepTimeout = std::chrono::milliseconds(1500);
constexpr auto kCallTimeout = std::chrono::seconds(20);
// A transfer in pieces that the other side stops taking is dropped.
constexpr auto kTransferTimeout = std::chrono::seconds(30);
// The most taken from another program.
constexpr size_t kLargestRead = size_t(256) << 20;

// It lives on the caller's stack. The caller fills kind, format and data before queueing it and
// reads the results once done is set under the lock.
struct Request {
    enum Kind { Empty, Put, Formats, Get } kind = Empty;
    UINT format = 0;
    std::string data;
    bool done = false, ok = false;
    std::vector<UINT> formats;
    std::string out;
};

// A piece-by-piece answer to another program.
struct Transfer {
    // The window and property together identify a transfer, since one requestor may have several
    // under way. The shared data outlives a change of the clipboard, so a transfer already begun
    // finishes with the old contents.
    Window requestor = 0;
    Atom property = 0, type = 0;
    std::shared_ptr<const std::string> data;
    size_t offset = 0;
    Clock::time_point last;
};

// Here property is the place on our own window where other programs leave their answers, and
// timeProbe is touched just to learn the server's time.
struct Atoms {
    Atom clipboard, targets, timestamp, incr, utf8, text, plainUtf8, plain, png, bmp, property, timeProbe;
};

struct Server {
    // The thread's alone.
    Display* display = nullptr;
    // StartClipboard and StopClipboard also touch these fields, but before the thread starts and
    // after it has been joined, so they need no lock.
    Window window = 0;
    Atoms atom{};
    bool owner = false;
    Time ownedSince = CurrentTime;
    std::vector<std::pair<UINT, std::string>> items;  // the backend's forms
    std::map<Atom, std::shared_ptr<const std::string>> rendered;
    std::vector<Transfer> sending;
    size_t pieceSize = 0;
    // Shared with the callers.
    std::mutex lock;
    std::condition_variable answered;
    std::deque<Request*> queue;
    bool stop = false;
    int wake[2] = {-1, -1};
    std::thread thread;
    bool running = false;
};

Server& S() {
    // Never deleted, so no static destructor can take the mutex or the std::thread away from a
    // thread still running at exit.
    static auto* s = new Server;
    return *s;
}

// Errors of this connection (a requestor that went away) are no one's
// concern; others go to whoever handled them before.
XErrorHandler gPreviousHandler = nullptr;
int OnXError(Display* display, XErrorEvent* event) {
    // Returning 0 keeps the error from Xlib's default handler, which would end the process when a
    // requestor's window is gone.
    if (display == S().display) return 0;
    return gPreviousHandler ? gPreviousHandler(display, event) : 0;
}

// ---- Waiting for the server ----

// Events until match takes one or the time is up; every other event is
// handled as usual meanwhile.
void HandleEvent(XEvent& e);

template <typename Match>
bool WaitFor(XEvent* out, Match match) {
    Server& s = S();
    // One deadline for the whole wait: unrelated events do not extend it.
    const auto until = Clock::now() + kStepTimeout;
    for (;;) {
        // XPending also sends what is still buffered, so the request being waited on has reached
        // the server before poll sleeps.
        while (XPending(s.display)) {
            XNextEvent(s.display, out);
            if (match(*out)) return true;
            HandleEvent(*out);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        pollfd fd{ConnectionNumber(s.display), POLLIN, 0};
        poll(&fd, 1, int(left));
    }
}

// The server's time now, for owning the selection as the rules ask.
Time ServerTime() {
    Server& s = S();
    // Appending nothing leaves the property as it was but still makes the server report a change,
    // and that event carries its clock. Without an answer in time the result is CurrentTime.
    XChangeProperty(s.display, s.window, s.atom.timeProbe, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    const bool got = WaitFor(&e, [&](const XEvent& x) {
        return x.type == PropertyNotify && x.xproperty.window == s.window && x.xproperty.atom == s.atom.timeProbe;
    });
    return got ? e.xproperty.time : CurrentTime;
}

// ---- Owning ----

bool Has(UINT format) {
    for (const auto& item : S().items)
        if (item.first == format) return true;
    return false;
}

const std::string* Item(UINT format) {
    for (const auto& item : S().items)
        if (item.first == format) return &item.second;
    return nullptr;
}

// A DIB is preferred and a CF_BITMAP item stands in when there is none; both are handed to the
// same converters.
const std::string* Picture() {
    const std::string* dib = Item(CF_DIB);
    return dib ? dib : Item(CF_BITMAP);
}

// One stored text is offered under five names and one picture under two, so a clipboard with just
// text lists seven targets, counting TARGETS and TIMESTAMP.
std::vector<Atom> OfferedTargets() {
    const Atoms& a = S().atom;
    std::vector<Atom> t{a.targets, a.timestamp};
    if (Has(CF_TEXT)) t.insert(t.end(), {a.utf8, a.plainUtf8, a.text, XA_STRING, a.plain});
    if (Picture()) t.insert(t.end(), {a.png, a.bmp});
    return t;
}

// What the player holds in the form a target asks for, made once.
std::shared_ptr<const std::string> Render(Atom target) {
    Server& s = S();
    // Results are kept by target until the contents change. A failed conversion is not kept, so
    // the next request tries it again.
    auto it = s.rendered.find(target);
    if (it != s.rendered.end()) return it->second;
    const Atoms& a = s.atom;
    std::string out;
    bool ok = false;
    if (target == a.utf8 || target == a.plainUtf8 || target == a.text) {
        if (const std::string* text = Item(CF_TEXT)) {
            out = ClipboardToUtf8(*text);
            ok = true;
        }
    } else if (target == XA_STRING || target == a.plain) {
        if (const std::string* text = Item(CF_TEXT)) {
            // Latin-1 is the code page less its extra characters.
            for (size_t i = 0; i < text->size(); ++i) {
                const char c = (*text)[i];
                const uint8_t u = uint8_t(c);
                // The CR of a CR LF pair is dropped, so "a\r\nb" goes out as "a\nb"; a CR standing
                // alone is kept.
                if (c == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n') continue;
                out += u >= 0x80 && u < 0xA0 ? '?' : c;
            }
            ok = true;
        }
    } else if (target == a.png || target == a.bmp) {
        if (const std::string* dib = Picture())
            ok = target == a.png ? clipboard_images::DIBToPng(*dib, &out) : clipboard_images::DIBToBmp(*dib, &out);
    }
    // Null covers an unknown target, a format the player does not hold and a failed conversion;
    // Answer turns each into a refusal.
    if (!ok) return nullptr;
    auto made = std::make_shared<const std::string>(std::move(out));
    s.rendered[target] = made;
    return made;
}

// The requestor told where the answer is; None for a refusal.
void Notify(const XSelectionRequestEvent& r, Atom property) {
    XSelectionEvent n{};
    n.type = SelectionNotify;
    n.display = r.display;
    n.requestor = r.requestor;
    n.selection = r.selection;
    n.target = r.target;
    n.property = property;
    n.time = r.time;
    // The event repeats the request's selection, target and time, by which the requestor matches
    // the answer to its question.
    XSendEvent(S().display, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&n));
}

void Refuse(const XSelectionRequestEvent& r) { Notify(r, None); }

void Answer(const XSelectionRequestEvent& r) {
    Server& s = S();
    const Atoms& a = s.atom;
    // Clients of the old rules name no property: the target stands for it.
    const Atom property = r.property != None ? r.property : r.target;
    if (!s.owner || r.selection != a.clipboard || r.owner != s.window) return Refuse(r);
    // A request stamped before the player took the selection was meant for the previous owner.
    // CurrentTime on either side means the time is unknown, and the check is skipped.
    if (r.time != CurrentTime && s.ownedSince != CurrentTime && r.time < s.ownedSince) return Refuse(r);
    if (r.target == a.targets) {
        const std::vector<Atom> targets = OfferedTargets();
        // Xlib takes format 32 data as an array of long even where long has 64 bits, so the atoms
        // are copied into longs first.
        std::vector<long> values(targets.begin(), targets.end());
        XChangeProperty(s.display, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(values.data()), int(values.size()));
    } else if (r.target == a.timestamp) {
        const long t = long(s.ownedSince);
        XChangeProperty(s.display, r.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&t), 1);
    } else {
        std::shared_ptr<const std::string> data = Render(r.target);
        if (!data) return Refuse(r);
        // TEXT lets the owner choose the encoding, so the reply names the one really used,
        // UTF8_STRING.
        const Atom type = r.target == a.text ? a.utf8 : r.target;
        if (data->size() <= s.pieceSize) {
            XChangeProperty(s.display, r.requestor, property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data->data()), int(data->size()));
        } else {
            // In pieces: the requestor deletes the property for each next one.
            XSelectInput(s.display, r.requestor, PropertyChangeMask);
            // The INCR property holds the total size, not data; the data starts with NextPiece.
            const long total = long(data->size());
            XChangeProperty(s.display, r.requestor, property, a.incr, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&total), 1);
            s.sending.push_back(Transfer{r.requestor, property, type, data, 0, Clock::now()});
        }
    }
    // Sent last, because the requestor may read the property as soon as it hears of it.
    Notify(r, property);
}

// Called when a requestor deletes the property, which means it has taken the last piece. With
// pieces of 262144 bytes, 600000 bytes go out as 262144, 262144 and 75712, and then an empty
// piece.
void NextPiece(const XPropertyEvent& p) {
    Server& s = S();
    for (auto it = s.sending.begin(); it != s.sending.end(); ++it) {
        if (it->requestor != p.window || it->property != p.atom) continue;
        const size_t n = std::min(s.pieceSize, it->data->size() - it->offset);
        XChangeProperty(s.display, it->requestor, it->property, it->type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(it->data->data() + it->offset), int(n));
        it->offset += n;
        it->last = Clock::now();
        // The empty piece after the last ends it.
        if (n == 0) {
            XSelectInput(s.display, it->requestor, NoEventMask);
            // Erasing invalidates the iterator, so the loop must not go on; the return below sees
            // to that.
            s.sending.erase(it);
        }
        return;
    }
}

void HandleEvent(XEvent& e) {
    Server& s = S();
    switch (e.type) {
    case SelectionRequest: Answer(e.xselectionrequest); break;
    case SelectionClear:
        if (e.xselectionclear.selection == s.atom.clipboard) {
            // Another program has taken the selection, so the contents are dropped. Transfers in
            // sending are left to finish, as they hold their own data.
            s.owner = false;
            s.items.clear();
            s.rendered.clear();
        }
        break;
    case PropertyNotify:
        // Deletions on our own window come from our own reading and call for no piece.
        if (e.xproperty.state == PropertyDelete && e.xproperty.window != s.window) NextPiece(e.xproperty);
        break;
    default: break;
    }
}

bool TakeOwnership() {
    Server& s = S();
    if (s.owner && XGetSelectionOwner(s.display, s.atom.clipboard) == s.window) return true;
    // A real server time rather than CurrentTime lets Answer tell requests made before this
    // moment, and is what TIMESTAMP reports.
    const Time now = ServerTime();
    XSetSelectionOwner(s.display, s.atom.clipboard, s.window, now);
    // XSetSelectionOwner reports no failure, and the server ignores it when a later owner is
    // already in place, so the result is read back.
    s.owner = XGetSelectionOwner(s.display, s.atom.clipboard) == s.window;
    s.ownedSince = now;
    s.items.clear();
    s.rendered.clear();
    return s.owner;
}

// ---- Reading another program's ----

// The selection converted to target into out; false when the owner has
// none or does not answer in time.
bool Convert(Atom target, std::string* out, Atom* type) {
    Server& s = S();
    const Atoms& a = s.atom;
    // Clears anything an earlier, abandoned conversion left behind, so that it cannot be read as
    // this answer.
    XDeleteProperty(s.display, s.window, a.property);
    XConvertSelection(s.display, a.clipboard, target, a.property, s.window, CurrentTime);
    XEvent e;
    if (!WaitFor(&e, [&](const XEvent& x) {
            return x.type == SelectionNotify && x.xselection.requestor == s.window &&
                   x.xselection.selection == a.clipboard && x.xselection.target == target;
        }))
        return false;
    // The owner refused or cannot supply this target.
    if (e.xselection.property == None) return false;
    // One property read whole and deleted: its items as bytes (32-bit
    // items come as longs).
    auto readProperty = [&](std::string* into, Atom* got) {
        Atom actual = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // Asks for the whole value and deletes it in the same step. In a transfer by pieces that
        // deletion is the signal for the owner to write the next one.
        if (XGetWindowProperty(s.display, s.window, a.property, 0, LONG_MAX / 4, True, AnyPropertyType, &actual,
                               &format, &items, &after, &data) != Success)
            return false;
        *got = actual;
        const size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
        // Divides the room left instead of multiplying the item count, so the check cannot
        // overflow. As into never grows past kLargestRead, the subtraction cannot wrap either; the
        // limit thus covers all pieces together.
        bool ok = data && items <= (kLargestRead - into->size()) / unit;
        if (ok) into->append(reinterpret_cast<const char*>(data), items * unit);
        if (data) XFree(data);
        // An empty property is a success, since it marks the end of a transfer by pieces.
        return ok || items == 0;
    };
    out->clear();
    Atom got = None;
    if (!readProperty(out, &got)) return false;
    if (got != a.incr) {
        if (type) *type = got;
        return got != None;
    }
    // In pieces: each new value is the next, an empty one the end.
    out->clear();
    for (;;) {
        // The change notice for the INCR property itself came before the SelectionNotify and is
        // already consumed, so the next new value is the first piece. Each piece has its own time
        // limit.
        if (!WaitFor(&e, [&](const XEvent& x) {
                return x.type == PropertyNotify && x.xproperty.window == s.window && x.xproperty.atom == a.property &&
                       x.xproperty.state == PropertyNewValue;
            }))
            return false;
        const size_t before = out->size();
        if (!readProperty(out, &got)) return false;
        // Nothing was added, so this was the closing empty piece. The type reported is that of the
        // last piece with data, never INCR.
        if (out->size() == before) break;
        if (type) *type = got;
    }
    return true;
}

// Whether the player still owns the selection: another program may have
// taken it a moment ago, before its notice came.
bool StillOwner() {
    Server& s = S();
    if (s.owner && XGetSelectionOwner(s.display, s.atom.clipboard) != s.window) {
        s.owner = false;
        s.items.clear();
        s.rendered.clear();
    }
    return s.owner;
}

bool OtherOwner() {
    Server& s = S();
    const Window owner = XGetSelectionOwner(s.display, s.atom.clipboard);
    return owner != None && owner != s.window;
}

std::vector<Atom> OthersTargets() {
    std::vector<Atom> targets;
    std::string bytes;
    Atom type = None;
    // An owner that does not answer TARGETS, or answers with another type, counts as offering
    // nothing.
    if (!Convert(S().atom.targets, &bytes, &type) || type != XA_ATOM) return targets;
    const size_t n = bytes.size() / sizeof(long);
    for (size_t i = 0; i < n; ++i) {
        long v;
        // The bytes are an array of long, as Xlib delivers format 32; with a long of 8 bytes, 24
        // bytes are three targets.
        std::memcpy(&v, bytes.data() + i * sizeof(long), sizeof v);
        targets.push_back(Atom(v));
    }
    return targets;
}

bool Offers(const std::vector<Atom>& targets, Atom t) {
    return std::find(targets.begin(), targets.end(), t) != targets.end();
}

void Formats(Request& r) {
    Server& s = S();
    r.formats.clear();
    // The player's own contents are answered directly, without a conversion through the server.
    if (StillOwner()) {
        for (const auto& item : s.items) r.formats.push_back(item.first);
        r.ok = true;
        return;
    }
    // With no owner at all the clipboard is empty, which is a valid answer: the list is empty and
    // ok is true.
    if (!OtherOwner()) {
        r.ok = true;
        return;
    }
    const Atoms& a = s.atom;
    const std::vector<Atom> t = OthersTargets();
    if (Offers(t, a.utf8) || Offers(t, a.plainUtf8) || Offers(t, XA_STRING) || Offers(t, a.text))
        r.formats.push_back(CF_TEXT);
    if (Offers(t, a.png) || Offers(t, a.bmp)) r.formats.push_back(CF_DIB);
    r.ok = true;
}

void Get(Request& r) {
    Server& s = S();
    if (StillOwner()) {
        const std::string* item = Item(r.format);
        // A request for a DIB is also met by an item stored as CF_BITMAP.
        if (!item && r.format == CF_DIB) item = Item(CF_BITMAP);
        r.ok = item != nullptr;
        if (item) r.out = *item;
        return;
    }
    if (!OtherOwner()) return;
    const Atoms& a = s.atom;
    std::string bytes;
    Atom type = None;
    if (r.format == CF_TEXT) {
        // UTF-8 comes first because it can carry every character; STRING is tried when that
        // conversion fails or brings no type.
        if (Convert(a.utf8, &bytes, &type) && type != None) {
            r.out = ClipboardFromUtf8(bytes);
            r.ok = true;
        } else if (Convert(XA_STRING, &bytes, &type) && type != None) {
            // Latin-1 lies inside the code page.
            r.out.clear();
            for (char c : bytes) {
                // Windows text ends its lines with CR LF, so a bare LF gains a CR: "a\nb" becomes
                // "a\r\nb", while an existing CR LF passes unchanged.
                if (c == '\n' && (r.out.empty() || r.out.back() != '\r')) r.out += '\r';
                r.out += c;
            }
            r.ok = true;
        }
    } else if (r.format == CF_DIB) {
        const std::vector<Atom> t = OthersTargets();
        // Evaluated at each use, since every Convert refills bytes and may move its buffer.
        const auto b = [&] { return reinterpret_cast<const uint8_t*>(bytes.data()); };
        if (Offers(t, a.png) && Convert(a.png, &bytes, &type))
            r.ok = clipboard_images::PngToDIB(b(), bytes.size(), &r.out);
        // BMP is tried when PNG is not offered, and also when it could not be fetched or decoded.
        if (!r.ok && Offers(t, a.bmp) && Convert(a.bmp, &bytes, &type))
            r.ok = clipboard_images::BmpToDIB(b(), bytes.size(), &r.out);
    }
}

void Carry(Request& r) {
    Server& s = S();
    switch (r.kind) {
    case Request::Empty: r.ok = TakeOwnership(); break;
    case Request::Put: {
        if (!s.owner && !TakeOwnership()) break;
        bool replaced = false;
        for (auto& item : s.items)
            if (item.first == r.format) {
                // A format is held once: putting it again replaces the old data and keeps its
                // place in the order.
                item.second = std::move(r.data);
                replaced = true;
            }
        if (!replaced) s.items.emplace_back(r.format, std::move(r.data));
        // The converted forms were made from the old items, so they are made again on the next
        // request.
        s.rendered.clear();
        r.ok = true;
        break;
    }
    case Request::Formats: Formats(r); break;
    case Request::Get: Get(r); break;
    }
}

void Run() {
    Server& s = S();
    for (;;) {
        std::deque<Request*> work;
        {
            std::lock_guard<std::mutex> guard(s.lock);
            if (s.stop) break;
            // The whole queue is taken at once and the lock released, so callers can queue more
            // while a request waits seconds for another program.
            work.swap(s.queue);
        }
        for (Request* r : work) {
            Carry(*r);
            XFlush(s.display);
            std::lock_guard<std::mutex> guard(s.lock);
            // Set under the lock as the last touch of the request: its caller may return at once
            // and take the Request with it. The pointers left in work are not followed again.
            r->done = true;
        }
        if (!work.empty()) s.answered.notify_all();
        XEvent e;
        while (XPending(s.display)) {
            XNextEvent(s.display, &e);
            HandleEvent(e);
        }
        const auto now = Clock::now();
        // Drops transfers whose requestor has taken no piece for 30 seconds.
        for (auto it = s.sending.begin(); it != s.sending.end();)
            it = now - it->last > kTransferTimeout ? s.sending.erase(it) : it + 1;
        XFlush(s.display);
        pollfd fds[2] = {{ConnectionNumber(s.display), POLLIN, 0}, {s.wake[0], POLLIN, 0}};
        // Wakes for X events or the pipe, and at least twice a second so that stalled transfers
        // expire even when nothing happens.
        poll(fds, 2, 500);
        if (fds[1].revents & POLLIN) {
            char drain[64];
            // A short or failed read means the pipe is empty. With exactly 64 bytes waiting a
            // second read follows, and it returns at once because the pipe does not block.
            while (read(s.wake[0], drain, sizeof drain) == ssize_t(sizeof drain)) {}
        }
    }
}

// Hands a request to the thread and waits for it.
bool Call(Request& r, Pump pump) {
    Server& s = S();
    if (!s.running) return false;
    // What the other client has queued (a new owner) goes out first.
    if (pump) pump();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.queue.push_back(&r);
    }
    const char one = 1;
    // A failed write to a full pipe does no harm, as the bytes already in it wake the thread.
    if (write(s.wake[1], &one, 1) < 0) {}
    const auto until = Clock::now() + kCallTimeout;
    std::unique_lock<std::mutex> guard(s.lock);
    while (!r.done) {
        if (Clock::now() > until) {
            // The thread is stuck with it: it is no longer waited for.
            auto it = std::find(s.queue.begin(), s.queue.end(), &r);
            if (it != s.queue.end()) {
                s.queue.erase(it);
                return false;
            }
        }
        // The short wait keeps pump running about every 10 ms and notices a request that is done
        // before the rest of its batch.
        s.answered.wait_for(guard, std::chrono::milliseconds(10));
        if (!r.done && pump) {
            // Released around pump, since the thread needs the same lock to mark requests done.
            guard.unlock();
            pump();
            guard.lock();
        }
    }
    return r.ok;
}

}  // namespace

bool StartClipboard() {
    Server& s = S();
    if (s.running) return true;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    if (pipe(s.wake) != 0) {
        XCloseDisplay(d);
        return false;
    }
    for (int fd : s.wake) {
        const int flags = fcntl(fd, F_GETFL);
        // Neither end may block: the thread reads until the pipe is empty, and callers write to it
        // even when it is full.
        if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
    s.display = d;
    // Never mapped, so never seen; it serves as selection owner and as the place where answers
    // arrive. PropertyChangeMask brings the notices that ServerTime and transfers by pieces wait
    // for.
    s.window = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(d, s.window, PropertyChangeMask);
    Atoms& a = s.atom;
    a.clipboard = XInternAtom(d, "CLIPBOARD", False);
    a.targets = XInternAtom(d, "TARGETS", False);
    a.timestamp = XInternAtom(d, "TIMESTAMP", False);
    a.incr = XInternAtom(d, "INCR", False);
    a.utf8 = XInternAtom(d, "UTF8_STRING", False);
    a.text = XInternAtom(d, "TEXT", False);
    a.plainUtf8 = XInternAtom(d, "text/plain;charset=utf-8", False);
    a.plain = XInternAtom(d, "text/plain", False);
    a.png = XInternAtom(d, "image/png", False);
    a.bmp = XInternAtom(d, "image/bmp", False);
    a.property = XInternAtom(d, "SW_CLIPBOARD", False);
    a.timeProbe = XInternAtom(d, "SW_TIME", False);
    // Pieces well inside the largest request the server takes.
    long units = XExtendedMaxRequestSize(d);
    if (units <= 0) units = XMaxRequestSize(d);
    // Request sizes count units of 4 bytes, and 1024 bytes are left for the request's own fields.
    // A limit of 65535 units gives 261116 bytes; larger limits are capped at 262144.
    s.pieceSize = size_t(std::min<long>(units * 4 - 1024, 1 << 18));
    gPreviousHandler = XSetErrorHandler(OnXError);
    XFlush(d);
    s.stop = false;
    s.owner = false;
    s.running = true;
    // Started last, because the thread uses the window, atoms and piece size without a lock.
    s.thread = std::thread(Run);
    return true;
}

void StopClipboard() {
    Server& s = S();
    if (!s.running) return;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.stop = true;
    }
    const char one = 1;
    if (write(s.wake[1], &one, 1) < 0) {}
    // The connection and the thread's fields may be touched here only after the join.
    s.thread.join();
    s.running = false;
    XDestroyWindow(s.display, s.window);
    XCloseDisplay(s.display);
    s.display = nullptr;
    s.window = 0;
    s.owner = false;
    s.items.clear();
    s.rendered.clear();
    s.sending.clear();
    s.queue.clear();
    for (int& fd : s.wake) {
        close(fd);
        fd = -1;
    }
}

bool ClipboardRunning() { return S().running; }

bool EmptyClipboard(Pump pump) {
    Request r;
    r.kind = Request::Empty;
    return Call(r, pump);
}

bool PutClipboard(UINT format, const std::string& data, Pump pump) {
    Request r;
    r.kind = Request::Put;
    r.format = format;
    r.data = data;
    return Call(r, pump);
}

bool ClipboardFormats(std::vector<UINT>* out, Pump pump) {
    Request r;
    r.kind = Request::Formats;
    if (!Call(r, pump)) return false;
    *out = std::move(r.formats);
    return true;
}

// On failure out is left as it was. From another program only CF_TEXT and CF_DIB can be had; the
// player's own items come back in whatever format they were put.
bool GetClipboard(UINT format, std::string* out, Pump pump) {
    Request r;
    r.kind = Request::Get;
    r.format = format;
    if (!Call(r, pump)) return false;
    *out = std::move(r.out);
    return true;
}

}  // namespace win::desktop::x11
