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

// Yes only when the user says so; No is the default. The paths are shown
// as the question's paths are: whole at both ends, no line or mark of
// their own.
bool AskToLaunch(const std::string& program, const char* document) {
    char format[256];
    win::LoadString(gInstance, kLaunchQuestion, format, sizeof format);
    if (!std::strstr(format, "%s")) return false;
    std::snprintf(gQuestion, sizeof gQuestion, format, program.c_str(), PathForQuestion(document, 60).c_str());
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
    if (hasDocument && !FindSlotFile(kDocumentSlot, kFindDocumentPrompt, kAnyFileFilter, "*.*")) return;
    const char* document = hasDocument ? gFileSlots[kDocumentSlot].path : "";
    if (hasDocument && !gFileSlots[kProgramSlot].path[0]) {
        // The desktop's helpers are run on the stack's document only once
        // the user has said yes to starting what opens it.
        char associated[256];
        GetIndString(kStrLaunchAssociatedProgram, associated, sizeof associated);
        if (!AskToLaunch(associated, document)) return;
        char folder[kSlotPathSize];
        char program[win::MAX_PATH];
        GetSlotFolder(kDocumentSlot, folder);
        if (!win::FindExecutable(document, folder, program)) {
            AlertById(kCannotLaunch);
            return;
        }
        SetSlotPath(kProgramSlot, program);
        char name[kSlotPathSize];
        GetPathFileName(program, name);
        SetSlotName(kProgramSlot, name);
    } else {
        // Only a program the stack names is looked for, and only near the
        // stack.
        if (!FindSlotFile(kProgramSlot, kFindApplicationPrompt, kApplicationsFilter, "*.exe")) return;
        if (!AskToLaunch(PathForQuestion(gFileSlots[kProgramSlot].path, 80), document)) return;
    }
    const char* program = gFileSlots[kProgramSlot].path;
    char folder[kSlotPathSize];
    GetSlotFolder(kProgramSlot, folder);
    if (!win::ShellExecute(gPlayerWindow, nullptr, program, document, folder, win::SW_SHOWNORMAL)) {
        AlertById(kCannotLaunch);
        return;
    }
    if (options & kLaunchClosesPlayer) win::PostMessage(gPlayerWindow, win::WM_CLOSE, 0, 0);
}

void ExitLaunch() {}
