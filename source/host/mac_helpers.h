// The host's helpers of old, now each in the header of its concern; this one
// gathers them for the files that still include it.
#pragma once

#include "host/alerts.h"
#include "host/button_template.h"
#include "host/counted_strings.h"
#include "host/cursor_masks.h"
#include "host/file_kinds.h"
#include "host/file_slots.h"
#include "host/jpeg_image_desc.h"
#include "host/memory_helpers.h"
#include "host/player_globals.h"
#include "host/preferences_file.h"
#include "host/rects.h"
#include "host/stack_changes.h"
#include "host/string_table.h"
#include "host/ticks.h"
#include "host/window_helpers.h"
