/*
 * Keeps a quiz record on each answered card: whether the last answer was right, and its text.
 * RecordAnswer makes or updates the record through a handle stored in the card's own data, or asks
 * for the user's name. SaveTestResults appends a report to the results file, and WriteResults
 * frees each record as soon as its lines are written. The slot helpers are shared by all these
 * paths, and a card too short for a slot counts as unanswered.
 */
#include "objects/test_answers.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "document/card_list.h"
#include "document/card_record.h"
#include "host/alerts.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/mac_helpers.h"
#include "host/player_globals.h"
#include "host/window_helpers.h"
#include "platform/byte_order.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/system/clock.h"
#include "platform/win/system/files.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

char gUserName[33] = "";

namespace {

namespace ar = answer_record;

constexpr int kNameEntry = 1000;
constexpr int kNameMax = int(sizeof gUserName) - 1;

// The card's answer slot, 0 for a card too short to hold one.
uint8_t* AnswerSlot(const HandleLock& card, Handle h) {
    // The caller passes its lock because the pointer leads into the card's data and must not
    // outlive it. The lock is tested first, so the size of a card that could not be locked is not
    // asked for.
    return card && GetHandlSize(h) >= card_record::kAnswer + 4 ? card.get() + card_record::kAnswer : nullptr;
}

// The card's AnswerRec, 0 when it has none.
Handle AnswerOf(Handle card) {
    HandleLock l(card);
    const uint8_t* slot = AnswerSlot(l, card);
    if (!slot) return 0;
    Handle answer = GetNative32(slot);
    // The slot holds a raw handle value, so it is checked for validity and size before use; a
    // value that fails counts as no answer, and RecordAnswer then replaces it.
    return answer && IsHandleValid(answer) && GetHandlSize(answer) >= ar::kSize ? answer : 0;
}

void SetAnswerOf(Handle card, Handle answer) {
    HandleLock l(card);
    if (uint8_t* slot = AnswerSlot(l, card)) PutNative32(slot, answer);
}

// OK returns 1 and stores the name, cut to 32 characters; Cancel returns 0 and leaves the earlier
// name alone.
win::INT_PTR AskUserNameProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    using namespace win;
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessage(dialog, kNameEntry, EM_LIMITTEXT, WPARAM(kNameMax), 0);
        CenterWindowOnScreen(dialog);
        SetFocus(GetDlgItem(dialog, kNameEntry));
        return FALSE;  // the focus is set
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            char name[sizeof gUserName] = "";
            GetDlgItemText(dialog, kNameEntry, name, int(sizeof name));
            std::memcpy(gUserName, name, sizeof gUserName);
            gUserName[kNameMax] = 0;
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

int WriteLine(win::HFILE file, const std::string& text) {
    const std::string line = text + "\r\n";
    int32_t count = int32_t(line.size());
    return WriteFileBytes(file, &count, line.data());
}

std::string IndString(unsigned id) {
    char text[256] = "";
    GetIndString(id, text, sizeof text);
    return text;
}

// The lines after the file's end; 0 or the code of the first failing write.
int WriteResults(win::HFILE file) {
    char stackName[kSlotNameSize + 1] = "";
    // The precision bounds the read, so a name that fills its field without a terminator is still
    // safe to print. Without file slots the line is empty.
    if (gFileSlots) std::snprintf(stackName, sizeof stackName, "%.*s", int(kSlotNameSize), gFileSlots[1].name);
    win::SYSTEMTIME now;
    win::GetLocalTime(&now);
    char when[64];
    // Month first, two-digit year: 7 March 2024, 9:05:02 gives "03/07/24    09:05:02".
    std::snprintf(when, sizeof when, "%02u/%02u/%02u    %02u:%02u:%02u", unsigned(now.wMonth), unsigned(now.wDay),
                  unsigned(now.wYear % 100), unsigned(now.wHour), unsigned(now.wMinute), unsigned(now.wSecond));
    int rc = WriteLine(file, stackName);
    if (rc == 0) rc = WriteLine(file, std::string(gUserName, strnlen(gUserName, sizeof gUserName)));
    if (rc == 0) rc = WriteLine(file, when);
    int answered = 0, right = 0;
    for (int i = 1, n = CountCards(); i <= n && rc == 0; ++i) {
        Handle card = GetCardByIndex(i);
        Handle answer = AnswerOf(card);
        if (answer) {
            std::string text;
            int isRight = 0;
            if (HandleLock a{answer}) {
                isRight = GetNative32(a.get() + ar::kRight) == 1;
                const char* t = reinterpret_cast<const char*>(a.get() + ar::kText);
                text.assign(t, strnlen(t, ar::kTextMax));
            }
            rc = WriteLine(file, std::to_string(int16_t(GetCardID(card))));
            if (rc == 0) rc = WriteLine(file, text);
            // Leaving here keeps this card's record and those after it; the cards before it are
            // already written and cleared.
            if (rc != 0) break;
            ++answered;
            right += isRight;
            DisposeHandle(answer);
        }
        // Runs for unanswered cards too, and after the dispose, so no slot keeps a dead handle.
        SetAnswerOf(card, 0);
    }
    if (rc == 0) rc = WriteLine(file, IndString(kStrTestScore));
    // Right answers come before the total: two right out of three answered writes 2, then 3.
    if (rc == 0) rc = WriteLine(file, std::to_string(right));
    if (rc == 0) rc = WriteLine(file, std::to_string(answered));
    if (rc == 0) rc = WriteLine(file, IndString(kStrTestEnd));
    return rc;
}

}  // namespace

void ClearTestAnswers() {
    for (int i = 1, n = CountCards(); i <= n; ++i) SetAnswerOf(GetCardByIndex(i), 0);
}

// 1 records a right answer, 2 a wrong one, 3 asks for the name; other values do nothing. Answering
// again overwrites the card's record.
void RecordAnswer(int16_t answer, const char* text) {
    if (answer == 3) {
        AskUserName();
        return;
    }
    if (answer != 1 && answer != 2) return;
    Handle card = gCurCard;
    {
        HandleLock l(card);
        // Checked before allocating, since a new record would have no slot to own it.
        if (!AnswerSlot(l, card)) return;
    }
    Handle record = AnswerOf(card);
    if (!record) {
        record = NewHandle(ar::kSize);
        if (!record) return;
        SetAnswerOf(card, record);
    }
    HandleLock l(record);
    if (!l) return;
    PutNative32(l.get() + ar::kRight, answer == 1 ? 1 : 0);
    // Cleared first, or "blue" over "yellow" would read back as "blueow".
    std::memset(l.get() + ar::kText, 0, ar::kSize - ar::kText);
    if (text) std::memcpy(l.get() + ar::kText, text, strnlen(text, ar::kTextMax));
}

int AskUserName() { return int(win::DialogBox(gInstance, "ASKUSERNAME", gPlayerWindow, AskUserNameProc)); }

void SaveTestResults() {
    bool any = false;
    for (int i = 1, n = CountCards(); i <= n && !any; ++i) any = AnswerOf(GetCardByIndex(i)) != 0;
    if (!any || !gFileSlots) return;
    const std::string name = TestResultsFileName();
    // Slot 0 takes the results file's name and path; WriteResults still reads the stack's name
    // from slot 1.
    CopyFileSlot(1, 0);
    SetSlotName(0, name.c_str());
    char folder[kSlotPathSize];
    GetSlotFolder(1, folder);
    char path[kSlotPathSize];
    GetSlotPath(0, int(sizeof path), path);
    MakePathInFolder(name.c_str(), path);
    // A stack without a file has no folder: nothing is written elsewhere.
    int rc = folder[0] && path[0] ? 0 : -1;
    win::HFILE file = win::HFILE_ERROR;
    if (rc == 0) {
        SetSlotPath(0, path);
        // The file is created only when it can't be opened, so earlier results stay and the new
        // ones follow them.
        if (OpenSlot(0, 1, &file) != 0) {
            file = win::_lcreat(path, 0);
            if (file == win::HFILE_ERROR) rc = -1;
        }
    }
    if (rc == 0) {
        rc = SeekFile(file, 2, 0);
        if (rc == 0) rc = WriteResults(file);
        CloseFile(file);
    }
    ReportFileError(rc);
}

std::string TestResultsFileName() { return IndString(kStrTestResultsFile); }

void ResetTestAnswersState() { gUserName[0] = 0; }
