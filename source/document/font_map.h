#pragma once
void InitFontMap();
void ResetFontMap();
void LoadFontMap();
