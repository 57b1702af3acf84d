// Preparing a loaded stack for playing.
#pragma once
void FinishStackOpen();
