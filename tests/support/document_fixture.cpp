/*
 * Runs document tests against a freshly reset player. Stack bytes go to a temporary file, its path
 * into file slot 1, and LoadStack reads them from there. Alert boxes are met by dialog scripts
 * queued in advance: each script stores the text it sees in gAlertTexts and presses a button taken
 * from gAlertAnswers. Alerts then turns the stored texts back into string ids by comparing them
 * with the string resources. Both lists are globals shared by the scripts and the static methods,
 * so ClearAlerts has to run before a test counts its alerts.
 */
#include "support/document_fixture.h"

#include <unistd.h>

#include <cstring>
#include <deque>

#include "document/card_list.h"
#include "document/stack_open.h"
#include "host/file_slots.h"
#include "platform/byte_order.h"
#include "platform/win/headless/headless.h"
#include "platform/win/headless/headless_files.h"
#include "platform/win/system/resources.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/reset.h"

namespace {

// The texts of the alert boxes shown, and the buttons to press in them.
std::vector<std::string> gAlertTexts;
std::deque<int> gAlertAnswers;

// Enough boxes for any one test step; ClearAlerts makes more.
void WatchAlertBoxes() {
    for (int i = 0; i < 16; ++i) {
        win::headless::PushDialogScript("DOGIEHELP", [](win::HWND dlg) {
            char text[1000] = {};
            win::GetDlgItemText(dlg, 51, text, sizeof text);
            gAlertTexts.push_back(text);
            int button = 52;
            if (!gAlertAnswers.empty()) {
                // Answers count from 1 and the buttons follow control 51, the text: answer 1 is
                // button 52, also the default, and answer 3 is button 54.
                button = 51 + gAlertAnswers.front();
                gAlertAnswers.pop_front();
            }
            win::SendMessage(dlg, win::WM_COMMAND, win::WPARAM(button), 0);
        });
    }
}

// The message of a string id as the box shows it, up to its first "%d".
std::string AlertMessage(int id) {
    char buffer[1000] = {};
    win::LoadString(0, win::UINT(id), buffer, sizeof buffer);
    // The first two characters of the resource are left out of the comparison, as is all from '~'
    // on. "xxPage %d is bad~More" gives "Page ".
    std::string s = std::strlen(buffer) > 2 ? buffer + 2 : "";
    s = s.substr(0, s.find('~'));
    return s.substr(0, s.find("%d"));
}

}  // namespace

// InitHandles comes before NewHandle, which needs the handle table; a failed assertion leaves the
// rest of the setup undone.
void DocumentTest::SetUp() {
    ResetPlayer();
    ASSERT_EQ(InitHandles(), 1);
    InitFileSlots();
    gCardList = NewHandle(0);
    ClearAlerts();
    SetMinWindowSize(112, 27);
}

void DocumentTest::TearDown() {
    ResetPlayer();
    for (const std::string& t : temps_) unlink(t.c_str());
}

// The name is cut from the mapped path, so the mapping has to come first. The slot number indexes
// gFileSlots unchecked.
void DocumentTest::SetSlotHostPath(int slot, const std::string& hostPath) {
    FileSlot& s = gFileSlots[slot];
    ASSERT_TRUE(MapFromHostPath(hostPath.c_str(), s.path, sizeof s.path));
    GetPathFileName(s.path, s.name);
}

// The path is kept in temps_ so that TearDown deletes the file.
std::string DocumentTest::WriteTemp(const stack_builder::Bytes& bytes) {
    std::string path = stack_builder::WriteTempFile(bytes);
    temps_.push_back(path);
    return path;
}

int DocumentTest::Load(const stack_builder::Bytes& bytes) {
    SetSlotHostPath(1, WriteTemp(bytes));
    return LoadStack();
}

// Gives one id per alert in the order shown, -1 for a text that no listed string begins. An id
// missing from kKnown is reported as -1 too, so new alerts must be added there.
std::vector<int> DocumentTest::Alerts() {
    static const int kKnown[] = {2221, 2222, 2223, 2224, 2242, 2235, 2256, 2268, 2280, 2292, 2303,  2305,
                                 2308, 2334, 2345, 2229, 2264, 2339, 2340, 2680, 2681, 2682, 2683,  2684,
                                 2685, 2686, 2687, 2689, 2690, 2691, 2692, 2693, 2245, 2343, 62848, 2230};
    std::vector<int> ids;
    for (const std::string& text : gAlertTexts) {
        int id = -1;
        for (int k : kKnown) {
            std::string m = AlertMessage(k);
            // Only the beginning is compared, since the message stops where a number was filled
            // in. An empty message would match every text and is skipped; if several match, the
            // last in kKnown wins.
            if (!m.empty() && text.compare(0, m.size(), m) == 0) id = k;
        }
        ids.push_back(id);
    }
    return ids;
}

const std::vector<std::string>& DocumentTest::AlertTexts() { return gAlertTexts; }

// Old scripts are dropped before sixteen new ones are queued, so leftovers of an earlier step do
// not pile up.
void DocumentTest::ClearAlerts() {
    gAlertTexts.clear();
    gAlertAnswers.clear();
    win::headless::ClearScript();
    WatchAlertBoxes();
}

void DocumentTest::PushAlertAnswer(int button) { gAlertAnswers.push_back(button); }

void DocumentTest::SetMinWindowSize(int width, int height) {
    win::testing::SetSystemMetric(win::SM_CXMIN, width);
    win::testing::SetSystemMetric(win::SM_CYMIN, height);
}

void DocumentTest::PushStackFileDialogAnswer(const char* windowsPath) {
    win::headless::PushFileDialogAnswer(windowsPath);
}

// Yields 0xDEAD if the handle cannot be locked or the value would pass the record's end: in a
// 10-byte record offset 8 is the last that reads.
uint16_t Native16(Handle h, uint32_t offset) {
    HandleLock l(h);
    return l && GetHandlSize(h) >= offset + 2 ? GetNative16(l.get() + offset) : 0xDEAD;
}

uint32_t Native32(Handle h, uint32_t offset) {
    HandleLock l(h);
    return l && GetHandlSize(h) >= offset + 4 ? GetNative32(l.get() + offset) : 0xDEADBEEF;
}

// The length takes one byte, so the string may have at most 255 characters. "ab" gives 2, 'a',
// 'b'; an empty string gives a single 0.
std::vector<uint8_t> PStr(const char* s) {
    size_t n = std::strlen(s);
    std::vector<uint8_t> out(n + 1);
    out[0] = uint8_t(n);
    if (n) std::memcpy(&out[1], s, n);
    return out;
}
