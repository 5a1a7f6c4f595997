# Shared helpers for the subsystem, test, benchmark and fuzz folders.

set(VV_WARNINGS -Wall -Wextra)

# vv_library(NAME SOURCES ... [DEPS ...]): one static library per subsystem folder.
# The include root is src/, so headers are reached as "folder/header.h".
function(vv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VV_WARNINGS})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# vv_test(NAME SOURCES ... [DEPS ...] [LABELS ...]): a GoogleTest executable registered in CTest.
# Every test process runs in a temporary working folder of its own (tests/test_folder.h). With the
# label "display" every test process also gets a virtual X server of its own.
function(vv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS;LOCKS" ${ARGN})
  # The sanitizer build runs no test on an X server (see scripts/test.sh): it neither builds nor
  # registers them.
  set(unused "")
  if(VELDVIEW_SANITIZE AND ("e2e" IN_LIST ARG_LABELS OR "display" IN_LIST ARG_LABELS))
    set(unused EXCLUDE_FROM_ALL)
  endif()
  add_executable(${name} ${unused} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/test_main.cpp
                         ${PROJECT_SOURCE_DIR}/tests/test_folder.cpp)
  target_compile_options(${name} PRIVATE ${VV_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest)
  # Tests find the tree and the built programs through these.
  target_compile_definitions(${name} PRIVATE VV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             VV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(unused)
    return()
  endif()
  set(properties TIMEOUT 600)
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  # Tests that share something outside their folders run one at a time.
  if(ARG_LOCKS)
    list(APPEND properties RESOURCE_LOCK "${ARG_LOCKS}")
  endif()
  # An end-to-end test runs the viewer and an X server, whose input timing suffers on a
  # crowded machine: ctest counts it as two of its parallel jobs.
  if("e2e" IN_LIST ARG_LABELS)
    list(APPEND properties PROCESSORS 2)
  endif()
  if("display" IN_LIST ARG_LABELS)
    # GoogleTest's discovery runs the tests through the target's emulator, if it has one.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
                                             ${PROJECT_SOURCE_DIR}/tests/display_test.sh)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# vv_bench(NAME SOURCES ... [DEPS ...])
function(vv_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VV_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# vv_fuzz(NAME SOURCES ... [DEPS ...]): a libFuzzer target with ASan and UBSan.
function(vv_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set_property(GLOBAL APPEND PROPERTY VV_FUZZ_TARGETS ${name})
endfunction()

if(VELDVIEW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VELDVIEW_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=address,undefined)
endif()
