// The paint text tool and the sample text. Filled by the text tool code.
#pragma once

#include "platform/win/win_types.h"

void InitSampleText();
void EndTextTool();
void TextToolSetFocus();
void TextToolKillFocus();
int IsTextToolActive();
void TextToolKey(win::HWND window, int character);
// 1 when there was text to paste into the tool.
int PasteTextIntoTool(win::HWND window);
