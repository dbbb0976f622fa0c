# The engine's results depend on the exact order and precision of its float
# arithmetic, so nothing may be fused, reassociated or tuned to the build host.
foreach(flags_var CMAKE_C_FLAGS CMAKE_CXX_FLAGS CMAKE_CXX_FLAGS_RELEASE CMAKE_CXX_FLAGS_RELWITHDEBINFO
                  CMAKE_CXX_FLAGS_DEBUG CMAKE_CXX_FLAGS_MINSIZEREL)
    if("${${flags_var}}" MATCHES "-ffast-math|-Ofast|-march=native|-funsafe-math-optimizations")
        message(FATAL_ERROR "${flags_var} holds a flag that changes the engine's arithmetic: ${${flags_var}}")
    endif()
endforeach()

# The flags travel with whatever computes audio: the engine passes them to every
# target that links it (the plug-in and everything built on its shared code), and
# the framework library of the project's programs (the render tool, the host
# tests) links this too.
add_library(velmora_numerics INTERFACE)
target_compile_options(velmora_numerics INTERFACE -ffp-contract=off -fno-fast-math)
