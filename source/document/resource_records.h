// Resource housekeeping of the open stack: reading a resource into a
// request record, the lookups that load no data, and dropping the sounds,
// icons and module records that nothing refers to any more.
#pragma once

#include <cstdint>
#include <functional>

#include "document/resource_types.h"
#include "document/stack_resources.h"

// A copy of a stack resource in a record (its type, id, attributes, name,
// flags 0x01): 0, or 16 when there is none or no memory.
int GetResourceRecord(ResourceRecord* record, uint32_t type, uint16_t id);

// Lookups in the stack's resource file; no data is read.
int GetStackResIndex(uint32_t type, uint16_t id);
uint16_t GetIndResID(uint32_t type, int index);
uint16_t GetIndResIDChecked(uint32_t type, int index);
uint16_t GetNamedResID(uint32_t type, const uint8_t* name);
// name: 32 bytes, a counted string, empty when there is no such resource.
void GetStackResName(uint32_t type, uint16_t id, uint8_t* name);

// Calls use on every button of the stack until it answers true: the
// buttons of every card (those not marked deleted with liveOnly), then the
// 'Actn' resources and the buttons of the 'Hlnk' resources, each released
// after its turn with release.
bool AnyStackButton(const std::function<bool(const uint8_t*, uint32_t)>& use, int liveOnly, int release);
// The same over the resources' buttons alone.
bool AnyResourceButton(const std::function<bool(const uint8_t*, uint32_t)>& use, int release);

// Removes the unused 'Icon', 'Snd ', 'Strk' and 'ZEBs' resources, unless
// the header keeps unused resources (flag 0x01).
void PurgeUnusedResources();
int IsResourceUnused(uint32_t type, uint16_t id);
// Whether a button record (in memory form, length bytes) refers to it.
int ButtonUsesResource(const uint8_t* button, uint32_t length, uint32_t type, uint16_t id);
