# Instrumented builds, each in a build folder of its own (tools/dev.sh makes build-asan):
#   VANTRELIC_SANITIZE  AddressSanitizer + UndefinedBehaviorSanitizer on every program; the
#                       first finding ends the program with a failure, leaks included
#   VANTRELIC_FUZZ      the libFuzzer programs of tests/fuzz (clang only); the parsers they
#                       drive get coverage instrumentation
option(VANTRELIC_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VANTRELIC_FUZZ "Build the libFuzzer programs (needs clang)" OFF)

if(VANTRELIC_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VANTRELIC_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++-14)")
endif()

if(VANTRELIC_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # The run-time options live in the programs themselves, so a test started by hand reports
  # exactly as it does under ctest.
  add_library(vantrelic_sanitizer_options OBJECT ${CMAKE_CURRENT_LIST_DIR}/SanitizerOptions.cpp)
  target_compile_definitions(vantrelic_sanitizer_options PRIVATE
    VANTRELIC_LSAN_SUPPRESSIONS="${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
  link_libraries(vantrelic_sanitizer_options)
endif()
