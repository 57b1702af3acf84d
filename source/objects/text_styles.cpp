#include "objects/text_styles.h"

// The text colours are set by the text style code; until then fields keep
// their own.
void InitTextColors() {}
