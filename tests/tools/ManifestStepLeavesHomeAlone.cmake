# Runs the build's LV2 manifest step the way the build does, from a builder whose
# home is an empty folder, and checks that the plug-in's first-start files went to
# the step's scratch home, not to the builder's home or the machine-wide folder.
#
#   cmake -DHELPER=... -DBUNDLE=... -DSCRATCH_HOME=... -DWORK=... -P ManifestStepLeavesHomeAlone.cmake

foreach(var HELPER BUNDLE SCRATCH_HOME WORK)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

set(machine_settings "/var/.Velmora/Velmora.settings")
set(machine_before "")
if(EXISTS "${machine_settings}")
    file(READ "${machine_settings}" machine_before HEX)
endif()

file(REMOVE_RECURSE "${WORK}")
set(builder_home "${WORK}/builder-home")
file(MAKE_DIRECTORY "${builder_home}")
file(COPY "${BUNDLE}" DESTINATION "${WORK}")
get_filename_component(bundle_name "${BUNDLE}" NAME)
file(GLOB library "${WORK}/${bundle_name}/*.so")

execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env
        --unset=XDG_CONFIG_HOME --unset=XDG_DATA_HOME --unset=XDG_CACHE_HOME
        --unset=XDG_DOCUMENTS_DIR --unset=VELMORA_SETTINGS_FOLDER
        "HOME=${builder_home}"
        "${HELPER}" "${library}"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the manifest step failed: ${result}")
endif()

file(GLOB_RECURSE left_in_home LIST_DIRECTORIES true "${builder_home}/*")
if(left_in_home)
    message(FATAL_ERROR "the manifest step wrote into the builder's home: ${left_in_home}")
endif()

set(machine_after "")
if(EXISTS "${machine_settings}")
    file(READ "${machine_settings}" machine_after HEX)
endif()
if(NOT machine_before STREQUAL machine_after)
    message(FATAL_ERROR "the manifest step changed ${machine_settings}")
endif()

# The plug-in did start and write its files, just somewhere harmless.
foreach(expected
        "${SCRATCH_HOME}/Documents/FennicVale/Presets/Velmora/Default.zvp"
        "${SCRATCH_HOME}/settings/Velmora.settings")
    if(NOT EXISTS "${expected}")
        message(FATAL_ERROR "the plug-in's first-start file ${expected} is missing")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
