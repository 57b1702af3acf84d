// The clipboard's start-up hook. Filled by the clipboard code.
#pragma once

void InitClipboard();
