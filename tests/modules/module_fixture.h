// Stacks that name the sample modules, loaded through the system's loader,
// with the player's library beside the build's ZEBs folder, and the probe's
// own log read through its exports.
#pragma once

#include <string>
#include <vector>

#include "support/document_fixture.h"
#include "support/stack_builder.h"

namespace module_test {

// The build's folder of sample modules (host path, no final "/").
std::string ZEBsFolder();
// A 'ZEBs' record's data as a stack made on Windows holds it.
stack_builder::Bytes ZEBsData(const std::string& fileName, uint32_t moduleData = 0, uint16_t id = 0);
stack_builder::Resource ZEBsResource(uint16_t id, const std::string& fileName, uint32_t moduleData = 0,
                                     const std::string& name = "");

// The numbers and names of a 'ZEBs' record's first 560 bytes, and the size
// the about text gives it.
struct ModuleInfo {
    uint16_t flags, id;
    const char* name;
    const char* file;
    size_t aboutLength;
};
void ExpectModuleInfo(Handle info, const ModuleInfo& expected);

// One of the probe's RUN records.
struct ProbeCall {
    int16_t cmd;
    uint32_t p[5];
    int lend = 0;           // 1-5: that parameter is a token for text
    std::string text = "";  // counted when lent
};
stack_builder::Bytes ProbeRecords(const std::vector<ProbeCall>& calls);

// A new handle of 8 bytes numbered as the disposed handle was (0 when the
// table gives that number to none soon): numbers are used again.
Handle NewHandleNumbered(Handle disposed);

// The probe, as the player loads it.
struct Probe {
    const char* (*log)();
    void (*reset)();
    void (*plan)(uint16_t id, uint32_t data);
    int (*attached)();
};
const Probe& TheProbe();

}  // namespace module_test

class ModuleTest : public DocumentTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads the stack and makes its first card current.
    void Open(const stack_builder::Stack& s);
    // A stack of two cards with the given resources.
    static stack_builder::Stack TwoCards(const std::vector<stack_builder::Resource>& resources);
    // RUN to a module with a data handle holding bytes (none when empty).
    void Run(uint16_t id, const stack_builder::Bytes& data);
    // The probe's log since the last reset, and its lines.
    static std::string Log();
    static std::vector<std::string> Lines();
    // The module data in the stack's record of a module.
    static uint32_t RecordData(uint16_t id);
    // Runs a host service with its parameters (the rest 0); the block's p1-p5 answer.
    static int32_t Service(int16_t cmd, std::vector<uint32_t> p);
};
