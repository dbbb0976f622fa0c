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
    # the first one (tests/processor/FrameworkAssertions.h).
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

# The framework for the project's own programs (the render tool, the artwork
# tools and the tests that host the built bundles or check the resources),
# compiled once for all of them. The plug-in's shared code compiles its own copy:
# the plug-in's settings change what the modules contain, and the plug-in must
# carry no hosting code. Programs link this instead of juce::juce_* modules.
add_library(velmora_juce_programs STATIC)
target_link_libraries(velmora_juce_programs
    PRIVATE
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
# The framework's bundled LV2 host library trips GCC's format checks. The
# programs host the plug-in's own optimised bundles, draw pictures and read and
# write files, none of which needs -O3 from this copy of the framework; at -O1 it
# compiles in about 60% of the time. Its arithmetic stays the same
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
