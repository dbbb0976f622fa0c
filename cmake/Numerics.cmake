# The engine's results depend on the exact order and precision of its float
# arithmetic, so nothing may be fused, reassociated or tuned to the build host.
foreach(flags_var CMAKE_C_FLAGS CMAKE_CXX_FLAGS CMAKE_CXX_FLAGS_RELEASE CMAKE_CXX_FLAGS_RELWITHDEBINFO)
    if("${${flags_var}}" MATCHES "-ffast-math|-Ofast|-march=native|-funsafe-math-optimizations")
        message(FATAL_ERROR "${flags_var} holds a flag that changes the engine's arithmetic: ${${flags_var}}")
    endif()
endforeach()

add_compile_options(-ffp-contract=off -fno-fast-math)
