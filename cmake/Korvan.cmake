# Helpers shared by every area's CMakeLists.txt.

# korvan_library(<area> [DEPS <targets>...])
# Builds src/<area>/**/*.cpp into the static library korvan_<area>.
# Headers are included as "area/Type.h" from src/.
# A subfolder with a CMakeLists.txt of its own (none today) is a library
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
    set_property(GLOBAL APPEND PROPERTY KORVAN_STATIC_LIBRARIES korvan_${area})
    target_include_directories(korvan_${area} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(korvan_${area} PUBLIC ${ARG_DEPS})
  else()
    # An area with headers only (or nothing yet).
    add_library(korvan_${area} INTERFACE)
    target_include_directories(korvan_${area} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(korvan_${area} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# korvan_link_whole(<target> <libraries>...)
# Links the game's libraries whole into an executable: component types
# register themselves by name from static initialisers, and templates name
# types that no code of the executable mentions, so no object of a game
# library may be dropped by the linker (in any build type). The libraries
# named and every game library they link are put in one whole-archive group
# once all libraries are known (the executable's folder comes first).
function(korvan_link_whole target)
  string(REPLACE ";" " " names "${ARGN}")
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL korvan_link_whole_now ${target} ${names})")
endfunction()

function(korvan_link_whole_now target)
  get_property(game GLOBAL PROPERTY KORVAN_STATIC_LIBRARIES)
  # Depth-first over the game libraries, each added after its dependencies.
  set(closure "")
  set(visited "")
  set(stack "")
  foreach(lib IN LISTS ARGN)
    if(lib IN_LIST game)
      list(PREPEND stack ${lib})
    else()
      # Header-only areas and outside libraries are linked as they are.
      target_link_libraries(${target} PRIVATE ${lib})
    endif()
  endforeach()
  while(stack)
    list(POP_FRONT stack item)
    if(item MATCHES "^@done@(.*)$")
      list(APPEND closure ${CMAKE_MATCH_1})
      continue()
    endif()
    if(item IN_LIST visited)
      continue()
    endif()
    list(APPEND visited ${item})
    list(PREPEND stack "@done@${item}")
    get_target_property(deps ${item} INTERFACE_LINK_LIBRARIES)
    if(deps)
      foreach(dep IN LISTS deps)
        if(dep IN_LIST game AND NOT dep IN_LIST visited)
          list(PREPEND stack ${dep})
        endif()
      endforeach()
    endif()
  endwhile()
  # The linker wants users before the libraries they use, so that no library
  # has to be repeated after them.
  list(REVERSE closure)
  if(closure)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${closure}>")
    # Their occurrences through other libraries take the same feature, so
    # each is linked once.
    string(REPLACE ";" "," closure_list "${closure}")
    set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE "WHOLE_ARCHIVE,${closure_list}")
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
  korvan_link_whole(${target} ${ARG_LIBS} korvan_engine)
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    KORVAN_TEST_CONTENT_DIR="${KORVAN_CONTENT_DIR}"
    KORVAN_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    KORVAN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Labelled by area: scripts/test runs the whole-session suites (flow) with
  # fewer at once than the rest.
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${area})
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
  korvan_link_whole(${target} ${ARG_LIBS})
  target_link_libraries(${target} PRIVATE benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${target} PRIVATE KORVAN_TEST_CONTENT_DIR="${KORVAN_CONTENT_DIR}")
endfunction()
