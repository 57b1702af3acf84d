/*
 * Brings a card to the player window and repaints single objects in it. ShowCard writes the card's
 * picture into the screen bitmap under the card's palette, draws objects and media over it, lets
 * the transition copy the result to the window, and then puts the bare picture back for later
 * repaints. CardPalette has to be set before the picture is written, while MainPalette keeps the
 * outgoing card's palette until the transition has run. RedrawObject relies on that bare picture:
 * it composes picture and objects in a bitmap of its own. Movies, sprites and animations are found
 * through two walkers over action records.
 */
#include "display/show_card.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/card_picture.h"
#include "display/clip_region.h"
#include "display/dib.h"
#include "display/dib_card.h"
#include "display/dib_gdi.h"
#include "display/display_list.h"
#include "display/graphic_pictures.h"
#include "display/graphic_record.h"
#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "display/transition.h"
#include "display/zoom_view.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/card_record.h"
#include "document/colour_tables.h"
#include "document/object_lookup.h"
#include "document/object_record.h"
#include "document/picture_conversion.h"
#include "document/resource_store.h"
#include "document/resource_types.h"
#include "document/stack_file.h"
#include "document/undo.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/player_startup.h"
#include "host/rects.h"
#include "host/stack_changes.h"
#include "media/frame_animation.h"
#include "media/laser_player.h"
#include "media/movies.h"
#include "media/sprite_host.h"
#include "media/sprite_record.h"
#include "objects/action_record.h"
#include "objects/auto_timers.h"
#include "objects/button_record.h"
#include "objects/field_draw.h"
#include "objects/field_record.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/windows/window.h"

namespace {

// The rectangle starts at the origin, so right and bottom serve the callers as the card's width
// and height.
win::RECT CardRect() {
    int width = 0, height = 0, depth = 0;
    GetScreenSize(&width, &height, &depth);
    return win::RECT{0, 0, width, height};
}

int DisplayDepth(win::HDC dc) { return win::GetDeviceCaps(dc, win::BITSPIXEL); }

// Writes the card's picture (a top-down DIB) into the screen bitmap's card
// rows, or white when the card shows no picture.
void PictureToScreen(win::HDC windowDC, const uint8_t* dib, size_t dibSize) {
    win::HBITMAP screen = GetScreenBitmap();
    if (!screen) return;
    win::MemoryDC memory(windowDC);
    if (!memory) return;
    // The card's palette realised in the foreground, so that on an 8-bit
    // display its colours hold the system palette's free entries before its
    // pixels become device values.
    memory.UsePalette(CardPalette, true);
    memory.Select(screen);
    const win::HDC dc = memory.get();
    win::RECT card = CardRect();
    // Static storage, overwritten on each call. The height is negated in this copy, so the DIB's
    // own header stays as it was.
    static win::BITMAPINFO info;
    if (dib && win::ReadBitmapInfo(dib, dibSize, win::DIB_RGB_COLORS, &info)) {
        // A 342-row picture on a 300-row card gives rows = 300 and a source row of 42. A 200-row
        // picture gives rows = 200 and source row 0, and the card rows below it are not written.
        int height = DIBHeight(dib);
        int rows = height < card.bottom ? height : card.bottom;
        // The picture's bottom rows, as a bottom-up DIB shows from its origin.
        info.bmiHeader.biHeight = -height;
        win::SetDIBitsToDevice(dc, 0, 0, win::DWORD(DIBWidth(dib)), win::DWORD(rows), 0, height - rows, 0,
                               win::UINT(height), DIBBits(dib), &info, win::DIB_RGB_COLORS);
    } else {
        win::HBRUSH white = win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH));
        // The fill takes in the two spare rows below the card, which the picture branch leaves
        // alone.
        win::RECT all{0, 0, card.right, card.bottom + 2};
        win::FillRect(dc, &all, white);
    }
}

// On an 8-bit display the picture's indices reach the screen bitmap through
// a table of device values that the palette state decides. The card rows
// first written are kept, and written back after the transition while the
// table is the same: the pixels of writing the picture again, without
// passing it through the table once more.
struct KeptPicture {
    std::vector<uint8_t> rows;  // card rows in device form; the room stays between cards
    // Device value of each picture index at the time the rows were read. One differing entry at
    // restore time makes the rows unusable.
    uint8_t table[256] = {};
    win::HBITMAP screen = 0;
    // Size and stride of the bitmap that the rows came from; the bytes fit only a bitmap of the
    // same layout.
    win::BITMAP form;
    bool kept = false;
};
KeptPicture gKeptPicture;

// Accepts only a device-dependent bitmap of 8 bits a pixel. A DIB section reports a pointer in
// bmBits and is turned down. The caller can read the size and stride from bm after a true result.
bool IsDevice8(win::HBITMAP bitmap, win::BITMAP* bm) {
    return bitmap && win::GetObject(bitmap, sizeof *bm, bm) && bm->bmBitsPixel == 8 && !bm->bmBits;
}

// The device value that each of the DIB's 256 indices takes in the card's
// palette, read from a one-row picture of them written as the card's is.
bool DeviceTable(win::HDC windowDC, const win::BITMAPINFO& picture, uint8_t* table) {
    static win::BITMAPINFO info;
    info = picture;
    // One top-down row like the picture's own order. Its 256 bytes are a multiple of four, so the
    // row needs no padding.
    info.bmiHeader.biWidth = 256;
    info.bmiHeader.biHeight = -1;
    info.bmiHeader.biSizeImage = 256;
    uint8_t indices[256];
    // Pixel i holds index i, so byte i of the row read back is the device value for index i.
    for (int i = 0; i < 256; ++i) indices[i] = uint8_t(i);
    win::HBITMAP row = win::CreateCompatibleBitmap(windowDC, 256, 1);
    win::BITMAP bm;
    bool made = IsDevice8(row, &bm);
    if (made) {
        win::MemoryDC dc(windowDC);
        dc.UsePalette(CardPalette, true);
        dc.Select(row);
        made =
            dc && win::SetDIBitsToDevice(dc.get(), 0, 0, 256, 1, 0, 0, 0, 1, indices, &info, win::DIB_RGB_COLORS) == 1;
    }
    // The DC's scope has ended by now, because a bitmap must not be deleted while a DC has it
    // selected. A short read counts as failure, since a partly filled table could match by chance.
    made = made && win::GetBitmapBits(row, 256, table) == 256;
    if (row) win::DeleteObject(row);
    return made;
}

// After the first PictureToScreen: keeps the card rows when the picture
// went through the table into the whole width of the screen bitmap.
void KeepPicture(win::HDC windowDC, const uint8_t* dib, size_t dibSize) {
    KeptPicture& k = gKeptPicture;
    // Cleared first, so that each early return below leaves nothing to restore and the caller
    // writes the picture again.
    k.kept = false;
    win::BITMAP bm;
    win::BITMAPINFO info;
    win::HBITMAP screen = GetScreenBitmap();
    // The widths must be equal. Beside a narrower picture there would be columns that never went
    // through the table, and comparing tables would prove nothing about them.
    if (!dib || DisplayDepth(windowDC) != 8 || !IsDevice8(screen, &bm) || DIBBitCount(dib) != 8 ||
        !win::ReadBitmapInfo(dib, dibSize, win::DIB_RGB_COLORS, &info) || DIBWidth(dib) != bm.bmWidth)
        return;
    int rows = std::min(DIBHeight(dib), int(CardRect().bottom));
    if (rows <= 0 || rows > bm.bmHeight || !DeviceTable(windowDC, info, k.table)) return;
    // The stride is used, not the width: device rows are padded to an even number of bytes, so a
    // card 513 pixels wide takes 514 bytes a row.
    size_t bytes = size_t(bm.bmWidthBytes) * size_t(rows);
    k.rows.resize(bytes);
    k.kept = win::GetBitmapBits(screen, win::LONG(bytes), k.rows.data()) == win::LONG(bytes);
    k.screen = screen;
    k.form = bm;
}

// Instead of the second PictureToScreen: true when the kept rows were
// written back.
bool RestoreKeptPicture(win::HDC windowDC, const uint8_t* dib, size_t dibSize) {
    KeptPicture& k = gKeptPicture;
    win::BITMAP bm;
    // The handle alone does not prove that this is the same bitmap, as GDI can give a deleted
    // bitmap's handle value to a new one. Size and stride are therefore compared as well.
    if (!k.kept || !dib || GetScreenBitmap() != k.screen || !IsDevice8(k.screen, &bm) || bm.bmWidth != k.form.bmWidth ||
        bm.bmHeight != k.form.bmHeight || bm.bmWidthBytes != k.form.bmWidthBytes)
        return false;
    // Spent from here on, whether or not the tables turn out equal, so one KeepPicture gives at
    // most one restore.
    k.kept = false;
    win::BITMAPINFO info;
    // The table is built again under the palette state that the transition left behind. If the
    // picture's indices now map to other device values, the kept bytes would show wrong colours,
    // and the caller has to write the picture anew.
    uint8_t table[256];
    if (!win::ReadBitmapInfo(dib, dibSize, win::DIB_RGB_COLORS, &info) || !DeviceTable(windowDC, info, table) ||
        std::memcmp(table, k.table, sizeof table) != 0)
        return false;
    return win::SetBitmapBits(k.screen, win::DWORD(k.rows.size()), k.rows.data()) == win::LONG(k.rows.size());
}

// The palette from the system palette, with entries 10 to 255 kept apart,
// for an 8-bit display whose system palette does not hold the card's.
void AdaptToSystemPalette(win::HDC windowDC, Handle card, uint8_t* dib) {
    win::LOGPALETTE record;
    record.palVersion = 0x300;
    record.palNumEntries = 256;
    int read = int(win::GetSystemPaletteEntries(windowDC, 0, 256, record.palPalEntry));
    if (CardPalette) win::DeleteObject(CardPalette);
    // PC_NOCOLLAPSE asks the palette manager for a separate system entry instead of merging with
    // an equal colour. The first ten entries keep the flags they were read with.
    for (int i = 10; i < 256; ++i) record.palPalEntry[i].peFlags = win::PC_NOCOLLAPSE;
    CardPalette = win::CreatePalette(&record);
    if (read <= 0 || !CardPalette) return;
    Handle background = GetBackgroundCard(card);
    if (!background) return;
    RemapCardColors(background, CardPalette);
    // The adapted picture is stored with its new colour table at once, so
    // that the record never pairs the new table with the old pixels.
    if (!dib) return;
    // This is the caller's own unpacked picture, changed in place, so ShowCard afterwards writes
    // the adapted pixels to the screen bitmap.
    MapDIBToPalette(dib, CardPalette);
    Handle table = PaletteToCTab(CardPalette, 0);
    if (!table) return;
    // The store takes the display's bottom-up rows.
    FlipDIB(dib);
    StoreCardPictureDIB(background, dib, table, 8);
    // Turned back because ShowCard goes on treating the rows as top-down; leaving this out would
    // show the picture upside down.
    FlipDIB(dib);
    DisposeHandle(table);
    SetBackgroundChanged();
}

// The fade tables take the card's colours (the main palette's without one).
void TakeFadeColors() {
    // Zeroed, so that with neither palette present the fade tables receive black and not stray
    // memory.
    win::PALETTEENTRY entries[256] = {};
    win::HPALETTE palette = CardPalette ? CardPalette : MainPalette;
    if (palette) win::GetPaletteEntries(palette, 0, 256, entries);
    SetFadeColors(entries);
}

// Brings the menu bar into the state that the card's record asks for. The toggle heeds the stack's
// locked flag, so the flag is set to 0 around the call and then gets its old value back. Without a
// stack header, or with a card record too short for its head, nothing changes.
void ToggleMenuBarForCard(Handle card) {
    if (!gStackHeader) return;
    uint16_t wanted = 0;
    {
        HandleLock c(card);
        if (!c || GetHandlSize(card) < card_record::kHeadSize) return;
        wanted = GetNative16(c.get() + card_record::kMenuBar);
    }
    // Both sides are reduced to yes or no, so a stored 2 and a returned 1 count as the same state
    // and cause no toggle.
    if ((HasMenuBar() != 0) == (wanted != 0)) return;
    uint16_t locked = 0;
    {
        HandleLock h(gStackHeader);
        if (!h) return;
        locked = GetNative16(h.get() + stack_header::kLocked);
        PutNative16(h.get() + stack_header::kLocked, 0);
    }
    ToggleMenuBarIfUnlocked(gStackHeader);
    // The header is locked afresh after the toggle; the pointer from the earlier scope ended with
    // its lock and is not reused.
    HandleLock h(gStackHeader);
    if (h) PutNative16(h.get() + stack_header::kLocked, locked);
}

// Calls f(holder record, length, object id) for the button or 'Actn' record
// that holds each object's actions, background objects first.
template <typename F>
void ForEachActionHolder(Handle card, F f) {
    // The scan gathers only ids, and f is called once the scan has ended. A callback can therefore
    // open movies or load resources while no object scan is in progress. Graphics and fields whose
    // action id is 0 are left out; buttons are always taken, since their own record is the holder.
    std::vector<std::pair<uint16_t, uint16_t>> holders;  // object id, 'Actn' id (0: the button)
    std::vector<uint16_t> buttons;
    ObjectScan scan;
    BeginObjectScan(&scan, card, 1);
    uint8_t* record = nullptr;
    while (NextObject(&scan, &record, 1)) {
        uint16_t kind = GetNative16(record);
        uint16_t id = GetNative16(record + object_record::kID);
        if (kind == kButtonKind)
            holders.push_back({id, 0});
        else if (kind == kGraphicKind && GetNative16(record + graphic_record::kActionID))
            holders.push_back({id, GetNative16(record + graphic_record::kActionID)});
        else if (kind == kFieldKind && GetNative16(record + field_record::kActionID))
            holders.push_back({id, GetNative16(record + field_record::kActionID)});
    }
    EndObjectScan(&scan, card);
    for (auto [id, actn] : holders) {
        if (actn) {
            Handle h = GetResource(kActnType, actn);
            if (!h) continue;
            {
                HandleLock l(h);
                if (l && GetHandlSize(h) >= button_record::kHeadSize) f(l.get(), GetHandlSize(h), id);
            }
            ReleaseResource(h);
        } else {
            Handle holderCard = 0;
            uint32_t offset = 0;
            // A button is found again by its id, on the card itself first and then on its
            // background card, because the scan's record pointer is no longer valid after the
            // scan.
            if (!FindObjectOnCard(kButtonKind, id, card, &offset)) {
                holderCard = GetBackgroundCard(card);
                if (!holderCard || !FindObjectOnCard(kButtonKind, id, holderCard, &offset)) continue;
            } else {
                holderCard = card;
            }
            HandleLock l(holderCard);
            if (!l) continue;
            uint32_t size = GetHandlSize(holderCard);
            uint32_t length = GetNative32(l.get() + offset + object_record::kLength);
            // Compared by subtraction, since offset + length could wrap in 32 bits. At offset 900
            // of a 1000-byte record, a length of 101 is refused.
            if (offset > size || length > size - offset) continue;
            f(l.get() + offset, length, id);
        }
    }
}

// Calls f(action, length) for each action of a holder record of a kind.
template <typename F>
void ForEachAction(const uint8_t* holder, uint32_t length, uint16_t kind, F f) {
    uint32_t p = button_record::kHeadSize;
    // p is tested against length first: for a holder shorter than its head, length - p would wrap
    // to a huge value and let the loop run.
    while (p <= length && length - p >= action_record::kHeadSize) {
        uint32_t actionLength = GetNative32(holder + p + action_record::kLength);
        // A length below the head size would stall the walk, at zero for ever, and one beyond the
        // remaining bytes would leave the record. With 100 bytes left, a length of 120 ends the
        // walk; the actions before it have already been handed out.
        if (actionLength < action_record::kHeadSize || actionLength > length - p) return;
        if (GetNative16(holder + p) == kind) f(holder + p, actionLength);
        p += actionLength;
    }
}

}  // namespace

namespace {

// The picture comes from the background card's record, but the colours are set for the card that
// was asked about. A missing card, background or lock gives 0 with *dib 0, the same answer as for
// a card without a picture. A flip of 1 asks for bottom-up rows, 0 for top-down ones.
int UnpackShownPicture(Handle card, Handle* dib, int width, int height, int depth, int flip) {
    *dib = 0;
    if (!card || GetHandlSize(card) < card_record::kHeadSize || GetBkgndKind(card) == 0) return 0;
    Handle background = GetBackgroundCard(card);
    if (!background || GetBkgndKind(background) != 1) return 0;
    HandleLock l(background);
    if (!l) return 0;
    uint32_t size = GetHandlSize(background);
    int result = UnpackCardPictureRecord(l.get(), size, width, height, depth, flip, dib);
    // Up to 8 bits a pixel the pixels are indices and need a colour table; deeper pixels carry
    // their colours themselves.
    if (*dib && depth <= 8) {
        HandleLock d(*dib);
        if (d) SetDIBCardColors(card, d.get());
    }
    return result;
}

}  // namespace

int UnpackCardPictureAt(Handle card, Handle* dib, int width, int height, int depth) {
    return UnpackShownPicture(card, dib, width, height, depth, 1);
}

// Takes a single step: a card of kind 1 is its own background, any other names one by id. The card
// found that way is not tested here, so callers that need a picture check that its kind is 1.
Handle GetBackgroundCard(Handle card) {
    if (!card || GetHandlSize(card) < card_record::kHeadSize) return 0;
    if (GetBkgndKind(card) == 1) return card;
    HandleLock l(card);
    return l ? GetCardByID(GetNative16(l.get() + card_record::kBkgndCardID)) : 0;
}

// A result of 0 is an ordinary case, for instance a background without a colour table. The fade
// colours and the media drawing then fall back to MainPalette.
win::HPALETTE GetCardPalette(Handle card) {
    if (!card) return 0;
    Handle background = GetBackgroundCard(card);
    if (!background || GetHandlSize(background) < 101) return 0;
    if (GetBkgndKind(background) != 1) return 0;
    HandleLock l(background);
    if (!l) return 0;
    uint32_t length = 0;
    const uint8_t* table = CardColorTable(l.get(), GetHandlSize(background), &length);
    return table ? CTabToPalette(table, length) : 0;
}

void ShowCard(Handle card, int16_t effect, int16_t speed, uint32_t arriving) {
    ClearUndo();
    if (arriving) StopLaserPlayer();
    // Has to run before anything below changes the palettes or the screen bitmap, as it works on
    // the old card's picture in the window with the old MainPalette.
    PrepareScreenForFade(effect);
    if (card) ToggleMenuBarForCard(card);

    win::HDC windowDC = win::GetDC(gPlayerWindow);
    int depth = DisplayDepth(windowDC);
    DIBHandle dib = 0;
    win::RECT cardRect = CardRect();
    // Kept top-down: the screen takes the rows in either order, and a flip
    // would be one more pass over the picture.
    if (card) UnpackShownPicture(card, &dib, cardRect.right, cardRect.bottom, depth, 0);
    uint8_t* bits = dib ? HLock(dib) : nullptr;
    size_t dibSize = dib ? GetHandlSize(dib) : 0;
    // A DIB that is not whole is treated like no picture, so the card is painted white. The handle
    // stays in dib and is still disposed of below.
    if (bits && !DIBIsWhole(bits, dibSize)) bits = nullptr;

    // The old value is not lost: the previous ShowCard left the same handle in MainPalette, which
    // is deleted after the transition. The palette must be settled, including any adaptation to
    // the system palette, before PictureToScreen turns indices into device values.
    CardPalette = GetCardPalette(card);
    if (depth == 8 && !SystemPaletteMatches(windowDC, CardPalette)) AdaptToSystemPalette(windowDC, card, bits);
    TakeFadeColors();
    PictureToScreen(windowDC, bits, dibSize);
    // Taken before objects and media are drawn, so the kept rows hold the bare picture alone.
    KeepPicture(windowDC, bits, dibSize);

    win::HDC screen = GetScreenDC(windowDC);
    // Cleared before the objects are added, so that a value found after the transition was set
    // while this card was being shown.
    FieldToHighlight = 0;
    AddCardObjects(card);
    // At any other zoom factor the objects are left out of the screen bitmap, while the media
    // below are still drawn into it.
    if (screen && GetZoomFactor() == 1) {
        OffscreenObjectDraw = 1;
        win::RECT all{0, 0, 10000, 10000};
        DrawDataBaseRect(screen, &all, 0, 1);
        OffscreenObjectDraw = 0;
    }
    if (screen) {
        DrawCardMedia(card, screen);
        // Released before the transition, which copies from the same bitmap: GDI allows a bitmap
        // to be selected into just one memory DC at a time.
        ReleaseScreenDC(screen);
    }
    DoTransition(effect, speed, gPlayerWindow, &cardRect, GetScreenBitmap(), 1);

    // From here on repaints draw the objects over the bare picture.
    if (!RestoreKeptPicture(windowDC, bits, dibSize)) PictureToScreen(windowDC, bits, dibSize);
    if (dib) {
        HUnlock(dib);
        DisposeHandle(dib);
    }
    if (windowDC) win::ReleaseDC(gPlayerWindow, windowDC);

    // The outgoing palette is deleted only now because the transition still selected it. The
    // comparison keeps the shared handle alive when both names already hold the same palette.
    if (MainPalette && MainPalette != CardPalette) win::DeleteObject(MainPalette);
    MainPalette = CardPalette;
    // The transition has painted the card area, so a paint request still pending for it would only
    // repeat the work.
    win::ValidateRect(gPlayerWindow, &cardRect);

    if (FieldToHighlight) {
        SetActiveField(FieldToHighlight);
        HighlightActiveField();
        FieldToHighlight = 0;
    }
    windowDC = win::GetDC(gPlayerWindow);
    OpenMoviesAfterTransition(card, windowDC);
    if (windowDC) win::ReleaseDC(gPlayerWindow, windowDC);
    // Timers and movies start only on arrival; showing the current card again with arriving 0
    // leaves them as they are.
    if (arriving) {
        CollectTimers();
        if (ObjectShowMode == 1) StartCardMovies();
    }
}

namespace {

// Draws the card's media; away from the window every card movie shows
// only its poster, and none is opened.
void DrawMedia(Handle card, win::HDC hdc, bool offscreen) {
    // Holders are visited in the order of ForEachActionHolder, so media of background objects are
    // drawn beneath those of the card.
    if (!card || GetCurrentTool() != 18) return;
    win::HPALETTE palette = CardPalette ? CardPalette : MainPalette;
    win::HPALETTE oldPalette = palette ? win::SelectPalette(hdc, palette, win::FALSE) : 0;
    ForEachActionHolder(card, [&](const uint8_t* holder, uint32_t length, uint16_t id) {
        uint16_t flags = GetNative16(holder + button_record::kActionFlags);
        // The holder's flags tell whether an action of this sort is present, which spares walking
        // its actions when there is none.
        if (flags & button_record::kActMovie) {
            ForEachAction(holder, length, action_record::kMovie, [&](const uint8_t* action, uint32_t) {
                uint16_t options = GetNative16(action + action_record::kMovieOptions);
                if (!(options & action_record::kMovieOnCard)) return;
                if (offscreen) {
                    DrawActionMoviePoster(action, hdc, GetMediaCaps());
                } else if (!(options & action_record::kMovieAfterTransition)) {
                    // The movie is opened first, because the poster is then drawn by the object's
                    // id. Movies marked for after the transition are passed over here and taken up
                    // by OpenMoviesAfterTransition.
                    OpenObjectMovie(action, id, 1, GetMediaCaps());
                    DrawMoviePoster(id, hdc);
                }
            });
        }
        if (flags & button_record::kActAnimation) {
            ForEachAction(holder, length, action_record::kAnimation, [&](const uint8_t* action, uint32_t actionLength) {
                const uint8_t* data = action + action_record::kData;
                // The length test comes first so that the four tag bytes are read only when the
                // action holds them. A sprite is drawn and done with; other data is read as a
                // frame animation.
                if (actionLength >= action_record::kData + 4 && GetBE32(data) == sprite_record::kSprt) {
                    DrawSpriteOnCard(data, actionLength - action_record::kData, hdc);
                    return;
                }
                if (actionLength < action_record::kData + frame_anim_head::kOptions + 2) return;
                uint16_t options = GetNative16(data + frame_anim_head::kOptions);
                if (!(options & frame_anim_head::kOptionShowFirstFrame)) return;
                win::HBITMAP frame = FirstFrameToBitmap(data, actionLength - action_record::kData);
                if (!frame) return;
                const uint8_t* at = action + action_record::kRect;
                win::RECT r = GetHeldRect(at);
                bool clipped = !(options & frame_anim_head::kOptionUnclipped);
                if (clipped) win::SelectClipRgn(hdc, GetClipRegion());
                // The DC lives only for this statement, so the frame is out of it by the time
                // DeleteObject runs.
                if (win::MemoryDC memory(hdc, frame); memory)
                    win::BitBlt(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory.get(), 0, 0,
                                win::SRCCOPY);
                if (clipped) win::SelectClipRgn(hdc, 0);
                win::DeleteObject(frame);
            });
        }
    });
    if (oldPalette) win::SelectPalette(hdc, oldPalette, win::FALSE);
}

}  // namespace

void DrawCardMedia(Handle card, win::HDC hdc) { DrawMedia(card, hdc, false); }
void DrawCardMediaOffscreen(Handle card, win::HDC hdc) { DrawMedia(card, hdc, true); }

// Takes the card movies that DrawMedia passes over on screen, so a movie is opened by one of the
// two and not by both. ShowCard calls it with a window DC once the transition is over.
void OpenMoviesAfterTransition(Handle card, win::HDC hdc) {
    if (!card || GetCurrentTool() != 18) return;
    ForEachActionHolder(card, [&](const uint8_t* holder, uint32_t length, uint16_t id) {
        if (!(GetNative16(holder + button_record::kActionFlags) & button_record::kActMovie)) return;
        ForEachAction(holder, length, action_record::kMovie, [&](const uint8_t* action, uint32_t) {
            uint16_t options = GetNative16(action + action_record::kMovieOptions);
            if ((options & action_record::kMovieOnCard) && (options & action_record::kMovieAfterTransition)) {
                OpenObjectMovie(action, id, 0, GetMediaCaps());
                DrawMoviePoster(id, hdc);
            }
        });
    });
}

// Replaces one object's entry in the display list, then composes picture and objects offscreen and
// shows the result in one go, which avoids flicker. Objects that belong neither to the current
// card nor to its background are ignored, and so is every call at a zoom factor other than 1.
void RedrawObject(int16_t kind, uint16_t id, uint16_t effect, uint16_t speed, int16_t mode) {
    if (GetZoomFactor() != 1) return;
    Handle holder = 0;
    uint32_t offset = 0;
    if (!FindObject(uint16_t(kind), id, &holder, &offset)) return;
    if (holder != gCurCard && holder != GetBackgroundCard(gCurCard)) return;
    win::RECT fresh{};
    uint16_t flags = 0;
    {
        HandleLock l(holder);
        if (!l) return;
        const uint8_t* record = l.get() + offset;
        const uint8_t* at = record + object_record::kRect;
        fresh = GetHeldRect(at);
        flags = GetNative16(record + object_record::kFlags);
    }
    SaveCardFields();
    DeactivateField();
    // The area joins the old and new places so that a moved object leaves no trace. From (10, 10,
    // 50, 30) to (40, 10, 80, 30) it becomes (10, 10, 80, 30), and after the inflation (8, 8, 82,
    // 32).
    win::RECT area = fresh;
    DataBaseHandle old = FindDataBaseObject(uint16_t(kind), id);
    if (old) {
        // The active field must not go on naming a node that is about to be removed.
        if (GetActiveField() == old) SetActiveField(0);
        DataBaseNode* n = LockNode(old);
        win::RECT was = n ? n->rect : fresh;
        UnlockNode(old);
        if (!win::UnionRect(&area, &fresh, &was)) return;
    }
    win::InflateRect(&area, 2, 2);
    RemoveDataBaseObject(old);

    bool hidden = (flags & object_record::kFlagHidden) != 0;
    bool visible = !(flags & object_record::kFlagDeleted);
    if (hidden) {
        uint32_t showHidden = kind == kButtonKind  ? ShowHiddenButtons
                              : kind == kFieldKind ? ShowHiddenFields
                                                   : ShowHiddenGraphics;
        // Outside mode 1 a hidden object is never added again, so the redraw takes it off the
        // card.
        visible = visible && mode == 1 && showHidden;
    }
    if (visible) {
        // Behind the same objects as in card order.
        int position = 0;
        ObjectScan scan;
        BeginObjectScan(&scan, gCurCard, 1);
        uint8_t* record = nullptr;
        const uint8_t* mine = nullptr;
        while (NextObject(&scan, &record, 1)) {
            if (!(GetNative16(record + object_record::kFlags) & object_record::kFlagHidden)) ++position;
            if (GetNative16(record + object_record::kID) == id) {
                if (GetNative16(record + object_record::kFlags) & object_record::kFlagHidden) ++position;
                mine = record;
                break;
            }
        }
        // The record pointer belongs to the scan, so the object is added before the scan ends.
        if (mine) {
            if (kind == kButtonKind)
                AddButtonToDataBase(mine, position);
            else if (kind == kFieldKind)
                AddFieldToDataBase(mine, position);
            else if (kind == kGraphicKind)
                AddGraphicToDataBase(mine, position);
        }
        EndObjectScan(&scan, gCurCard);
        CreateClipRegion();
    }

    win::HDC windowDC = win::GetDC(gPlayerWindow);
    win::HDC memory = windowDC ? win::CreateCompatibleDC(windowDC) : 0;
    // Sized to the area's right and bottom edges, not to its width and height, so that window
    // coordinates work in it without an offset. An area of (200, 100, 260, 140) takes a 260 x 140
    // bitmap.
    win::HBITMAP bitmap = memory ? win::CreateCompatibleBitmap(windowDC, area.right, area.bottom) : 0;
    if (!bitmap) {
        if (memory) win::DeleteDC(memory);
        if (windowDC) win::ReleaseDC(gPlayerWindow, windowDC);
        FlushCard(0);
        return;
    }
    win::HPALETTE oldPalette = MainPalette ? win::SelectPalette(memory, MainPalette, win::FALSE) : 0;
    win::HGDIOBJ oldBitmap = win::SelectObject(memory, bitmap);
    win::HDC screen = GetScreenDC(windowDC);
    if (screen) {
        // Between card changes the screen bitmap holds the picture without objects;
        // DrawDataBaseRect then draws the objects that meet the area over this copy.
        win::BitBlt(memory, area.left, area.top, area.right - area.left, area.bottom - area.top, screen, area.left,
                    area.top, win::SRCCOPY);
        ReleaseScreenDC(screen);
    }
    DrawDataBaseRect(memory, &area, 0, 0);
    if (mode == 1) {
        win::BitBlt(windowDC, area.left, area.top, area.right - area.left, area.bottom - area.top, memory, area.left,
                    area.top, win::SRCCOPY);
        win::SelectObject(memory, oldBitmap);
    } else {
        // The bitmap leaves the memory DC before the transition, which uses it as its source.
        win::SelectObject(memory, oldBitmap);
        if (!win::IsRectEmpty(&fresh)) DoTransition(int16_t(effect), int16_t(speed), gPlayerWindow, &fresh, bitmap, 0);
    }
    if (oldPalette) win::SelectPalette(memory, oldPalette, win::FALSE);
    win::DeleteObject(bitmap);
    win::DeleteDC(memory);
    win::ReleaseDC(gPlayerWindow, windowDC);
}
