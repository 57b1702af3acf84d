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
#include "platform/win/gdi.h"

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

}  // namespace

DIBHandle GraphicToDIB(const uint8_t* record, Handle card) {
    int32_t width = int16_t(GetNative16(record + graphic_record::kBounds + 4));
    int32_t height = int16_t(GetNative16(record + graphic_record::kBounds + 6));
    int depth = GetNative16(record + graphic_record::kDepth);
    uint32_t length = 0;
    if (width <= 0 || height <= 0 || !GraphicPictureExtent(record, &length)) return 0;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return 0;
    win::RECT r{0, 0, width, height};
    const uint64_t image = uint64_t(DIBRowBytes(depth, width)) * uint64_t(height);
    // A small picture is decoded first into zeroed bytes kept between calls
    // (header, the largest colour table, pixels and room past them), so that
    // one that does not decode costs no bitmap; one that does has its pixels
    // moved into its own.
    static std::vector<uint8_t> trial;
    const bool tried = image <= kTrialImage;
    if (tried) {
        trial.assign(size_t(40 + 1024 + image + 16), 0);
        WriteDIBHeader(trial.data(), width, height, depth, uint32_t(image));
        if (DecodeGraphicPicture(trial.data(), record, length) != 0) return 0;
    }
    DIBHandle dib = NewDIB(&r, depth);
    if (!dib) return 0;
    int decoded = -1;
    {
        HandleLock l(dib);
        uint8_t* p = l.get();
        if (tried) {
            uint8_t* bits = DIBBits(p);
            size_t room = GetHandlSize(dib) - size_t(bits - p);
            if (DIBBits(trial.data()) + room <= trial.data() + trial.size()) {
                std::memcpy(bits, DIBBits(trial.data()), room);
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

