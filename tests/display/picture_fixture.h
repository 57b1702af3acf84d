// Shared fixture of the picture tests: a fresh handle table per test and
// small helpers to make DIBs and read handles back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/dib.h"
#include "host/handles.h"
#include "platform/win/memory.h"

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        DisposeAllHandles();
        ASSERT_EQ(InitHandles(), 1);
    }
    void TearDown() override {
        win::testing::SetGlobalMemoryLimit(0);
        DisposeAllHandles();
    }

    static std::vector<uint8_t> HandleBytes(Handle h) {
        HandleLock l(h);
        return std::vector<uint8_t>(l.get(), l.get() + GetHandlSize(h));
    }
    static Handle Make(const std::vector<uint8_t>& bytes) {
        Handle h = NewHandle(uint32_t(bytes.size()));
        HandleLock l(h);
        if (!bytes.empty()) std::memcpy(l.get(), bytes.data(), bytes.size());
        return h;
    }
    // A DIB whose pixel bytes are pattern(i) for i over the whole image,
    // row fill included.
    template <class F>
    static DIBHandle MakeDIB(int32_t width, int32_t height, int bpp, F pattern) {
        win::RECT r{0, 0, width, height};
        DIBHandle h = NewDIB(&r, bpp);
        HandleLock l(h);
        uint8_t* bits = DIBBits(l.get());
        for (uint32_t i = 0; i < DIBImageSize(l.get()); ++i) bits[i] = uint8_t(pattern(i));
        return h;
    }
    // The bitmap row bytes that carry pixels (row fill zeroed) of a DIB.
    static std::vector<uint8_t> Pixels(DIBHandle h) {
        HandleLock l(h);
        const uint8_t* p = l.get();
        return std::vector<uint8_t>(DIBBits(p), DIBBits(p) + DIBImageSize(p));
    }
};
