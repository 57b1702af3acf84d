// The drawing half of the platform: device contexts, bitmaps and
// device-independent bitmaps, raster operations, pens, brushes, shapes,
// palettes with a modelled system palette, regions and clipping, fonts and
// text. Every object is a 32-bit id (HDC, HBITMAP, ...); 0 is "none".
//
// Pixels are held in surfaces of 1, 4, 8, 16, 24 or 32 bits. Device bitmaps
// (CreateBitmap, CreateCompatibleBitmap) have the display's depth or one bit;
// at 8 bits their pixel values are system palette indices, as on a palette
// display. 16-bit pixels are 5-5-5 (bits 10-14 red), and a 5-bit channel
// reads back as (n << 3) | (n >> 2), so black and white stay exact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/win_types.h"

namespace win {

using HRGN_COMBINE = int;

// ---- Display --------------------------------------------------------------

// The display's depth: 8, 16, 24 or 32 bits (32 at start). Changing it
// resets the system palette; bitmaps already made keep their depth.
void SetDisplayDepth(int bitsPerPixel);
int GetDisplayDepth();
// The screen's size in pixels (1024 x 768 at start): HORZRES and VERTRES.
void SetDisplaySize(int width, int height);
void GetDisplaySize(int* width, int* height);

// GetDeviceCaps indices.
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMBRUSHES = 16;
constexpr int NUMPENS = 18;
constexpr int NUMFONTS = 22;
constexpr int NUMCOLORS = 24;
constexpr int TECHNOLOGY = 2;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int NUMRESERVED = 106;
constexpr int COLORRES = 108;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;
constexpr int RC_BITBLT = 0x0001;
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_DIBTODEV = 0x0200;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_STRETCHDIB = 0x2000;
int GetDeviceCaps(HDC hdc, int index);

// ---- Device contexts ------------------------------------------------------

// A window's DC draws on a surface kept per window at the display depth and
// of the window's client size; GetDC(0) is the screen. Each GetDC starts
// with default attributes. The surface lives until ReleaseWindowSurface.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
// A DC of a device: "DISPLAY" draws on the screen, as GetDC(0); 0 for any
// other driver. Freed with DeleteDC. While any DC on the screen lives, the
// screen holds the picture of the visible windows that the first one took.
HDC CreateDC(const char* driver, const char* device, const char* output, const void* init);
constexpr DWORD DCX_WINDOW = 0x0001;
constexpr DWORD DCX_CACHE = 0x0002;
constexpr DWORD DCX_CLIPCHILDREN = 0x0008;
constexpr DWORD DCX_CLIPSIBLINGS = 0x0010;
constexpr DWORD DCX_PARENTCLIP = 0x0020;
constexpr DWORD DCX_EXCLUDERGN = 0x0040;
constexpr DWORD DCX_INTERSECTRGN = 0x0080;
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
int ReleaseDC(HWND hwnd, HDC hdc);
HWND WindowFromDC(HDC hdc);
// For the window core: forget a destroyed window's surface.
void ReleaseWindowSurface(HWND hwnd);
// For the desktop backend: the window's pixels as 0x00RRGGBB, row by row
// from the top; false when the window has no surface yet.
bool CopyWindowPixels(HWND hwnd, std::vector<uint32_t>* rgb, int* width, int* height);

HDC CreateCompatibleDC(HDC hdc);
// A printer's page: a DC drawing on a white 32-bit raster of its own,
// width x height pixels at dpiX x dpiY, that answers GetDeviceCaps as a
// printer of that page does (DT_RASPRINTER, HORZRES and VERTRES the page,
// LOGPIXELSX and LOGPIXELSY its resolution). DeleteDC frees the raster and
// calls deleted first. 0 when the raster cannot be had.
HDC CreatePageDC(int width, int height, int dpiX, int dpiY, void (*deleted)(HDC));
// The raster of a page DC: rows top-down of 0x00RRGGBB words (the top byte
// undefined), stride bytes apart. False for any other DC.
struct PagePixels {
    const uint8_t* bits = nullptr;
    size_t stride = 0;
    int width = 0;
    int height = 0;
};
bool GetPagePixels(HDC hdc, PagePixels* out);
// Paints the whole page white again.
BOOL ClearPage(HDC hdc);
// An information context of a device: "DISPLAY" answers GetDeviceCaps as
// the screen does; 0 for any other driver. Freed with DeleteDC.
HDC CreateIC(const char* driver, const char* device, const char* output, const void* init);
BOOL DeleteDC(HDC hdc);
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved);

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
constexpr UINT OBJ_PEN = 1;
constexpr UINT OBJ_BRUSH = 2;
constexpr UINT OBJ_DC = 3;
constexpr UINT OBJ_PAL = 5;
constexpr UINT OBJ_FONT = 6;
constexpr UINT OBJ_BITMAP = 7;
constexpr UINT OBJ_REGION = 8;
constexpr UINT OBJ_MEMDC = 10;
DWORD GetObjectType(HGDIOBJ object);

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);

constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;
int SetROP2(HDC hdc, int mode);
int GetROP2(HDC hdc);

constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
constexpr int STRETCH_ORSCANS = WHITEONBLACK;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
constexpr int STRETCH_HALFTONE = HALFTONE;
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);

constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);

constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);

// MM_TEXT: logical = device - viewport origin + window origin. MM_TWIPS:
// twentieths of a point at 96 pixels an inch (15 to a pixel), y upwards;
// positions and font heights are converted, text measures answer in twips.
constexpr int MM_TEXT = 1;
constexpr int MM_TWIPS = 6;
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL GetViewportOrgEx(HDC hdc, POINT* out);
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* old);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL GetWindowOrgEx(HDC hdc, POINT* out);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL LPtoDP(HDC hdc, POINT* points, int count);
BOOL DPtoLP(HDC hdc, POINT* points, int count);

// ---- Bitmaps ---------------------------------------------------------------

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;  // 16-bit aligned rows for device bitmaps
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 0;
    void* bmBits = nullptr;  // the pixels of a DIB section, else null
};

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3] = {0, 0, 0};
    HANDLE dshSection = 0;
    DWORD dsOffset = 0;
};

// A device-independent bitmap's header and colour table. With
// DIB_PAL_COLORS the table is bmiIndices (indices into the DC's palette),
// else bmiColors. In memory only; packed DIB bytes are read and written by
// ReadBitmapInfo and WriteBitmapInfo.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
    WORD bmiIndices[256] = {};
};

constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;
constexpr DWORD CBM_INIT = 4;

// Colour table entries of a header: biClrUsed when set (at most 256), else
// 2^bpp at 8 bits and less, else 0.
UINT DIBColorCount(const BITMAPINFOHEADER& header);
// ((bpp x width + 31) / 32) x 4.
size_t DIBRowBytes(int bitsPerPixel, int width);
// Parses a packed DIB's header and colour table (little-endian, field by
// field). Answers the bytes taken by header and table, 0 when they are
// malformed or do not fit in size. Header sizes of 40 and more are read as
// BITMAPINFOHEADER (extra fields skipped); 12-byte core headers also.
size_t ReadBitmapInfo(const void* packed, size_t size, UINT usage, BITMAPINFO* out);
// Writes header and colour table in packed form; answers the bytes written,
// 0 when size is too small.
size_t WriteBitmapInfo(const BITMAPINFO& info, UINT usage, void* packed, size_t size);
// Bytes of the packed header and table that WriteBitmapInfo writes.
size_t BitmapInfoBytes(const BITMAPINFO& info, UINT usage);

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage);
int GetObject(HGDIOBJ object, int size, void* out);
LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, void* out);
LONG SetBitmapBits(HBITMAP bitmap, DWORD bytes, const void* bits);
BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* out);
// A bitmap of the library's "BITMAP" resources (bitmap file images):
// monochrome for a one-bit image in black and white, else of the display's
// depth; 0 when missing or malformed.
HBITMAP LoadBitmap(HINSTANCE inst, const char* name);

// Rows counted from the bottom of the DIB as usual: start is the first DIB
// row, lines the count. Answer the rows done, 0 on failure.
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* out);
UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors);

// ---- Raster operations -----------------------------------------------------

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
constexpr DWORD DSTCOPY = 0x00AA0029;
constexpr DWORD MAKEROP4(DWORD fore, DWORD back) { return ((back << 8) & 0xFF000000) | fore; }

// Any of the 256 ternary raster codes, by the index in bits 16-23.
// Pixels are combined bitwise as values of the destination (palette indices
// at 8 bits). A one-bit source on a colour destination gives the
// destination's text colour for 0 bits and its background colour for 1
// bits; a colour source on a one-bit destination gives 1 where the pixel
// equals the source DC's background colour.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                DWORD rop);
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
// The foreground code where the one-bit mask's bit is 1 and the background
// code elsewhere (MAKEROP4(fore, back)). Only MAKEROP4(SRCCOPY, DSTCOPY) of
// an unscaled rectangle inside the source and the mask, onto a destination
// of 8 or 32 bits, is done: FALSE, nothing drawn, otherwise, which callers
// do with BitBlt.
BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, HBITMAP mask, int xMask,
             int yMask, DWORD rop);

// ---- Pens, brushes, stock objects -------------------------------------------

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
struct LOGPEN {
    UINT lopnStyle = PS_SOLID;
    POINT lopnWidth;
    COLORREF lopnColor = 0;
};
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);

constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;
struct LOGBRUSH {
    UINT lbStyle = BS_SOLID;
    COLORREF lbColor = 0;
    uintptr_t lbHatch = 0;  // hatch style, or the pattern bitmap's id
};
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// The brush keeps its own copy of the bitmap's pixels.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;
// Stock objects are never deleted (DeleteObject on them does nothing).
HGDIOBJ GetStockObject(int index);

// ---- Shapes and pixels -----------------------------------------------------

// Shapes cover left..right-1 and top..bottom-1 and are drawn with the pen
// and filled with the brush, both through the DC's ROP2. Under the null pen
// the fill is one pixel smaller to the right and bottom.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
// The ellipse of the box from the radius through (xStart, yStart)
// counter-clockwise to the radius through (xEnd, yEnd); the same radius
// twice is the whole ellipse. Arc draws the outline with the pen; Pie fills
// the wedge with the brush and outlines it, both radii included. Only the
// rows on the surface are worked.
BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
// FLOODFILLSURFACE fills the area of the colour at (x, y) connected to it;
// FLOODFILLBORDER the area bounded by that colour. The brush paints it
// through PATCOPY within the clip region.
constexpr UINT FLOODFILLBORDER = 0;
constexpr UINT FLOODFILLSURFACE = 1;
BOOL ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type);
BOOL FloodFill(HDC hdc, int x, int y, COLORREF color);
BOOL Polygon(HDC hdc, const POINT* points, int count);
BOOL Polyline(HDC hdc, const POINT* points, int count);
// Lines leave out their end point.
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old);
BOOL LineTo(HDC hdc, int x, int y);
BOOL GetCurrentPositionEx(HDC hdc, POINT* out);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* rect);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);

// ---- Palettes -----------------------------------------------------------------

constexpr BYTE PC_RESERVED = 0x01;
constexpr BYTE PC_EXPLICIT = 0x02;
constexpr BYTE PC_NOCOLLAPSE = 0x04;
struct LOGPALETTE {
    WORD palVersion = 0x300;
    WORD palNumEntries = 0;
    PALETTEENTRY palPalEntry[256];
};
HPALETTE CreatePalette(const LOGPALETTE* palette);
// An 8-bit display has a system palette of 256 entries; entries 0-9 and
// 246-255 hold the twenty static colours. RealizePalette maps the
// palette's entries into the free entries (a foreground palette takes them
// all over), exact matches collapse unless PC_RESERVED or PC_NOCOLLAPSE,
// and entries that find no room map to the nearest colour. On deeper
// displays palettes only give colours to PALETTEINDEX and PALETTERGB.
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC hdc);
// The window's pixels are taken to the newly realized palette.
BOOL UpdateColors(HDC hdc);
BOOL UnrealizeObject(HGDIOBJ object);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
BOOL ResizePalette(HPALETTE palette, UINT count);
BOOL AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
COLORREF GetNearestColor(HDC hdc, COLORREF color);
UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* out);
constexpr UINT SYSPAL_ERROR = 0;
constexpr UINT SYSPAL_STATIC = 1;
constexpr UINT SYSPAL_NOSTATIC = 2;
UINT GetSystemPaletteUse(HDC hdc);
// When a realisation changes the system palette, the handler (set by the
// window core) is told which window's DC realised it (0 for a memory DC);
// the window core then sends WM_PALETTECHANGED with that window as wParam
// to every top-level window, and windows other than that one realise their
// palettes again in the background.
using PaletteChangedHandler = void (*)(HWND realizedBy);
void SetPaletteChangedHandler(PaletteChangedHandler handler);

// ---- Regions and clipping ------------------------------------------------------

constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_ERROR = ERROR;
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
int GetRgnBox(HRGN region, RECT* out);
// The region's rectangles in top-to-bottom, left-to-right bands.
std::vector<RECT> GetRegionRects(HRGN region);
BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush);
BOOL PaintRgn(HDC hdc, HRGN region);
BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height);
BOOL InvertRgn(HDC hdc, HRGN region);
// The clip region is in device coordinates; the DC keeps its own copy.
int SelectClipRgn(HDC hdc, HRGN region);
int ExtSelectClipRgn(HDC hdc, HRGN region, int mode);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC hdc, int dx, int dy);
int GetClipBox(HDC hdc, RECT* out);
// 1 and a copy in region when the DC has a clip region, 0 when it has none.
int GetClipRgn(HDC hdc, HRGN region);
BOOL PtVisible(HDC hdc, int x, int y);
BOOL RectVisible(HDC hdc, const RECT* rect);

// Rectangle helpers of the window manager's drawing side.
BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL CopyRect(RECT* dest, const RECT* src);
BOOL IsRectEmpty(const RECT* rect);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL OffsetRect(RECT* rect, int dx, int dy);
BOOL InflateRect(RECT* rect, int dx, int dy);
BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b);
BOOL SubtractRect(RECT* dest, const RECT* a, const RECT* b);
BOOL EqualRect(const RECT* a, const RECT* b);

// ---- Fonts and text -----------------------------------------------------------

constexpr int FW_DONTCARE = 0;
constexpr int FW_THIN = 100;
constexpr int FW_LIGHT = 300;
constexpr int FW_NORMAL = 400;
constexpr int FW_MEDIUM = 500;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;
constexpr int FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE OEM_CHARSET = 255;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;
constexpr int LF_FACESIZE = 32;
struct LOGFONT {
    LONG lfHeight = 0;  // < 0: character height in pixels; > 0: cell height
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = FW_NORMAL;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = ANSI_CHARSET;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};
struct TEXTMETRIC {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 96;
    LONG tmDigitizedAspectY = 96;
    BYTE tmFirstChar = 32;
    BYTE tmLastChar = 255;
    BYTE tmDefaultChar = 31;
    BYTE tmBreakChar = 32;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};
// Times New Roman and Times, Arial and Helvetica, Courier New and Courier
// are drawn with Liberation Serif, Sans and Mono; other face names of both
// systems (Geneva, Chicago, Monaco, MS Sans Serif, ...) fall back on the
// DejaVu faces; others are looked up through fontconfig, and GetTextFace
// answers the face it really chose for them. Glyphs are
// drawn without smoothing, so text is in the text colour only.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, const char* faceName);
HFONT CreateFontIndirect(const LOGFONT* font);
// Strings are bytes in code page 1252.
BOOL TextOut(HDC hdc, int x, int y, const char* text, int count);
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const int* dx);
BOOL GetTextExtentPoint32(HDC hdc, const char* text, int count, SIZE* out);
BOOL GetTextExtentPoint(HDC hdc, const char* text, int count, SIZE* out);
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* out);
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, int* widths);
BOOL GetCharWidth32(HDC hdc, UINT first, UINT last, int* widths);
int GetTextFace(HDC hdc, int size, char* out);
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_EXTERNALLEADING = 0x0200;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
// Answers the height of the text drawn (with DT_CALCRECT: measured, rect
// set to the text's extent, nothing drawn).
int DrawText(HDC hdc, const char* text, int count, RECT* rect, UINT format);

// A DC's surface (device coordinates) or a bitmap as an RGB PNG file; false
// when it cannot be written.
bool WritePng(uint32_t hdcOrBitmap, const char* path);

namespace testing {
// DCs and GDI objects share one id space, so each of these takes an HDC
// (its surface, device coordinates) or an HBITMAP.
// A pixel's raw value (a palette index at 8 bits and less, 5-5-5 at 16
// bits, 0x00RRGGBB at 24 and 32 bits); CLR_INVALID outside.
uint32_t SurfacePixel(uint32_t hdcOrBitmap, int x, int y);
// A pixel's colour as a COLORREF; CLR_INVALID outside.
COLORREF SurfaceColor(uint32_t hdcOrBitmap, int x, int y);
// Live objects of each kind, for leak checks.
size_t LiveObjectCount();
// Windows with a drawing surface (the screen's included), for leak checks.
size_t WindowSurfaceCount();
// Times a realisation changed the system palette.
int SystemPaletteChanges();
// Back to the state at start: no objects but the stock ones, 32-bit
// display, fresh system palette.
void ResetGdi();
}  // namespace testing

}  // namespace win
