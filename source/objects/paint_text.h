// The paint text tool and the sample text. Filled by the text tool code.
#pragma once

void InitSampleText();
void EndTextTool();
