// Alerts: every message the user must see, and every question with up to
// three answers, built from one message of the library's string table in
// the AlertText form: a size-class digit, an icon digit, the text, then up
// to three button labels each after a "~" ("^" before a label makes it the
// default; without one the first label is).
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// Buttons of the alert box, also its answers: the first label, the second,
// the third.
constexpr int kAlertButton1 = 52;
constexpr int kAlertButton2 = 53;
constexpr int kAlertButton3 = 54;
constexpr int kOnceOnlyCapacity = 500;
// The answer of a call that has already shown its error to the user; the
// caller shows nothing more.
constexpr int kAlreadyReported = -12;
// The code 16 of a call that met no memory, or no such thing (a resource,
// card, file or buffer missing): one value under two names, so that each
// caller says which it met.
constexpr int kNoMemory = 16;
constexpr int kNoSuchThing = 16;

// A text of at most 256 bytes in AlertText form, shown for string id 0.
extern const char* gAlertText;

// Shows the alert of string id over owner; answers 52, 53 or 54. Without
// force an advanced user sees nothing, and a once-only alert shows once;
// both answer 52.
int DoAlert(win::HWND owner, int32_t stringId, int onceOnly, int force, int withIcon);
// DoAlert (player window, id, not once-only, forced, with icon) - 51: the
// 1-based number of the button pressed.
int AlertById(int32_t stringId);
// AlertById on a text in the alert form that is not in the string table.
int AlertByText(const char* text);
// Loads the message (id 0: gAlertText), splits off the size class and the
// icon (2 becomes 4) and counts the labels (at most 3); buffer receives the
// text and labels. Nonzero when the message has a button.
int ParseAlertText(win::HINSTANCE module, int32_t stringId, int* sizeClass, int* icon, int* buttonCount, char* buffer,
                   int size);
// 0 without onceOnly; else 1 when the id was already shown, or 0 after
// noting it (a full list notes nothing more).
int NoteAlertShown(int32_t stringId, int onceOnly);
// The alert for a file or system error code; nothing for 0 and kAlreadyReported.
void ReportFileError(int32_t code);
// Stop icon, caption string kStrErrorCaption, owned by the player window when there is one.
void ErrorBox(const char* text);
void FreeAlertList();
int IsAdvancedUser();
