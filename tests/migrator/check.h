#pragma once
// Minimal checking for the plain C tests: a failed check prints where and why and the test keeps
// going; main returns check_result().

#include <stdio.h>

static int check_failures;
static const char *check_context = "";

#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            fprintf(stderr, "%s:%d: [%s] check failed: %s\n", __FILE__, __LINE__, check_context,   \
                #cond);                                                                            \
            ++check_failures;                                                                      \
        }                                                                                          \
    } while (0)

static int check_result(void)
{
    if (check_failures != 0)
        fprintf(stderr, "%d check(s) failed\n", check_failures);
    return check_failures == 0 ? 0 : 1;
}
