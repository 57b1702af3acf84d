// Relocatable memory blocks named by Handle: the 1-based slot of the MemRefs
// table. A block holds a 32-bit size, the data, and the trailer 0xFACEBEEF.
// Handle numbers also arrive from action modules and StackLogo, so every
// entry checks its number and answers failure for a bad one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/win_types.h"

using Handle = uint32_t;

constexpr uint32_t kHandleTrailer = 0xFACEBEEFu;
constexpr uint32_t kMemRefsGrowth = 200;

int InitHandles();
Handle NewHandle(uint32_t size);
Handle NewHandleFlags(win::UINT flags, uint32_t size);
Handle AddMemRef(win::HGLOBAL block);
win::HGLOBAL GetMemRef(Handle h);
uint8_t* HLock(Handle h);
void HUnlock(Handle h);
void DisposeHandle(Handle h);
void DisposeHandleAndClear(Handle* h);
int IsHandleValid(Handle h);
int SetHandleSize(Handle h, uint32_t newSize);
uint32_t GetHandlSize(Handle h);
int IsHandlePurged(Handle h);
win::HGLOBAL GetHandleGlobal(Handle h);
int EqualHandles(Handle a, Handle b);
int HandAndHand(Handle source, Handle destination);
int HandToHand(Handle* h);
int InsertHandle(Handle destination, Handle source, uint32_t offset, int padEven);
int InsertHandleBytes(Handle h, const void* bytes, uint32_t offset, uint32_t length);
int ReplaceHandleRange(Handle destination, Handle source, uint32_t offset, uint32_t length);
Handle CutHandleRange(Handle h, uint32_t offset, uint32_t length);
Handle CopyHandleRange(Handle h, uint32_t offset, uint32_t length);
int DeleteHandleBytes(Handle h, uint32_t offset, uint32_t length);
void DisposeAllHandles();
Handle GlobalToHandle(win::HGLOBAL block);
win::HGLOBAL HandleToGlobal(Handle h);

// Introspection for the host and its tests.
uint32_t HandleCapacity();
uint32_t HandleCount();
// Whether the block's trailer still reads 0xFACEBEEF (damage detection).
int HandleTrailerIntact(Handle h);

// RAII lock: HLock on construction, HUnlock on destruction.
class HandleLock {
public:
    explicit HandleLock(Handle h) : h_(h), p_(HLock(h)) {}
    ~HandleLock() {
        if (p_) HUnlock(h_);
    }
    HandleLock(const HandleLock&) = delete;
    HandleLock& operator=(const HandleLock&) = delete;
    uint8_t* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    Handle h_;
    uint8_t* p_;
};
