// Picture files: loading them into device bitmaps (our own GIF and deep BMP
// readers, the image library for the rest), exporting the card as one, and
// the picture file dialog.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/handles.h"
#include "platform/imagelib/imagelib.h"
#include "platform/win/win_types.h"

// The file at the Windows-form path as a device bitmap on the screen
// bitmap's context; *palette gets the palette made for it (makePalette) or
// the shown card's. 0, with the message shown, when it does not load.
win::HBITMAP LoadPictureFile(const char* windowsPath, win::HWND window, win::HPALETTE* palette, int makePalette);
// 15-, 16- and 32-bit BMP files as a 24-bit global DIB: 1, 0 when the file
// does not open, -1 when it is not one this reader takes.
int ReadBMPFile(const char* hostPath, win::HGLOBAL* globalDIB);
// By the file type's index; 0 on success.
int LoadImageFile(imagelib::ImageDes* image, const char* hostPath, int type);

imagelib::ImageDes* NewImageDes();
void FreeImageDes(imagelib::ImageDes* image);
win::HPALETTE MakeImagePalette(imagelib::ImageDes* image, win::HWND window);
int MatchImageColors(imagelib::ImageDes* image, win::HPALETTE palette, int keepDepth);
int MatchImageToPalette(imagelib::ImageDes* image, win::HPALETTE palette);
int MatchImageToPalette8(imagelib::ImageDes* image, win::HPALETTE palette);
win::HBITMAP ImageToBitmap(imagelib::ImageDes* image, win::HDC hdc);
// 0, or -14 when the bitmap cannot be made.
int ImageDesToBitmap(win::HDC hdc, imagelib::ImageDes* image, win::HBITMAP* bitmap);
int GlobalDIBToImage(imagelib::ImageDes* image, win::HGLOBAL globalDIB);
int DIBHandleToImage(imagelib::ImageDes* image, Handle dib);
int SetupImageDes(imagelib::ImageDes* image, const uint8_t* dib, size_t size);
int ImageToDIBAndFree(imagelib::ImageDes* image, win::HGLOBAL* globalDIB);

// The card as shown, with its objects, into a picture file; 1 when written.
int SaveGfile(const char* windowsPath, win::HWND window);
// The File menu's export.
void SaveBackgroundAs(win::HWND window);
int ChoosePictureName(win::HWND window, char* destination, int length, int mode);
int OpenPictureDialog(win::HWND window, char* destination, int mode, int slot);
// 'A' the open dialog (0), 'W' the save dialog (1), else -1.
int PictureDialogKind(int mode);
// The context the objects are drawn into during an export; 0 otherwise.
win::HDC GetSaveGfileDC();
// The size a metafile would be shown at; nothing plays it, so no picture.
win::HGLOBAL LoadMetafilePicture(const char* windowsPath, int* width, int* height);
win::INT_PTR PictureSourceDlgProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
