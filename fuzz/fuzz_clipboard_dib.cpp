// Any bytes as a picture another program put on the clipboard: as a packed
// DIB, the check either refuses it or every part it names lies inside the
// block and the bitmap made from it has its size; as a BMP file, the DIB
// inside it goes the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "player_window.h"
#include "objects/clipboard.h"
#include "platform/win/controls/clipboard_images.h"
#include "platform/win/drawing/gdi.h"

namespace {

void Take(const uint8_t* data, size_t size) {
    ClipboardDIB d;
    const int checked = CheckClipboardDIB(data, size, &d);
    win::HBITMAP bitmap = DIBToBitmap(data, size);
    if (checked != 0) {
        if (bitmap) std::abort();
        return;
    }
    const uint64_t rows = uint64_t(d.height < 0 ? -int64_t(d.height) : d.height);
    if (d.bitsOffset + uint64_t(d.rowBytes) * rows > size || d.tableOffset > d.bitsOffset) std::abort();
    if (!bitmap) return;
    win::BITMAP bm;
    if (!win::GetObject(bitmap, sizeof bm, &bm) || bm.bmWidth != d.width || uint64_t(bm.bmHeight) != rows) std::abort();
    win::DeleteObject(bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::MakePlayerWindow("FuzzClipboard", 64, 64);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Take(data, size);
    std::string dib;
    if (win::clipboard_images::BmpToDIB(data, size, &dib))
        Take(reinterpret_cast<const uint8_t*>(dib.data()), dib.size());
    return 0;
}
