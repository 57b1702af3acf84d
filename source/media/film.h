// Films: the pictures of a sprite, its frames and their masks. Kinds 0 and 1
// keep the frames side by side in one picture; kind 2 keeps the first frame
// and a delta for each later one. Held in host order in a handle.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "media/film_record.h"
#include "media/offscreen.h"
#include "platform/win/win_types.h"

// Its own inverse over n frame entries.
void SwapFilm(uint8_t* film, uint32_t n);

int NewFilm(Handle* out, uint16_t kind, const win::RECT* rect1, const win::RECT* rect2);
void InstallFilmMethods(Handle film);
int FlattenFilm(Handle film, int pixPakType);
// -1 for a stored Film whose counts, lengths, pictures, frame rectangles or
// deltas do not hold together.
int UnflattenFilm(Handle film);
uint8_t* LockFilm(Handle film);
void UnlockFilm(Handle film);
void RetainFilm(Handle film);
void ReleaseFilm(Handle film);
void DisposeFilm(Handle film);
int PrepareFilmMirror(Handle film, int horizontal, int vertical);
void ToggleFilmMirror(Handle film, int onlyWhenMirrored);
int IsFilmMirrored(Handle film);
int BuildFilmMasksFromPicture(Handle film);
int CollectFilmMasks(Handle film);
int BuildFilmColorMasks(Handle film, int ignored, const uint16_t* rgb);
void FreeFilmMasks(Handle film);

// The draw operation of the Film's kind: frame of the Film to the
// destination picture; -1 when the frame cannot be made (a bad delta).
int DrawFilmFrame(Handle film, uint32_t frame, Offscreen* destination, const win::RECT* source,
                  const win::RECT* destinationRect, win::HBITMAP mask, int flag);

uint16_t GetFilmKind(Handle film);
void SetFilmPicture(Handle film, Handle picture);
Handle GetFilmPictureHandle(Handle film);
void SetFilmRect1(Handle film, const win::RECT* rect);
void GetFilmRect1(Handle film, win::RECT* rect);
void SetFilmRect2(Handle film, const win::RECT* rect);
uint32_t GetFilmSize(Handle film);
uint16_t GetFilmVersion(Handle film);
uint32_t GetFilmFrameCount(Handle film);
void GetFilmFrameRect(Handle film, uint32_t frame, win::RECT* rect);
void GetFilmMaxFrameSize(Handle film, int* width, int* height);
win::HBITMAP GetFilmFrameMask(Handle film, uint32_t frame);
void SetFilmFrameMask(Handle film, uint32_t frame, win::HBITMAP mask);
void GetFilmFrameMaskOrigin(Handle film, uint32_t frame, win::POINT* origin);
void GetFilmMaskColor(Handle film, uint16_t* rgb);
void SetFilmMaskColor(Handle film, const uint16_t* rgb);
uint16_t GetFilmMaskMode(Handle film);
void SetFilmMaskMode(Handle film, uint16_t mode);
win::COLORREF GetFilmFramePixel(Handle film, uint32_t frame, win::POINT point, uint16_t* rgb);
int FilmSlot5(Handle film);
int FilmSlot6(Handle film);
