# Compiler flags of a fuzzing build: every library gets the coverage
# instrumentation of libFuzzer and the address and undefined-behaviour
# sanitizers; the targets in fuzz/ link libFuzzer itself.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "SONILO_FUZZ needs clang++ (-DCMAKE_CXX_COMPILER=clang++)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                    -fno-sanitize-recover=undefined -gline-tables-only)
add_link_options(-fsanitize=address,undefined)
