# Common settings of every target of the product.
function(lmr_defaults target)
  target_compile_definitions(${target} PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                               _WIN32_WINNT=0x0601 WINVER=0x0601)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers>)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# A static library of the product: lmr_library(name SOURCES... [LIBS ...])
function(lmr_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  lmr_defaults(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# A program or DLL that ships in the program folder.
function(lmr_program_output target)
  set_property(GLOBAL APPEND PROPERTY LMR_PROGRAM_TARGETS ${target})
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${LMR_PROGRAM_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${LMR_PROGRAM_DIR}
    PREFIX "")
endfunction()

# Adds the module's tests/ folder when tests are built.
macro(lmr_tests_folder)
  if(LMR_BUILD_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
    add_subdirectory(tests)
  endif()
endmacro()
