# Debian's JUCE and the system libraries its modules expect.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

# Debian's juce_audio_formats uses the system FLAC, Vorbis and Ogg without linking
# them; anything that pulls the module in links these.
pkg_check_modules(VELMORA_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)

# Settings every JUCE-based target of the project shares.
add_library(velmora_juce_settings INTERFACE)
target_compile_definitions(velmora_juce_settings INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    # Debug builds log the framework's assertions, and the test programs end on
    # the first one (tests/support/FrameworkAssertions.h).
    $<$<CONFIG:Debug>:JUCE_LOG_ASSERTIONS=1>)
# (The framework's recommended configuration flags only repeat CMake's own -O3
# and -g -O0 for GCC and clang, so they are left out; a target can then lower its
# optimisation, as the programs' framework library below does.)
target_link_libraries(velmora_juce_settings INTERFACE
    PkgConfig::VELMORA_CODECS
    juce::juce_recommended_warning_flags)

# GCC 12 reports the framework's ListenerList iterator bookkeeping as a dangling
# pointer; the pointer is cleared before the iterator goes out of scope.
target_compile_options(velmora_juce_settings INTERFACE
    $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)

# The framework's modules that the plug-in and the project's programs share. The
# framework compiles a module's sources into every target that links it; these
# are compiled once, here, as the plug-in compiles them (same definitions and
# flags), and their module targets keep only their
# headers, definitions and libraries. juce_audio_processors, whose contents
# depend on whether a target hosts plug-ins or is one, and the modules only the
# plug-in uses stay with the targets that link them.
set(velmora_common_juce_modules
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
    juce_gui_extra juce_audio_basics juce_audio_formats juce_audio_devices juce_dsp)
add_library(velmora_juce_common STATIC)
foreach(module IN LISTS velmora_common_juce_modules)
    get_target_property(units ${module} INTERFACE_SOURCES)
    target_sources(velmora_juce_common PRIVATE ${units})
    set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES "")
    target_link_libraries(velmora_juce_common PUBLIC juce::${module})
endforeach()
# Debian's framework links the image libraries to each application or plug-in
# target rather than to juce_graphics, so they come with the library that holds
# that module.
target_link_libraries(velmora_juce_common PUBLIC
    velmora_juce_settings
    velmora_numerics
    juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
target_compile_definitions(velmora_juce_common PRIVATE
    $<TARGET_PROPERTY:Velmora,COMPILE_DEFINITIONS>)
# Hidden symbols, as in the plug-in: a host loads several plug-ins built on the
# framework, and none may resolve to another's copy.
set_target_properties(velmora_juce_common PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

# The state fuzzer never reaches the framework's drawing, window, device and
# audio file code. Its build compiles those modules without the coverage and
# address checks, so the fuzzer's guidance comes from the code it does run.
if(VELMORA_FUZZ)
    get_target_property(units velmora_juce_common SOURCES)
    list(FILTER units INCLUDE REGEX
        "/juce_(gui_basics|gui_extra|graphics|audio_devices|audio_formats)/")
    set_source_files_properties(${units} PROPERTIES
        COMPILE_OPTIONS "-fno-sanitize=address,fuzzer-no-link")
endif()

# The framework for the project's own programs (the render tool, the artwork
# tools and the tests that host the built bundles or check the resources): the
# common modules above, and juce_audio_processors with VST3 and LV2 hosting. The
# plug-in compiles its own juce_audio_processors, as it must carry no hosting
# code. Programs link this instead of juce::juce_* modules.
add_library(velmora_juce_programs STATIC)
target_link_libraries(velmora_juce_programs
    PRIVATE
        velmora_juce_common
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_dsp
    PUBLIC
        velmora_juce_settings
        velmora_numerics)
target_compile_definitions(velmora_juce_programs
    PUBLIC
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STANDALONE_APPLICATION=1
    INTERFACE
        $<TARGET_PROPERTY:velmora_juce_programs,COMPILE_DEFINITIONS>)
target_include_directories(velmora_juce_programs
    INTERFACE $<TARGET_PROPERTY:velmora_juce_programs,INCLUDE_DIRECTORIES>)
# The framework's bundled LV2 host library trips GCC's format checks. The hosting
# code only hands buffers and parameters to the plug-in's own optimised bundles,
# so it is compiled at -O1, which takes much less time than -O3 and still keeps
# the processor benchmark's host overhead small. Its arithmetic stays the same
# (velmora_numerics).
target_compile_options(velmora_juce_programs PRIVATE
    $<$<CXX_COMPILER_ID:GNU>:-Wno-format-overflow>
    $<$<CONFIG:Release>:-O1>)

# The framework's headers, parsed once for the programs that link the library
# above: the first program to ask compiles them, the others reuse that.
function(velmora_program_headers target)
    get_property(owner GLOBAL PROPERTY VELMORA_PROGRAM_HEADERS_OWNER)
    if(owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
    else()
        set_property(GLOBAL PROPERTY VELMORA_PROGRAM_HEADERS_OWNER ${target})
        target_precompile_headers(${target} PRIVATE
            <juce_audio_processors/juce_audio_processors.h>
            <juce_audio_formats/juce_audio_formats.h>
            <juce_dsp/juce_dsp.h>)
    endif()
endfunction()
