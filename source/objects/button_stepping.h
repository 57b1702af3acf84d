// Button stepping: Tab hilites the next button of a list of button names
// and Enter runs the hilited one, until the card is left.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

constexpr uint16_t kNoStepButton = 65535;
constexpr int kStepNameMax = 62;

// The list of button names is copied.
void StartButtonStepping(Handle list);
void StepToNextButton(Handle list, uint16_t* index);
// 1 when it used the key.
int ButtonStepKey(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// Answers the message unchanged.
int StopButtonStepping(int moduleMessage);

// The stepping state, for the module services and tests.
uint32_t GetStepMode();
uint16_t GetStepIndex();
// The hilited button's name, counted.
const uint8_t* GetStepName();
void ResetButtonSteppingState();
