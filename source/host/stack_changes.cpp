/*
 * Keeps the change flags as file-wide ints that the setters raise and the clear and reset calls
 * lower. StackChangedFlag and CardChangedFlag hand out addresses, so a holder can also change
 * those two without a call here.
 */
#include "host/stack_changes.h"

namespace {

int gStackChanged = 0;
int gCardPictureChanged = 0;
int gBackgroundChanged = 0;
int gConverted = 0;

}  // namespace

void SetStackChanged() { gStackChanged = 1; }
void SetStackDirty() { gStackChanged = 1; }
int* StackChangedFlag() { return &gStackChanged; }
int* CardChangedFlag() { return &gCardPictureChanged; }
// A changed card picture marks the stack too, and ClearCardChanged later leaves the stack's mark
// up.
void SetCardChanged() { gCardPictureChanged = gStackChanged = 1; }
void SetBackgroundChanged() { gBackgroundChanged = 1; }
void ClearStackChanged() { gStackChanged = 0; }
void ClearCardChanged() { gCardPictureChanged = gBackgroundChanged = 0; }
int IsStackChanged() { return gStackChanged; }
int IsCardChanged() { return gCardPictureChanged || gBackgroundChanged; }
void SetConvertedFlag() { gConverted = 1; }

void ResetStackChanges() { gStackChanged = gCardPictureChanged = gBackgroundChanged = gConverted = 0; }
