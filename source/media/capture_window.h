// The live video window of a capture driver.
#pragma once

void CloseCaptureWindow();
// The file of the frozen video frame, when it has one, is deleted.
void ForgetCaptureFile();
