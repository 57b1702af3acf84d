#include "display/graphic_pictures.h"

#include "display/dib_card.h"

#include "display/card_picture.h"
#include "display/compression.h"
#include "display/dib.h"
#include "display/graphic_objects.h"
#include "display/graphic_record.h"
#include "display/packbits.h"
#include "display/show_card.h"
#include "document/colour_tables.h"
#include "document/object_record.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"

#include <cstring>
#include <vector>

// From offset 80 to the mask block, or to the data after it and the pad byte.
bool GraphicPictureExtent(const uint8_t* record, uint32_t* length) {
    uint32_t recordLength = GetNative32(record + object_record::kLength);
    uint32_t offset = 0, maskLength = 0;
    uint32_t end = 0;
    if (FindGraphicMaskBlock(record, &offset, &maskLength)) {
        end = offset;
    } else {
        uint64_t after = uint64_t(GetNative32(record + graphic_record::kAfterMaskLength)) +
                         ((GetNative16(record + object_record::kFlags) & object_record::kFlagPad) ? 1 : 0) +
                         uint64_t(GetNative32(record + graphic_record::kMaskLength));
        if (after > recordLength) return false;
        end = uint32_t(recordLength - after);
    }
    if (end < graphic_record::kPicture) return false;
    *length = end - graphic_record::kPicture;
    return true;
}

namespace {

// Pictures up to this many pixel bytes are tried before a bitmap is made.
constexpr uint64_t kTrialImage = 1u << 16;

int DecodeGraphicPicture(uint8_t* dib, const uint8_t* record, uint32_t length) {
    const uint8_t* source = record + graphic_record::kPicture;
    return (GetNative16(record + graphic_record::kPictureFlags) & graphic_record::kPictureRows)
               ? DecompressDIBRows(dib, source, length)
               : UnpackBitsToDIB(dib, source, length);
}

// The picture's size and depth and its stored bytes; false when they give
// no picture.
struct GraphicShape {
    int32_t width = 0, height = 0;
    int depth = 0;
    uint32_t length = 0;
    uint64_t image = 0;
};

bool ShapeOf(const uint8_t* record, GraphicShape* g) {
    g->width = int16_t(GetNative16(record + graphic_record::kBounds + 4));
    g->height = int16_t(GetNative16(record + graphic_record::kBounds + 6));
    g->depth = GetNative16(record + graphic_record::kDepth);
    if (g->width <= 0 || g->height <= 0 || !GraphicPictureExtent(record, &g->length)) return false;
    const int d = g->depth;
    if (d != 1 && d != 2 && d != 4 && d != 8 && d != 16 && d != 24 && d != 32) return false;
    g->image = uint64_t(DIBRowBytes(d, g->width)) * uint64_t(g->height);
    return true;
}

// A small picture is decoded into zeroed bytes kept between calls (header,
// the largest colour table, pixels and room past them): 0, or -1 when it
// does not decode.
std::vector<uint8_t> gTrial;

int TryDecode(const uint8_t* record, const GraphicShape& g) {
    gTrial.assign(size_t(40 + 1024 + g.image + 16), 0);
    WriteDIBHeader(gTrial.data(), g.width, g.height, g.depth, uint32_t(g.image));
    return DecodeGraphicPicture(gTrial.data(), record, g.length);
}

}  // namespace

bool GraphicPictureMayDecode(const uint8_t* record, uint32_t room) {
    if (room < graphic_record::kHeadSize) return false;
    const uint32_t length = GetNative32(record + object_record::kLength);
    if (length < graphic_record::kHeadSize || length > room) return false;
    GraphicShape g;
    if (!ShapeOf(record, &g)) return false;
    return g.image > kTrialImage || TryDecode(record, g) == 0;
}

DIBHandle GraphicToDIB(const uint8_t* record, Handle card) {
    GraphicShape g;
    if (!ShapeOf(record, &g)) return 0;
    const int depth = g.depth;
    const uint32_t length = g.length;
    win::RECT r{0, 0, g.width, g.height};
    // One that does not decode costs no bitmap; one that does has its pixels
    // moved into its own.
    const bool tried = g.image <= kTrialImage;
    if (tried && TryDecode(record, g) != 0) return 0;
    DIBHandle dib = NewDIB(&r, depth);
    if (!dib) return 0;
    int decoded = -1;
    {
        HandleLock l(dib);
        uint8_t* p = l.get();
        if (tried) {
            uint8_t* bits = DIBBits(p);
            size_t room = GetHandlSize(dib) - size_t(bits - p);
            if (DIBBits(gTrial.data()) + room <= gTrial.data() + gTrial.size()) {
                std::memcpy(bits, DIBBits(gTrial.data()), room);
                decoded = 0;
            }
        } else {
            decoded = DecodeGraphicPicture(p, record, length);
        }
        // The colours go in only for a picture that decoded: the decoders
        // write the pixels alone.
        if (decoded == 0) {
            if (depth <= 8) SetDIBIndexColors(p);
            SetDIBCardColors(card, p);
        }
    }
    if (decoded != 0) {
        DisposeHandle(dib);
        return 0;
    }
    return dib;
}
