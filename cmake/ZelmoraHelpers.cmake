# Small helpers shared by the folder CMake files.

# zm_sources(<out-var> <dir> [EXCLUDE_REGEX <regex>])
# Collects the C++ sources below <dir>; every folder lists its own files this way, so that a new file
# needs no edit outside its folder.
function(zm_sources out dir)
  cmake_parse_arguments(ARG "" "EXCLUDE_REGEX" "" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
       "${dir}/*.cpp" "${dir}/*.c" "${dir}/*.h" "${dir}/*.hpp" "${dir}/*.ui" "${dir}/*.qrc")
  if(ARG_EXCLUDE_REGEX)
    list(FILTER found EXCLUDE REGEX "${ARG_EXCLUDE_REGEX}")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# zm_pch_owner(<set> [OPTIONS ...] LINKS ...)
# The target zm_pch_<set> that precompiles cmake/pch/<set>.h for the targets reusing it. It links only
# what the headers need: the reusing targets' definitions then add to its own and never contradict
# them, which the compilers require. OPTIONS must be those of the reusing targets.
function(zm_pch_owner set)
  cmake_parse_arguments(ARG "" "" "OPTIONS;LINKS" ${ARGN})
  add_library(zm_pch_${set} OBJECT "${CMAKE_SOURCE_DIR}/cmake/pch/pch.cpp")
  target_link_libraries(zm_pch_${set} PRIVATE ${ARG_LINKS})
  target_compile_options(zm_pch_${set} PRIVATE ${ARG_OPTIONS})
  target_precompile_headers(zm_pch_${set} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch/${set}.h")
  set_target_properties(zm_pch_${set} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endfunction()

# zm_precompile(<target> <set> [OWN])
# Parses one of the header sets in cmake/pch/ (qtcore, qtwidgets, tests) once instead of in every file:
# most of a file's compile time here goes to Qt's and the standard library's headers. The target
# reuses the set's shared header, or with OWN builds its own: a target whose flags change predefined
# macros (-fno-math-errno) cannot use one built without them.
function(zm_precompile target set)
  cmake_parse_arguments(ARG "OWN" "" "" ${ARGN})
  if(NOT ZM_PCH)
    return()
  endif()
  if(ARG_OWN)
    target_precompile_headers(${target} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch/${set}.h")
  else()
    target_precompile_headers(${target} REUSE_FROM zm_pch_${set})
  endif()
endfunction()

# zm_library(<name> <dir> [EXCLUDE_REGEX r] [QT] LINKS ...)
# A static library of the folder's sources; an interface library while the folder is still empty.
function(zm_library name dir)
  cmake_parse_arguments(ARG "" "EXCLUDE_REGEX" "LINKS" ${ARGN})
  zm_sources(srcs "${dir}" EXCLUDE_REGEX "${ARG_EXCLUDE_REGEX}")
  set(compiled ${srcs})
  list(FILTER compiled INCLUDE REGEX "\\.(c|cpp)$")
  if(compiled)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# Every test's time limit in seconds: a hung test fails alone instead of holding the whole run. The
# slowest test takes some 35 s on a busy machine; the sanitizer build raises the limit.
set(ZM_TEST_TIMEOUT 300 CACHE STRING "Time limit of each test, in seconds")

# zm_test_folder(<label> [OWN_PCH] [SERIAL_FILTER <gtest filter>] LINKS ...)
# One GoogleTest binary per test folder, its tests labelled with the folder name. OWN_PCH: the folder
# adds flags of its own, so it precompiles the test headers for itself. SERIAL_FILTER: the tests it
# matches never run beside others.
function(zm_test_folder label)
  cmake_parse_arguments(ARG "OWN_PCH" "SERIAL_FILTER" "LINKS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  set(compiled ${srcs})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(NOT compiled)
    return()
  endif()
  set(target zm_tests_${label})
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE zm_test_support ${ARG_LINKS} GTest::gtest GTest::gmock)
  # The test files themselves need no full optimisation (nothing in them is timed) and are more than
  # half of the build; the code under test keeps the build type's flags. See tests/CMakeLists.txt.
  target_compile_options(${target} PRIVATE ${ZM_TEST_OPTIONS})
  if(ARG_OWN_PCH)
    zm_precompile(${target} tests OWN)
  else()
    zm_precompile(${target} tests)
  endif()
  target_compile_definitions(${target} PRIVATE
    ZM_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZM_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
    ZM_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(ARG_SERIAL_FILTER)
    # Tests that measure how soon the main thread answers run alone: beside a full parallel run (and
    # under the sanitizers) the machine's load, not the code, would decide their figures.
    gtest_discover_tests(${target}
      TEST_FILTER "-${ARG_SERIAL_FILTER}"
      PROPERTIES LABELS ${label} TIMEOUT ${ZM_TEST_TIMEOUT}
      DISCOVERY_TIMEOUT 60
      DISCOVERY_MODE PRE_TEST)
    gtest_discover_tests(${target}
      TEST_FILTER "${ARG_SERIAL_FILTER}"
      PROPERTIES LABELS ${label} TIMEOUT ${ZM_TEST_TIMEOUT} RUN_SERIAL TRUE
      DISCOVERY_TIMEOUT 60
      DISCOVERY_MODE PRE_TEST)
  else()
    gtest_discover_tests(${target}
      PROPERTIES LABELS ${label} TIMEOUT ${ZM_TEST_TIMEOUT}
      DISCOVERY_TIMEOUT 60
      DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()
