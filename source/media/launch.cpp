#include "media/launch.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/alerts.h"
#include "host/file_dialogs.h"
#include "host/file_slots.h"
#include "host/mac_helpers.h"
#include "host/player_globals.h"
#include "platform/win/system/files.h"
#include "platform/win/system/resources.h"
#include "platform/win/system/shell.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

namespace {

constexpr int kDocumentSlot = 15;
constexpr int kProgramSlot = 9;
constexpr int kCannotLaunch = kStrLaunchFailed;
constexpr int kLaunchQuestion = kStrLaunchQuestion;
constexpr int kFindApplicationPrompt = kStrFindTheApplication;
constexpr int kFindDocumentPrompt = kStrSelectLaunchDocument;
constexpr unsigned kApplicationsFilter = kStrApplicationsFilter;
constexpr unsigned kAnyFileFilter = kStrAnyFileFilter;

// What the alert code reads for string id 0.
char gQuestion[256];

std::string Filter(unsigned descriptionId, const char* pattern) {
    char description[80];
    GetIndString(descriptionId, description, sizeof description);
    return std::string(description) + '\0' + pattern + '\0' + '\0';
}

int FindSlotFile(int slot, int promptId, unsigned filterId, const char* pattern) {
    std::string filter = Filter(filterId, pattern);
    FileDialogRequest request;
    request.promptId = int16_t(promptId);
    request.filter = filter.c_str();
    request.slot = int16_t(slot);
    return FindMissingFile(&request, slot, 1);
}

// A path as the question shows it: its end when it is long, and none of the
// alert form's marks, so that no name can add or choose a button.
std::string Shown(const char* path, size_t most) {
    std::string s = path;
    if (s.size() > most) s = "..." + s.substr(s.size() - (most - 3));
    for (char& c : s)
        if (c == '~' || c == '^') c = '-';
    return s;
}

// Yes only when the user says so; No is the default.
bool AskToLaunch(const char* program, const char* document) {
    char format[256];
    win::LoadString(gInstance, kLaunchQuestion, format, sizeof format);
    if (!std::strstr(format, "%s")) return false;
    std::snprintf(gQuestion, sizeof gQuestion, format, Shown(program, 80).c_str(), Shown(document, 60).c_str());
    const char* saved = gAlertText;
    gAlertText = gQuestion;
    int answer = AlertById(0);
    gAlertText = saved;
    return answer == 1;
}

}  // namespace

void LaunchApplication(uint16_t options) {
    if (!gFileSlots) return;
    const bool hasDocument = gFileSlots[kDocumentSlot].path[0] != 0;
    bool associated = false;
    if (hasDocument) {
        if (!FindSlotFile(kDocumentSlot, kFindDocumentPrompt, kAnyFileFilter, "*.*")) return;
        if (!gFileSlots[kProgramSlot].path[0]) {
            char folder[kSlotPathSize];
            char program[win::MAX_PATH];
            GetSlotFolder(kDocumentSlot, folder);
            if (!win::FindExecutable(gFileSlots[kDocumentSlot].path, folder, program)) {
                AlertById(kCannotLaunch);
                return;
            }
            SetSlotPath(kProgramSlot, program);
            char name[kSlotPathSize];
            GetPathFileName(program, name);
            SetSlotName(kProgramSlot, name);
            associated = true;
        }
    }
    // The desktop's own answer is where it says; only a program the stack
    // names is looked for, and only near the stack.
    if (!associated && !FindSlotFile(kProgramSlot, kFindApplicationPrompt, kApplicationsFilter, "*.exe")) return;

    const char* program = gFileSlots[kProgramSlot].path;
    const char* document = hasDocument ? gFileSlots[kDocumentSlot].path : "";
    if (!AskToLaunch(program, document)) return;
    char folder[kSlotPathSize];
    GetSlotFolder(kProgramSlot, folder);
    if (!win::ShellExecute(gPlayerWindow, nullptr, program, document, folder, win::SW_SHOWNORMAL)) {
        AlertById(kCannotLaunch);
        return;
    }
    if (options & kLaunchClosesPlayer) win::PostMessage(gPlayerWindow, win::WM_CLOSE, 0, 0);
}

void ExitLaunch() {}
