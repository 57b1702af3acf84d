// StackLogo printing and input/output primitives, and the text forms of
// values that printing and error messages use.
#pragma once

#include <string>

#include "logo_memory.h"

void PrintLogoObj(LogoRef value, int resolveColon, int escape);
void PrintShowForm(LogoRef value, int resolveColon, int escape);
std::string ValueToMsgText(LogoRef value, int resolveColon);
std::string QuoteValueText(LogoRef value, int resolveColon);
void ResetLoadSave();

// What TOOT would leave the mouse and keyboard primitives to ask the host.
struct LogoInputHooks {
    int (*readChar)() = nullptr;  // next typed character; 0: none will come
    int (*keyPending)() = nullptr;
    int (*mouseButtonDown)() = nullptr;
    void (*mousePos)(int32_t* x, int32_t* y) = nullptr;
};
void SetLogoInputHooks(const LogoInputHooks& hooks);
int ReadCharPump();
int KeyPending();
int MouseButtonDown();
void GetMousePos(int32_t* x, int32_t* y);
