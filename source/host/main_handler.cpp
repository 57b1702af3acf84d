/*
 * Turns the player window's messages into work on the open card: clicks, keys, painting, palette
 * changes, sizing and closing. HandlePlayerMessage is the entry; it offers a message to the
 * movies, the modules and a tool's mouse handler before its own switch, and its return value tells
 * the caller whether the message still needs another procedure. A click is resolved from the
 * topmost claim downwards: zoom grab, current tool, object under the pointer, card action, stack
 * action. Button down, move and up share the flags of the unnamed namespace, so what a press
 * starts decides how later moves and the release are read. ProcessOneEvent is a second way in, one
 * step of a message loop that keeps sounds and animations going while a module waits.
 */
#include "host/main_handler.h"
#include "host/host_state.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/clip_region.h"
#include "display/colour_window.h"
#include "display/display_list.h"
#include "display/object_cursors.h"
#include "display/palette.h"
#include "display/zoom_view.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/card_record.h"
#include "document/object_lookup.h"
#include "document/resource_store.h"
#include "document/stack_header.h"
#include "document/stack_save.h"
#include "host/alerts.h"
#include "host/background_window.h"
#include "host/mac_helpers.h"
#include "host/mouse_handlers.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/player_startup.h"
#include "host/standalone_shell.h"
#include "host/window_helpers.h"
#include "media/frame_animation.h"
#include "media/laser_player.h"
#include "media/movies.h"
#include "media/sound_player.h"
#include "media/sprite_host.h"
#include "modules/module_cache.h"
#include "objects/auto_timers.h"
#include "objects/button_record.h"
#include "objects/button_tracking.h"
#include "objects/field_editing.h"
#include "objects/field_record.h"
#include "objects/hot_links.h"
#include "objects/object_editing.h"
#include "objects/paint_text.h"
#include "objects/rect_tracker.h"
#include "objects/selection.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"
#include "platform/help/win_help.h"
#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

namespace {

constexpr uint32_t kActn = 0x4163746E;  // 'Actn'
// Values of GetCurrentTool that change what the mouse does here. With kNoGrabTool, Ctrl does not
// start a grab of the zoomed view.
constexpr uint32_t kBrowseTool = 18, kZoomTool = 14, kNoGrabTool = 12, kSelectTool = 13, kPaintTextTool = 3;
constexpr int kDisplayChangedAlert = kStrDisplayModeChanged;
constexpr int kCardClickLabel = kStrCardClickLabel, kStackClickLabel = kStrStackClickLabel;
constexpr int kZoomResetCommand = 355;
// Sent to the modules at the end of a timer tick while the player is enabled.
constexpr int kModuleIdleMessage = 5;

// The handler's state.
int gTickCounter = 0;
// Set while the mouse belongs to the zoomed view. Ctrl sets it, by key or together with a click;
// until it is cleared, presses, moves and releases go to the zoom code and reach no object on the
// card.
int gZoomGrab = 0;
// The pointer to put back when a grab ends. OnKeyDown takes it just before showing the open hand.
win::HCURSOR gSavedPointer = 0;
// Set when a press or double click goes to a field; moves then go to FieldMouseMove. The release
// hands its address to FieldMouseUp.
int gFieldTracking = 0;
// Set when a press on the bare card ran the card's action. The matching release then skips the
// buttons, and moves leave the pointer alone, until the next press resets it.
int gCardClickRan = 0;
// Shift and Ctrl are recorded just while the view is not zoomed, since Ctrl means the grab when it
// is.
int gShiftHeld = 0;
int gCtrlHeld = 0;
// Starts at 0, so the first display change message with a real depth raises the alert.
int gLastDisplayDepth = 0;
// Dialogs that ProcessOneEvent offers a waiting message to, in the order they were added.
std::vector<win::HWND> gModelessDialogs;

HandlerTraceHook gTraceHook = nullptr;

// Does nothing without a hook. The text may be a caller's local buffer, so a hook that wants to
// keep it must copy it.
void Trace(const char* step, int value = 0, const char* text = nullptr) {
    if (gTraceHook) gTraceHook(step, value, text);
}

int IsZoomed() { return GetZoomFactor() != 1; }

// A point of the window in logical units, then on the card.
win::POINT LogicalPoint(win::HWND window, win::LPARAM lParam) {
    win::POINT p = PointFromLParam(lParam);
    // The conversion follows the mapping mode of the window's device context. When no context can
    // be had, the point stays in client pixels.
    win::HDC dc = win::GetDC(window);
    if (dc) {
        win::DPtoLP(dc, &p, 1);
        win::ReleaseDC(window, dc);
    }
    return p;
}

win::POINT CardPoint(win::HWND window, win::LPARAM lParam) {
    win::POINT p = LogicalPoint(window, lParam);
    ZoomToCardPoint(&p);
    return p;
}

// A counted name of a 32-byte field as a plain string, its length kept
// inside the field.
void CopyCountedName(const uint8_t* field, char* out) {
    // The length byte is not relied on: in a 32-byte field a length of 200 is cut to the 31
    // characters that follow it. The output needs room for those and the closing zero, 32 bytes.
    size_t n = std::min<size_t>(field[0], field_record::kNameSize - 1);
    std::memcpy(out, field + 1, n);
    out[n] = 0;
}

// The record's pointer moves with any memory work, so the name is taken out
// before the action that shows it runs.
void CopyFieldName(uint16_t id, char* out) {
    // Set first, so that each early return below leaves an empty name and not leftover bytes.
    out[0] = 0;
    Handle card = 0;
    uint32_t offset = 0;
    if (!FindObject(kFieldKind, id, &card, &offset)) return;
    // The order matters because the sizes are unsigned: with a size of 100 and an offset of 120
    // the subtraction would wrap to a huge number and pass. The first test stops that case.
    if (GetHandlSize(card) < offset || GetHandlSize(card) - offset < field_record::kName + field_record::kNameSize)
        return;
    HandleLock lock(card);
    if (lock) CopyCountedName(lock.get() + offset + field_record::kName, out);
}

// Reads one 16-bit value of a record. A handle that is 0, shorter than the whole record or cannot
// be locked reads as 0, which callers take as "no action". The offset must leave two bytes within
// size.
uint16_t HeaderWord(Handle h, uint32_t size, uint32_t offset) {
    if (!h || GetHandlSize(h) < size) return 0;
    HandleLock lock(h);
    return lock ? GetNative16(lock.get() + offset) : 0;
}

void RunStackClickAction() {
    uint16_t id = HeaderWord(gStackHeader, stack_header::kSize, stack_header::kClickAction);
    Trace("StackClickAction", id);
    if (id) DoNamedAction(id, 1, 0, kStackClickLabel);
}

void OnTimerTick(win::HWND window) {
    ++gTickCounter;
    Trace("FieldScrollTick");
    FieldScrollTick();
    // The counter runs 1, 2, 3, 4, 5 and is reset at 5, so the sounds are served on every fifth
    // tick.
    if (gTickCounter > 4) {
        gTickCounter = 0;
        Trace("SoundIdle");
        SoundIdle();
    }
    // Field scrolling and sounds above go on while the player is disabled; animations, timers and
    // module messages do not.
    if (!IsPlayerEnabled()) return;
    Trace("StepFrameAnimations");
    StepFrameAnimations(window, GetClipRegion());
    gTimersOn = GetStackTimersFlag(gStackHeader, gTimersOn);
    Trace("TimerTick");
    TimerTick(window);
    AnimateSelectionAnts(window);
    Trace("NotifyZEBs", kModuleIdleMessage);
    NotifyZEBs(kModuleIdleMessage);
}

void OnLeftButtonDown(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // These presses are swallowed before any state changes, so gCardClickRan keeps its earlier
    // value.
    if (ConsumeToolGhostClick() || TakeColorPicked()) return;
    gCardClickRan = 0;
    const int ctrl = (wParam & win::MK_CONTROL) != 0;
    if (IsZoomed()) {
        // Without Ctrl the flag is left as it was, so a grab begun by the key still holds here.
        // With Ctrl it is decided afresh, and becomes 0 for kNoGrabTool.
        if (ctrl) gZoomGrab = GetCurrentTool() != kNoGrabTool;
        if (gZoomGrab) {
            win::POINT p = PointFromLParam(lParam);
            BeginZoomDrag(p.x, p.y);
        }
        // The pointer shows the grab at once.
        win::PostMessage(window, win::WM_MOUSEMOVE, wParam, lParam);
    }
    if (gZoomGrab) return;
    win::POINT p = CardPoint(window, lParam);
    uint32_t tool = GetCurrentTool();
    if (tool == kZoomTool) {
        ZoomInAt(p.x, p.y);
        return;
    }
    if (tool == kSelectTool) {
        SelectionMouseDown(window, p.x, p.y, wParam);
        return;
    }
    // A click types from there on; what was typed before stays painted.
    if (tool == kPaintTextTool) {
        Trace("StartTextTool");
        StartTextTool(window, p.x, p.y);
        return;
    }
    if (tool != kBrowseTool) return;

    DataBaseHandle node = FindObjectAt(p.x, p.y, 0, 0);
    // Nothing under the pointer: the card's own action comes first, and the stack's runs when the
    // card has none or its action reports 0.
    if (!node) {
        gCardClickRan = DoCardClickAction();
        if (!gCardClickRan) RunStackClickAction();
        return;
    }
    uint16_t kind = 0, id = 0, actionId = 0;
    // The values needed are copied out and the node unlocked before anything runs, because actions
    // can move or change the records. If the lock fails, kind stays 0 and none of the branches
    // below is taken.
    if (DataBaseNode* n = LockNode(node)) {
        kind = n->kind;
        id = n->id;
        if (kind == kFieldKind)
            actionId = n->field.actionId;
        else if (kind == kGraphicKind)
            actionId = n->graphic.actionId;
        UnlockNode(node);
    }
    int handled = 0;
    char title[256] = {};
    if (kind == kButtonKind) {
        Trace("TrackButtonDown", id);
        TrackButtonDown(window, node);
        handled = 1;
    } else if (kind == kFieldKind) {
        // A field either runs its action or takes the press for text work. Ctrl, a press in the
        // scroll bar or an action without click effects sets actionId to 0, which selects the text
        // work. So Ctrl is the way to reach the text of a field that has a click action.
        if (!HasClickActions(actionId) || ctrl || PtInFieldScrollBar(p.x, p.y, node)) actionId = 0;
        if (!actionId) {
            Trace("FieldMouseDown", id);
            FieldMouseDown(node, p.x, p.y, message, win::LOWORD(wParam));
            gFieldTracking = 1;
            handled = 1;
        } else {
            CopyFieldName(id, title);
        }
    } else if (kind == kGraphicKind) {
        Trace("StartGraphicDrag", id);
        handled = StartGraphicDrag(window, node, p.x, p.y);
        CopyCountedName(CurrentGraphicName, title);
    }
    // Reached by fields with a click action and by graphics that StartGraphicDrag did not take. If
    // the action is not handled either, the stack's click action is the last resort.
    if (!handled) {
        Trace("RunActionResource", actionId, title);
        handled = RunActionResource(actionId, 1, 0, title);
    }
    if (!handled) RunStackClickAction();
}

void OnLeftButtonUp(win::HWND window, win::WPARAM wParam, win::LPARAM lParam) {
    if (gZoomGrab) {
        EndZoomDrag();
        // With Ctrl still down the grab outlives this drag, so the next press can drag again.
        // Otherwise it ends here and the former pointer returns.
        if (!(wParam & win::MK_CONTROL)) {
            gZoomGrab = 0;
            win::SetCursor(gSavedPointer);
        }
        if (win::WindowFromPoint(PointFromLParam(lParam)) == window)
            win::PostMessage(window, win::WM_MOUSEMOVE, wParam, lParam);
        return;
    }
    if (GetCurrentTool() == kSelectTool) {
        SelectionMouseUp(window);
        return;
    }
    win::POINT p = CardPoint(window, lParam);
    // The release goes to whoever took the press: field, then graphic, then card action, and the
    // buttons last. The order must match, or a release that ends a field drag could also trigger a
    // button.
    if (FieldMouseUp(p.x, p.y, (wParam & win::MK_CONTROL) != 0, &gFieldTracking)) return;
    if (EndGraphicDrag(window, p.x, p.y)) return;
    if (gCardClickRan) return;
    Trace("TrackButtonUp");
    TrackButtonUp(window);
}

void OnLeftButtonDoubleClick(win::HWND window, win::WPARAM wParam, win::LPARAM lParam) {
    if (GetCurrentTool() != kBrowseTool) return;
    win::POINT p = LogicalPoint(window, lParam);
    DataBaseHandle node = FindObjectAt(p.x, p.y, 0, 0);
    if (!node) return;
    uint16_t kind = 0, id = 0;
    if (DataBaseNode* n = LockNode(node)) {
        kind = n->kind;
        id = n->id;
        UnlockNode(node);
    }
    if (kind == kButtonKind) {
        // Windows sends the second press of a quick pair as a double click in place of a
        // button-down message. Sending it again as a plain press lets fast clicking press the
        // button each time.
        win::SendMessage(window, win::WM_LBUTTONDOWN, wParam, lParam);
    } else if (kind == kFieldKind) {
        Trace("FieldMouseDown", id);
        FieldMouseDown(node, p.x, p.y, win::WM_LBUTTONDBLCLK, win::LOWORD(wParam));
        gFieldTracking = 1;
    }
}

void OnKeyDown(win::HWND window, int key) {
    // Escape ends a loop of moves that arrive actions ask for.
    if (key == win::VK_ESCAPE) CancelPendingMove();
    // A rectangle being tracked has first claim on keys; what it takes goes no further.
    if (RectTrackerKeyDown(key, gShiftHeld)) return;
    const int zoomed = IsZoomed();
    if (zoomed && key == win::VK_CONTROL && GetCurrentTool() != kNoGrabTool) {
        // A held key repeats its key-down message. Saving the pointer on the first one alone keeps
        // the open hand from being saved as the pointer to restore.
        if (!gZoomGrab) {
            gSavedPointer = win::GetCursor();
            win::SetCursor(gOpenHandCursor);
        }
        gZoomGrab = 1;
    }
    if (!zoomed && (key == win::VK_SHIFT || key == win::VK_CONTROL)) {
        (key == win::VK_SHIFT ? gShiftHeld : gCtrlHeld) = 1;
        // Needs both keys, in either order: Shift sets one flag, Ctrl the other, and the second to
        // arrive shows the outlines.
        if (gShiftHeld && gCtrlHeld) ShowButtonOutlines(window, 1);
    }
    // The selection is asked first, zoomed or not. A key it does not take moves the zoomed view
    // and stops there, so it never reaches field or object editing.
    if (!SelectionKeyDown(window, key, gShiftHeld) && zoomed) {
        ZoomArrowKey(key);
        return;
    }
    Trace("FieldKeyDown", key);
    FieldKeyDown(window, key);
    ObjectEditKeyDown(window, key, gShiftHeld);
}

void OnKeyUp(win::HWND window, int key) {
    SelectionKeyUp(window);
    ObjectEditKeyUp();
    const int zoomed = IsZoomed();
    if (key == win::VK_ESCAPE && zoomed) {
        SetZoomByMenu(kZoomResetCommand);
        return;
    }
    // During a drag the release of Ctrl is left alone. OnLeftButtonUp ends the grab then, because
    // its message no longer carries MK_CONTROL.
    if (zoomed && key == win::VK_CONTROL && GetCurrentTool() != kNoGrabTool && !IsZoomDragging()) {
        win::SetCursor(gSavedPointer);
        gZoomGrab = 0;
    }
    if (!zoomed && (key == win::VK_SHIFT || key == win::VK_CONTROL)) {
        (key == win::VK_SHIFT ? gShiftHeld : gCtrlHeld) = 0;
        // Letting go of either key hides the outlines, even if the other is still down.
        ShowButtonOutlines(window, 0);
    }
}

void OnCharacter(win::HWND window, int character) {
    // Return is offered to the selection, then to the default button. It counts as typed text when
    // neither takes it.
    if (character == win::VK_RETURN && SelectionEnterKey(window)) return;
    if (character == win::VK_RETURN) {
        Trace("PressDefaultButton");
        if (PressDefaultButton(window)) return;
    }
    if (IsTextToolActive()) {
        TextToolKey(window, character);
    } else {
        Trace("FieldKeyChar", character);
        FieldKeyChar(character);
    }
}

void OnPaint(win::HWND window) {
    win::PAINTSTRUCT ps;
    win::HDC dc = win::BeginPaint(window, &ps);
    // old stays 0 without a main palette, so nothing is put back below. The restore has to come
    // before EndPaint, which gives up the device context.
    win::HPALETTE old = MainPalette ? SelectRealizePalette(dc, MainPalette, win::FALSE) : 0;
    RefreshCardRect(window, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom);
    if (old) win::SelectPalette(dc, old, win::FALSE);
    win::EndPaint(window, &ps);
    // Called after EndPaint, so it is not limited to the update region that BeginPaint clips to.
    FrameMenuBar(window);
}

void OnDestroy(win::HWND window) {
    char help[300];
    GetModuleFolder(help);
    // The last argument of strncat counts characters to append, without the closing zero, hence
    // the - 1. A folder of 290 characters leaves 300 - 290 - 1 = 9, so the 11-character file name
    // would be cut and the buffer not overrun.
    std::strncat(help, "\\SWHELP.HLP", sizeof help - std::strlen(help) - 1);
    win::WinHelp(window, help, win::HELP_QUIT, 0);
    win::KillTimer(window, kPlayerTimerId);
    DestroyPlayerMenus(window);
    win::PostQuitMessage(0);
}

// The close is the player's either way: passed on, it would close the
// browser's window even when the user chose to stay.
void OnClose(win::HWND window) {
    // Comes before the question, so the sounds stop even when the user then chooses to stay.
    StopSounds(1);
    if (!AskSaveChanges()) return;
    CancelPendingMove();
    win::ShowWindow(window, win::SW_HIDE);
    ShowEndSplash(window);
    // IsWindow is asked just before each destroy, so a window that has already gone, perhaps along
    // with the first one, is skipped.
    for (win::HWND w : {gFrameWindow, gStandaloneTwinWindow})
        if (w && win::IsWindow(w)) win::DestroyWindow(w);
}

// The pointer over the window: the set-cursor message carries no point of
// its own, so it takes the pointer's, with the buttons as they are now.
win::LRESULT OnSetCursor(win::HWND window, win::LPARAM lParam) {
    // The low word is the hit-test code. Outside the client area the answer 0 leaves the pointer
    // to the next procedure, which knows the sizing arrows of the frame.
    if (win::LOWORD(uintptr_t(lParam)) != win::HTCLIENT) return 0;
    win::POINT p;
    win::GetCursorPos(&p);
    win::ScreenToClient(window, &p);
    win::WPARAM keys = 0;
    // The high bit of the state says the key is down at this moment; the low bits do not matter
    // here.
    auto down = [](int vk) { return (win::GetAsyncKeyState(vk) & 0x8000) != 0; };
    if (down(win::VK_LBUTTON)) keys |= win::MK_LBUTTON;
    if (down(win::VK_RBUTTON)) keys |= win::MK_RBUTTON;
    if (down(win::VK_MBUTTON)) keys |= win::MK_MBUTTON;
    if (down(win::VK_SHIFT)) keys |= win::MK_SHIFT;
    if (down(win::VK_CONTROL)) keys |= win::MK_CONTROL;
    // Packs the point as a mouse move carries it, so both messages choose the pointer by the same
    // path.
    return OnMouseMove(window, keys, win::MAKELPARAM(win::WORD(p.x), win::WORD(p.y)), gFieldTracking, gCardClickRan,
                       gZoomGrab);
}

}  // namespace

void SetHandlerTraceHook(HandlerTraceHook hook) { gTraceHook = hook; }

// Returns 1 with the answer in result, which may be null, when the message is finished. Returns 0
// when the caller should pass it on, which is also the case for many messages that were acted on
// here.
int HandlePlayerMessage(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                        win::LRESULT* result) {
    if (GetCurrentTool() == kBrowseTool) {
        Trace("SpriteIdle");
        SpriteIdle();
    }
    Trace("MoviesEvent", int(message));
    // Movies and then modules see the message before the player. When one of them takes it the
    // switch is skipped, yet the return is 0, so the caller still passes it on.
    if (MoviesEvent(window, message, win::LOWORD(wParam), lParam, gMediaCaps)) return 0;
    Trace("ZEBEventFilter", int(message));
    if (ZEBEventFilter(window, message, win::LOWORD(wParam), lParam)) return 0;

    // A tool that took over the mouse sees its messages first.
    if (HasMouseHandler() && message >= win::WM_MOUSEFIRST && message <= win::WM_MOUSELAST &&
        CallMouseHandler(message, wParam, lParam, int32_t(window))) {
        if (result) *result = 0;
        return 1;
    }

    win::LRESULT answer = 0;
    // Answers of 0 that the browser's procedure must not see all the same.
    bool consumed = false;
    switch (message) {
    case win::WM_CREATE: answer = OnPlayerCreate(window, lParam); break;
    case win::WM_DESTROY: OnDestroy(window); break;
    case win::WM_SIZE:
        HideBackgroundOnSize(window, wParam, gStackHeader);
        OnPlayerSize(window, wParam, win::HIWORD(uintptr_t(lParam)), gStackHeader);
        answer = win::DefWindowProc(window, message, wParam, lParam);
        break;
    case win::WM_ACTIVATE: answer = RaiseBackgroundOnActivate(window, message, wParam, lParam, gStackHeader); break;
    case win::WM_SETFOCUS: TextToolSetFocus(); break;
    case win::WM_KILLFOCUS:
        // After the focus is lost the key-up messages go to another window. Without this reset a
        // key released there would still count as held.
        gShiftHeld = gCtrlHeld = 0;
        TextToolKillFocus();
        break;
    case win::WM_PAINT: OnPaint(window); break;
    case win::WM_CLOSE:
        OnClose(window);
        consumed = true;
        break;
    case win::WM_QUERYENDSESSION:
        if (AskSaveChanges() == 1)
            answer = win::DefWindowProc(window, message, wParam, lParam);
        else
            consumed = true;  // the session stays
        break;
    // Tells Windows the background is done. OnPaint draws the card itself, and erasing first would
    // make it flicker.
    case win::WM_ERASEBKGND: answer = 1; break;
    case win::WM_SETCURSOR: answer = OnSetCursor(window, lParam); break;
    case win::WM_MOUSEMOVE:
        answer = OnMouseMove(window, wParam, lParam, gFieldTracking, gCardClickRan, gZoomGrab);
        break;
    case win::WM_DISPLAYCHANGE:
        // wParam is the new colour depth in bits per pixel. A change of resolution at the same
        // depth is silent: 32 after 16 alerts, 32 after 32 does not.
        if (int(wParam) != gLastDisplayDepth) {
            gLastDisplayDepth = int(wParam);
            DoAlert(window, kDisplayChangedAlert, 0, 1, 1);
        }
        break;
    case win::WM_NCPAINT:
        if (!gMenuChanging) answer = win::DefWindowProc(window, message, wParam, lParam);
        break;
    case win::WM_COMMAND:
        // A command silences the sounds but is not consumed, so it still reaches the procedure
        // that carries it out.
        if (IsSoundPlaying()) DiscardSounds(0);
        break;
    case win::WM_KEYDOWN: OnKeyDown(window, int(wParam)); break;
    case win::WM_KEYUP: OnKeyUp(window, int(wParam)); break;
    case win::WM_CHAR: OnCharacter(window, int(wParam)); break;
    case win::WM_TIMER:
        OnTimerTick(window);
        answer = 1;
        break;
    case win::WM_PARENTNOTIFY: answer = OnParentNotify(window, wParam, lParam); break;
    case win::WM_LBUTTONDOWN: OnLeftButtonDown(window, message, wParam, lParam); break;
    case win::WM_LBUTTONUP: OnLeftButtonUp(window, wParam, lParam); break;
    case win::WM_LBUTTONDBLCLK: OnLeftButtonDoubleClick(window, wParam, lParam); break;
    case win::WM_QUERYNEWPALETTE: answer = RealizePlayerPalette(window, MainPalette); break;
    case win::WM_PALETTECHANGED:
        // wParam names the window that realized its palette. Answering its own change would make
        // the window realize again and set off an endless round of these messages.
        if (win::HWND(wParam) != window) UpdatePlayerColors(window, MainPalette);
        break;
    case kSoundFinishedMessage:
        if (lParam == 1) PurgeFinishedSounds(win::LOWORD(wParam));
        break;
    default: break;
    }
    // An answer of 0 normally means "pass it on". A key-down, for example, runs OnKeyDown and
    // still returns 0 here, while a timer message answers 1 and stops. A new case that must stop
    // with answer 0 has to set consumed.
    if (!answer && !consumed) return 0;
    if (result) *result = answer;
    return 1;
}

int DoCardClickAction() {
    uint16_t id = HeaderWord(gCurCard, card_record::kHeadSize, card_record::kClickAction);
    Trace("CardClickAction", id);
    if (!id) return 0;
    // 0 stands both for a card without an action and for an action that was not handled.
    // OnLeftButtonDown then tries the stack's action in both cases.
    return DoNamedAction(id, 1, 0, kCardClickLabel) ? 1 : 0;
}

// Tells whether an action does something on a click, without running it. A missing or too short
// resource counts as doing nothing.
int HasClickActions(uint16_t actionId) {
    if (!actionId) return 0;
    Handle h = GetResource(kActn, actionId);
    if (!h) return 0;
    int does = 0;
    if (GetHandlSize(h) >= button_record::kHeadSize) {
        HandleLock lock(h);
        if (lock) {
            // One of these flags is enough, and so is a non-zero answer value without flags. A new
            // kind of action that clicks should run must be added here, or fields will treat the
            // click as text work.
            constexpr uint16_t kClickKinds = button_record::kActSoundFile | button_record::kActSoundResource |
                                             button_record::kActModule | button_record::kActGo |
                                             button_record::kActAnimation | button_record::kActMovie |
                                             button_record::kActLogo | button_record::kActLaserdisc;
            does = (GetNative16(lock.get() + button_record::kActionFlags) & kClickKinds) != 0 ||
                   GetNative16(lock.get() + button_record::kAnswer) != 0;
        }
    }
    // The lock's scope has closed by now, so the handle is unlocked before it is released.
    ReleaseResource(h);
    return does;
}

win::LRESULT OnMouseMove(win::HWND window, win::WPARAM wParam, win::LPARAM lParam, int fieldTracking, int cardClickRan,
                         int zoomGrab) {
    if (wParam & (win::MK_RBUTTON | win::MK_MBUTTON))
        return win::DefWindowProc(window, win::WM_MOUSEMOVE, wParam, lParam);
    // The tests run from the strongest claim to the weakest: zoom grab, field tracking, selection
    // tool, graphic drag. The pointer is chosen from the objects when none of them holds the
    // mouse.
    if (zoomGrab) {
        win::POINT p = PointFromLParam(lParam);
        // Hidden so that the pointer is not caught up in the moving picture. Windows keeps a show
        // count, so each hide needs its matching show, and a return between the two would lose the
        // pointer.
        win::ShowCursor(win::FALSE);
        ZoomDragTo(p.x, p.y);
        win::ShowCursor(win::TRUE);
        win::SetCursor((wParam & win::MK_LBUTTON) ? gClosedHandCursor : gOpenHandCursor);
        return 1;
    }
    win::POINT p = CardPoint(window, lParam);
    if (fieldTracking) {
        FieldMouseMove(p.x, p.y);
        return 1;
    }
    if (GetCurrentTool() == kSelectTool) {
        if (!SelectionMouseMove(window, p.x, p.y)) win::SetCursor(GetToolCursor());
        return 1;
    }
    if (TrackGraphicDrag(window, p.x, p.y) || cardClickRan) return 1;
    win::HCURSOR cursor = 0;
    // The first cursor that is not 0 wins: field, object, then tool. When TrackButtonMove claims
    // the point, the field is not asked and the choice starts with the object's cursor.
    if (!TrackButtonMove(window, p.x, p.y)) cursor = GetFieldCursor(p.x, p.y);
    if (!cursor) cursor = GetObjectCursor(p.x, p.y);
    if (!cursor) cursor = GetToolCursor();
    win::SetCursor(cursor);
    return 1;
}

win::LRESULT OnParentNotify(win::HWND window, win::WPARAM wParam, win::LPARAM lParam) {
    win::POINT p = PointFromLParam(lParam);
    // The low word of wParam says what happened in the child window, and lParam holds the point
    // for a click. A click taken by the overlay answers 0.
    if (ForwardOverlayClick(gMediaCaps, window, win::LOWORD(wParam), p.x, p.y)) return 0;
    return win::DefWindowProc(window, win::WM_PARENTNOTIFY, wParam, lParam);
}

void OnPlayerSize(win::HWND window, win::WPARAM sizeType, int clientHeight, Handle stackHeader) {
    // Size type 0 is a plain resize; minimizing and maximizing are left alone.
    if (!stackHeader || sizeType != 0) return;
    int cardHeight = HeaderWord(stackHeader, stack_header::kSize, stack_header::kCardHeight);
    // A client height of 460 for a card of 480 asks for a new fit. Equal heights do nothing, which
    // also keeps the size message caused by a fit from starting another one.
    if (clientHeight != cardHeight) FitWindowHeight(window, GetMenuBarHeight(window), cardHeight);
}

int RealizePlayerPalette(win::HWND window, win::HPALETTE palette) {
    if (!palette) return 0;
    win::HDC dc = win::GetDC(window);
    if (!dc) return 0;
    win::HPALETTE old = win::SelectPalette(dc, palette, win::FALSE);
    win::UINT changed = win::RealizePalette(dc);
    // RealizePalette returns the number of entries that changed, or -1 as an unsigned value on
    // failure. A repaint is needed just for a real change.
    if (changed && changed != win::UINT(-1)) win::InvalidateRect(window, nullptr, win::TRUE);
    InitColorMaps(gIdentityColorMap, gIdentityColorMap2);
    if (old) win::SelectPalette(dc, old, win::FALSE);
    win::ReleaseDC(window, dc);
    return 1;
}

void UpdatePlayerColors(win::HWND window, win::HPALETTE palette) {
    // Only 8-bit screens have a hardware palette to follow. At other depths the colour window, if
    // there is one, is redrawn instead.
    if (GetScreenDepth() == 8) {
        if (!palette) return;
        win::HDC dc = win::GetDC(window);
        if (!dc) return;
        win::HPALETTE old = win::SelectPalette(dc, palette, win::FALSE);
        win::UINT changed = win::RealizePalette(dc);
        if (changed && changed != win::UINT(-1)) {
            // Matches the pixels already on screen to the new palette at once; the call after it
            // then asks for a proper repaint if its own realizing changes entries, and rebuilds
            // the colour maps.
            win::UpdateColors(dc);
            RealizePlayerPalette(window, palette);
        }
        if (old) win::SelectPalette(dc, old, win::FALSE);
        win::ReleaseDC(window, dc);
    } else if (win::HWND colours = GetColorWindow()) {
        win::InvalidateRect(colours, nullptr, win::FALSE);
    }
}

// Drops a grab from outside the mouse and key handlers. Without a grab it returns at once, so an
// outdated saved pointer is never set.
void EndZoomGrab() {
    if (!gZoomGrab) return;
    gZoomGrab = 0;
    win::SetCursor(gSavedPointer);
}

int IsCursorInClient(win::HWND window) {
    win::POINT p;
    win::RECT client;
    if (!win::GetCursorPos(&p) || !win::ScreenToClient(window, &p) || !win::GetClientRect(window, &client)) return 0;
    // PtInRect leaves out the right and bottom edges: in a client area 640 wide, x = 639 is inside
    // and 640 is not.
    return win::PtInRect(&client, p) ? 1 : 0;
}

void AddModelessDialog(win::HWND dialog) { gModelessDialogs.push_back(dialog); }

// Removes one entry, so a dialog added twice must be removed twice. An unknown window is ignored.
// A closing dialog should be taken out, or ProcessOneEvent goes on offering messages to its old
// handle.
void RemoveModelessDialog(win::HWND dialog) {
    auto it = std::find(gModelessDialogs.begin(), gModelessDialogs.end(), dialog);
    if (it != gModelessDialogs.end()) gModelessDialogs.erase(it);
}

win::LRESULT PlayerMsgHook(int code, win::WPARAM wParam, win::LPARAM lParam) {
    const win::MSG* m = reinterpret_cast<const win::MSG*>(lParam);
    if (code >= 0 && m) {
        // The overlay is asked when no movie claims the pointer. The two calls below see the
        // message either way.
        if (!TrackMovieCursor(m)) TrackOverlayCursor(m, gMediaCaps);
        ToolGhostMouseFilter(m);
        ColorWindowMsgHook(m);
    }
    // No other hook follows to pass it on to.
    return 0;
}

// Returns 0 when no message waits, and 1 when one was found, whether it was handled or left in the
// queue.
int ProcessOneEvent() {
    Trace("SoundIdle");
    SoundIdle();
    win::MSG m;
    // Only looks at the message. It has to stay in the queue until it is clear below that the
    // waiting module does not need it.
    if (!win::PeekMessage(&m, 0, 0, 0, win::PM_NOREMOVE)) return 0;
    for (win::HWND dialog : gModelessDialogs) {
        // Returns at once after a dialog took the message, so the list is not walked further if
        // the dialog removed itself while handling it.
        if (win::IsDialogMessage(dialog, &m)) {
            // The dialog has handled it, so it leaves the queue.
            win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE);
            return 1;
        }
    }
    Trace("StepFrameAnimations");
    StepFrameAnimations(gPlayerWindow, GetClipRegion());
    Trace("AnimTimerProc");
    // Runs the timer's work directly, so animations move on without a timer message being
    // dispatched.
    AnimTimerProc(gPlayerWindow, win::WM_TIMER, 0, win::GetTickCount());
    Trace("SpriteIdle");
    SpriteIdle();
    Trace("SoundIdle");
    SoundIdle();
    Trace("MoviesEvent", int(m.message));
    int movieTook = MoviesEvent(gPlayerWindow, m.message, m.wParam, m.lParam, gMediaCaps);
    // What the waiting module must see stays for it.
    bool keep = movieTook || (m.message >= win::WM_MOUSEFIRST && m.message <= win::WM_MOUSELAST) ||
                m.message == win::WM_KEYDOWN || m.message == win::WM_NCLBUTTONDOWN || m.wParam == 3 || m.wParam == 5;
    // A kept message is found again by the next call unless the caller takes it from the queue in
    // between.
    if (keep) return 1;
    win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE);
    Trace("Dispatch", int(m.message));
    win::TranslateMessage(&m);
    win::DispatchMessage(&m);
    return 1;
}

// Puts the handler back to its starting state. The trace hook goes too, so it must be set again
// afterwards.
void ResetMainHandlerState() {
    gTickCounter = gZoomGrab = gFieldTracking = gCardClickRan = gShiftHeld = gCtrlHeld = gLastDisplayDepth = 0;
    gSavedPointer = 0;
    gModelessDialogs.clear();
    gTraceHook = nullptr;
}
