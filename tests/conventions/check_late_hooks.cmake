# No hook struct or std::function slot filled after construction: what an object calls outside itself
# comes in through its constructor (or a host interface installed in one place at start-up), so it
# can never be called half-wired or swapped under a running call. Catches a setter that takes hooks,
# a callback or a handler, and an assignment into another object's hook struct or on_ slot.
include(${CMAKE_CURRENT_LIST_DIR}/conventions.cmake)
set(exceptions
    "transfer/QS3Connection.h|the request-signing clock: only tests set it, before the first request, and the program keeps the system clock")
set(setter "^[ \t]*(virtual[ \t]+)?void[ \t]+set[A-Za-z]*(Hooks?|Callbacks?|Handler)[ \t]*\\(")
# Also a setter whose argument is a std::function, whatever its name, and a "check" setter that
# takes a type (a predicate alias) rather than a flag.
set(function_setter "^[ \t]*(virtual[ \t]+)?void[ \t]+set[A-Za-z]*[ \t]*\\([ \t]*(const[ \t]+)?std::function")
set(check_setter "^[ \t]*(virtual[ \t]+)?void[ \t]+set[A-Za-z]*Check[ \t]*\\([ \t]*(const[ \t]+)?[A-Z]")
set(late "[]A-Za-z0-9_)](\\.|->)(hooks|on_[A-Za-z0-9_]+)(\\.[A-Za-z0-9_]+)?[ \t]*=[^=]")

set(TOVRA_SHOW_LINES ON)
tovra_files_with_lines(offenders "${setter}|${function_setter}|${check_setter}|${late}" "" *.cpp *.h)
tovra_judge("hook or callback filled after construction" "${offenders}" "${exceptions}")
