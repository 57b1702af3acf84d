// The paint text tool (tool 3): characters typed straight into the card
// picture at a caret, each remembering the picture it covered so that
// Backspace takes it back; and the sample text line.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// The buffers hold this many glyphs and typed characters; a character that
// would not fit is refused.
constexpr uint32_t kTextToolCapacity = 1000;

// One glyph drawn (38 bytes in the glyph buffer, host order).
namespace glyph_record {
constexpr uint32_t kCover = 0, kChar = 16, kX = 18, kY = 22, kSaved = 26, kSize = 38;
}  // namespace glyph_record

// String 4122, at most 79 characters, loaded at start-up.
void InitSampleText();
const char* GetSampleText();

// With tool 3 current: the caret at the card point (x, y) taken as the
// baseline; 1 when started.
int StartTextTool(win::HWND window, int x, int y);
// A typed character: printable ones and Return are added and drawn,
// Backspace takes the last one back.
void TextToolKey(win::HWND window, int character);
// The caret, the pen and the start to a card point; what was typed stays
// in the picture and is forgotten.
void MoveTextToolCaret(int x, int y);
// Every glyph taken back and the typed characters drawn again (in the font
// and colour now current).
void RedrawTextTool();
// 1 when the clipboard had text: each of its characters is typed.
int PasteTextIntoTool(win::HWND window);
void EndTextTool();
void TextToolSetFocus();
void TextToolKillFocus();
int IsTextToolActive();
// The typed characters in order, Returns included; count may be null.
Handle GetTextToolChars(uint32_t* count = nullptr);
// Frees the buffers, when the player closes down.
void DisposeTextTool();

void ResetPaintTextState();
