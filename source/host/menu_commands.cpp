/*
 * Runs one player command by its number, whether a menu or a key sent it. Preparation comes first:
 * some commands close the running media, and those not on the keep list end text editing. Then a
 * zoomed view is reset for the commands that need it, and a switch hands the work to the document,
 * object or printing code. Numbers without a case go on to the extras, so the switch is no check
 * that a command exists.
 */
#include "host/menu_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "display/picture_files.h"
#include "display/printing.h"
#include "display/zoom_view.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/stack_open.h"
#include "document/stack_save.h"
#include "document/undo.h"
#include "host/alerts.h"
#include "host/file_slots.h"
#include "host/mac_helpers.h"
#include "host/main_handler.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/preferences_dialog.h"
#include "host/window_helpers.h"
#include "media/capture_window.h"
#include "media/frame_animation.h"
#include "media/movies.h"
#include "media/sprite_host.h"
#include "modules/extras_list.h"
#include "objects/clipboard.h"
#include "objects/field_editing.h"
#include "objects/find_text.h"
#include "objects/object_editing.h"
#include "objects/selection.h"
#include "platform/help/win_help.h"
#include "platform/win/windows/messages.h"
#include "string_ids.h"

namespace {

// Every move command takes transition 3 ("Fastest") at speed 8.
constexpr int kFastest = 3, kSpeed = 8;
constexpr int kZoomOff = 355;

// Consulted only while the zoom factor is above 1. A command left out, such as 108, runs with the
// view still zoomed.
constexpr int kZoomResetCommands[] = {100, 101, 104, 106, 155, 500, 501, 502, 157, 158, 159, 200,
                                      201, 202, 203, 204, 205, 206, 207, 306, 307, 308, 309, 310};
// Commands that find the active field still active. 108 needs it to choose between printing cards
// and printing text, and 151, 152 and 154 may act on the field's text.
constexpr int kKeepEditingCommands[] = {104, 105, 108, 109, 150, 151, 152, 153, 154, 310, 359, 360, 400, 600};
// 306, 307 and 308 close the media and also end editing; 310 stands in the keep list too, so it
// closes the media but leaves editing alone.
constexpr int kCaptureCommands[] = {306, 307, 308, 310};

template <size_t N>
bool In(const int (&list)[N], int id) {
    return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

// The message of a print operation's result; none for done or cancelled.
void ReportPrintResult(int result) {
    switch (result) {
    case kPrintDone:
    case kPrintCancelled: return;
    case kPrintNoDefaultPrinter: AlertById(kStrNoDefaultPrinter); return;
    case kPrintNoPrinters: AlertById(kStrNoPrinters); return;
    case kPrintBadRange: AlertById(kStrBadPageRange); return;
    case kPrintNoMemory: AlertById(kStrPrintNoMemory); return;
    case kPrintDialogFailed: {
        // The system's own reason is preferred, and the string table fills in only when that is
        // empty. Either one goes into the format, so the format string must hold exactly one text
        // placeholder.
        std::string why = win::PrintingUnavailable();
        if (why.empty()) {
            char broken[256] = {};
            GetIndString(kStrPrintDialogBroken, broken, sizeof broken);
            why = broken;
        }
        char format[256] = {};
        GetIndString(kStrCannotPrint, format, sizeof format);
        char text[512];
        std::snprintf(text, sizeof text, format, why.c_str());
        AlertByText(text);
        return;
    }
    default: AlertById(kStrPrintFailed); return;
    }
}

void ShowHelpContents(win::HWND window) {
    char help[300];
    GetModuleFolder(help);
    // The limit is the room left less one for the terminator: after a 20-character folder, 300 -
    // 20 - 1 = 279 characters.
    std::strncat(help, "\\SWHELP.HLP", sizeof help - std::strlen(help) - 1);
    win::WinHelp(window, help, win::HELP_CONTENTS, 0);
}

}  // namespace

// Answers 1 for a command outside the keep list even when nothing was being edited.
int EndEditingForCommand(int commandId) {
    if (In(kKeepEditingCommands, commandId)) return 0;
    EndTextEditing();
    return 1;
}

void PrepareMenuCommand(win::HWND, int commandId) {
    if (In(kCaptureCommands, commandId)) {
        CloseCaptureWindow();
        DisposeAllMovies(1);
        KillFrameAnimations();
        KillSprites();
    }
    EndEditingForCommand(commandId);
}

void DoMenuCommand(win::HWND window, int commandId, int flags) {
    PrepareMenuCommand(gPlayerWindow, commandId);
    // Runs after editing has ended and before the command itself, so the command meets an unzoomed
    // view. A factor of 1 means no zoom, and the step is then skipped.
    if (GetZoomFactor() > 1 && In(kZoomResetCommands, commandId)) {
        SetZoomByMenu(kZoomOff);
        if (IsZoomDragging()) EndZoomDrag();
        EndZoomGrab();
    }
    switch (commandId) {
    case 101: OpenStack(1); break;
    case 102: DoSave(); break;
    case 103: DoSaveAs(); break;
    case 105: SaveBackgroundAs(window); break;
    case 107: ReportPrintResult(DoPageSetup(window, &gPrintJob)); break;
    case 108:
        // Either an active field or a selected object sends the command to PrintTextField; the
        // cards are printed only when there is neither.
        if (!GetActiveField() && !GetSelectedObject())
            ReportPrintResult(PrintCards(window, gInstance, gStackHeader, gCurCard, GetStackName(), &gPrintJob));
        else
            ReportPrintResult(PrintTextField(window, &gPrintJob, GetStackName()));
        break;
    case 109: PrintToVideo(window); break;
    // Posted, not sent, so this function and its callers return before the window starts to close.
    case 110: win::PostMessage(window, win::WM_CLOSE, 0, 0); break;
    case 150: DoUndo(); break;
    case 151:
    case 152:
    case 154:
        // A selected picture first, else the active field's text.
        if (!SelectionEditCommand(window, commandId)) FieldEditCommand(commandId);
        break;
    case 153: DoPaste(window); break;
    case 200: GoBack(kFastest, kSpeed); break;
    case 201: GoHome(kFastest, kSpeed); break;
    case 202: GoFirstCard(kFastest, kSpeed); break;
    case 203: GoPrevCard(kFastest, kSpeed); break;
    case 204: GoNextCard(kFastest, kSpeed); break;
    case 205: GoLastCard(kFastest, kSpeed); break;
    case 206: JumpToCardDialog(window); break;
    case 207: DoFindText(window, GetCardIndex(gCurCard), CountCards(), flags == 1); break;
    case 650: DoAbout(window); break;
    case 651: DoPreferences(window, gStackHeader); break;
    case 652: ShowHelpContents(window); break;
    // Also reached by numbers from the tables above that have no case here, such as 306 and 359.
    default: DoExtrasCommand(window, commandId, gExtrasList); break;
    }
}
