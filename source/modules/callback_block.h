// The parameter block shared by the host, the action modules and StackLogo
// (CallBackBlock), and the host entry that runs the numbered services on
// it. Modules read and write the block in place, so its layout is part of
// the module interface (include/zeb_module.h). Address fields hold 32-bit
// handles or address tokens.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "zeb_module.h"

namespace callback_block {
constexpr uint32_t kSize = 78;
constexpr uint32_t kButtonID = 0, kCardID = 2, kCard = 4, kModule = 12, kHostEntry = 16;
constexpr uint32_t kWindow = 20, kExtra = 24, kModuleData = 28, kVersion = 44, kCmd = 46;
constexpr uint32_t kParam1 = 50, kParam2 = 54, kParam3 = 58, kParam4 = 62, kParam5 = 66;
constexpr uint32_t kModuleID = 70, kResultHandle = 74;
static_assert(kResultHandle + 4 == kSize);
static_assert(kSize == sizeof(ZEBBlock));
static_assert(kCmd == offsetof(ZEBBlock, cmd) && kParam1 == offsetof(ZEBBlock, param1) &&
              kModuleID == offsetof(ZEBBlock, moduleID) && kResultHandle == offsetof(ZEBBlock, resultHandle) &&
              kModuleData == offsetof(ZEBBlock, moduleData) && kHostEntry == offsetof(ZEBBlock, hostEntry));
constexpr uint16_t kCurrentVersion = 5;
// Selectors run from 1 to this; the table has one entry more.
constexpr int16_t kLastSelector = 163;
constexpr int kTableSize = 164;
}  // namespace callback_block

extern uint8_t gCallBackBlock[callback_block::kSize];

// Fields of the block, in the machine's order.
uint32_t BlockGet32(uint32_t offset);
void BlockPut32(uint32_t offset, uint32_t value);
uint16_t BlockGet16(uint32_t offset);
void BlockPut16(uint32_t offset, uint16_t value);
// Parameter n (1-5).
uint32_t Param(int n);
void SetParam(int n, uint32_t value);

// Zeroes the block and names the host's entry in it.
void ClearCallBackBlock();
// The token that names the host entry in the block.
uint32_t GetHostCallBack();
uint8_t* GetCallBackBlock();

// The host entry: runs the service of the block's cmd when there is one.
// The answer is the service's; without one it means nothing.
int32_t HostCallBack();
// Whether the table holds a service (working or doing nothing) for cmd.
bool HasCallBackService(int cmd);

// The object lookup on the block's p1-p4 (writes p1-p3); nonzero when found.
int FindObjectForModule();

// The whole block, kept across a change that redraws.
struct SavedBlock {
    uint8_t bytes[callback_block::kSize];
};
void SaveCallBackBlock(SavedBlock* saved);
void RestoreCallBackBlock(const SavedBlock& saved);

// Service 43 on the block as it stands (button stepping presses with it).
int32_t DoCallBackButton();

// Handles the callers own: made for them by a service or by StackLogo's
// bridge. Only these may be freed, resized or filled by a service.
void NoteCallerHandle(Handle h);
int IsCallerHandle(Handle h);
// The handle is no longer the callers': 16's ranges of it end.
void ForgetCallerHandle(Handle h);
// Frees every handle the callers still own.
void DisposeCallerHandles();
void ResetCallBackBlock();
