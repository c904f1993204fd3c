# Shared helpers: one static library per directory, its tests in tests/ below it.

set(KORVI_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# g++ 12 reports false -Wrestrict, -Warray-bounds and -Wstringop-* alarms inside the
# standard library (std::string, std::vector) at -O2 and above.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND KORVI_WARNINGS -Wno-restrict -Wno-array-bounds -Wno-stringop-overflow
       -Wno-stringop-overread)
endif()

function(korvi_warnings target)
  target_compile_options(${target} PRIVATE ${KORVI_WARNINGS})
  if(KORVI_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# korvi_library(<name> DEPS <libs...>)
# Sources are every .cpp in the directory (not in tests/). Headers are included as "dir/Unit.h"
# from the project root.
function(korvi_library name)
  cmake_parse_arguments(K "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT srcs)
    return()  # a directory without code yet
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${K_DEPS})
  korvi_warnings(${name})
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/tests")
    file(GLOB tsrcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
    if(tsrcs)
      add_executable(${name}_tests ${tsrcs})
      target_link_libraries(${name}_tests PRIVATE ${name} GTest::gmock GTest::gtest_main)
      target_compile_definitions(${name}_tests PRIVATE
        KORVI_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
      korvi_warnings(${name}_tests)
      gtest_discover_tests(${name}_tests TEST_PREFIX "${name}_" DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
  endif()
endfunction()
