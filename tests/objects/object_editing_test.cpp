// Object editing and the draggable graphics through the player's message
// handler on a small green card: a draggable graphic's frame or outline
// follows the mouse and its drop moves it for good, runs a drop target or
// its own action labelled with its name; the name it records is the
// record's, cut at its field; the timers wait during a drag; a display list
// cleared or an object removed ends a drag and a selection; the object
// tools take their kinds of object, move and stretch them, delete, paste and
// recolour them; the menu texts, the field's areas and the print command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/clip_region.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/background_groups.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/object_lookup.h"
#include "document/undo.h"
#include "host/main_handler.h"
#include "host/mac_helpers.h"
#include "host/menu_commands.h"
#include "host/player_globals.h"
#include "objects/auto_timers.h"
#include "objects/button_fixture.h"
#include "objects/field_editing.h"
#include "objects/field_text.h"
#include "objects/object_editing.h"
#include "objects/test_answers.h"
#include "objects/text_styles.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"
#include "platform/printing/printing.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/clock.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/picture_builder.h"
#include "support/temp_folder.h"

namespace pb = picture_builder;
namespace sb = stack_builder;
using button_fixture::kH;
using button_fixture::kW;

namespace {

constexpr uint32_t kRedRgb = 0xFF0000, kGreenRgb = 0x00FF00, kBlueRgb = 0x0000FF;
constexpr uint32_t kActn = sb::Type("Actn");
// Ticks are milliseconds / 17; a timer countdown needs more than 60.
constexpr win::DWORD kPassMs = 61 * 17;

bool InDisc(int x, int y) { return (x - 10) * (x - 10) + (y - 10) * (y - 10) <= 81; }

sb::Object GoButton(uint16_t id, sb::Rect r, const std::string& name, uint16_t card) {
    return sb::Button(id, r, name).U16(16, card).U16(18, 3).U16(20, 0x20).U16(60, 2);
}

// Card 1: Box (draggable, red, its action a right answer), Disc (draggable,
// a blue masked disc), Still (red, not draggable, its action a wrong
// answer); Target (a drop target) and Plain, both going to card 2; Sound (a
// sound button) partly under Front (a graphic); a field. Card 2 is plain.
sb::Stack DragStack() {
    sb::Stack s = button_fixture::GreenCard();
    s.nextObjectID = 100;
    sb::Card& c = s.cards[0];
    const pb::Bytes red = pb::Rows8(20, 20, [](int, int) { return uint8_t(1); });
    const pb::Bytes blue = pb::Rows8(20, 20, [](int, int) { return uint8_t(3); });
    sb::Object box = pb::GraphicObject(5, {10, 10, 30, 30}, red, false, {}, 0, 0).U16(56, 200);
    box.flags = 0x80;
    box.name = "Box";
    c.Add(box);
    sb::Object disc =
        pb::GraphicObject(6, {40, 10, 60, 30}, blue, false, pb::MaskBlock(20, 20, InDisc), 0, 0).U16(56, 200);
    disc.flags = 0x80;
    disc.name = "Disc";
    c.Add(disc);
    sb::Object still = pb::GraphicObject(7, {70, 10, 90, 30}, red, false, {}, 0, 0).U16(56, 201);
    still.name = "Still";
    c.Add(still);
    sb::Object target = GoButton(8, {10, 60, 50, 90}, "Target", 2);
    target.flags = 0x100;
    c.Add(target);
    c.Add(GoButton(9, {60, 60, 100, 90}, "Plain", 2));
    c.Add(sb::Button(12, {110, 10, 150, 30}, "Sound").U16(20, 0x0004).U16(60, 2));
    sb::Object front = pb::GraphicObject(14, {130, 20, 155, 40}, red, false, {}, 0, 0, 20);
    front.name = "Front";
    c.Add(front);
    sb::Object field = sb::Field(10, {110, 60, 150, 90}, "Note");
    sb::TextSub text;
    text.cardID = 1;
    text.text = {'a', 'b', 'c'};
    field.texts.push_back(text);
    c.Add(field);
    s.AddCard(2).bkgndKind = 0;
    s.resources.push_back({kActn, 200, "", 0, sb::ButtonRecord(sb::Button(0).U16(62, 1))});
    s.resources.push_back({kActn, 201, "", 0, sb::ButtonRecord(sb::Button(0).U16(62, 2))});
    return s;
}

win::LRESULT PlayerProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    win::LRESULT r = 0;
    if (HandlePlayerMessage(w, m, wp, lp, &r)) return r;
    return win::DefWindowProc(w, m, wp, lp);
}

DataBaseHandle Node(uint16_t kind, uint16_t id) { return FindDataBaseObject(kind, id); }

win::RECT NodeRect(uint16_t kind, uint16_t id) {
    win::RECT r{0, 0, 0, 0};
    if (DataBaseNode* n = LockNode(Node(kind, id))) {
        r = n->rect;
        UnlockNode(Node(kind, id));
    }
    return r;
}

// Left, top, right, bottom as the card record holds them.
std::vector<int> RecordRect(uint16_t kind, uint16_t id) {
    Handle card = 0;
    uint32_t offset = 0;
    if (!FindObject(kind, id, &card, &offset)) return {};
    HandleLock l(card);
    std::vector<int> r;
    for (int i = 0; i < 4; ++i) r.push_back(int16_t(GetNative16(l.get() + offset + 4 + 2 * i)));
    return r;
}

uint16_t RecordWord(uint16_t kind, uint16_t id, uint32_t at) {
    Handle card = 0;
    uint32_t offset = 0;
    if (!FindObject(kind, id, &card, &offset)) return 0xFFFF;
    HandleLock l(card);
    return GetNative16(l.get() + offset + at);
}

uint16_t UndoKind() {
    HandleLock l(gUndo);
    return l && gUndoCount ? GetNative16(l.get() + undo_record::kKind) : 0xFFFF;
}

// The answer text recorded on the card, "" for none.
std::string AnswerText(Handle card) {
    Handle answer = 0;
    {
        HandleLock l(card);
        if (l) answer = Handle(GetNative32(l.get() + 24));
    }
    if (!answer) return "";
    HandleLock l(answer);
    return l ? std::string(reinterpret_cast<const char*>(l.get() + answer_record::kText)) : "";
}

std::string GraphicName() {
    return std::string(reinterpret_cast<const char*>(CurrentGraphicName + 1), CurrentGraphicName[0]);
}

class ObjectEditingTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        win::testing::SetClock(0);
        win::SetDisplayDepth(32);
        win::WNDCLASS wc;
        wc.lpfnWndProc = PlayerProc;
        wc.lpszClassName = "ObjectEditingWindow";
        win::RegisterClass(&wc);
        window_ = win::CreateWindowEx(0, "ObjectEditingWindow", "card", win::WS_POPUP | win::WS_VISIBLE, 0, 0, kW, kH,
                                      0, 0, 0, nullptr);
        ASSERT_NE(window_, 0u);
        gPlayerWindow = window_;
        ASSERT_EQ(InitDataBase(window_, kW, kH, 32, 0), 1);
        InitTextEngine();
        InitUndo();
        Open(DragStack());
    }
    void Open(const sb::Stack& s) {
        ClearDataBase();
        LoadStack(s);
        ClearTestAnswers();
        Show(1);
        ClearStackChanged();
    }
    void Show(int index) {
        gCurCard = GetCardByIndex(index);
        gCurCardID = GetCardID(gCurCard);
        ShowCard(gCurCard, 3, 8, 1);
        win::UpdateWindow(window_);
    }
    void Send(win::UINT message, int x, int y, win::WPARAM keys = 0) {
        win::LRESULT r = 0;
        HandlePlayerMessage(window_, message, keys, win::MAKELPARAM(x, y), &r);
    }
    void Down(int x, int y) { Send(win::WM_LBUTTONDOWN, x, y, win::MK_LBUTTON); }
    void Move(int x, int y) { Send(win::WM_MOUSEMOVE, x, y, win::MK_LBUTTON); }
    void Up(int x, int y) { Send(win::WM_LBUTTONUP, x, y); }
    void Drag(int fromX, int fromY, int toX, int toY) {
        Down(fromX, fromY);
        Move(toX, toY);
        Up(toX, toY);
    }
    // A click with an object tool selects without moving.
    void Select(uint32_t tool, int x, int y) {
        SetCurrentTool(tool);
        Down(x, y);
        Up(x, y);
    }
};

TEST_F(ObjectEditingTest, ADraggedGraphicsFrameFollowsTheMouseAndTheDropPutsItThereForGood) {
    Down(15, 15);
    EXPECT_TRUE(IsGraphicDragging());
    EXPECT_EQ(win::GetCapture(), window_);
    EXPECT_EQ(GraphicName(), "Box");
    // The inverted dashes of its rect, six pixels every twelve.
    EXPECT_EQ(WindowColour(12, 10), kRedRgb ^ 0xFFFFFF);
    EXPECT_EQ(WindowColour(18, 10), kRedRgb);
    Move(105, 45);
    EXPECT_EQ(WindowColour(12, 10), kRedRgb);
    EXPECT_EQ(WindowColour(102, 40), kGreenRgb ^ 0xFFFFFF);
    Up(105, 45);
    EXPECT_FALSE(IsGraphicDragging());
    EXPECT_EQ(win::GetCapture(), 0u);
    const win::RECT moved = NodeRect(kGraphicKind, 5);
    EXPECT_EQ(std::vector<int>({int(moved.left), int(moved.top), int(moved.right), int(moved.bottom)}),
              std::vector<int>({100, 40, 120, 60}));
    EXPECT_EQ(RecordRect(kGraphicKind, 5), std::vector<int>({100, 40, 120, 60}));
    EXPECT_TRUE(IsStackChanged());
    // Shown at once where it fell, the card bare where it stood; the clip
    // region and the hit test follow it.
    EXPECT_EQ(WindowColour(15, 15), kGreenRgb);
    EXPECT_EQ(WindowColour(110, 50), kRedRgb);
    EXPECT_TRUE(win::PtInRegion(GetClipRegion(), 15, 15));
    EXPECT_FALSE(win::PtInRegion(GetClipRegion(), 110, 50));
    EXPECT_EQ(FindObjectAt(110, 50, 0, 0), Node(kGraphicKind, 5));
    // On the bare card its action ran, labelled with its name.
    EXPECT_EQ(AnswerText(gCurCard), "Box");
    // A card shown again builds it from its record.
    ShowCard(gCurCard, 3, 8, 1);
    EXPECT_EQ(NodeRect(kGraphicKind, 5).left, 100);
}

TEST_F(ObjectEditingTest, AMaskedGraphicDragsItsOutline) {
    Down(50, 20);
    ASSERT_TRUE(IsGraphicDragging());
    // The outline's pixels at the disc's edge are inverted, its middle not.
    EXPECT_EQ(WindowColour(50, 11), kBlueRgb ^ 0xFFFFFF);
    EXPECT_EQ(WindowColour(50, 20), kBlueRgb);
    Move(60, 50);
    EXPECT_EQ(WindowColour(50, 11), kBlueRgb);
    EXPECT_EQ(WindowColour(60, 41), kGreenRgb ^ 0xFFFFFF);
    Up(60, 50);
    EXPECT_EQ(WindowColour(60, 41), kBlueRgb);
    EXPECT_EQ(WindowColour(50, 11), kGreenRgb);
    EXPECT_EQ(gObjectEdit.outline, 0u);
}

TEST_F(ObjectEditingTest, TheDropRunsADropTargetOnlyAndTheBareCardRunsTheGraphicsAction) {
    struct Case {
        const char* name;
        int x, y;
        uint16_t card;       // shown after the drop
        const char* answer;  // recorded on card 1
    } cases[] = {
        {"on the drop target", 30, 75, 2, ""},
        {"on a plain button", 80, 75, 1, ""},
        {"on the bare card", 100, 50, 1, "Box"},
        {"where it was", 15, 15, 1, "Box"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Drag(15, 15, c.x, c.y);
        EXPECT_EQ(gCurCardID, c.card);
        EXPECT_EQ(AnswerText(GetCardByIndex(1)), c.answer);
        EXPECT_EQ(RecordRect(kGraphicKind, 5)[0], 10 + c.x - 15);
    }
    // Back from the target's card, the graphic stands where it was dropped.
    SetUp();
    Drag(15, 15, 30, 75);
    ASSERT_EQ(gCurCardID, 2);
    GoBack(3, 8);
    ASSERT_EQ(gCurCardID, 1);
    EXPECT_EQ(NodeRect(kGraphicKind, 5).left, 25);
}

TEST_F(ObjectEditingTest, AGraphicThatIsNotDraggableRunsItsActionWithItsName) {
    Down(80, 20);
    EXPECT_FALSE(IsGraphicDragging());
    EXPECT_EQ(GraphicName(), "Still");
    Up(80, 20);
    EXPECT_EQ(AnswerText(gCurCard), "Still");
    EXPECT_EQ(RecordRect(kGraphicKind, 7)[0], 70);
    EXPECT_FALSE(IsStackChanged());
}

// The name field holds 16 bytes, its count read from the file: a count of
// 40 gives the field's 15 characters, and nothing after the field.
TEST_F(ObjectEditingTest, TheRecordedNameIsCutAtItsField) {
    Handle card = 0;
    uint32_t offset = 0;
    ASSERT_TRUE(FindObject(kGraphicKind, 7, &card, &offset));
    {
        HandleLock l(card);
        uint8_t* name = l.get() + offset + 38;
        name[0] = 40;
        for (int i = 1; i < 16; ++i) name[i] = uint8_t('A' + i - 1);
    }
    EXPECT_EQ(StartGraphicDrag(window_, Node(kGraphicKind, 7), 80, 20), 0);
    EXPECT_EQ(GraphicName(), "ABCDEFGHIJKLMNO");
    for (size_t i = 16; i < sizeof CurrentGraphicName; ++i) EXPECT_EQ(CurrentGraphicName[i], 0) << i;
}

// A record of any id 0 is taken for the graphic; one that ends before the
// name's field gives no name and no drag.
TEST_F(ObjectEditingTest, ARecordEndingBeforeTheNameGivesNoName) {
    uint8_t stray[24] = {};
    PutNative16(stray, kGraphicKind);
    PutNative32(stray + 12, sizeof stray);
    PutNative16(stray + 22, 0x80);
    ASSERT_EQ(InsertIntoCard(gCurCard, stray, GetFirstObjOffset(gCurCard), sizeof stray), 0);
    std::memcpy(CurrentGraphicName, "\x04Kept", 5);
    EXPECT_EQ(StartGraphicDrag(window_, Node(kGraphicKind, 5), 15, 15), 0);
    EXPECT_FALSE(IsGraphicDragging());
    EXPECT_EQ(GraphicName(), "Kept");
}

TEST_F(ObjectEditingTest, TheTimersWaitWhileAGraphicIsDragged) {
    sb::Stack s = DragStack();
    // A timer of one second that goes to card 2.
    s.cards[0].Add(GoButton(15, {0, 95, 5, 100}, "", 2).U16(24, 1).U16(26, 1));
    Open(s);
    Down(15, 15);
    for (int i = 0; i < 4; ++i) {
        win::testing::AdvanceClock(kPassMs);
        TimerTick(window_);
    }
    EXPECT_EQ(gCurCardID, 1);
    ASSERT_TRUE(IsGraphicDragging());
    Move(25, 20);
    Up(25, 20);
    EXPECT_EQ(RecordRect(kGraphicKind, 5)[0], 20);
    for (int i = 0; i < 3 && gCurCardID == 1; ++i) {
        win::testing::AdvanceClock(kPassMs);
        TimerTick(window_);
    }
    EXPECT_EQ(gCurCardID, 2);
}

// Node ids are used again: once its node is gone a drag or a selection
// must not act on whatever node takes the id next.
TEST_F(ObjectEditingTest, ANodeThatGoesEndsItsDragAndItsSelection) {
    Down(15, 15);
    ASSERT_TRUE(IsGraphicDragging());
    ClearDataBase();
    AddCardObjects(gCurCard);
    EXPECT_FALSE(IsGraphicDragging());
    EXPECT_EQ(win::GetCapture(), 0u);
    Move(105, 45);
    Up(105, 45);
    EXPECT_EQ(RecordRect(kGraphicKind, 5)[0], 10);
    EXPECT_EQ(NodeRect(kGraphicKind, 5).left, 10);
    EXPECT_FALSE(IsStackChanged());

    SetCurrentTool(19);
    Down(80, 75);
    ASSERT_EQ(GetSelectedObject(), Node(kButtonKind, 9));
    RemoveDataBaseObject(Node(kButtonKind, 9));
    EXPECT_EQ(GetSelectedObject(), 0u);
    EXPECT_EQ(win::GetCapture(), 0u);
    Move(90, 80);
    EXPECT_EQ(ObjectEditMouseUp(window_, 90, 80), 0);
    EXPECT_EQ(RecordRect(kButtonKind, 9)[0], 60);
}

TEST_F(ObjectEditingTest, EachObjectToolTakesItsKindFrontMostAndOnTheMask) {
    struct Case {
        uint32_t tool;
        int x, y;
        uint16_t id;  // 0: none
        int onMask;
    } cases[] = {
        {21, 50, 20, 6, 1},   {21, 41, 11, 0, 0},                        // the disc's corner is off its mask
        {21, 30, 75, 0, 0},   {19, 30, 75, 8, 0},   {19, 50, 90, 8, 0},  // edges count
        {23, 120, 70, 10, 0}, {19, 120, 70, 0, 0},  {20, 120, 70, 10, 0},
        {22, 30, 75, 0, 0},   {22, 115, 15, 12, 0},  // only buttons that sound
        {20, 140, 25, 14, 0}, {19, 140, 25, 12, 0}, {22, 140, 25, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tool) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        SetCurrentTool(c.tool);
        int onMask = -1;
        win::RECT r;
        const DataBaseHandle node = ObjectAtForTool(window_, c.x, c.y, &onMask, &r);
        uint16_t id = 0;
        if (DataBaseNode* n = LockNode(node)) {
            id = n->id;
            EXPECT_TRUE(win::EqualRect(&r, &n->rect));
            UnlockNode(node);
        }
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(onMask, c.onMask);
    }
}

TEST_F(ObjectEditingTest, AnObjectToolMovesAndStretchesWhatItSelects) {
    SetCurrentTool(19);
    Down(80, 75);
    EXPECT_EQ(UndoKind(), 12);
    Move(85, 78);
    Up(85, 78);
    const DataBaseHandle plain = Node(kButtonKind, 9);
    EXPECT_EQ(GetSelectedObject(), plain);
    EXPECT_EQ(gObjectEdit.frameShown, 1u);
    EXPECT_EQ(RecordRect(kButtonKind, 9), std::vector<int>({65, 63, 105, 93}));
    EXPECT_EQ(FindObjectAt(103, 91, 0, 0), plain);
    EXPECT_FALSE(win::PtInRegion(GetClipRegion(), 103, 91));
    EXPECT_TRUE(IsStackChanged());
    // Its bottom right corner stretches it.
    Drag(105, 93, 112, 97);
    EXPECT_EQ(RecordRect(kButtonKind, 9), std::vector<int>({65, 63, 112, 97}));
    // A masked graphic only moves, wherever its mask is taken.
    SetCurrentTool(21);
    Drag(59, 20, 69, 25);
    EXPECT_EQ(RecordRect(kGraphicKind, 6), std::vector<int>({50, 15, 70, 35}));
    EXPECT_NE(gObjectEdit.outline, 0u);
    // A field's text follows it.
    SetCurrentTool(23);
    Drag(120, 70, 110, 65);
    DataBaseNode* n = LockNode(Node(kFieldKind, 10));
    ASSERT_NE(n, nullptr);
    // Now (100, 55, 140, 85): its page inset by 3 pixels.
    const pg_point inside{58, 103}, margin{58, 102}, old{70, 142};
    EXPECT_NE(pgPtInView(n->field.text, &inside, nullptr), 0);
    EXPECT_EQ(pgPtInView(n->field.text, &margin, nullptr), 0);
    EXPECT_EQ(pgPtInView(n->field.text, &old, nullptr), 0);
    UnlockNode(Node(kFieldKind, 10));
    // The browse tool ends the selection.
    SetCurrentTool(18);
    EXPECT_EQ(GetSelectedObject(), 0u);
}

TEST_F(ObjectEditingTest, ClearDeletesTheSelectedObjectWithItsUndoAndCopyKeepsIt) {
    EXPECT_EQ(EditCommand(window_, 154), 0);
    Select(19, 80, 75);
    EXPECT_EQ(EditCommand(window_, 152), 1);
    EXPECT_NE(Node(kButtonKind, 9), 0u);
    EXPECT_FALSE(IsStackChanged());
    DoMenuCommand(window_, 154, 0);
    EXPECT_EQ(Node(kButtonKind, 9), 0u);
    EXPECT_EQ(GetSelectedObject(), 0u);
    EXPECT_EQ(RecordWord(kButtonKind, 9, 22) & 0x01, 0x01);
    EXPECT_EQ(UndoKind(), 11);
    EXPECT_TRUE(IsStackChanged());
    EXPECT_TRUE(win::PtInRegion(GetClipRegion(), 80, 75));
    EXPECT_EQ(WindowColour(80, 75), kGreenRgb);
}

TEST_F(ObjectEditingTest, APastedRecordBecomesANewSelectedObjectOnTheCard) {
    Handle card = 0;
    uint32_t offset = 0;
    ASSERT_TRUE(FindObject(kGraphicKind, 5, &card, &offset));
    Handle copy = CopyHandleRange(card, offset, GetNative32(DerefHandle(card) + offset + 12));
    ASSERT_NE(copy, 0u);
    {
        HandleLock l(copy);
        const int16_t far[4] = {500, 500, 520, 520};
        for (int i = 0; i < 4; ++i) PutNative16(l.get() + 4 + 2 * i, uint16_t(far[i]));
    }
    EXPECT_EQ(PasteObject(copy, 1), 0);
    DisposeHandle(copy);
    const DataBaseHandle pasted = Node(kGraphicKind, 100);
    ASSERT_NE(pasted, 0u);
    EXPECT_EQ(GetSelectedObject(), pasted);
    EXPECT_EQ(RecordRect(kGraphicKind, 100), std::vector<int>({70, 40, 90, 60}));
    EXPECT_EQ(DisplayListIds().back(), 100);
    DataBaseNode* n = LockNode(pasted);
    EXPECT_EQ(n->graphic.actionId, 0);
    UnlockNode(pasted);
    EXPECT_EQ(gObjectPasted, 1);
    EXPECT_TRUE(IsStackChanged());
    EXPECT_EQ(WindowColour(80, 50), kRedRgb);
}

// A background field pasted on card 2 from card 1 shows card 1's text
// there; card 2's own text of it no card shows any more.
TEST_F(ObjectEditingTest, APastedBackgroundFieldBringsTheTextOfItsCard) {
    sb::Object field = sb::Field(40, {10, 10, 80, 40}, "Both");
    field.flags = 0x10;
    for (uint16_t cardId : {1, 2}) {
        sb::TextSub t;
        t.cardID = cardId;
        t.text = cardId == 1 ? std::vector<uint8_t>{'o', 'n', 'e'} : std::vector<uint8_t>{'t', 'w', 'o'};
        field.texts.push_back(t);
    }
    sb::Stack s = DragStack();
    s.cards[0].Add(field);
    Open(s);
    Handle from = 0;
    uint32_t offset = 0;
    ASSERT_TRUE(FindObject(kFieldKind, 40, &from, &offset));
    Handle copy = CopyHandleRange(from, offset, GetNative32(DerefHandle(from) + offset + 12));
    Show(2);
    PasteObject(copy, 1);
    DisposeHandle(copy);
    DataBaseNode* n = LockNode(Node(kFieldKind, 100));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(pgTextSize(n->field.text), 3);
    EXPECT_EQ(n->field.textChanged, 1u);
    UnlockNode(Node(kFieldKind, 100));
    Handle on = 0;
    ASSERT_TRUE(FindObject(kFieldKind, 100, &on, &offset));
    HandleLock l(on);
    const uint8_t* p = l.get() + offset;
    EXPECT_EQ(GetNative16(p + 128 + 2), 2);
    const uint32_t first = GetNative32(p + 128 + 12);
    EXPECT_EQ(GetNative16(p + 128 + first + 2), 0);
}

TEST_F(ObjectEditingTest, RecolouringTakesTheSelectedObjectsColour) {
    Select(21, 15, 15);
    SetObjectColor(3, 1);
    EXPECT_EQ(RecordWord(kGraphicKind, 5, 24), 0);
    SetObjectColor(3, 0);
    EXPECT_EQ(RecordWord(kGraphicKind, 5, 24), 4);
    DataBaseNode* n = LockNode(Node(kGraphicKind, 5));
    EXPECT_EQ(n->graphic.colour, 3);
    UnlockNode(Node(kGraphicKind, 5));
    EXPECT_TRUE(IsStackChanged());
    Select(19, 30, 75);
    SetObjectColor(1, 0);
    EXPECT_EQ(RecordWord(kButtonKind, 8, 66), 2);
    Select(23, 120, 70);
    SetObjectColor(3, 7);
    n = LockNode(Node(kFieldKind, 10));
    const pg_ref pg = n->field.text;
    EXPECT_EQ(n->field.textColour, 3);
    EXPECT_EQ(n->field.textChanged, 1u);
    UnlockNode(Node(kFieldKind, 10));
    pgSetSelection(pg, 0, pgTextSize(pg), 0, 0);
    win::COLORREF colour = 0;
    ASSERT_EQ(GetPgTextColor(pg, &colour), 1);
    EXPECT_EQ(Rgb(colour), kBlueRgb);
}

TEST_F(ObjectEditingTest, TheMenuTextsNameTheSelectedKind) {
    struct Case {
        uint32_t tool;
        int x, y;
        const char* menu;
        int nothing;
        const char* kind;
    } cases[] = {
        {19, 5, 5, "Edit this Object...", 1, ""},
        {19, 30, 75, "Edit this Button...", 0, "button"},
        {21, 15, 15, "Edit This Graphic...", 0, "graphic"},
        {23, 120, 70, "Edit this Text Object...", 0, "text field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        Select(c.tool, c.x, c.y);
        char menu[32] = "", kind[32] = "x";
        EXPECT_EQ(GetEditObjectMenuText(menu, sizeof menu), c.nothing);
        GetSelectedKindName(kind, sizeof kind);
        EXPECT_STREQ(menu, c.menu);
        EXPECT_STREQ(kind, c.kind);
    }
}

TEST_F(ObjectEditingTest, TheSelectedFieldTakesTheTextSettingsForAllItsText) {
    Select(23, 120, 70);
    ASSERT_EQ(GetActiveField(), 0u);
    const int16_t bold = kStyleBold;
    SetFieldAttributes(&bold, 1, 12, 0, 3, 0, 'C');
    DataBaseNode* n = LockNode(Node(kFieldKind, 10));
    const pg_ref pg = n->field.text;
    UnlockNode(Node(kFieldKind, 10));
    pgSetSelection(pg, 0, pgTextSize(pg), 0, 0);
    int16_t face = 0, mask = 0;
    GetPgStyle(pg, &face, &mask);
    EXPECT_EQ(face & kFaceBold, kFaceBold);
    win::COLORREF colour = 0;
    ASSERT_EQ(GetPgTextColor(pg, &colour), 1);
    EXPECT_EQ(Rgb(colour), kBlueRgb);
}

// Print with a field selected prints its text, not the cards.
TEST_F(ObjectEditingTest, PrintWithASelectedFieldPrintsItsText) {
    swtest::TempFolder files;
    setenv("CUPS_SERVER", (files / "no-cups.sock").c_str(), 1);
    if (!win::PrintingUnavailable().empty()) {
        unsetenv("CUPS_SERVER");
        GTEST_SKIP() << win::PrintingUnavailable();
    }
    Select(23, 120, 70);
    const size_t before = win::headless::DialogLog().size();
    DoMenuCommand(window_, 108, 0);
    const std::vector<std::string> log(win::headless::DialogLog().begin() + long(before),
                                       win::headless::DialogLog().end());
    unsetenv("CUPS_SERVER");
    EXPECT_NE(std::find(log.begin(), log.end(), "PRINTER_PRINT"), log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), "PRINT_SKX"), log.end());
}

}  // namespace
