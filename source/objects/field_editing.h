// The active text field. Filled by the field editing code.
#pragma once

// The active field's selection is made inactive; no field is active.
void DeactivateField();
