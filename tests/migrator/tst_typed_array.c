// Typed array: slot bounds, copy/no-copy ownership, copies that must fail whole, item release.
#include "check.h"
#include "crypto/tovra_typed_array.h"

#include <stdlib.h>

// Tests the typed array with items whose copy and destroy functions count their calls. Items come
// from item_new(), directly or through item_copy(), and go through item_free(), so live_items
// shows leaks and partial clean-up. The last argument of the array functions decides whether items
// are copied or, for destroy, released. reset_counters() leaves live_items alone, so each test
// must free all it made for the totals in later tests to hold.
typedef struct item
{
    int value;
    int fail_copy; // the copy function refuses this item
} item;

static int live_items;
// Counts refused copies too, since it is raised before fail_copy is looked at.
static int copy_calls;
static int destroy_calls;
// The part of destroy_calls that was made for empty slots.
static int destroy_calls_empty;

static item *item_new(int value)
{
    item *it = calloc(1, sizeof *it);
    it->value = value;
    ++live_items;
    return it;
}

static void item_free(item *it)
{
    if (it != NULL) {
        --live_items;
        free(it);
    }
}

// Reports failure by returning NULL. fail_copy is not carried over, so a copy can itself be
// copied.
static void *item_copy(const void *source)
{
    const item *from = source;
    ++copy_calls;
    if (from->fail_copy)
        return NULL;
    return item_new(from->value);
}

// Receives the address of the slot, which may be empty, and clears it after freeing.
static void item_destroy(void **it)
{
    ++destroy_calls;
    if (*it == NULL)
        ++destroy_calls_empty;
    item_free(*it);
    *it = NULL;
}

static void reset_counters(void)
{
    copy_calls = destroy_calls = destroy_calls_empty = 0;
}

static void test_create(void)
{
    tovra_typed_array *a;

    check_context = "create";
    CHECK(tovra_typed_array_create(1, 0, NULL, item_destroy) == NULL);
    CHECK(tovra_typed_array_create(1, 0, item_copy, NULL) == NULL);
    // One slot past what a byte buffer can hold.
    CHECK(tovra_typed_array_create(
              TOVRA_BUFFER_MAX_LENGTH / sizeof(void *) + 1, 0, item_copy, item_destroy)
        == NULL);
    CHECK(tovra_typed_array_count(NULL) == 0);

    a = tovra_typed_array_create(3, 7, item_copy, item_destroy);
    CHECK(a != NULL);
    CHECK(tovra_typed_array_count(a) == 3);
    CHECK(a->item_type == 7);
    // Three pointers, so 24 bytes where a pointer has 8.
    CHECK(a->item_store != NULL && a->item_store->length == 3 * sizeof(void *));
    for (uint32_t i = 0; i < 3; ++i)
        CHECK(tovra_typed_array_fetch_item(a, i, 0) == NULL);
    tovra_typed_array_destroy(&a, 0);
    CHECK(a == NULL);
}

static void test_empty_array(void)
{
    tovra_typed_array *a = tovra_typed_array_create(0, 0, item_copy, item_destroy);
    tovra_typed_array *copy;
    item *it = item_new(1);

    check_context = "count 0";
    // An array without slots has no store at all, so every access has to be stopped by the bounds
    // check.
    CHECK(a != NULL && a->item_store == NULL);
    CHECK(!tovra_typed_array_set_item(a, 0, it, 0));
    CHECK(tovra_typed_array_fetch_item(a, 0, 0) == NULL);
    // Succeeds because there is no empty slot to make it fail.
    copy = tovra_typed_array_copy(a, 1);
    CHECK(copy != NULL && tovra_typed_array_count(copy) == 0);
    tovra_typed_array_destroy(&copy, 1);
    tovra_typed_array_destroy(&a, 1);
    CHECK(a == NULL);
    item_free(it);
}

static void test_set_and_fetch(void)
{
    tovra_typed_array *a = tovra_typed_array_create(2, 0, item_copy, item_destroy);
    item *first = item_new(10);
    item *second = item_new(20);
    item *fetched;

    check_context = "set/fetch";
    reset_counters();
    CHECK(!tovra_typed_array_set_item(a, 2, first, 0)); // index == count
    // Adding 1 to this index in 32 bits would wrap to 0 and slip past a careless bounds check.
    CHECK(!tovra_typed_array_set_item(a, UINT32_MAX, first, 0));
    CHECK(!tovra_typed_array_set_item(a, 0, NULL, 0));
    CHECK(!tovra_typed_array_set_item(NULL, 0, first, 0));
    CHECK(tovra_typed_array_set_item(a, 1, first, 0)); // index count - 1
    CHECK(tovra_typed_array_fetch_item(a, 1, 0) == first);
    CHECK(tovra_typed_array_fetch_item(a, 2, 0) == NULL);

    // Fetching an empty slot with copy must not reach the copy function.
    CHECK(tovra_typed_array_fetch_item(a, 0, 1) == NULL);
    CHECK(copy_calls == 0);

    // With the flag set the caller gets a copy of its own and has to free it.
    fetched = tovra_typed_array_fetch_item(a, 1, 1);
    CHECK(fetched != NULL && fetched != first && fetched->value == 10);
    item_free(fetched);

    // Overwriting a slot does not release its previous item.
    CHECK(tovra_typed_array_set_item(a, 1, second, 0));
    CHECK(destroy_calls == 0);
    CHECK(first->value == 10);

    // A copied item belongs to the array.
    CHECK(tovra_typed_array_set_item(a, 0, first, 1));
    fetched = tovra_typed_array_fetch_item(a, 0, 0);
    CHECK(fetched != NULL && fetched != first && fetched->value == 10);

    first->fail_copy = 1;
    CHECK(!tovra_typed_array_set_item(a, 0, first, 1));
    // The copy is made before the slot is touched, so a refused one leaves the old item in place.
    CHECK(tovra_typed_array_fetch_item(a, 0, 0) == fetched);

    // Slot 1 holds the caller's item: release the array's own only.
    tovra_typed_array_destroy(&a, 0);
    // The array's own copy from slot 0. Destroying with flag 0 released no items, so it is freed
    // by hand.
    item_free(fetched);
    item_free(first);
    item_free(second);
    CHECK(live_items == 0);
}

static void test_copy(void)
{
    tovra_typed_array *a = tovra_typed_array_create(3, 9, item_copy, item_destroy);
    tovra_typed_array *shallow;
    tovra_typed_array *deep;
    item *items[3] = { item_new(1), item_new(2), item_new(3) };

    check_context = "copy";
    CHECK(tovra_typed_array_copy(NULL, 0) == NULL);
    tovra_typed_array_set_item(a, 0, items[0], 0);
    tovra_typed_array_set_item(a, 1, items[1], 0);

    // Last slot empty: both kinds of copy fail and leave the source as it was.
    reset_counters();
    CHECK(tovra_typed_array_copy(a, 0) == NULL);
    CHECK(tovra_typed_array_copy(a, 1) == NULL);
    CHECK(live_items == 3); // the deep copies made before the gap were released
    // All three calls come from the deep copy: two copied items and the empty slot. The failed
    // shallow copy must not release items it only shares.
    CHECK(destroy_calls == 3); // every slot of the partial copy, empty one included
    CHECK(tovra_typed_array_fetch_item(a, 0, 0) == items[0]);
    CHECK(tovra_typed_array_fetch_item(a, 1, 0) == items[1]);

    tovra_typed_array_set_item(a, 2, items[2], 0);
    shallow = tovra_typed_array_copy(a, 0);
    CHECK(shallow != NULL && shallow->item_type == 9 && tovra_typed_array_count(shallow) == 3);
    for (uint32_t i = 0; shallow != NULL && i < 3; ++i)
        CHECK(tovra_typed_array_fetch_item(shallow, i, 0) == items[i]);

    deep = tovra_typed_array_copy(a, 1);
    CHECK(deep != NULL && deep->item_type == 9);
    for (uint32_t i = 0; deep != NULL && i < 3; ++i) {
        item *it = tovra_typed_array_fetch_item(deep, i, 0);
        CHECK(it != NULL && it != items[i] && it->value == items[i]->value);
    }
    // Three originals plus three deep copies; the shallow copy adds none.
    CHECK(live_items == 6);

    // A copy that fails midway releases what it copied.
    items[1]->fail_copy = 1;
    CHECK(tovra_typed_array_copy(a, 1) == NULL);
    // The copy of the first item was made and released again before this point.
    CHECK(live_items == 6);

    tovra_typed_array_destroy(&deep, 1);
    // Flag 0, because these pointers belong to a; releasing them here would free them twice on the
    // next line.
    tovra_typed_array_destroy(&shallow, 0);
    tovra_typed_array_destroy(&a, 1);
    CHECK(live_items == 0);
}

static void test_destroy(void)
{
    tovra_typed_array *a = tovra_typed_array_create(4, 0, item_copy, item_destroy);
    tovra_typed_array *none = NULL;

    check_context = "destroy";
    tovra_typed_array_destroy(NULL, 1);
    tovra_typed_array_destroy(&none, 1);
    // Stored without copying, so the array holds the only pointer and must release the item
    // itself.
    tovra_typed_array_set_item(a, 0, item_new(1), 0);
    tovra_typed_array_set_item(a, 2, item_new(3), 0);
    reset_counters();
    tovra_typed_array_destroy(&a, 1);
    CHECK(a == NULL);
    // Slots 0 and 2 are filled, 1 and 3 empty: four calls, two of them for nothing.
    CHECK(destroy_calls == 4 && destroy_calls_empty == 2);
    CHECK(live_items == 0);
}

int main(void)
{
    test_create();
    test_empty_array();
    test_set_and_fetch();
    test_copy();
    test_destroy();
    return check_result();
}
