# Tests are Windows programs run through Wine, each in the build's own prefix.
set(LMR_WINEPREFIX ${CMAKE_BINARY_DIR}/wine/prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tools/wine-run.sh)

set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Libraries whose tests show windows.
set(LMR_WINDOW_LIBS lmr_skinengine lmr_ui lmr_app lmr_rewind)

# lmr_test(name SOURCES... LIBS... [DRIVES] [LOCKS name...]) — one CTest test
# per program. DRIVES: the test uses the shared extra drive letters and runs
# alone on them. LOCKS: other shared things the test must have to itself (e.g.
# lmr_monitor: the one-per-logon schedule monitor; lmr_desktop: see below).
function(lmr_test name)
  cmake_parse_arguments(ARG "DRIVES" "TIMEOUT" "SOURCES;LIBS;LOCKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  lmr_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} lmr_testkit gtest)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LMR_TEST_DIR})
  add_dependencies(${name} lmr_program_folder)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "WINEPREFIX=${LMR_WINEPREFIX}"
    TIMEOUT ${ARG_TIMEOUT})
  set(locks ${ARG_LOCKS})
  # A window that comes to the front closes another test's open menu or takes
  # its keys: tests that show windows on the prefix's desktop (every test that
  # starts the real program, and every test of a window library, among them)
  # take turns on lmr_desktop.
  if("lmr_monitor" IN_LIST locks)
    list(APPEND locks lmr_desktop)
  endif()
  foreach(lib ${ARG_LIBS})
    if(lib IN_LIST LMR_WINDOW_LIBS)
      list(APPEND locks lmr_desktop)
    endif()
  endforeach()
  if(ARG_DRIVES)
    list(APPEND locks lmr_test_drives)
  endif()
  list(REMOVE_DUPLICATES locks)
  if(locks)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
endfunction()
