// Leftovers of the button and cursor code: the button template and the
// move codes of the button tool.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/win_types.h"

constexpr size_t kButtonTemplateSize = 186;
uint8_t* GetButtonTemplate();
int SetButtonTemplate(const uint8_t* source);
int GetButtonTemplateCopy(uint8_t* destination);
int MoveCodeForIndex(int index);
int GetButtonToolCount();
void SetButtonWindowOwner(win::HWND owner);
int HasButtonWindow();
// The template back to zeros, for a fresh player.
void ResetButtonTemplate();
