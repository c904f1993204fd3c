# Shared helpers: one static library per directory, its tests in tests/ below it.

include("${CMAKE_CURRENT_LIST_DIR}/KorviSuiteTests.cmake")

set(KORVI_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# g++ 12 reports false -Wrestrict, -Warray-bounds, -Wstringop-* and -Wmaybe-uninitialized alarms
# inside the standard library (std::string, std::vector) at -O2 and above (the last for the string
# of a braced temporary pushed into a vector, `v.push_back({{10, "Stromy"}, 0, 4, ""})`).
# Only the optimised configurations raise them; the debug build keeps the warnings.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND KORVI_WARNINGS
       "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Wno-restrict;-Wno-array-bounds;-Wno-stringop-overflow;-Wno-stringop-overread;-Wno-maybe-uninitialized>")
endif()

# Inside a unity batch gcc takes every source after the first for a header and warns that a class
# of its own deriving from (or holding) a type of the file's anonymous namespace could break the
# one-definition rule; within one batch it cannot. The non-unity configuration keeps the warning
# and so still finds the real case, a header that does it.
if(KORVI_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND KORVI_WARNINGS -Wno-subobject-linkage)
endif()

# The engine's libraries are built with -Og in the Debug build: the heavy
# differential and random tests spend their time inside the engine and run about twice as fast,
# the libraries cost no more to compile, and -Og is the level meant for the debugger
# (measured: docs/build.md). Empty turns it off. Which libraries: KORVI_DEBUG_OPT_MATCH below.
set(KORVI_ENGINE_DEBUG_OPT "-Og" CACHE STRING "Optimisation of the engine's libraries in Debug (empty: none)")
# The engine's test programs and test kits too: the random and differential tests spend most of
# their time in their own bookkeeping (rows in std::vector, std::optional and std::string, the
# tree walker's copies of keys, the comparisons with SQLite's answers), which at -O0 calls every
# standard library template out of line (measured: docs/build.md).
set(KORVI_TEST_DEBUG_OPT "-Og" CACHE STRING "Optimisation of the engine's tests and test kits in Debug (empty: none)")
# The libraries (with their tests and kits) the two levels apply to: the engine, the run-time
# layer under it (variants, code pages, formatting), the access layer, whose differential
# test against SQLite spends its time in its record conversion, and base, whose cipher, geometry
# and text tests need 40 % less processor time at -Og: a build from the cache pays only the tests,
# a cold one pays about as much more compiling as the tests save (docs/build.md).
set(KORVI_DEBUG_OPT_MATCH "^(engine_|rtl$|dbaccess$|base$)" CACHE STRING "Libraries built at KORVI_ENGINE_DEBUG_OPT in Debug (a regular expression)")

# What each long test costs, for CTest's schedule: tools/test-costs.txt ("<seconds> <test name>"
# per line, written by `tools/heavy-times --write-costs`, wall seconds of the test run alone). CTest
# starts the tests in descending order of COST (its own timings of earlier runs replace the figure
# once a tree has run the test), so on two cores the longest tests start first and the short ones
# fill the gaps around them; without a figure a fresh clone starts them in an order of its own and
# a long test that starts last sets the length of the whole run. A test that the file does not name
# keeps the COST its registration gives (heavy and long ones 1000: they start first until measured).
set(KORVI_TEST_COSTS_FILE "${PROJECT_SOURCE_DIR}/tools/test-costs.txt")
set(KORVI_TEST_COSTS_SCRIPT "${CMAKE_BINARY_DIR}/KorviTestCosts.cmake")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${KORVI_TEST_COSTS_FILE}")
set(korvi_cost_names)
set(korvi_cost_values)
if(EXISTS "${KORVI_TEST_COSTS_FILE}")
  file(STRINGS "${KORVI_TEST_COSTS_FILE}" korvi_cost_lines REGEX "^[0-9]")
  foreach(line IN LISTS korvi_cost_lines)
    if(line MATCHES "^([0-9.]+)[ \t]+(.+)$")
      set_property(GLOBAL PROPERTY "KORVI_COST:${CMAKE_MATCH_2}" "${CMAKE_MATCH_1}")
      string(APPEND korvi_cost_names " [==[${CMAKE_MATCH_2}]==]")
      string(APPEND korvi_cost_values " ${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()
# The script CTest runs in each folder after the discovery scripts: it reads the names of the tests
# they added from the files they include (the working folder is the test folder) and gives the
# measured ones their cost. A parameterised test's name may end in the bytes of its parameter
# ("  # GetParam() = ..."), which differ from run to run: the file names it without them.
file(CONFIGURE OUTPUT "${KORVI_TEST_COSTS_SCRIPT}" @ONLY CONTENT [==[
# Written by cmake/Korvi.cmake from tools/test-costs.txt.
set(_korvi_cost_names@korvi_cost_names@)
set(_korvi_cost_values@korvi_cost_values@)
file(GLOB _korvi_cost_files "*_tests.cmake" "*_suites.cmake")
foreach(_korvi_f IN LISTS _korvi_cost_files)
  file(STRINGS "${_korvi_f}" _korvi_lines REGEX "^add_test\\(")
  foreach(_korvi_l IN LISTS _korvi_lines)
    if(_korvi_l MATCHES "^add_test\\( *\\[=+\\[([^]]+)\\]=+\\]")
      set(_korvi_name "${CMAKE_MATCH_1}")
      # Two of the run's slots each and two of the "cpu" resource (korvi_apply_test_costs).
      set_tests_properties("${_korvi_name}" PROPERTIES PROCESSORS 2 RESOURCE_GROUPS "cpu:2")
      string(REGEX REPLACE "  +#.*$" "" _korvi_key "${_korvi_name}")
      list(FIND _korvi_cost_names "${_korvi_key}" _korvi_i)
      if(_korvi_i GREATER_EQUAL 0)
        list(GET _korvi_cost_values ${_korvi_i} _korvi_c)
        set_tests_properties("${_korvi_name}" PROPERTIES COST ${_korvi_c})
      endif()
    endif()
  endforeach()
endforeach()
]==])

# korvi_apply_test_costs(): gives the tests that the current directory registered with add_test
# their COST from the file above. Call it at the end of a CMakeLists.txt that calls add_test. The
# tests found after a link (the GoogleTest programs') get theirs when CTest reads their folder:
# korvi_finish_test_costs() adds the generated script after their discovery.
#
# It also gives every test but the program sessions two processor slots and two slots of the
# resource "cpu" (the discovered ones get theirs from the script above), and each session one slot
# of the resource "gui" (tools/ctest-resources writes both for the cores, the root CMakeLists.txt
# names the file to CTest). The tests that compute run one more than the cores at a time, and five
# sessions, which wait for windows nearly all their time (about an eighth of a core each), beside
# them on slots of their own: each on a virtual screen of its own, beside the heavy tests too.
#
# A test labelled `background` (the fuzz run, at the lowest priority and with a budget of wall
# time) takes neither: it only fills what the others leave of the processors, and holding two "cpu"
# slots while it crawled would keep the light tests waiting.
function(korvi_apply_test_costs)
  _korvi_apply_test_costs_now()
  # Once more when the directory's CMakeLists.txt ends: a test added below the call (a session
  # appended at the file's end) would otherwise keep the COST of its row and run outside the "gui"
  # slots, beside the five sessions those slots allow.
  get_property(deferred DIRECTORY PROPERTY KORVI_TEST_COSTS_DEFERRED)
  if(NOT deferred)
    set_property(DIRECTORY PROPERTY KORVI_TEST_COSTS_DEFERRED ON)
    cmake_language(DEFER CALL _korvi_apply_test_costs_now)
  endif()
endfunction()
function(_korvi_apply_test_costs_now)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t IN LISTS tests)
    get_test_property("${t}" LABELS labels)
    if(labels MATCHES "background")
      set_tests_properties("${t}" PROPERTIES PROCESSORS 1)
    elseif(NOT labels MATCHES "gui_session")
      # KORVI_TEST_SLOTS:<test> (a global property) gives a test more than two: a build at the head
      # of the longest chain takes four, so that on two cores it shares them with one test, not two.
      get_property(slots GLOBAL PROPERTY "KORVI_TEST_SLOTS:${t}")
      if("${slots}" STREQUAL "")
        set(slots 2)
      endif()
      set_tests_properties("${t}" PROPERTIES PROCESSORS "${slots}" RESOURCE_GROUPS "cpu:${slots}")
    else()
      set_tests_properties("${t}" PROPERTIES RESOURCE_GROUPS "gui:1")
    endif()
    get_property(c GLOBAL PROPERTY "KORVI_COST:${t}")
    if(NOT c STREQUAL "")
      set_tests_properties("${t}" PROPERTIES COST "${c}")
    endif()
  endforeach()
endfunction()

# The debug information of a Debug tree, for every target at once: empty keeps what the targets ask
# (full information for the libraries, line tables for the tests); "-g0" builds without it, as the
# CI does (.ci/run), where a fifth of the cold build's compile time went into debug information no
# one reads there. Appended last to each target's options, so it overrides the targets' own -g.
set(KORVI_DEBUG_INFO "" CACHE STRING "Debug information of every target in Debug (e.g. -g0; empty: the targets' own)")
function(korvi_finish_debug_info)
  if(KORVI_DEBUG_INFO STREQUAL "")
    return()
  endif()
  set(dirs "${PROJECT_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs d)
    get_property(subs DIRECTORY "${d}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subs})
    get_property(targets DIRECTORY "${d}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
        set_property(TARGET ${t} APPEND PROPERTY COMPILE_OPTIONS "$<$<CONFIG:Debug>:${KORVI_DEBUG_INFO}>")
      endif()
    endforeach()
  endwhile()
endfunction()

# Called once after every directory: every directory whose tests are discovered at build time runs
# the costs' script after its discovery scripts (a script of TEST_INCLUDE_FILES runs before the
# directory's own add_test lines, so it sets only what is known by then: the discovered tests).
function(korvi_finish_test_costs)
  set(dirs "${PROJECT_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs d)
    get_property(subs DIRECTORY "${d}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subs})
    get_property(inc DIRECTORY "${d}" PROPERTY TEST_INCLUDE_FILES)
    if(inc)
      set_property(DIRECTORY "${d}" APPEND PROPERTY TEST_INCLUDE_FILES "${KORVI_TEST_COSTS_SCRIPT}")
    endif()
  endwhile()
endfunction()

# korvi_bench_program(<target>): the build settings of a benchmark program (bench/ and the ones
# beside their libraries). Only the optimised build measures; a debug build shows that they build.
# So in a debug tree they are not part of `all` (the tests' build): the target korvi_benches builds
# them, and the test bench_build runs it, so that CI and tools/test still fail on a benchmark that
# no longer builds (top-level CMakeLists.txt). They cost about a tenth of the debug tree's compile
# time and were built there for nothing else. Their debug links strip the debug information (a link
# wrote a twentieth of the bytes), so they are compiled without it too: a fifth less compile time,
# and nothing was kept of it.
if(NOT TARGET korvi_benches)
  add_custom_target(korvi_benches)
endif()
function(korvi_bench_program target)
  korvi_warnings(${target})
  add_dependencies(korvi_benches ${target})
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    target_compile_options(${target} PRIVATE -g0)
    target_link_options(${target} PRIVATE "LINKER:--strip-debug")
  endif()
endfunction()

# korvi_build_tool(<target>): a program that the build only runs to make sources or resources (the
# user-interface pictures) and that no test checks. A sanitized tree (the sanitizer flags are the
# preset's CMAKE_CXX_FLAGS, which reach every target) builds it without them: its runs in the build
# report nothing of the libraries and tests the tree is there to check, and the thread sanitizer
# stopped the build on a race inside Qt's painting threads, which are not instrumented. A tool
# that a test runs stays sanitized (the grammar generator).
function(korvi_build_tool target)
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
    target_link_options(${target} PRIVATE -fno-sanitize=all)
  endif()
endfunction()

function(korvi_warnings target)
  target_compile_options(${target} PRIVATE ${KORVI_WARNINGS})
  if(KORVI_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# korvi_program_path(<program> <macro> <absolute path> [SOURCES <files...>])
# A path that <program> needs at run time (a program it starts, its fixtures' folder, where it
# leaves screenshots): <macro> expands to the absolute path, found from the program's own location
# (cmake/ProgramPaths.h, which the sources include). The compile line holds the path relative to
# the program's folder, which is the same in every checkout: an absolute path there made the unit
# miss the shared compiler cache in every fresh clone. <absolute path> may be a generator
# expression ($<TARGET_FILE:other>). Without SOURCES every source of <program> gets the macro.
function(korvi_program_path program macro path)
  cmake_parse_arguments(P "" "" "SOURCES" ${ARGN})
  set(def "${macro}=KORVI_BESIDE_PROGRAM(\"$<PATH:RELATIVE_PATH,${path},$<TARGET_FILE_DIR:${program}>>\")")
  if(P_SOURCES)
    set_property(SOURCE ${P_SOURCES} APPEND PROPERTY COMPILE_DEFINITIONS "${def}")
  else()
    target_compile_definitions(${program} PRIVATE "${def}")
  endif()
endfunction()

# korvi_unity_batches(<target> [LAST <files...>] [APART <files...>]...)
# Lays out <target>'s unity batches (KORVI_UNITY_BATCH files each) instead of CMake's order:
# LAST: files that join the batches after every other file, so that the batches before them keep
#   their files (and their file-local names apart); for a file that was compiled alone.
# APART: files batched among themselves, never with the target's other files: for files whose
#   headers declare names that headers of the other files declare too (two contracts of one name),
#   which therefore cannot share a batch with those but need not be compiled alone either. Each
#   APART list is a family of its own.
# Call it after every source has been added to the target. Files are named relative to the
# current source directory or absolute. Without KORVI_UNITY it does nothing.
function(korvi_unity_batches target)
  if(NOT KORVI_UNITY OR NOT TARGET ${target})
    return()
  endif()
  # A listed file that is not a source of the target is left alone: in the fuzz tree a kit may hold
  # it (korvi_fuzz_kit), and the kit lays out its own batches.
  get_target_property(srcs ${target} SOURCES)
  set(own)
  foreach(s IN LISTS srcs)
    get_filename_component(f "${s}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND own "${f}")
  endforeach()
  set(groups)
  set(current)
  set(last)
  set(listed)
  set(mode)
  foreach(a IN LISTS ARGN)
    if(a STREQUAL "LAST" OR a STREQUAL "APART")
      if(mode STREQUAL "APART")
        string(JOIN "|" g ${current})
        list(APPEND groups "${g}")
      endif()
      set(mode ${a})
      set(current)
    else()
      get_filename_component(f "${a}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      if(NOT EXISTS "${f}")
        message(FATAL_ERROR "korvi_unity_batches(${target}): no file ${f}")
      endif()
      if(NOT f IN_LIST own)
        continue()
      endif()
      list(APPEND listed "${f}")
      if(mode STREQUAL "LAST")
        list(APPEND last "${f}")
      elseif(mode STREQUAL "APART")
        list(APPEND current "${f}")
      else()
        message(FATAL_ERROR "korvi_unity_batches(${target}): LAST or APART before ${a}")
      endif()
    endif()
  endforeach()
  if(mode STREQUAL "APART")
    string(JOIN "|" g ${current})
    list(APPEND groups "${g}")
  endif()
  # The rest in the target's order, as CMake's own batches take them.
  set(rest)
  foreach(s IN LISTS srcs)
    get_filename_component(f "${s}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_source_file_property(skip "${s}" SKIP_UNITY_BUILD_INCLUSION)
    if(f MATCHES "\\.(cpp|cxx|cc)$" AND NOT skip AND NOT f IN_LIST listed)
      list(APPEND rest "${f}")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
  # The ordinary batches keep CMake's names (unity_0_cxx.cxx, ...), the families apart are named
  # after their place.
  set(families ${rest} ${last})
  korvi_unity_chunks(families "")
  set(i 0)
  foreach(g IN LISTS groups)
    string(REPLACE "|" ";" members "${g}")
    korvi_unity_chunks(members "apart${i}_")
    math(EXPR i "${i} + 1")
  endforeach()
endfunction()

# Gives each KORVI_UNITY_BATCH files of the list <files_var> one UNITY_GROUP, <prefix><n>.
function(korvi_unity_chunks files_var prefix)
  set(n 0)
  set(k 0)
  foreach(f IN LISTS ${files_var})
    set_source_files_properties("${f}" DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
                                PROPERTIES UNITY_GROUP "${prefix}${k}")
    math(EXPR n "${n} + 1")
    if(n EQUAL KORVI_UNITY_BATCH)
      set(n 0)
      math(EXPR k "${k} + 1")
    endif()
  endforeach()
endfunction()

# korvi_library(<name> DEPS <libs...> [HEAVY <gtest filter of the tests that need a whole machine>]
#               [LONG <gtest filter of long tests that need one core>]
#               [FUZZ_DEPS <what the fuzz targets link instead of the whole library>]
#               [TEST_KIT <files of tests/>])
# Sources are every .cpp in the directory (not in tests/). Headers are included as "dir/Unit.h"
# from the project root.
# TEST_KIT: code of tests/ that the tests of other libraries and the benchmarks use too. It is
# compiled once, into the object library <name>_testkit, which they link, instead of being compiled
# again into every program that uses it. An object library, not a static one: every program gets
# all of the kit's objects, as when it compiled them itself, so a kit that registers something from
# a static constructor still does. The library's own tests keep the kit's files in their unity
# batches: taking them out moved every batch boundary of the storage's tests and brought two
# file-local names into one batch.
function(korvi_library name)
  cmake_parse_arguments(K "TESTS_ALONE" "HEAVY;LONG" "DEPS;FUZZ_DEPS;TEST_KIT" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT srcs)
    return()  # a directory without code yet
  endif()
  # In the fuzz tree a narrower library of FUZZ_DEPS made of this library's own files (a kit) holds
  # those files for the library too: the library links it instead of compiling them a second time
  # in the same tree (34 files were compiled twice there). Only a kit made wholly of this library's
  # files: one that also holds a file of another library would then define it twice in a link.
  set(kits)
  if(KORVI_FUZZ)
    foreach(kit IN LISTS K_FUZZ_DEPS)
      if(NOT TARGET ${kit} OR kit STREQUAL name)
        continue()
      endif()
      get_target_property(kit_srcs ${kit} SOURCES)
      get_target_property(kit_dir ${kit} SOURCE_DIR)
      set(mine)
      set(all_mine ON)
      foreach(f IN LISTS kit_srcs)
        get_filename_component(f "${f}" ABSOLUTE BASE_DIR "${kit_dir}")
        if(f IN_LIST srcs)
          list(APPEND mine "${f}")
        else()
          set(all_mine OFF)
        endif()
      endforeach()
      set(rest ${srcs})
      if(mine)
        list(REMOVE_ITEM rest ${mine})
      endif()
      # (A kit of every file of the library, as the rights' one, stays a copy: the library must
      # keep a source.)
      if(mine AND all_mine AND rest)
        set(srcs ${rest})
        list(APPEND kits ${kit})
      endif()
    endforeach()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${K_DEPS} ${kits})
  korvi_warnings(${name})
  if(KORVI_ENGINE_DEBUG_OPT AND name MATCHES "${KORVI_DEBUG_OPT_MATCH}")
    target_compile_options(${name} PRIVATE "$<$<CONFIG:Debug>:${KORVI_ENGINE_DEBUG_OPT}>")
  endif()
  # The first query's path (CMakeLists.txt, KORVI_FIRST_QUERY_ORDER): one section per function.
  if(korvi_order_functions AND name MATCHES "${KORVI_FUNCTION_SECTIONS_MATCH}")
    target_compile_options(${name} PRIVATE -ffunction-sections)
  endif()
  list(TRANSFORM K_TEST_KIT PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/tests/")
  if(K_TEST_KIT AND NOT KORVI_FUZZ AND (BUILD_TESTING OR KORVI_BENCH))
    add_library(${name}_testkit OBJECT ${K_TEST_KIT})
    target_link_libraries(${name}_testkit PUBLIC ${name})
    korvi_warnings(${name}_testkit)
    target_compile_options(${name}_testkit PRIVATE "$<$<CONFIG:Debug>:-g1>")
    if(KORVI_TEST_DEBUG_OPT AND name MATCHES "${KORVI_DEBUG_OPT_MATCH}")
      target_compile_options(${name}_testkit PRIVATE "$<$<CONFIG:Debug>:${KORVI_TEST_DEBUG_OPT}>")
    endif()
  endif()
  if(K_FUZZ_DEPS)
    korvi_fuzz_targets(${name} ${K_FUZZ_DEPS})
  else()
    korvi_fuzz_targets(${name} ${name})
  endif()
  if(BUILD_TESTING AND NOT KORVI_FUZZ AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/tests")
    file(GLOB tsrcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
    if(tsrcs)
      add_executable(${name}_tests ${tsrcs})
      target_link_libraries(${name}_tests PRIVATE ${name} GTest::gmock GTest::gtest_main)
      # The files that use the fixtures' folder find it from the test program's location. The
      # macro is given to the whole program, not to the files that use it: a file with definitions
      # of its own is compiled alone, outside the unity batches, and parses its headers once more.
      set(data_users)
      foreach(t IN LISTS tsrcs)
        file(STRINGS "${t}" uses REGEX "KORVI_TEST_DATA" LIMIT_COUNT 1)
        if(uses)
          list(APPEND data_users "${t}")
        endif()
      endforeach()
      if(data_users)
        korvi_program_path(${name}_tests KORVI_TEST_DATA "${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
      endif()
      korvi_warnings(${name}_tests)
      # Line tables are enough for a test's backtrace and cost a third less to compile than full
      # debug information; the libraries under test keep theirs.
      target_compile_options(${name}_tests PRIVATE "$<$<CONFIG:Debug>:-g1>")
      if(KORVI_TEST_DEBUG_OPT AND name MATCHES "${KORVI_DEBUG_OPT_MATCH}")
        target_compile_options(${name}_tests PRIVATE "$<$<CONFIG:Debug>:${KORVI_TEST_DEBUG_OPT}>")
      endif()
      # What the light tests leave out: the heavy and the long ones, which are CTest tests of their own.
      set(not_light "${K_HEAVY}")
      if(K_LONG)
        if(not_light)
          string(APPEND not_light ":")
        endif()
        string(APPEND not_light "${K_LONG}")
      endif()
      if(K_TESTS_ALONE)
        # Tests that each start the whole program and expect a process of their own.
        if(not_light)
          set(light_filter TEST_FILTER "-${not_light}")
        else()
          set(light_filter)
        endif()
        gtest_discover_tests(${name}_tests TEST_PREFIX "${name}_" DISCOVERY_TIMEOUT 60 ${light_filter}
          PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
      else()
        # The light tests run a suite per start of the program (KorviSuiteTests.cmake).
        korvi_discover_suites(${name}_tests PREFIX "${name}_" EXCLUDE "${not_light}"
                              ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
      endif()
      if(K_HEAVY)
        # Tests that need a whole machine: one CTest test each, labelled, and never run side by
        # side with each other. Program sessions run beside them: a session waits for windows
        # nearly all its time, and holding them back made the heavy chain the run's critical path.
        gtest_discover_tests(${name}_tests TEST_PREFIX "${name}_" DISCOVERY_TIMEOUT 60
          TEST_FILTER "${K_HEAVY}"
          PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS heavy
                     RESOURCE_LOCK korvi_whole_machine COST 1000)
      endif()
      if(K_LONG)
        # Long tests of one thread and no timing of their own (the random differentials): one
        # CTest test each, labelled heavy too (runs under the sanitizers leave them out alike), and
        # started first, but without the lock: they run beside each other and beside the heavy
        # ones, so a machine's other cores work while a heavy test waits on its time-outs.
        gtest_discover_tests(${name}_tests TEST_PREFIX "${name}_" DISCOVERY_TIMEOUT 60
          TEST_FILTER "${K_LONG}"
          PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS heavy COST 1000)
      endif()
    endif()
  endif()
endfunction()

# Fuzz targets: every fuzz/*.cpp of a library's directory is one libFuzzer target, built only in
# the fuzz tree (KORVI_FUZZ=ON, configured by tools/fuzz with clang and the sanitizers over all
# code). The targets of one library make one program, <library>_fuzz, compiled as one unit from
# cmake/FuzzProgram.cpp.in and linked with the library (or with what FUZZ_DEPS names); each target
# is a link to that program by its own name, which selects it. One unit and one link per library
# instead of one per target: the fuzz tree's compiles of the targets and its links were a third of
# its cost (docs/build.md). The targets of a library therefore share one unit: their file-local
# names must differ, as in a unity batch. A seed corpus may stand in fuzz/corpus/<name without
# "fuzz_">/.
function(korvi_fuzz_targets lib)
  set(links ${ARGN})
  if(NOT KORVI_FUZZ OR NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/fuzz")
    return()
  endif()
  file(GLOB fsrcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp")
  if(NOT fsrcs)
    return()
  endif()
  set(program ${lib}_fuzz)
  set(KORVI_FUZZ_INCLUDES "")
  set(KORVI_FUZZ_ENTRIES "")
  set(names)
  foreach(src IN LISTS fsrcs)
    get_filename_component(fname ${src} NAME_WE)
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${src}")
    string(MAKE_C_IDENTIFIER "${fname}" id)
    # The entry points are renamed per target; a target without LLVMFuzzerInitialize has none.
    file(STRINGS "${src}" has_init REGEX "LLVMFuzzerInitialize" LIMIT_COUNT 1)
    string(APPEND KORVI_FUZZ_INCLUDES
      "\n#define LLVMFuzzerTestOneInput KorviFuzzRun_${id}\n"
      "#define LLVMFuzzerInitialize KorviFuzzInit_${id}\n"
      "#include \"${rel}\"\n"
      "#undef LLVMFuzzerTestOneInput\n#undef LLVMFuzzerInitialize\n")
    if(has_init)
      string(APPEND KORVI_FUZZ_ENTRIES "  {\"${fname}\", &KorviFuzzRun_${id}, &KorviFuzzInit_${id}},\n")
    else()
      string(APPEND KORVI_FUZZ_ENTRIES "  {\"${fname}\", &KorviFuzzRun_${id}, nullptr},\n")
    endif()
    list(APPEND names ${fname})
    string(REGEX REPLACE "^fuzz_" "" seeds "${fname}")
    file(RELATIVE_PATH exe "${CMAKE_BINARY_DIR}" "${CMAKE_CURRENT_BINARY_DIR}/${fname}")
    set_property(GLOBAL APPEND PROPERTY KORVI_FUZZ_LIST
      "${fname} ${program} ${exe} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${seeds}")
  endforeach()
  configure_file("${PROJECT_SOURCE_DIR}/cmake/FuzzProgram.cpp.in"
                 "${CMAKE_CURRENT_BINARY_DIR}/${program}.cpp" @ONLY)
  add_executable(${program} "${CMAKE_CURRENT_BINARY_DIR}/${program}.cpp")
  set_target_properties(${program} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${program} PRIVATE ${links})
  target_link_options(${program} PRIVATE -fsanitize=fuzzer)
  # The targets' own unit keeps line tables whatever the libraries have (tools/fuzz).
  target_compile_options(${program} PRIVATE -gline-tables-only)
  foreach(fname IN LISTS names)
    add_custom_command(TARGET ${program} POST_BUILD
      COMMAND "${CMAKE_COMMAND}" -E create_symlink ${program} ${fname}
      WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" VERBATIM)
  endforeach()
endfunction()

# korvi_fuzz_kit(<name> <files...> DEPS <libs...> [AUTOMOC])
# In the fuzz tree only: a narrow static library of some files of the current directory's library,
# for the fuzz targets that reach no more of it (korvi_library(... FUZZ_DEPS <name>), or another
# kit's DEPS). DEPS are again kits or libraries that the fuzz tree compiles anyway: a whole
# library named there is compiled with everything it links, whichever of its units a target
# reaches (docs/build.md, "Fuzz targets"). The library itself links the kit instead of compiling
# the files a second time (korvi_library).
function(korvi_fuzz_kit name)
  if(NOT KORVI_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "AUTOMOC" "" "DEPS" ${ARGN})
  add_library(${name} STATIC ${F_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${F_DEPS})
  if(F_AUTOMOC)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# In the fuzz tree: the list of targets with their seed folders for tools/fuzz, and one target
# that builds them all.
function(korvi_fuzz_finish)
  if(NOT KORVI_FUZZ)
    return()
  endif()
  get_property(list GLOBAL PROPERTY KORVI_FUZZ_LIST)
  set(names)
  set(text "")
  foreach(entry IN LISTS list)
    string(APPEND text "${entry}\n")
    string(REGEX MATCH "^[^ ]+ [^ ]+" n "${entry}")
    string(REGEX REPLACE ".* " "" n "${n}")
    list(APPEND names ${n})
  endforeach()
  list(REMOVE_DUPLICATES names)
  # <target> <program> <link to run, under the tree> <seed folder>
  file(WRITE "${CMAKE_BINARY_DIR}/fuzz-targets.txt" "${text}")
  add_custom_target(fuzz_all DEPENDS ${names})
endfunction()
