# Helpers shared by every area's CMakeLists.txt.

# korvan_library(<area> [DEPS <targets>...])
# Builds src/<area>/**/*.cpp into the static library korvan_<area>.
# Headers are included as "area/Type.h" from src/.
# A subfolder with a CMakeLists.txt of its own (src/core/flow) is a library
# of its own and is left out.
function(korvan_library area)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB_RECURSE own_lists RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  foreach(list IN LISTS own_lists)
    get_filename_component(sub "${list}" DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}/")
  endforeach()
  if(sources)
    add_library(korvan_${area} STATIC ${sources})
    target_include_directories(korvan_${area} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(korvan_${area} PUBLIC ${ARG_DEPS})
  else()
    # An area with headers only (or nothing yet).
    add_library(korvan_${area} INTERFACE)
    target_include_directories(korvan_${area} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(korvan_${area} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# korvan_tests(<area> LIBS <targets>...)
# Builds tests/<area>/**/*.cpp into korvan_<area>_tests and registers every
# test with CTest. Tests find the repository's content folder through
# KORVAN_TEST_CONTENT_DIR and the test sources folder through KORVAN_TEST_SOURCE_DIR.
function(korvan_tests area)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  set(target korvan_${area}_tests)
  add_executable(${target} ${sources} "${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp")
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} korvan_engine GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    KORVAN_TEST_CONTENT_DIR="${KORVAN_CONTENT_DIR}"
    KORVAN_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    KORVAN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# korvan_bench(<area> LIBS <targets>...)
# Builds bench/<area>/**/*.cpp into korvan_<area>_bench (built, never run by CTest).
function(korvan_bench area)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  set(target korvan_${area}_bench)
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/bench")
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${target} PRIVATE KORVAN_TEST_CONTENT_DIR="${KORVAN_CONTENT_DIR}")
endfunction()
