/*
 * Our update checker: tells the user when a newer version of the program is published. Plain C
 * interface over one process-wide checker; it never downloads or runs an installer (the system's
 * package manager installs), it only points the user at the download page.
 *
 * Feed and signature:
 *  - the feed is an RSS 2.0 document fetched over HTTPS (system trust anchors, at most 256 KiB,
 *    no DTD); its items carry
 *        <link>https://download page</link>                        (must be https)
 *        <tovra:version>4.40.0 001</tovra:version>                  (machine version, required)
 *        <tovra:displayVersion>v4.40.0 build 1</tovra:displayVersion> (optional, shown to the user)
 *    with xmlns:tovra="urn:tovra:update-feed:1"; other elements are ignored;
 *  - beside it, at the feed address with ".sig" appended to its path, lies the detached Ed25519
 *    signature of the feed's exact bytes, base64 (surrounding white space ignored, at most 1 KiB);
 *  - the feed is trusted only when that signature verifies under the public key built into the
 *    program (raw 32 bytes, base64); anything else is an error and nothing is offered;
 *  - a machine version is dot-separated decimal numbers, optionally followed by one blank and a
 *    build number ("4.39.5 001"); versions compare number by number, a missing number as 0. The
 *    newest item is offered when it is newer than the application's build version.
 *
 * Threads: every call is made on one thread that runs a Qt event loop (the GUI thread); the
 * network work, the timer, the dialogs and every callback happen on that thread.
 * Strings are copied; wide strings are NUL-terminated.
 */
#ifndef TOVRA_PLATFORM_UPDATER_H
#define TOVRA_PLATFORM_UPDATER_H

#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*win_sparkle_did_not_find_update_callback_t)(void);
typedef void (*win_sparkle_did_find_update_callback_t)(void);
typedef void (*win_sparkle_update_cancelled_callback_t)(void); /* the user dismissed an offer */
typedef int (*win_sparkle_can_shutdown_callback_t)(void); /* nonzero: the program may end */
typedef void (*win_sparkle_shutdown_request_callback_t)(void);
typedef void (*win_sparkle_error_callback_t)(void);

/* Configuration: before win_sparkle_init. */
void win_sparkle_set_app_build_version(const wchar_t *build); /* machine version of this build */
void win_sparkle_set_app_details(
    const wchar_t *company_name, const wchar_t *app_name, const wchar_t *app_version);
void win_sparkle_set_appcast_url(const char *url); /* UTF-8; must be https */
void win_sparkle_set_automatic_check_for_updates(int state); /* nonzero: check on a timer */
void win_sparkle_set_update_check_interval(int interval); /* seconds, at least 1 */

void win_sparkle_set_did_not_find_update_callback(win_sparkle_did_not_find_update_callback_t cb);
void win_sparkle_set_did_find_update_callback(win_sparkle_did_find_update_callback_t cb);
void win_sparkle_set_update_cancelled_callback(win_sparkle_update_cancelled_callback_t cb);
/* Kept for the interface: this checker installs nothing, so it never asks to shut down. */
void win_sparkle_set_can_shutdown_callback(win_sparkle_can_shutdown_callback_t cb);
void win_sparkle_set_shutdown_request_callback(win_sparkle_shutdown_request_callback_t cb);
void win_sparkle_set_error_callback(win_sparkle_error_callback_t cb);

/* Starts the checker with the configuration so far; with automatic checks on, the first check
   runs a minute later, then every interval. A second call without cleanup does nothing. */
void win_sparkle_init(void);
/* Checks now and shows the outcome in a small dialog: the offer (version and download page),
   "no newer version" or the error. Does nothing before win_sparkle_init. */
void win_sparkle_check_update_with_ui(void);
/* Stops the checker, closes its dialogs and forgets the configuration and callbacks. Also done
   when the application is about to quit. */
void win_sparkle_cleanup(void);

#ifdef __cplusplus
}
#endif

#endif
