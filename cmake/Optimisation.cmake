# The program users run is the fast one in every optimised build: the toolkit, the engine and the
# command-line program are compiled at Release's level (-O3) in the everyday RelWithDebInfo build
# too, its debug information kept, so that build/bin/korvane runs as fast as the Release program.
# Test programs and the editor keep the build type's own level. The instrumented builds set their
# own level (Sanitizers.cmake) and are left alone, as are Debug builds.
add_library(korvane_optimisation INTERFACE)
if(NOT KORVANE_SANITIZE AND NOT KORVANE_BUILD_FUZZERS)
  target_compile_options(korvane_optimisation INTERFACE $<$<CONFIG:RelWithDebInfo>:-O3>)
endif()
