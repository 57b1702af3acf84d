#include "media/sprite_host.h"

// No sprite is rebuilt yet, so the card is drawn without it.
void DrawSpriteOnCard(const uint8_t*, win::HDC) {}
