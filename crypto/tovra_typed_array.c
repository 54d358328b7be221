/*
 * Keeps a fixed number of item pointers as raw bytes inside one byte buffer and leaves copying and
 * releasing items to two caller-supplied functions. Writes go through the buffer's overwrite call
 * and reads through one slot reader, so both compute the same byte offset from the index. A null
 * pointer marks an empty slot, which is why the buffer starts zeroed and null items are refused.
 * The array does not record who owns an item, so callers must pass matching copy and destroy
 * flags.
 */
#include "crypto/tovra_typed_array.h"

#include <stdlib.h>
#include <string.h>

#define SLOT_SIZE ((uint32_t)sizeof(void *))

static int index_valid(const tovra_typed_array *array, uint32_t index)
{
    return array != NULL && index < array->count;
}

static void *read_slot(const tovra_typed_array *array, uint32_t index)
{
    void *item = NULL;
    if (!index_valid(array, index) || array->item_store == NULL)
        return NULL;
    // memcpy: the store's bytes carry no pointer alignment guarantee.
    memcpy(&item, array->item_store->bytes + (size_t)index * SLOT_SIZE, sizeof item);
    return item;
}

tovra_typed_array *tovra_typed_array_create(uint32_t count, uint8_t item_type,
    tovra_typed_array_copy_fn copy_func, tovra_typed_array_destroy_fn destroy_func)
{
    tovra_byte_buffer *store = NULL;
    tovra_typed_array *array;

    if (copy_func == NULL || destroy_func == NULL)
        return NULL;
    if (count > 0) {
        // Multiplied in 64 bits: with 8-byte pointers, a count of 0x20000000 would wrap to 0 in 32
        // bits and pass this check.
        if ((uint64_t)count * SLOT_SIZE > TOVRA_BUFFER_MAX_LENGTH)
            return NULL;
        store = tovra_byte_buffer_create_zeroed(count * SLOT_SIZE);
        if (store == NULL)
            return NULL;
    }
    array = malloc(sizeof *array);
    if (array == NULL) {
        tovra_byte_buffer_destroy(&store);
        return NULL;
    }
    array->count = count;
    array->item_type = item_type;
    array->copy_func = copy_func;
    array->destroy_func = destroy_func;
    array->item_store = store;
    return array;
}

uint32_t tovra_typed_array_count(const tovra_typed_array *array)
{
    return array != NULL ? array->count : 0;
}

int tovra_typed_array_set_item(tovra_typed_array *array, uint32_t index, void *item, int copy)
{
    void *stored;

    if (item == NULL || !index_valid(array, index) || array->item_store == NULL)
        return 0;
    stored = copy ? array->copy_func(item) : item;
    if (stored == NULL)
        return 0;
    // The slot receives the pointer's own bytes, hence the address of stored. With 8-byte
    // pointers, index 3 writes bytes 24 to 31.
    if (!tovra_byte_buffer_overwrite_section(
            array->item_store, &stored, index * SLOT_SIZE, SLOT_SIZE)) {
        if (copy)
            array->destroy_func(&stored); // our copy would otherwise be lost
        return 0;
    }
    return 1;
}

void *tovra_typed_array_fetch_item(const tovra_typed_array *array, uint32_t index, int copy)
{
    void *item = read_slot(array, index);
    if (item == NULL)
        return NULL;
    return copy ? array->copy_func(item) : item;
}

tovra_typed_array *tovra_typed_array_copy(const tovra_typed_array *array, int deep)
{
    tovra_typed_array *result;
    uint32_t i;

    if (array == NULL)
        return NULL;
    result = tovra_typed_array_create(
        array->count, array->item_type, array->copy_func, array->destroy_func);
    if (result == NULL)
        return NULL;
    for (i = 0; i < array->count; ++i) {
        void *item = read_slot(array, i);
        if (item == NULL || !tovra_typed_array_set_item(result, i, item, deep)) {
            // Passing deep on releases only copies made here; after a shallow copy the items still
            // belong to the source. Slots not yet filled read as null, which the destroy function
            // accepts.
            tovra_typed_array_destroy(&result, deep);
            return NULL;
        }
    }
    return result;
}

void tovra_typed_array_destroy(tovra_typed_array **array, int destroy_items)
{
    tovra_typed_array *a;
    uint32_t i;

    if (array == NULL || *array == NULL)
        return;
    a = *array;
    if (destroy_items) {
        for (i = 0; i < a->count; ++i) {
            void *item = read_slot(a, i);
            // Clears only the local pointer; the slot keeps its old value until the store is
            // released below.
            a->destroy_func(&item);
        }
    }
    tovra_byte_buffer_destroy(&a->item_store);
    free(a);
    *array = NULL;
}
