// The rectangular selection and the floating picture.
#pragma once

// The selection tool's start-up hook.
void InitSelectTool();
