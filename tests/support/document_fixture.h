// A fixture for document tests: fresh handles and file slots, stacks built
// by the stack builder and loaded through the system's loader, and the
// alerts shown on the way.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/handles.h"
#include "support/handle_fixture.h"
#include "support/stack_builder.h"

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts a host path into a file slot (path and name).
    static void SetSlotHostPath(int slot, const std::string& hostPath);
    // Writes the bytes to a temporary file, names it in slot 1 and loads it.
    int Load(const stack_builder::Bytes& bytes);
    int Load(const stack_builder::Stack& s) { return Load(stack_builder::Build(s).bytes); }
    std::string WriteTemp(const stack_builder::Bytes& bytes);

    // The string ids of the alerts shown since the last ClearAlerts.
    static std::vector<int> Alerts();
    // Their texts as shown.
    static const std::vector<std::string>& AlertTexts();
    static void ClearAlerts();
    // The next alert presses its button'th button (1-3); the first without.
    static void PushAlertAnswer(int button);
    static void SetMinWindowSize(int width, int height);
    // The next file dialog chooses this path ("" cancels).
    static void PushStackFileDialogAnswer(const char* windowsPath);

    std::vector<std::string> temps_;
};

uint16_t Native16(Handle h, uint32_t offset);
uint32_t Native32(Handle h, uint32_t offset);
// A counted string from a C string.
std::vector<uint8_t> PStr(const char* s);
