# Instrumented builds, each in a build directory of its own.
#
# KORVANE_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer on every target, any undefined
# behaviour fatal. `make test` runs the toolkit and engine tests built this way after the plain ones.
#
# KORVANE_BUILD_FUZZERS: the libFuzzer programs of tools/fuzz (clang only). The libraries get the
# fuzzer's coverage instrumentation with the same two sanitizers; the test programs are left out.
option(KORVANE_SANITIZE "Instrument every target with AddressSanitizer and UBSan" OFF)
option(KORVANE_BUILD_FUZZERS "Build the libFuzzer programs (clang)" OFF)

# -O1 after the build type's own level: with both sanitizers at -O2 the compilers take many times
# longer on the Eigen solvers (numeric/fitting.cpp alone went past half an hour on two loaded cores).
set(KORVANE_SANITIZER_FLAGS -O1 -fsanitize=address,undefined -fno-omit-frame-pointer
                            -fno-sanitize-recover=undefined)

if(KORVANE_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KORVANE_BUILD_FUZZERS needs clang (configure with CMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(${KORVANE_SANITIZER_FLAGS} -fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=address,undefined)
elseif(KORVANE_SANITIZE)
  add_compile_options(${KORVANE_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

