// The movie players' start: QuickTime for Windows and Video for Windows.
// Neither player exists on this system yet; the movie code fills these in.
#pragma once

// Movie Toolbox selector 0x0B.
int QtwEnterMovies();
// 0 when the QuickTime for Windows loader started.
int QtwLoaderStatus();
// 1 when Video for Windows is loaded.
int LoadVideoForWindows();
