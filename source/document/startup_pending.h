// Stand-ins for the document's start-up calls that are not written yet: the
// font map, the undo record and the conversion depth.
#pragma once

void InitFontMap();
void InitUndo();
int InitConvertDepth();
