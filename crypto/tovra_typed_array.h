#pragma once
// Fixed-size array of item pointers of one kind, with the functions that copy and release an item,
// so lists of records can cross a plain C interface without the array knowing their type.
// No locking: reads may overlap each other, writes and destroy may not overlap anything.

#include "crypto/tovra_byte_buffer.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Returns a new deep copy of item, or null.
typedef void *(*tovra_typed_array_copy_fn)(const void *item);
// Releases *item and sets it to null; accepts a null item.
typedef void (*tovra_typed_array_destroy_fn)(void **item);

typedef struct tovra_typed_array
{
    uint32_t count; // number of slots, fixed at creation
    uint8_t item_type; // tag of the item kind; carried, never interpreted
    tovra_typed_array_copy_fn copy_func;
    tovra_typed_array_destroy_fn destroy_func;
    tovra_byte_buffer *item_store; // count pointer-sized slots, zero-filled; null when count is 0
} tovra_typed_array;

// New array with every slot empty; null without both functions, when count slots would exceed
// the byte buffer's maximum length, or on allocation failure.
tovra_typed_array *tovra_typed_array_create(uint32_t count, uint8_t item_type,
    tovra_typed_array_copy_fn copy_func, tovra_typed_array_destroy_fn destroy_func);
// 0 for a null array.
uint32_t tovra_typed_array_count(const tovra_typed_array *array);
// 1 when slot index was written. With copy, a copy made by copy_func is stored (and owned by the
// array); otherwise the pointer itself. The slot's previous item is not released.
int tovra_typed_array_set_item(tovra_typed_array *array, uint32_t index, void *item, int copy);
// The stored item (borrowed), or with copy a new copy owned by the caller; null for an empty slot
// or an index out of range.
void *tovra_typed_array_fetch_item(const tovra_typed_array *array, uint32_t index, int copy);
// New array with the same slots (items copied when deep); null when any slot is empty or a copy
// fails, so an array with an empty slot cannot be copied.
tovra_typed_array *tovra_typed_array_copy(const tovra_typed_array *array, int deep);
// Releases the array (and with destroy_items every slot's item, empty slots included) and clears
// *array; nothing happens for a null address or pointer.
void tovra_typed_array_destroy(tovra_typed_array **array, int destroy_items);

#ifdef __cplusplus
}
#endif
