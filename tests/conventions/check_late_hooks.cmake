# No hook struct or std::function slot filled after construction: what an object calls outside itself
# comes in through its constructor (or a host interface installed in one place at start-up), so it
# can never be called half-wired or swapped under a running call. Catches a setter that takes hooks,
# a callback or a handler, and an assignment into another object's hook struct or on_ slot.
include(${CMAKE_CURRENT_LIST_DIR}/conventions.cmake)
set(exceptions
    "ui/front/SecurityVideoHelper.h|pending: the front end by feature gives the helper its calls at construction"
    "ui/front/Recorder.h|pending: as the video helper, the message-box handler moves into the constructor"
    "ui/front/VoiceMemoRecorder.h|pending: as the video helper, the message-box handler moves into the constructor")
set(setter "^[ \t]*(virtual[ \t]+)?void[ \t]+set[A-Za-z]*(Hooks?|Callbacks?|Handler)[ \t]*\\(")
set(late "[]A-Za-z0-9_)](\\.|->)(hooks|on_[A-Za-z0-9_]+)(\\.[A-Za-z0-9_]+)?[ \t]*=[^=]")

set(TOVRA_SHOW_LINES ON)
tovra_files_with_lines(offenders "${setter}|${late}" "" *.cpp *.h)
tovra_judge("hook or callback filled after construction" "${offenders}" "${exceptions}")
