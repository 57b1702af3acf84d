// Text styles, fonts and text defaults.
#pragma once

void InitTextColors();
