/*
 * Creates, deep-copies and destroys a contact record that owns its buffers. Create takes over the
 * buffers it is given instead of copying them, and only on success; copy therefore duplicates each
 * buffer first and frees the duplicates itself when create fails. The id and alias are required,
 * while the name may be null.
 */
#include "migrator/lumomigrator.h"

#include <stdlib.h>

tovra_legacy_contact *tovra_legacy_contact_create(tovra_byte_buffer *id, tovra_byte_buffer *alias,
    tovra_byte_buffer *name, uint8_t hidden, uint8_t starred)
{
    tovra_legacy_contact *contact;

    if (id == NULL || alias == NULL)
        return NULL;
    contact = malloc(sizeof *contact);
    if (contact == NULL)
        return NULL;
    contact->id = id;
    contact->alias = alias;
    contact->name = name;
    contact->hidden = hidden;
    contact->starred = starred;
    return contact;
}

tovra_legacy_contact *tovra_legacy_contact_copy(const tovra_legacy_contact *contact)
{
    tovra_byte_buffer *id = NULL;
    tovra_byte_buffer *alias = NULL;
    tovra_byte_buffer *name = NULL;
    tovra_legacy_contact *copy;

    if (contact == NULL)
        return NULL;
    id = tovra_byte_buffer_copy(contact->id);
    alias = tovra_byte_buffer_copy(contact->alias);
    if (contact->name != NULL)
        name = tovra_byte_buffer_copy(contact->name);
    /* A null name is a failure only if the source had one; otherwise it just carries the absence
       over. */
    if (id == NULL || alias == NULL || (contact->name != NULL && name == NULL))
        goto fail;
    copy = tovra_legacy_contact_create(id, alias, name, contact->hidden, contact->starred);
    if (copy == NULL)
        goto fail;
    return copy;

fail:
    tovra_byte_buffer_destroy(&id);
    tovra_byte_buffer_destroy(&alias);
    tovra_byte_buffer_destroy(&name);
    return NULL;
}

void tovra_legacy_contact_destroy(tovra_legacy_contact **contact)
{
    if (contact == NULL || *contact == NULL)
        return;
    tovra_byte_buffer_destroy(&(*contact)->alias);
    tovra_byte_buffer_destroy(&(*contact)->name);
    tovra_byte_buffer_destroy(&(*contact)->id);
    /* The caller's pointer is cleared next, so a second destroy returns at the check above. */
    free(*contact);
    *contact = NULL;
}
