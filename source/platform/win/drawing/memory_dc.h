// A memory device context for the length of a scope: what was selected into
// it is put back, what it was given to own is deleted, and the context goes.
// Callers that need a palette only on some displays pass 0 for the others.
#pragma once

#include "platform/win/win_types.h"

namespace win {

class MemoryDC {
public:
    // Compatible with like (0: the display).
    explicit MemoryDC(HDC like);
    // The palette (if any) is selected before the bitmap (if any).
    MemoryDC(HDC like, HBITMAP bitmap, HPALETTE palette = 0);
    MemoryDC(MemoryDC&& other) noexcept;
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    MemoryDC& operator=(MemoryDC&&) = delete;
    ~MemoryDC();

    // The palette's predecessor comes back at the end; realized on request.
    void UsePalette(HPALETTE palette, bool realize = false);
    // A bitmap, font, pen or brush, selected until the end; at most four
    // are kept, and false says one more was refused.
    bool Select(HGDIOBJ object);
    // As Select, and deleted at the end even if it could not be selected.
    bool Take(HGDIOBJ object);

    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != 0; }

private:
    static constexpr int kMostSelections = 4;
    HDC dc_;
    HPALETTE oldPalette_ = 0;
    HGDIOBJ old_[kMostSelections] = {};
    HGDIOBJ owned_[kMostSelections] = {};
    int selections_ = 0;
    int owned_count_ = 0;
};

}  // namespace win
