// The live video window of a capture driver.
#pragma once

void CloseCaptureWindow();
