// The bridge between a StackLogo program and the stack it runs in.
#pragma once

// Drawing back to the turtle's window after the card's picture (DRAWTOSCREEN).
void DrawTurtleToScreen();
