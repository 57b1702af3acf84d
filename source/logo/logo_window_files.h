// The files of the StackLogo windows: opening a file into an edit window
// and saving a window's text (LF line ends) under its path or a new one.
#pragma once

struct LogoWindow;

// Asks for a file and opens it in a new edit window titled by its name; a
// file longer than a window holds opens cut (message 3) and without its
// path, so that only Save As can write it.
LogoWindow* OpenEditFile();
// 1 when saved: to the window's path, else as SaveLogoWindowAs.
int SaveLogoWindow(LogoWindow* w);
// 1 when saved under a name asked for, which becomes the window's path and title.
int SaveLogoWindowAs(LogoWindow* w);
// 1 when the text was written whole (message 5 after a short write, 6 when
// the file cannot be made); the window is then no longer modified.
int WriteLogoWindowFile(LogoWindow* w, const char* path);
