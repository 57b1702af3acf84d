// Icons: their size, drawing them transparently at 8 and 32 bits, their
// shape in a one-bit mask, the four-bit colour clamp, fetching them from the
// stack, and damaged icon data that must draw nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/display_fixture.h"
#include "display/icon_builder.h"
#include "display/icons.h"
#include "document/resource_store.h"
#include "host/file_slots.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/headless/headless.h"
#include "platform/win/headless/headless_files.h"
#include "platform/win/system/resources.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

namespace ib = icon_builder;

namespace {

// 0 black, 1 red, 2 green, 3 white.
const std::vector<ib::Colour> kColours = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {255, 255, 255}};

// 16 x 16, four bits: red on the top half, black on the bottom; the right
// half transparent.
ib::Bytes HalfIcon(ib::Layout* layout = nullptr) {
    // In a one-image icon the header begins at byte 22, the four-colour table at 62, the image
    // rows (8 bytes each) at 78 and the mask rows (4 bytes each) at 206, and the data ends at 270.
    // The damage cases below shift or cut exactly these places.
    return ib::Icon(
        16, 16, 4, kColours, [](int, int y) { return y < 8 ? 1u : 0u; }, [](int x, int) { return x >= 8; }, layout);
}

// The caller owns the returned handle and must dispose of it. The lock holds the memory in place
// for the copy and ends on return. An empty vector skips memcpy, since its data() may be null.
Handle ToHandle(const ib::Bytes& bytes) {
    Handle h = NewHandle(uint32_t(bytes.size()));
    HandleLock l(h);
    if (!bytes.empty()) std::memcpy(l.get(), bytes.data(), bytes.size());
    return h;
}

// The test parameter is the display's depth in bits. Each test calls Start() itself, because the
// display and window_ must exist before a context can be taken from the window.
class IconTest : public DisplayTest, public ::testing::WithParamInterface<int> {
protected:
    // A blue window to draw on.
    void Start() {
        StartDisplay(GetParam(), 64, 64);
        dc_ = win::GetDC(window_);
        win::HBRUSH blue = win::CreateSolidBrush(win::RGB(0, 0, 255));
        win::RECT all{0, 0, 64, 64};
        win::FillRect(dc_, &all, blue);
        // FillRect keeps no hold on the brush, so it can be deleted as soon as the fill is done.
        win::DeleteObject(blue);
    }
    void TearDown() override {
        // The context goes back while its window still exists, before the base fixture's teardown.
        // dc_ is 0 if Start() never got that far.
        if (dc_) win::ReleaseDC(window_, dc_);
        DisplayTest::TearDown();
    }
    win::HDC dc_ = 0;
};

// Drawn at (10, 20), the icon covers x 10 to 25 and y 20 to 35. Its opaque half is x 10 to 17, red
// down to y 27 and black from 28, so the points read below are corners of each area and the pixels
// just outside. WindowColour gives red in the high byte, 0xRRGGBB.
TEST_P(IconTest, DrawsOpaquePixelsInTheirColoursAndLeavesTheRest) {
    Start();
    Handle icon = ToHandle(HalfIcon());
    DrawIconImage(dc_, icon, 10, 20);
    EXPECT_EQ(WindowColour(10, 20), 0xFF0000u);
    EXPECT_EQ(WindowColour(17, 27), 0xFF0000u);
    // Black is drawn as black, not taken for transparency.
    EXPECT_EQ(WindowColour(10, 28), 0x000000u);
    EXPECT_EQ(WindowColour(17, 35), 0x000000u);
    EXPECT_EQ(WindowColour(18, 20), 0x0000FFu);
    EXPECT_EQ(WindowColour(25, 35), 0x0000FFu);
    EXPECT_EQ(WindowColour(9, 20), 0x0000FFu);
    EXPECT_EQ(WindowColour(10, 36), 0x0000FFu);
    // The context's colours are put back.
    EXPECT_EQ(win::GetBkColor(dc_), win::RGB(255, 255, 255));
    DisposeHandle(icon);
}

// The three-colour table ends at index 2, so 9 is clamped to 2, which is green. The clamp depends
// on black being in the table, so the second half repeats the draw with white in its place and
// requires a result other than green.
TEST_P(IconTest, FourBitValuesBeyondTheTableTakeItsLastColourWhenItHasBlack) {
    Start();
    // Three colours (black, red, green); value 9 names none of them.
    std::vector<ib::Colour> three(kColours.begin(), kColours.begin() + 3);
    Handle icon = ToHandle(ib::Icon(
        8, 8, 4, three, [](int, int) { return 9u; }, [](int, int) { return false; }));
    DrawIconImage(dc_, icon, 0, 0);
    EXPECT_EQ(WindowColour(3, 3), 0x00FF00u);
    DisposeHandle(icon);
    // Without black in the table the values are drawn as they are.
    std::vector<ib::Colour> noBlack = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}};
    icon = ToHandle(ib::Icon(
        8, 8, 4, noBlack, [](int, int) { return 9u; }, [](int, int) { return false; }));
    // Drawn 20 pixels to the right, clear of the first icon's columns 0 to 7, so the green left
    // there cannot be read by mistake.
    DrawIconImage(dc_, icon, 20, 0);
    EXPECT_NE(WindowColour(23, 3), 0x00FF00u);
    DisposeHandle(icon);
}

// At (4, 4) the opaque half covers x 4 to 11 and y 4 to 19. Its two opposite corners must be 1,
// while x 12, the first transparent column, and x 3, just outside the icon, must stay 0.
TEST_P(IconTest, MaskSetsTheOpaquePixelsOfAOneBitBitmap) {
    Start();
    win::HBITMAP bitmap = win::CreateBitmap(32, 32, 1, 1, nullptr);
    Handle icon = ToHandle(HalfIcon());
    {
        // The inner scope ends the memory context before the bitmap is deleted, because a bitmap
        // still selected into a context cannot be deleted.
        win::MemoryDC mono(0, bitmap);
        // A bitmap created without bits has undefined contents. Clearing it to 0 first means that
        // a 1 read later was set by the mask.
        win::PatBlt(mono.get(), 0, 0, 32, 32, win::BLACKNESS);
        DrawIconMask(mono.get(), icon, 4, 4);
        EXPECT_EQ(win::testing::SurfacePixel(bitmap, 4, 4), 1u);
        EXPECT_EQ(win::testing::SurfacePixel(bitmap, 11, 19), 1u);
        EXPECT_EQ(win::testing::SurfacePixel(bitmap, 12, 4), 0u);
        EXPECT_EQ(win::testing::SurfacePixel(bitmap, 3, 4), 0u);
    }
    win::DeleteObject(bitmap);
    DisposeHandle(icon);
}

INSTANTIATE_TEST_SUITE_P(Depths, IconTest, ::testing::Values(8, 32));

// The size packs the height into the high word and the width into the low one. The 24 by 10 icon
// must give (10 << 16) | 24, which a swapped pair would fail, while a square icon could not tell.
// A null handle measures 0.
TEST_F(DisplayTest, IconSizeIsTheFirstImagesOwnHeightAndWidth) {
    Handle icon = ToHandle(ib::Icon(
        32, 32, 4, kColours, [](int, int) { return 0u; }, [](int, int) { return false; }));
    EXPECT_EQ(GetIconSize(icon), (32u << 16) | 32u);
    DisposeHandle(icon);
    icon = ToHandle(ib::Icon(
        24, 10, 8, kColours, [](int, int) { return 0u; }, [](int, int) { return false; }));
    EXPECT_EQ(GetIconSize(icon), (10u << 16) | 24u);
    DisposeHandle(icon);
    EXPECT_EQ(GetIconSize(0), 0u);
}

// One field of an otherwise good icon broken.
struct Damage {
    // The name is printed when a check fails, to tell which case it was. The function receives the
    // layout of the whole icon and may overwrite fields or shorten the bytes.
    const char* name;
    std::function<void(ib::Bytes&, const ib::Layout&)> apply;
};

// Each damage leaves the icon undrawn and without a size.
TEST_F(DisplayTest, DamagedIconsAreNeitherDrawnNorMeasured) {
    // Several cases sit right at a limit. With the end at 270, an image offset of 231 leaves 39
    // bytes for a 40-byte header. Cutting to 205 bytes loses the last byte of the image rows, and
    // cutting to 269 loses the last byte of the mask.
    const Damage cases[] = {
        {"a cursor file (type 2)", [](ib::Bytes& b, const ib::Layout&) { ib::Put16(b, 2, 2); }},
        {"no images", [](ib::Bytes& b, const ib::Layout&) { ib::Put16(b, 4, 0); }},
        {"more directory entries than bytes", [](ib::Bytes& b, const ib::Layout&) { ib::Put16(b, 4, 0xFFFF); }},
        {"image offset past the end", [](ib::Bytes& b, const ib::Layout& l) { ib::Put32(b, 18, uint32_t(l.end)); }},
        {"header cut by the end", [](ib::Bytes& b, const ib::Layout& l) { ib::Put32(b, 18, uint32_t(l.end - 39)); }},
        {"header size below 40", [](ib::Bytes& b, const ib::Layout& l) { ib::Put32(b, l.header, 12); }},
        {"header size past the end", [](ib::Bytes& b, const ib::Layout& l) { ib::Put32(b, l.header, 0x7FFFFFFF); }},
        {"width 0", [](ib::Bytes& b, const ib::Layout& l) { ib::Put32(b, l.header + 4, 0); }},
        {"negative height", [](ib::Bytes& b, const ib::Layout& l) { ib::Put32(b, l.header + 8, uint32_t(-16)); }},
        {"huge width", [](ib::Bytes& b, const ib::Layout& l) { ib::Put32(b, l.header + 4, 0x7FFFFFFF); }},
        {"huge height", [](ib::Bytes& b, const ib::Layout& l) { ib::Put32(b, l.header + 8, 0x7FFFFFFF); }},
        {"3 bits per pixel", [](ib::Bytes& b, const ib::Layout& l) { ib::Put16(b, l.header + 14, 3); }},
        {"compressed", [](ib::Bytes& b, const ib::Layout& l) { ib::Put32(b, l.header + 16, 2); }},
        {"colour table past the end", [](ib::Bytes& b, const ib::Layout& l) { ib::Put32(b, l.header + 32, 0xFFFF); }},
        {"image rows cut", [](ib::Bytes& b, const ib::Layout& l) { b.resize(l.mask - 1); }},
        {"mask rows one byte short", [](ib::Bytes& b, const ib::Layout& l) { b.resize(l.end - 1); }},
        {"only the head", [](ib::Bytes& b, const ib::Layout&) { b.resize(5); }},
    };
    StartDisplay(32, 64, 64);
    win::HDC dc = win::GetDC(window_);
    for (const Damage& c : cases) {
        ib::Layout layout;
        // Each case starts from a fresh icon, so that one damage never adds to another.
        ib::Bytes bytes = HalfIcon(&layout);
        c.apply(bytes, layout);
        // The window is whitened before each case. The whole icon has red at (0, 0), so a white
        // pixel there afterwards shows that the image was not drawn, whatever an earlier case
        // left.
        win::PatBlt(dc, 0, 0, 64, 64, win::WHITENESS);
        Handle icon = ToHandle(bytes);
        EXPECT_EQ(GetIconSize(icon), 0u) << c.name;
        DrawIconImage(dc, icon, 0, 0);
        DrawIconMask(dc, icon, 0, 0);
        EXPECT_EQ(WindowColour(0, 0), 0xFFFFFFu) << c.name;
        DisposeHandle(icon);
    }
    // The same icon whole is drawn: the cases above break only their field.
    Handle icon = ToHandle(HalfIcon());
    DrawIconImage(dc, icon, 0, 0);
    EXPECT_EQ(WindowColour(0, 0), 0xFF0000u);
    DisposeHandle(icon);
    win::ReleaseDC(window_, dc);
}

// The resource has to be in the stack description before LoadStack, and the display has to be
// started before the stack is loaded. Icon 5 is then fetched by its number.
TEST_F(DisplayTest, IconsAreFetchedFromTheStackAsDetachedCopies) {
    stack_builder::Stack s;
    s.AddCard(1);
    ib::Bytes bytes = HalfIcon();
    s.resources.push_back({kIconType, 5, "star", 0, bytes});
    StartDisplay(32);
    LoadStack(s);
    Handle icon = GetIconResource(5);
    ASSERT_NE(icon, 0u);
    EXPECT_EQ(GetHandlSize(icon), bytes.size());
    EXPECT_EQ(GetIconSize(icon), (16u << 16) | 16u);
    // The copy belongs to the caller: a second fetch is another handle.
    Handle again = GetIconResource(5);
    EXPECT_NE(again, icon);
    // Disposing of the first copy before measuring the second shows that the two do not share
    // memory. Id 6 was never added, so fetching it gives 0.
    DisposeHandle(icon);
    EXPECT_EQ(GetIconSize(again), (16u << 16) | 16u);
    DisposeHandle(again);
    EXPECT_EQ(GetIconResource(6), 0u);
}

// The picker's template, made here since the library holds none: the grid
// and the scroll bar as plain static controls, the three source buttons,
// OK and Cancel.
std::vector<uint8_t> PickerTemplate() {
    // The helpers append to b in stream order, so the order of the calls is the format: numbers
    // are little-endian, strings have a 16-bit length in front and no terminator, and nothing is
    // padded.
    std::vector<uint8_t> b = {'D', 'L', 'G', '1'};
    auto u16 = [&](uint32_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    auto str = [&](const std::string& t) {
        u16(uint32_t(t.size()));
        b.insert(b.end(), t.begin(), t.end());
    };
    auto head = [&](uint32_t style, int x, int y, int cx, int cy) {
        u32(style);
        u32(0);
        u16(uint32_t(x));
        u16(uint32_t(y));
        u16(uint32_t(cx));
        u16(uint32_t(cy));
    };
    struct Control {
        int id;
        const char* cls;
        uint32_t style;
        int x, y, cx, cy;
    };
    const Control controls[] = {
        {kIconGrid, "STATIC", 0, 4, 4, 100, 60},
        {kIconScrollBar, "STATIC", 0, 104, 4, 8, 60},
        {kIconSourceSamples, "BUTTON", win::BS_AUTORADIOBUTTON, 4, 70, 50, 10},
        {kIconSourceStack, "BUTTON", win::BS_AUTORADIOBUTTON, 60, 70, 50, 10},
        {kIconSourceFile, "BUTTON", win::BS_AUTORADIOBUTTON, 116, 70, 50, 10},
        {win::IDOK, "BUTTON", win::BS_DEFPUSHBUTTON, 120, 4, 40, 14},
        {win::IDCANCEL, "BUTTON", win::BS_PUSHBUTTON, 120, 22, 40, 14},
    };
    head(win::WS_POPUP | win::DS_MODALFRAME, 0, 0, 170, 90);
    u16(8);
    // The count comes from the array, so a control added to the table is counted without a second
    // edit. The dialog's title and font name follow before the first control.
    u16(uint32_t(std::size(controls)));
    str("Icons");
    str("MS Sans Serif");
    for (const Control& c : controls) {
        head(win::WS_CHILD | win::WS_VISIBLE | c.style, c.x, c.y, c.cx, c.cy);
        u32(uint32_t(c.id));
        str(c.cls);
        str("");
    }
    return b;
}

// The grid's top-left corner in the dialog's client coordinates.
win::POINT GridCorner(win::HWND dialog) {
    // GetWindowRect answers in screen coordinates, while mouse messages carry client coordinates,
    // so the corner is converted for the dialog.
    win::RECT r;
    win::GetWindowRect(win::GetDlgItem(dialog, kIconGrid), &r);
    win::POINT p{r.left, r.top};
    win::ScreenToClient(dialog, &p);
    return p;
}

// Cells are 64 pixels square, five to a row, and the click lands 5 pixels inside one. Cell 9 is
// column 4 of row 1, so the point is the grid's corner plus (261, 69). Cells count from the top
// visible row, so after scrolling cell 0 is no longer the first icon.
void ClickCell(win::HWND dialog, int cell, win::UINT message = win::WM_LBUTTONDOWN) {
    win::POINT p = GridCorner(dialog);
    win::SendMessage(dialog, message, 0,
                     win::MAKELPARAM(win::WORD(p.x + (cell % 5) * 64 + 5), win::WORD(p.y + (cell / 5) * 64 + 5)));
}

// A test calls Open() first, then pushes a dialog script, and only then runs the picker.
// RunIconPicker is modal and returns once the dialog has ended, so the script must already be
// waiting to act on the dialog from inside.
class PickerTest : public DisplayTest {
protected:
    // Icon ids count up from 100, so id 100 + k is k + 1 pixels wide and 8 high. Open() also
    // clears any scripts still queued, so a script pushed before it would be lost.
    void Open(int icons) {
        stack_builder::Stack s;
        s.AddCard(1);
        // Icon k is k + 1 pixels wide, so its size names it.
        for (int k = 0; k < icons; ++k)
            s.resources.push_back(
                {kIconType, uint16_t(100 + k), "", 0,
                 ib::Icon(
                     k + 1, 8, 4, kColours, [](int, int) { return 1u; }, [](int, int) { return false; })});
        StartDisplay(32);
        LoadStack(s);
        std::vector<uint8_t> t = PickerTemplate();
        win::testing::OverrideResource("DIALOG", "ICONSDLG", t.data(), t.size());
        win::headless::ClearScript();
    }
    void TearDown() override {
        // The picker lets go of what it holds before the template override is removed and the base
        // fixture is torn down.
        DisposeIconPicker();
        win::testing::ClearResourceOverrides();
        DisplayTest::TearDown();
    }
};

// The picker starts on id 101, which is icon 1 and so 2 pixels wide. The script presses OK without
// selecting anything, so the starting icon is the one returned. AddIconToStack takes no argument:
// it works on the picker's last choice and here answers with the id that icon already has.
TEST_F(PickerTest, TheCurrentIconIsChosenWithOK) {
    Open(3);
    win::headless::PushDialogScript("ICONSDLG",
                                    [](win::HWND d) { win::SendMessage(d, win::WM_COMMAND, win::IDOK, 0); });
    Handle icon = 0;
    EXPECT_EQ(RunIconPicker(window_, &icon, 101), kIconPickerOK);
    EXPECT_EQ(GetIconSize(icon), (8u << 16) | 2u);
    EXPECT_EQ(AddIconToStack(), 101);
    DisposeHandle(icon);
}

// Cell 3 is id 103, 4 pixels wide. The second run sends no OK: the double click on cell 1 must end
// the dialog by itself with the icon 2 pixels wide. The low word of the size is the width.
TEST_F(PickerTest, AClickSelectsACellAndADoubleClickTakesIt) {
    Open(4);
    win::headless::PushDialogScript("ICONSDLG", [](win::HWND d) {
        ClickCell(d, 3);
        ClickCell(d, 9);  // no entry there: the selection stays
        win::SendMessage(d, win::WM_COMMAND, win::IDOK, 0);
    });
    Handle icon = 0;
    ASSERT_EQ(RunIconPicker(window_, &icon, 100), kIconPickerOK);
    EXPECT_EQ(GetIconSize(icon) & 0xFFFF, 4u);
    DisposeHandle(icon);
    win::headless::PushDialogScript("ICONSDLG", [](win::HWND d) { ClickCell(d, 1, win::WM_LBUTTONDBLCLK); });
    ASSERT_EQ(RunIconPicker(window_, &icon, 100), kIconPickerOK);
    EXPECT_EQ(GetIconSize(icon) & 0xFFFF, 2u);
    DisposeHandle(icon);
}

TEST_F(PickerTest, ScrollingMovesByRowsWithinTheList) {
    // 22 icons make 5 rows, so the grid of 3 rows scrolls by at most 2.
    Open(22);
    win::headless::PushDialogScript("ICONSDLG", [](win::HWND d) {
        win::SendMessage(d, win::WM_VSCROLL, 3, 0);  // page down: clamped to row 2
        ClickCell(d, 0);
        win::SendMessage(d, win::WM_COMMAND, win::IDOK, 0);
    });
    Handle icon = 0;
    ASSERT_EQ(RunIconPicker(window_, &icon, 100), kIconPickerOK);
    // With row 2 on top, cell 0 is icon 2 * 5 = 10, which is 11 pixels wide.
    EXPECT_EQ(GetIconSize(icon) & 0xFFFF, 11u);
    DisposeHandle(icon);
    win::headless::PushDialogScript("ICONSDLG", [](win::HWND d) {
        win::SendMessage(d, win::WM_VSCROLL, 1, 0);  // one row down
        win::SendMessage(d, win::WM_VSCROLL, 1, 0);
        win::SendMessage(d, win::WM_VSCROLL, 0, 0);  // and one back up
        ClickCell(d, 0);
        win::SendMessage(d, win::WM_COMMAND, win::IDOK, 0);
    });
    ASSERT_EQ(RunIconPicker(window_, &icon, 100), kIconPickerOK);
    // The three steps end on row 1, so cell 0 is icon 5, which is 6 pixels wide.
    EXPECT_EQ(GetIconSize(icon) & 0xFFFF, 6u);
    DisposeHandle(icon);
}

TEST_F(PickerTest, CancelChoosesNothingAndFreesTheList) {
    Open(5);
    auto cancel = [](win::HWND d) { win::SendMessage(d, win::WM_COMMAND, win::IDCANCEL, 0); };
    win::headless::PushDialogScript("ICONSDLG", cancel);
    Handle icon = 0;
    EXPECT_EQ(RunIconPicker(window_, &icon, 100), kIconPickerCancel);
    // The count is taken after a first cancelled run, so that anything the picker keeps between
    // runs is in both counts and only a leak in each run would show.
    uint32_t handles = HandleCount();
    win::headless::PushDialogScript("ICONSDLG", cancel);
    EXPECT_EQ(RunIconPicker(window_, &icon, 100), kIconPickerCancel);
    EXPECT_EQ(icon, 0u);
    EXPECT_EQ(HandleCount(), handles);
    // Without its template the picker does not run.
    win::testing::ClearResourceOverrides();
    // No script is needed here, as no dialog opens. The result 0 means that the picker could not
    // run.
    EXPECT_EQ(RunIconPicker(window_, &icon, 100), 0);
}

// The built icon's header says 16 rows. It is changed to 32, as a file stores it, and the picker
// must bring it back to 16. The stack's only icon is 1 pixel wide, so a width of 16 also proves
// that the result came from the file.
TEST_F(PickerTest, AnIconFileIsReadWithItsHeightHalved) {
    Open(1);
    ib::Layout layout;
    ib::Bytes file = HalfIcon(&layout);
    // A file's header counts the mask's rows in the height too.
    ib::Put32(file, layout.header + 8, 32);
    std::string host = WriteTemp(file);
    char windowsPath[260] = {};
    MapFromHostPath(host.c_str(), windowsPath, sizeof windowsPath);
    // The answer is queued before the picker runs, because choosing the file source in the script
    // opens the file dialog, which takes its path from here.
    PushStackFileDialogAnswer(windowsPath);
    win::headless::PushDialogScript("ICONSDLG", [](win::HWND d) {
        win::SendMessage(d, win::WM_COMMAND, kIconSourceFile, 0);
        ClickCell(d, 0);
        win::SendMessage(d, win::WM_COMMAND, win::IDOK, 0);
    });
    Handle icon = 0;
    ASSERT_EQ(RunIconPicker(window_, &icon, 100), kIconPickerOK);
    EXPECT_EQ(GetIconSize(icon), (16u << 16) | 16u);
    DisposeHandle(icon);
    // This stops the test if no file dialog was shown, since back() on an empty log is undefined.
    ASSERT_FALSE(win::headless::FileDialogLog().empty());
    const win::headless::FileDialogShown& shown = win::headless::FileDialogLog().back();
    EXPECT_EQ(shown.title, "Please select an icon file");
    EXPECT_EQ(shown.filter, "Icons (*.ICO)|*.ICO|");
}

}  // namespace
