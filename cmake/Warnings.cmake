# Warnings for the project's own sources. velmora_apply_warnings() (called at the
# end of the top-level CMakeLists) gives them to every source file of the project
# that a target compiles (or, where a target combines its files into units, to
# the target as a whole); the framework's module sources, compiled into the same
# targets, keep the framework's recommended set, and never become errors.
#
# Why one walk over every target at the end, rather than linking velmora_warnings
# where each target is made: the framework compiles its module sources into the
# targets that use them (the plug-in's shared code, its format wrappers, the
# framework libraries of cmake/JuceSetup.cmake), so an option given to such a
# target would reach the framework's files too and, with
# VELMORA_WARNINGS_AS_ERRORS, fail the build on warnings that are not ours. The
# options therefore go on the project's own files, one by one, and a target's
# file list is complete only once every area has added to it (the plug-in's
# shared code gets its files from processor/ and editor/). Walking at the end sees
# the finished lists, and a new target or source file needs no call of its own.
# Some targets made only of the project's files link velmora_warnings directly
# as well; the flags are the same either way.
option(VELMORA_WARNINGS_AS_ERRORS "Make warnings in the project's own sources errors" OFF)

add_library(velmora_warnings INTERFACE)
target_compile_options(velmora_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
    $<$<BOOL:${VELMORA_WARNINGS_AS_ERRORS}>:-Werror>)

function(_velmora_collect_targets dir out)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        _velmora_collect_targets("${sub}" sub_targets)
        list(APPEND targets ${sub_targets})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(velmora_apply_warnings)
    get_target_property(flags velmora_warnings INTERFACE_COMPILE_OPTIONS)
    _velmora_collect_targets("${PROJECT_SOURCE_DIR}" targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        set(own_sources "")
        set(other_sources FALSE)
        foreach(source IN LISTS sources)
            if(source MATCHES "^\\$<")
                continue()
            endif()
            get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
            string(FIND "${path}" "${PROJECT_SOURCE_DIR}/" prefix_at)
            if(NOT path MATCHES "\\.(c|cc|cpp|cxx)$")
                continue()
            elseif(prefix_at EQUAL 0)
                list(APPEND own_sources "${path}")
            else()
                set(other_sources TRUE)
            endif()
        endforeach()
        get_target_property(unity ${target} UNITY_BUILD)
        if(own_sources AND unity AND NOT other_sources)
            # A file with options of its own would leave the combined units, so
            # a target of only the project's files takes them as a whole. Its
            # files' helper types then count as a header's, which GCC's check
            # for types of internal linkage in bases was not meant for.
            target_compile_options(${target} PRIVATE ${flags}
                $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
        elseif(own_sources)
            set_source_files_properties(${own_sources} TARGET_DIRECTORY ${target}
                PROPERTIES COMPILE_OPTIONS "${flags}")
        endif()
    endforeach()
endfunction()
