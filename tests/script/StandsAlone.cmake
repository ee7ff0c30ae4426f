# The script language stands alone: its library links no other library of the
# game's, and its sources include headers of their own folder only.
# Run as: cmake -DLINKS=<link libraries joined by |> -DSOURCES=<src/script> -P StandsAlone.cmake
string(REPLACE "|" ";" links "${LINKS}")
set(failures "")
foreach(link IN LISTS links)
  if(link MATCHES "^korvan_")
    list(APPEND failures "korvan_script links ${link}")
  endif()
endforeach()

file(GLOB_RECURSE sources "${SOURCES}/*.h" "${SOURCES}/*.cpp" "${SOURCES}/*.inc")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "\"script/")
      file(RELATIVE_PATH name "${SOURCES}" "${source}")
      list(APPEND failures "${name}: ${line}")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The script language depends on other areas:\n  ${text}")
endif()
message(STATUS "The script language stands alone (links: ${LINKS})")
