// A fresh handle table for each test, no memory limit left behind it, and
// helpers that make a handle from bytes and read one back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/handles.h"

class HandleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static Handle Make(const std::vector<uint8_t>& bytes);
};

// The record bytes of a handle; none when it cannot be locked.
std::vector<uint8_t> HandleBytes(Handle h);
