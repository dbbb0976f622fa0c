# Runs LV2's validator (lv2_validate, which checks the files against the LV2
# vocabulary installed with it) on every Turtle file of the built bundle, and
# fails on any error or warning it reports.
#
#   cmake -DVALIDATE=.../lv2_validate -DBUNDLE=.../Velmora.lv2 -P ValidateLv2Description.cmake

foreach(var VALIDATE BUNDLE)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

file(GLOB files "${BUNDLE}/*.ttl")
foreach(expected manifest.ttl dsp.ttl ui.ttl)
    if(NOT EXISTS "${BUNDLE}/${expected}")
        message(FATAL_ERROR "${BUNDLE} has no ${expected}; found: ${files}")
    endif()
endforeach()

execute_process(
    COMMAND "${VALIDATE}" ${files}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
message("${output}")

if(NOT result EQUAL 0)
    message(FATAL_ERROR "lv2_validate exited with ${result}")
endif()
# A file the validator cannot read or parse is reported, but neither counted as an
# error nor seen in its exit status.
if(output MATCHES "(error[: ]|warning[: ]|Skipping file [^\n]*${BUNDLE})")
    message(FATAL_ERROR "lv2_validate reported: ${CMAKE_MATCH_1}")
endif()
if(NOT output MATCHES "Found 0 errors")
    message(FATAL_ERROR "lv2_validate did not report its count of errors")
endif()
