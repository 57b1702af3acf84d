#pragma once
void InitFontMap();
void ResetFontMap();
void LoadFontMap();
// At a save: the map into the current resource file.
void SaveFontMap();
