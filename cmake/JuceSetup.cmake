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
    JUCE_REPORT_APP_USAGE=0)
target_link_libraries(velmora_juce_settings INTERFACE
    PkgConfig::VELMORA_CODECS
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)

# GCC 12 reports the framework's ListenerList iterator bookkeeping as a dangling
# pointer; the pointer is cleared before the iterator goes out of scope.
target_compile_options(velmora_juce_settings INTERFACE
    $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
