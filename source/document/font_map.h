#pragma once
void ResetFontMap();
void LoadFontMap();
