#include "document/font_map.h"

// The map holds nothing yet, so there is nothing to make at start-up.
void InitFontMap() {}
void ResetFontMap() {}
void LoadFontMap() {}
void SaveFontMap() {}
