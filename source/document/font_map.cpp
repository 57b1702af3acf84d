#include "document/font_map.h"

void ResetFontMap() {}
void LoadFontMap() {}
