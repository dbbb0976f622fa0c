# Sanitized builds: VELMORA_SANITIZE lists the sanitizers, e.g. "address;undefined"
# or "thread". They apply to everything the build compiles and links, the
# framework's modules included, so they are set before any target. VELMORA_FUZZ
# adds libFuzzer's coverage (clang only) and builds the state fuzzer.
set(VELMORA_SANITIZE "" CACHE STRING "Sanitizers to build with: address;undefined, or thread")
option(VELMORA_FUZZ "Build the state fuzzer (needs clang with libFuzzer)" OFF)

set(velmora_sanitize_flags ${VELMORA_SANITIZE})
if(VELMORA_FUZZ)
    list(APPEND velmora_sanitize_flags fuzzer-no-link)
endif()

if(velmora_sanitize_flags)
    if("thread" IN_LIST VELMORA_SANITIZE AND "address" IN_LIST VELMORA_SANITIZE)
        message(FATAL_ERROR "VELMORA_SANITIZE: thread and address cannot be combined")
    endif()
    list(JOIN velmora_sanitize_flags "," joined)
    add_compile_options(-fsanitize=${joined} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${joined})
    if("undefined" IN_LIST VELMORA_SANITIZE)
        # Undefined behaviour stops the program instead of scrolling past.
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()
