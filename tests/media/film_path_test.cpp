// Films, Paths and layers rebuilt from stored data: frames drawn by kind,
// deltas applied in order, mirroring, damaged forms refused, point lookups,
// layer chains, and our flatten of an unflattened sprite keeping every
// stored field.
#include <gtest/gtest.h>

#include <cstring>

#include "media/film.h"
#include "media/offscreen.h"
#include "media/path_layer.h"
#include "media/sprite.h"
#include "media/sprite_fixture.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "support/handle_fixture.h"

namespace sb = sprite_builder;
namespace fr = film_record;
using namespace sprite_test;

namespace {

// The Film is rebuilt in place in its handle. A refused one is disposed of here and gives 0, so a
// caller owns a handle, and must call DisposeFilm, only when the result is not 0.
Handle Unflattened(const sb::Bytes& film) {
    Handle h = ToHandle(film);
    if (UnflattenFilm(h) != 0) {
        DisposeFilm(h);
        return 0;
    }
    return h;
}

class FilmTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        StartCard(GetParam());
        // The target is made alike for both parameters, so only the card started above differs
        // between the two runs.
        win::RECT size{0, 0, 16, 16};
        ASSERT_EQ(NewOffscreen(&target_, &size, 32, 1), 0);
        SetOffscreen(&target_);
    }
    void TearDown() override {
        // The target is released before the base class tears down what was set up ahead of it.
        DisposeOffscreen(&target_);
        SpriteTest::TearDown();
    }
    // Draws the frame at (0, 0) of the target; its pixel (x, y) after.
    uint32_t Drawn(Handle film, uint32_t frame, int x = 0, int y = 0) {
        win::RECT source;
        GetFilmFrameRect(film, frame, &source);
        // Same size as the source rectangle, so nothing is scaled and pixel (x, y) of the target
        // is pixel (x, y) of the frame.
        win::RECT destination{0, 0, source.right - source.left, source.bottom - source.top};
        // The Film stays locked while it is drawn. The result is looked at only after the unlock,
        // so a refused frame does not leave it locked.
        LockFilm(film);
        int result = DrawFilmFrame(film, frame, &target_, &source, &destination, 0, 1);
        UnlockFilm(film);
        // Marks a draw that failed, in place of a colour; the test of a bad delta looks for it.
        if (result != 0) return 0xDEAD;
        return Rgb(win::testing::SurfaceColor(target_.bitmap, x, y));
    }
    Offscreen target_;
};

TEST_P(FilmTest, FramesOfOnePictureAreItsRectangles) {
    Handle film = Unflattened(BoxFilm({kRed, kGreen, kBlue}, 4, 4));
    ASSERT_NE(film, 0u);
    // Three frames, but the size below counts four entries: a Film holds one entry more than it
    // has frames.
    EXPECT_EQ(GetFilmFrameCount(film), 3u);
    // The handle keeps the head and entries only: the pictures are its own now.
    EXPECT_EQ(GetHandlSize(film), fr::kFrames + 4 * fr::kFrameSize);
    // Drawn in the order 2, 0, 1, since a rectangle of one picture needs no earlier frame, unlike
    // the deltas further down.
    EXPECT_EQ(Drawn(film, 2), kColour[kBlue]);
    EXPECT_EQ(Drawn(film, 0), kColour[kRed]);
    EXPECT_EQ(Drawn(film, 1, 3, 3), kColour[kGreen]);
    EXPECT_EQ(HandleField32(film, fr::kSecondPicture), 0u);  // block 2 of length 0: no second picture
    EXPECT_EQ(PrepareFilmMirror(film, 1, 0), 0);
    DisposeFilm(film);
}

// A kind 2 Film of a red 4 x 4 first frame; frame 1 paints (0, 0) green and
// frame 2 paints (1, 0) blue, as 32-bit deltas of two words each.
sb::Bytes DeltaFilm(uint32_t badOffset = 0) {
    sb::Film f;
    f.kind = 2;
    for (int i = 0; i < 3; ++i) f.frames.push_back({{0, 0, 4, 4}});
    f.block1 = sb::PixPak(4, 4, 32, sb::Rows(4, 4, 32, [](int, int) { return 0xFF0000u; }));
    // Each pair is a byte offset and a 16-bit word, high half of the pixel first. Words 0x0000 and
    // 0xFF00 at offsets 0 and 2 make pixel (0, 0) 0x0000FF00, green.
    sb::Bytes one = sb::Delta({{0, 0x0000}, {2, 0xFF00}});
    // Pixel (1, 0) starts at byte 4, so the words at 4 and 6 make it 0x000000FF, blue. A badOffset
    // other than 0 moves both words there; 0 keeps the good place.
    sb::Bytes two = sb::Delta({{badOffset ? badOffset : 4, 0x0000}, {badOffset ? badOffset + 2 : 6, 0x00FF}});
    // Delta offsets count from the start of block 2, where the two deltas lie end to end. Frame 0
    // gets none, as it is the picture in block 1.
    f.frames[1].deltaOffset = 0;
    f.frames[1].deltaLength = uint32_t(one.size());
    f.frames[2].deltaOffset = uint32_t(one.size());
    f.frames[2].deltaLength = uint32_t(two.size());
    f.block2 = one;
    f.block2.insert(f.block2.end(), two.begin(), two.end());
    return sb::BuildFilm(f);
}

TEST_P(FilmTest, DeltaFramesApplyInOrderFromTheFirst) {
    Handle film = Unflattened(DeltaFilm());
    ASSERT_NE(film, 0u);
    // The order of these draws matters. The Film keeps one working picture and writes each delta
    // into it, so what a frame shows depends on the frames drawn before it.
    EXPECT_EQ(Drawn(film, 0), 0xFF0000u);
    EXPECT_EQ(Drawn(film, 1), 0x00FF00u);
    EXPECT_EQ(Drawn(film, 2, 1, 0), 0x0000FFu);
    EXPECT_EQ(Drawn(film, 2, 0, 0), 0x00FF00u);  // frame 1's change stays
    // Frame 0 decodes the first picture again; frame 2 after it lacks frame 1's.
    EXPECT_EQ(Drawn(film, 0), 0xFF0000u);
    EXPECT_EQ(Drawn(film, 2, 0, 0), 0xFF0000u);
    EXPECT_EQ(Drawn(film, 2, 1, 0), 0x0000FFu);
    EXPECT_EQ(PrepareFilmMirror(film, 1, 0), 1);
    DisposeFilm(film);
}

TEST_P(FilmTest, ADeltaWritingOutsideThePictureRefusesItsFrame) {
    // 4 x 4 at 32 bits: Macintosh rows of 64 bytes, 256 in all.
    Handle film = Unflattened(DeltaFilm(256));
    // The Film itself is accepted, and its first frame still draws. Offset 256 is the first byte
    // past 0 to 255, and it is refused when the delta is applied.
    ASSERT_NE(film, 0u);
    EXPECT_EQ(Drawn(film, 0), 0xFF0000u);
    EXPECT_EQ(Drawn(film, 2), 0xDEADu);
    DisposeFilm(film);
}

TEST_P(FilmTest, MirroringIsForKindZeroOnly) {
    sb::Film f;
    // The Film is otherwise a plain picture with one frame, so the refusal below comes from the
    // kind and not from deltas.
    f.kind = 1;
    f.frames.push_back({{0, 0, 4, 4}});
    f.block1 = sb::PixPak(4, 4, 32, sb::Rows(4, 4, 32, [](int, int) { return 0xFF0000u; }));
    Handle film = Unflattened(sb::BuildFilm(f));
    ASSERT_NE(film, 0u);
    EXPECT_EQ(PrepareFilmMirror(film, 1, 1), 1);
    DisposeFilm(film);
}

TEST_P(FilmTest, AKeptMirrorTradesPlacesWithThePicture) {
    sb::Film f;
    f.keepMirror = 1;
    f.frames.push_back({{0, 0, 4, 1}});
    // One row with red at the left end and blue in the other three pixels; mirrored, the red must
    // turn up at x = 3.
    f.block1 = sb::PixPak(4, 1, 32, sb::Rows(4, 1, 32, [](int x, int) { return x == 0 ? 0xFF0000u : 0x0000FFu; }));
    Handle film = Unflattened(sb::BuildFilm(f));
    // Preparing only makes the mirror available: the Film still draws the right way round until it
    // is toggled.
    ASSERT_EQ(PrepareFilmMirror(film, 1, 0), 0);
    EXPECT_EQ(IsFilmMirrored(film), 0);
    EXPECT_EQ(Drawn(film, 0, 0, 0), 0xFF0000u);
    ToggleFilmMirror(film, 0);
    EXPECT_EQ(IsFilmMirrored(film), 1);
    EXPECT_EQ(Drawn(film, 0, 0, 0), 0x0000FFu);
    EXPECT_EQ(Drawn(film, 0, 3, 0), 0xFF0000u);
    // The second argument is 0 in the first toggle and 1 in this one; the picture changes sides
    // with either value.
    ToggleFilmMirror(film, 1);
    EXPECT_EQ(Drawn(film, 0, 0, 0), 0xFF0000u);
    DisposeFilm(film);
}

TEST_P(FilmTest, DamagedFilmsAreRefusedAndLeaveNothing) {
    struct Damage {
        const char* what;
        std::function<void(sb::Film&)> apply;
    };
    // An 8 by 4 picture that the two 4 by 4 frames below divide between them. Each case then
    // spoils one thing in this sound Film, so the refusal can be laid to that change.
    auto red = sb::PixPak(8, 4, 32, sb::Rows(8, 4, 32, [](int, int) { return 0xFF0000u; }));
    // The huge count matters apart from the count that is one too many: multiplied by the entry
    // size it no longer fits in 32 bits, so a size check must not wrap round.
    const Damage cases[] = {
        {"count past the entries", [](sb::Film& f) { f.countAdjust = 1; }},
        {"huge count", [](sb::Film& f) { f.countAdjust = 0x7FFFFFFF; }},
        {"no frames", [](sb::Film& f) { f.frames.clear(); }},
        {"kind 3", [](sb::Film& f) { f.kind = 3; }},
        {"frame outside the picture",
         [](sb::Film& f) {
             // The right edge is 9 in a picture 8 wide; 8 would still fit, as the edge itself is
             // not part of the rectangle.
             f.frames[1].rect = {4, 0, 9, 4};
         }},
        {"empty frame",
         [](sb::Film& f) {
             // Left equals right, so the width is 0 although the height is 2.
             f.frames[0].rect = {2, 2, 2, 4};
         }},
        {"damaged picture", [](sb::Film& f) { f.block1[15] = 3; }},
        {"no picture", [](sb::Film& f) { f.block1.clear(); }},
        {"delta past its block", [](sb::Film& f) { f.kind = 2, f.frames[1].deltaLength = 8; }},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        sb::Film f;
        f.frames = {{{0, 0, 4, 4}}, {{4, 0, 8, 4}}};
        f.block1 = red;
        d.apply(f);
        // Counted before the handle is made. The same count after DisposeFilm shows that pictures
        // built before the refusal were released as well.
        uint32_t handles = HandleCount();
        Handle h = ToHandle(sb::BuildFilm(f));
        EXPECT_NE(UnflattenFilm(h), 0);
        DisposeFilm(h);
        EXPECT_EQ(HandleCount(), handles);
    }
    // Stored runtime fields name nothing: a refused Film disposes no one else's handle.
    Handle bystander = NewHandle(8);
    for (const char* tag : {"Film", "Flim"}) {
        SCOPED_TRACE(tag);
        sb::Film g;
        g.frames = {{{0, 0, 4, 4}}};
        g.block1 = red;
        g.block1[15] = 3;
        sb::Bytes stored = sb::BuildFilm(g);
        // After the tag, the four picture fields are given the number of a live handle, in native
        // order as a running Film would hold them. Code that believed them would dispose of the
        // bystander.
        std::memcpy(stored.data(), tag, 4);
        for (uint32_t o : {fr::kMainPicture, fr::kMirrorPicture, fr::kSecondPicture, fr::kMaskPicture})
            PutNative32(stored.data() + o, bystander);
        Handle h = ToHandle(stored);
        EXPECT_NE(UnflattenFilm(h), 0);
        DisposeFilm(h);
        EXPECT_TRUE(IsHandleValid(bystander));
    }
    DisposeHandle(bystander);
    // Stored lengths that reach past the Film.
    sb::Film f;
    f.frames = {{{0, 0, 4, 4}}};
    f.block1 = red;
    sb::Bytes bytes = sb::BuildFilm(f);
    // The first block length starts at 166, high byte first, so 166 + 3 is its lowest byte; one
    // more claims a byte that is not there.
    bytes[166 + 3] = uint8_t(bytes[166 + 3] + 1);
    Handle h = ToHandle(bytes);
    EXPECT_NE(UnflattenFilm(h), 0);
    DisposeFilm(h);
}

// Every FilmTest runs twice, with 8 and with 32 handed to StartCard.
INSTANTIATE_TEST_SUITE_P(Depths, FilmTest, ::testing::Values(8, 32));

// A fresh handle table for each, given back at the end.
using Paths = HandleTest;
using Layers = HandleTest;
using Authoring = HandleTest;

TEST_F(Paths, UnflattenKeepsTheStoredCountAndRefusesOneItCannotHold) {
    sb::Bytes bytes = sb::BuildPath({{1, 2, 3, 40}, {-5, 6, 0, 70}});
    // A point takes 28 bytes, so this leaves room for exactly one more than the count of 2.
    bytes.resize(bytes.size() + 28, 0xAB);  // room past the count stays as stored
    Handle path = ToHandle(bytes);
    ASSERT_EQ(UnflattenPath(path), 0);
    EXPECT_EQ(GetPathPointCount(path), 2u);
    uint8_t* p = LockPath(path);
    EXPECT_EQ(GetPathPointDelay(p, 1), 70u);
    EXPECT_EQ(GetPathPointDelay(p, 2), 0u);  // no such point
    uint8_t* point = nullptr;
    ASSERT_EQ(GetPathPointAddress(p, 1, &point), 0);
    // Coordinates are 16 bits wide and read as unsigned, so the cast is needed to get -5 back
    // instead of 65531.
    EXPECT_EQ(int16_t(GetNative16(point)), -5);
    // Points begin at byte 110, so 110 + 2 * 28 = 166 is the first byte of the spare room.
    EXPECT_EQ(p[110 + 2 * 28], 0xAB);
    UnlockPath(path);
    uint32_t found = 99;
    EXPECT_EQ(FindPathPointNear(path, {1, 2}, 0, &found), 0);  // strict: tolerance 0 never matches
    // (-4, 7) is 1 away from the second point (-5, 6) on each axis, under the tolerance of 2, and
    // 5 away from the first.
    EXPECT_EQ(FindPathPointNear(path, {-4, 7}, 2, &found), 1);
    EXPECT_EQ(found, 1u);
    // Both ends count: 40 + 70 = 110.
    EXPECT_EQ(SumPathDelays(path, 0, 1), 110u);
    DisposePath(path);

    // Each value makes the stored count claim more points than the two present. 0x40000000 * 28 is
    // a multiple of 2^32, so a size worked out in 32 bits would wrap to the true one and let the
    // Path through.
    for (int64_t adjust : {1, 3, 0x40000000}) {
        Handle bad = ToHandle(sb::BuildPath({{1, 2}, {3, 4}}, adjust));
        EXPECT_EQ(UnflattenPath(bad), -1) << adjust;
        DisposeHandle(bad);
    }
    // 60 bytes end before byte 110, where the points start, so even the head is incomplete.
    Handle tiny = ToHandle(sb::Bytes(60, 0));
    EXPECT_EQ(UnflattenPath(tiny), -1);
    DisposeHandle(tiny);
}

TEST_F(Layers, ExchangesKeepFirstAndLastRight) {
    Handle a, b, c;
    for (Handle* s : {&a, &b, &c}) ASSERT_EQ(NewSprite(s), 0);
    // Passing 0 asks for the first sprite and getting 0 back ends the walk, so the list shows the
    // forward links as they stand.
    auto order = [](Handle layer) {
        std::vector<Handle> v;
        for (Handle s = NextLayerSprite(layer, 0); s; s = NextLayerSprite(layer, s)) v.push_back(s);
        return v;
    };
    Handle layer = 0;
    ASSERT_EQ(NewLayer(&layer, 4), 0);
    EXPECT_TRUE(IsLayerEmpty(layer));
    for (Handle s : {a, b, c}) AppendLayerSprite(layer, s);
    EXPECT_EQ(CountLayerSprites(layer), 3);
    // b and c are neighbours, so their links point at each other, and c is the last: the swap has
    // to mend both the links and the layer's kLast.
    SwapLayerSprites(layer, b, c);
    EXPECT_EQ(order(layer), (std::vector<Handle>{a, c, b}));
    EXPECT_EQ(HandleField32(layer, layer_record::kLast), b);
    SwapLayerSprites(layer, b, c);
    // The layer is a, b, c again. Now the two ends trade places around b, so kFirst and kLast
    // change in one call.
    SwapLayerSprites(layer, a, c);
    EXPECT_EQ(order(layer), (std::vector<Handle>{c, b, a}));
    EXPECT_EQ(HandleField32(layer, layer_record::kFirst), c);
    EXPECT_EQ(HandleField32(layer, layer_record::kLast), a);
    SetSprite32(b, sprite_record::kKeyValue, 9);
    EXPECT_EQ(FindLayerSpriteBack(layer, 0, sprite_record::kSprt, 9), b);
    // c is now the first, so searching backwards from it finds nothing, although b after it has
    // the value.
    EXPECT_EQ(FindLayerSpriteBack(layer, c, sprite_record::kSprt, 9), 0u);
    RemoveLayerSprite(layer, b);
    EXPECT_EQ(order(layer), (std::vector<Handle>{c, a}));
    // The removed sprite's own link is cleared too, so it no longer leads into the layer.
    EXPECT_EQ(Sprite32(b, sprite_record::kNextInLayer), 0u);
    RemoveAllLayerSprites(layer);
    EXPECT_TRUE(IsLayerEmpty(layer));
    EXPECT_EQ(HandleField32(layer, layer_record::kLast), 0u);
    // Emptying and disposing of the layer leaves the sprites alive; each is disposed of separately
    // below.
    DisposeLayer(layer);
    for (Handle s : {a, b, c}) DisposeSprite(s);
}

// Stored bytes of a rebuilt sprite, flattened again by our code.
sb::Bytes RoundTrip(const sb::Bytes& stored) {
    Handle h = ToHandle(stored);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return one.
    EXPECT_EQ(UnflattenSprite(h), 0);
    EXPECT_EQ(FlattenSprite(h), 0);
    // Flattening works in the same handle, so its bytes are copied out before the handle is
    // disposed of.
    sb::Bytes out(HLock(h), HLock(h) + GetHandlSize(h));
    DisposeHandle(h);
    return out;
}

class RoundTripTest : public SpriteTest {};

TEST_P(RoundTripTest, OurFlattenOfAnUnflattenedSpriteKeepsEveryStoredField) {
    StartCard(GetParam());
    sb::Sprite s = PathSprite({{10, 12, 3, 40}, {30, 20, 0, 55}}, 100, BoxFilm({kRed, kBlue}, 4, 4));
    // Five bytes, an odd length: the Path then starts at the odd offset 605, and the check for an
    // even total size has something to prove.
    s.blockA = {1, 2, 3, 4, 5};
    s.U8(sb::field::kShowOnCard, 1).U16(sb::field::kLayerMode, 3).U16(sb::field::kLayerNumber, 7);
    s.U32(sb::field::kFrameInterval, 33).U16(sb::field::kTurnOtherwise, 180).U32(104, 0x01020304);
    // Some fields are set by bare offset. A distinct value other than 0 in each shows up when a
    // field is dropped or moved.
    s.U16(80, 0xBEEF).U8(79, 0x77).U32(536, 0xCAFEF00D);
    s.dest = {3, 4, 7, 8};
    sb::Bytes stored = sb::BuildSprite(s);
    sb::Bytes again = RoundTrip(stored);
    // The loops below index the result directly, so a short one must stop the test here.
    ASSERT_GE(again.size(), 600u);
    // The record, but for the stored lengths of the re-packed Film.
    for (size_t i = 0; i < 600; ++i) {
        // Bytes 4 to 7 hold the total length, checked against the real size below, and 460 to 463
        // the Film's length. Both may change when the pictures are packed again.
        if ((i >= 4 && i < 8) || (i >= 460 && i < 464)) continue;
        EXPECT_EQ(again[i], stored[i]) << "record byte " << i;
    }
    EXPECT_EQ(GetBE32(again.data() + 4), again.size());
    EXPECT_EQ(again.size() % 2, 0u);
    // Block A and the Path byte for byte.
    size_t pathAt = 600 + s.blockA.size();
    EXPECT_EQ(sb::Bytes(again.begin() + 600, again.begin() + long(pathAt)), s.blockA);
    sb::Bytes path(again.begin() + long(pathAt), again.begin() + long(pathAt + s.path.size()));
    // The Path's second rectangle takes the sprite's key bytes when rebuilt.
    for (size_t i = 0; i < path.size(); ++i) {
        if (i >= 18 && i < 26) continue;
        EXPECT_EQ(path[i], s.path[i]) << "path byte " << i;
    }
    // The Film's head and entries, but for its block lengths and that rectangle.
    size_t filmAt = pathAt + s.path.size();
    // Two frames and the one extra entry: 242 + 3 * 120 = 602 bytes. The picture blocks after them
    // are not compared, since packing again may give other bytes for the same pixels.
    size_t entries = 242 + 3 * 120;
    for (size_t i = 0; i < entries; ++i) {
        if ((i >= 18 && i < 26) || (i >= 166 && i < 178)) continue;
        EXPECT_EQ(again[filmAt + i], s.film[i]) << "film byte " << i;
    }
    // And it starts again, drawing the same frames.
    EXPECT_EQ(RoundTrip(again).size(), again.size());
}

INSTANTIATE_TEST_SUITE_P(Depths, RoundTripTest, ::testing::Values(8, 32));

TEST_F(Authoring, NewPartsFlattenIntoAStartableSprite) {
    Handle sprite = 0, path = 0;
    ASSERT_EQ(NewSprite(&sprite), 0);
    win::RECT r{0, 0, 8, 8};
    ASSERT_EQ(NewPath(&path, 0, &r, &r), 0);
    Handle points = ToHandle(sb::Bytes(2 * 28, 0));
    // The points are copied into the Path: the handle stays with the test, which disposes of it at
    // the end.
    ASSERT_EQ(InsertPathPoints(path, points, 0), 0);
    EXPECT_EQ(GetPathPointCount(path), 2u);
    SetSpritePath(sprite, path);
    EXPECT_EQ(Sprite16(sprite, sprite_record::kAnimationKind), 2);  // points but no frames
    // The test sets no interval, so 41 is what a new sprite with a Path gets by itself.
    EXPECT_EQ(Sprite32(sprite, sprite_record::kPathInterval), 41u);
    ASSERT_EQ(FlattenSprite(sprite), 0);
    uint8_t* p = HLock(sprite);
    EXPECT_EQ(GetBE32(p), sprite_record::kSprt);
    // There is no block A and no Film, so everything after the 600-byte record is the Path, and
    // its stored length must equal the rest of the handle.
    EXPECT_EQ(GetBE32(p + 456), GetHandlSize(sprite) - 600);
    // The Path's count lies at 106, just ahead of the points at 110, and is big-endian in the
    // flattened form.
    EXPECT_EQ(GetBE32(p + 600 + 106), 2u);
    HUnlock(sprite);
    ASSERT_EQ(UnflattenSprite(sprite), 0);
    // The Path is looked up through the sprite, since the handle in path need not outlive the
    // flattening.
    EXPECT_EQ(GetPathPointCount(Sprite32(sprite, sprite_record::kPathHandle)), 2u);
    DisposeSprite(sprite);
    DisposeHandle(points);
}

}  // namespace
