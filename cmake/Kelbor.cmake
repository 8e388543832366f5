# Shared build settings and the helpers every folder uses.

set(KELBOR_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# The test build turns every warning into an error, so a new one cannot land unseen.
option(KELBOR_WERROR "Treat warnings as errors" OFF)
if(KELBOR_WERROR)
  list(APPEND KELBOR_WARNINGS -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 misreports std::string copies as overlapping memcpy at -O2 and above.
  list(APPEND KELBOR_WARNINGS -Wno-restrict)
  # A name that hides another (a local, a parameter or a member) reads as the outer one and is not.
  list(APPEND KELBOR_WARNINGS -Wshadow)
endif()

# GCC's "undefined" leaves out float-to-integer overflow and float division by zero:
# KELBOR_SANITIZE_FLOAT asks for both by name, so a rotation of 1e10 turned into an int fails a
# test as it fails a fuzzer.
option(KELBOR_SANITIZE_FLOAT "Also check float-to-integer overflow and float division by zero" ON)
if(KELBOR_SANITIZE)
  set(KELBOR_SANITIZERS address,undefined)
  set(KELBOR_NO_RECOVER undefined)
  if(KELBOR_SANITIZE_FLOAT)
    string(APPEND KELBOR_SANITIZERS ",float-cast-overflow,float-divide-by-zero")
    string(APPEND KELBOR_NO_RECOVER ",float-cast-overflow,float-divide-by-zero")
  endif()
  add_compile_options(-fsanitize=${KELBOR_SANITIZERS} -fno-omit-frame-pointer
    -fno-sanitize-recover=${KELBOR_NO_RECOVER})
  add_link_options(-fsanitize=${KELBOR_SANITIZERS})
endif()

# Fuzz builds instrument every library for coverage, so the fuzzers see into the readers, but for
# the few hot arithmetic functions fuzz/coverage-ignore.txt names.
if(KELBOR_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
    -fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/coverage-ignore.txt)
  add_link_options(-fsanitize=address,undefined)
endif()

# Linking the sanitised test programs with the default linker took several times as long as
# with lld; any build links with it where it is installed.
find_program(KELBOR_LLD ld.lld)
option(KELBOR_USE_LLD "Link with lld where it is installed" ON)
if(KELBOR_USE_LLD AND KELBOR_LLD)
  add_link_options(-fuse-ld=lld)
endif()

find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(Threads REQUIRED)

# The libraries build in unity batches too: most of a library file's build under the sanitisers is
# parsing the standard and the project's headers, which a batch parses once. A batch takes files
# of one folder only (a folder's files share their private headers and using-directives), and
# file-local names must differ between files of one folder. KELBOR_UNITY_BATCH=1 builds each file
# on its own (to check that a file includes what it uses).
set(KELBOR_UNITY_BATCH 8 CACHE STRING "Library files compiled together as one unity batch")
function(kelbor_library_build_settings target)
  if(KELBOR_UNITY_BATCH GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # A source included by its batch counts for a header: a class of its own holding a type
      # from its anonymous namespace is no fault there.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    # After the folder's other steps, so the files it keeps out of batches are known.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL kelbor_unity_groups ${target})")
  endif()
endfunction()

# Numbers the files of one folder into batches of KELBOR_UNITY_BATCH; a macro, so the count
# lives in the caller's scope across its loop.
macro(kelbor_next_batch key out)
  if(NOT DEFINED count_${key})
    set(count_${key} 0)
  endif()
  math(EXPR ${out} "${count_${key}} / ${KELBOR_UNITY_BATCH}")
  math(EXPR count_${key} "${count_${key}} + 1")
endmacro()

function(kelbor_unity_groups target)
  get_target_property(srcs ${target} SOURCES)
  set(folders "")
  foreach(src IN LISTS srcs)
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    if(skip OR NOT src MATCHES "\\.(cpp|cc)$")
      continue()
    endif()
    get_filename_component(folder ${src} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    kelbor_next_batch(${key} batch)
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${folder})
    string(MAKE_C_IDENTIFIER "${target}_${rel}_${batch}" group)
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${group})
  endforeach()
endfunction()

# kelbor_library(<name> [DEPS <targets...>])
# One static library per folder, from every source under it.
function(kelbor_library name)
  cmake_parse_arguments(K "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KELBOR_WARNINGS})
  kelbor_library_build_settings(${name})
  if(K_DEPS)
    target_link_libraries(${name} PUBLIC ${K_DEPS})
  endif()
endfunction()

# Test programs compile in a fraction of the time the libraries they test take per line, so
# that the sanitised build stays short: most of a test file's build is parsing GoogleTest,
# GoogleMock, the standard headers and the project's own, so test files build in unity batches
# that parse them once a batch (KELBOR_TEST_UNITY_BATCH=1 builds each file on its own, with the
# common headers precompiled, for finding a clash of file-local names). In Debug the tests' own
# code is built without optimisation, which under the sanitisers halves its compile time. The
# libraries keep the build type's flags, so the tests still run the code the programs run.
set(KELBOR_TEST_PCH
  <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <random> <set> <sstream> <string> <thread> <vector>)
set(KELBOR_TEST_UNITY_BATCH 8 CACHE STRING "Test files compiled together as one unity batch")
function(kelbor_test_build_settings target)
  if(KELBOR_TEST_UNITY_BATCH GREATER 1)
    # A batch parses the headers once anyway; reading the precompiled header (~150 MB) then costs
    # more system time than it saves.
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KELBOR_TEST_UNITY_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # GCC takes a test file included by its batch for a header, and a fixture of its own
      # (in an anonymous namespace) for one that every file including it would share.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  else()
    target_precompile_headers(${target} PRIVATE ${KELBOR_TEST_PCH})
  endif()
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
  if(KELBOR_SANITIZE)
    # The undefined-behaviour checks cost a test file a third of its build time; the code under
    # test keeps them, and the address checks stay on the tests' own code too.
    target_compile_options(${target} PRIVATE
      -fno-sanitize=undefined,float-cast-overflow,float-divide-by-zero)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 at -O2 reports the standard containers' inlined copies in test fixtures as out of
    # bounds or over-read (vector resize and insert, string copies); the libraries keep the checks.
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
endfunction()

# The sanitisers' run-time defaults for a test program.
function(kelbor_sanitised_test_defaults target)
  if(KELBOR_SANITIZE)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/AsanDefaults.cpp)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/support/AsanDefaults.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# kelbor_tests(<folder> [SHARDS <n>] [DEPS <targets...>])
# One GoogleTest program per folder of tests/, registered with CTest; a long program runs as n
# CTest entries, each a share of its tests with a home of its own, so they can run side by side
# and none comes near the time limit on a busy machine. Each entry writes its report into its home
# (gtest-report.xml), where scripts/skipped-tests finds the tests it skipped.
function(kelbor_tests folder)
  cmake_parse_arguments(K "" "SHARDS" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(exe ${folder}_tests)
  add_executable(${exe} ${srcs})
  kelbor_sanitised_test_defaults(${exe})
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${exe} PRIVATE ${KELBOR_WARNINGS})
  target_link_libraries(${exe} PRIVATE ${K_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  kelbor_test_build_settings(${exe})
  if(NOT K_SHARDS OR K_SHARDS LESS 2)
    # Each program's temporary files in its own home: side by side with another checkout's run
    # (or another share), fixed folder names under /tmp would be shared.
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-home/${folder}/tmp)
    add_test(NAME ${folder} COMMAND ${exe})
    set_tests_properties(${folder} PROPERTIES
      ENVIRONMENT "KELBOR_HOME=${CMAKE_BINARY_DIR}/test-home/${folder};KELBOR_SOURCE_DIR=${PROJECT_SOURCE_DIR};XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home/${folder}/share;TEST_TMPDIR=${CMAKE_BINARY_DIR}/test-home/${folder}/tmp;GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/test-home/${folder}/gtest-report.xml")
    return()
  endif()
  math(EXPR last "${K_SHARDS} - 1")
  foreach(i RANGE ${last})
    set(home ${CMAKE_BINARY_DIR}/test-home/${folder}-${i})
    set(share ${CMAKE_CURRENT_BINARY_DIR}/share-${i})
    file(MAKE_DIRECTORY ${home}/tmp)
    add_test(NAME ${folder}_${i} COMMAND ${share}/${exe} WORKING_DIRECTORY ${share})
    set_tests_properties(${folder}_${i} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${K_SHARDS};GTEST_SHARD_INDEX=${i};KELBOR_HOME=${home};KELBOR_SOURCE_DIR=${PROJECT_SOURCE_DIR};XDG_DATA_HOME=${home}/share;TEST_TMPDIR=${home}/tmp;GTEST_OUTPUT=xml:${home}/gtest-report.xml")
  endforeach()
  # After the folder's other steps, so what they put beside the program is there to copy.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL kelbor_test_share_folders ${exe} ${last})")
endfunction()

# Each share of a sharded test program runs from a folder of its own (see ShardFolder.cmake).
function(kelbor_test_share_folders exe last)
  foreach(i RANGE ${last})
    add_custom_command(TARGET ${exe} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${exe}> -DFOLDER=${CMAKE_CURRENT_BINARY_DIR}/share-${i}
        -P ${PROJECT_SOURCE_DIR}/cmake/ShardFolder.cmake)
  endforeach()
endfunction()

# kelbor_fuzz(<name> [DEPS <targets...>])
# <name>.cpp defines LLVMFuzzerTestOneInput. The tests replay corpus/<name>/ through the
# same entry function; the fuzz build links it with libFuzzer instead.
function(kelbor_fuzz name)
  cmake_parse_arguments(K "" "" "DEPS" ${ARGN})
  set(src ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  if(KELBOR_TESTS)
    # Every target's entry, renamed to its own, goes into one replay program (see
    # kelbor_fuzz_replay_program): linking a sanitised program per target cost more than
    # building the targets.
    set_property(GLOBAL APPEND PROPERTY KELBOR_FUZZ_REPLAYS ${name})
    set_property(GLOBAL APPEND PROPERTY KELBOR_FUZZ_REPLAY_SOURCES ${src})
    set_property(GLOBAL APPEND PROPERTY KELBOR_FUZZ_REPLAY_DEPS ${K_DEPS})
    add_test(NAME fuzz_${name}
      COMMAND $<TARGET_FILE:kelbor_fuzz_replay> ${name} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  endif()
  if(KELBOR_FUZZ)
    add_executable(${name}_fuzz ${src})
    target_include_directories(${name}_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined ${KELBOR_WARNINGS})
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name}_fuzz PRIVATE ${K_DEPS})
  endif()
endfunction()

# The replay program of every kelbor_fuzz target: `kelbor_fuzz_replay <name> <corpus folder>`.
function(kelbor_fuzz_replay_program)
  get_property(names GLOBAL PROPERTY KELBOR_FUZZ_REPLAYS)
  get_property(deps GLOBAL PROPERTY KELBOR_FUZZ_REPLAY_DEPS)
  if(NOT names)
    return()
  endif()
  list(REMOVE_DUPLICATES deps)
  set(table "// The fuzz targets the replay program knows, by name.\n#include \"fuzz/ReplayTargets.h\"\n\n")
  set(rows "")
  foreach(name IN LISTS names)
    string(APPEND table "extern \"C\" int KelborFuzzEntry_${name}(const uint8_t*, size_t);\n")
    string(APPEND table "extern \"C\" __attribute__((weak)) int KelborFuzzSetUp_${name}(int*, char***);\n")
    string(APPEND rows "    {\"${name}\", KelborFuzzEntry_${name}, KelborFuzzSetUp_${name}},\n")
  endforeach()
  string(APPEND table "\nconst FuzzReplayTarget kFuzzReplayTargets[] = {\n${rows}};\n"
    "const size_t kFuzzReplayTargetCount = sizeof kFuzzReplayTargets / sizeof kFuzzReplayTargets[0];\n")
  set(table_file ${CMAKE_BINARY_DIR}/fuzz/ReplayTargets.cpp)
  file(CONFIGURE OUTPUT ${table_file} CONTENT "${table}" @ONLY)
  # The targets of one folder build in batches, as library files do: most of a target's build is
  # parsing the headers it reads, which its folder's other targets share. Each is included under
  # its entry's own name.
  get_property(srcs GLOBAL PROPERTY KELBOR_FUZZ_REPLAY_SOURCES)
  set(batches "")
  foreach(name src IN ZIP_LISTS names srcs)
    get_filename_component(folder ${src} DIRECTORY)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/fuzz ${folder})
    string(MAKE_C_IDENTIFIER "${rel}" key)
    kelbor_next_batch(${key} batch)
    set(batch_file ${CMAKE_BINARY_DIR}/fuzz/replay_${key}_${batch}.cpp)
    if(NOT batch_file IN_LIST batches)
      list(APPEND batches ${batch_file})
      set(content_${key}_${batch} "// Fuzz targets of one folder, each entry under a name of its own.\n")
    endif()
    string(APPEND content_${key}_${batch}
      "\n#define LLVMFuzzerTestOneInput KelborFuzzEntry_${name}\n"
      "#define LLVMFuzzerInitialize KelborFuzzSetUp_${name}\n"
      "#include \"${src}\"\n"
      "#undef LLVMFuzzerTestOneInput\n#undef LLVMFuzzerInitialize\n")
  endforeach()
  foreach(batch_file IN LISTS batches)
    string(REGEX REPLACE ".*/replay_(.*)\\.cpp$" "\\1" id ${batch_file})
    file(CONFIGURE OUTPUT ${batch_file} CONTENT "${content_${id}}" @ONLY)
  endforeach()
  add_executable(kelbor_fuzz_replay ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp ${table_file} ${batches})
  kelbor_sanitised_test_defaults(kelbor_fuzz_replay)
  target_include_directories(kelbor_fuzz_replay PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(kelbor_fuzz_replay PRIVATE ${KELBOR_WARNINGS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(kelbor_fuzz_replay PRIVATE -Wno-subobject-linkage)
  endif()
  target_link_libraries(kelbor_fuzz_replay PRIVATE ${deps})
endfunction()

# kelbor_bench(<name> [DEPS <targets...>]): one Google Benchmark program from <name>.cpp.
function(kelbor_bench name)
  cmake_parse_arguments(K "" "" "DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(bench_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(bench_${name} PRIVATE ${KELBOR_WARNINGS})
  target_link_libraries(bench_${name} PRIVATE ${K_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt, in layer order.
macro(kelbor_add_layer_folders)
  foreach(layer IN LISTS KELBOR_LAYERS ITEMS apps tools)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/CMakeLists.txt)
      add_subdirectory(${layer})
    endif()
  endforeach()
endmacro()
