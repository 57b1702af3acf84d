#include "objects/hot_links.h"

// No link is read yet: the field's tracking ends with nothing run.
int FieldMouseUp(int, int, int ctrlKey, int* fieldTracking) {
    int tracking = *fieldTracking;
    *fieldTracking = 0;
    return tracking && !ctrlKey ? tracking : 0;
}
