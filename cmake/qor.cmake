# The few functions that every CMakeLists.txt of the project is written with.

# qor_sees(TARGET FOLDER...): the folders whose headers TARGET may include.
#
# The source root is on nobody's include path. Each target gets a root of its own that holds links to just these
# folders, so an include that points the wrong way does not compile.
function(qor_sees target)
  set(root ${PROJECT_BINARY_DIR}/sees/${target})
  foreach(folder IN LISTS ARGN)
    cmake_path(GET folder PARENT_PATH parent)
    file(MAKE_DIRECTORY ${root}/${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PRIVATE ${root})
endfunction()

# Adds every subfolder of FOLDER that has a CMakeLists.txt.
function(qor_add_subdirectories folder)
  file(GLOB lists CONFIGURE_DEPENDS ${folder}/*/CMakeLists.txt)
  foreach(list IN LISTS lists)
    cmake_path(GET list PARENT_PATH subfolder)
    add_subdirectory(${subfolder})
  endforeach()
endfunction()

# qor_library(NAME [HOT] SEES FOLDER... [LINKS TARGET...]): a static library, which its folders fill with qor_sources.
#
# HOT: a library that the tests spend their time in. It is compiled with QOR_HOT_OPTIMISATION after the flags of the
# preset, so that the checked builds can run the code they check at about the speed of the release build, with the
# asserts and the IR verifiers still on.
function(qor_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "HOT" "" "SEES;LINKS")
  add_library(${name} STATIC)
  if(arg_HOT AND QOR_HOT_OPTIMISATION)
    target_compile_options(${name} PRIVATE ${QOR_HOT_OPTIMISATION})
  endif()
  qor_sees(${name} ${arg_SEES})
  target_link_libraries(${name} PUBLIC ${arg_LINKS})
  target_precompile_headers(${name} PRIVATE <algorithm> <array> <bit> <cmath> <memory> <optional> <span> <string>)
endfunction()

# qor_embed_programs(FOLDER NAME): built-in GPU programs, checked in as DXBC so that the build needs no HLSL compiler.
# Writes generated/NAME.inc of qor_driver's include root: for each container in FOLDER, an array of its program's
# tokens.
function(qor_embed_programs folder name)
  set(script ${PROJECT_SOURCE_DIR}/cmake/embed_programs.cmake)
  set(code ${PROJECT_BINARY_DIR}/sees/qor_driver/generated/${name}.inc)
  file(GLOB containers CONFIGURE_DEPENDS ${folder}/*.dxbc)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${containers} ${script})
  execute_process(COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DOUTPUT=${code}.new -P ${script} COMMAND_ERROR_IS_FATAL ANY)
  file(COPY_FILE ${code}.new ${code} ONLY_IF_DIFFERENT)
endfunction()

# Gives TARGET every source file in and below the current folder.
function(qor_sources target)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
  target_sources(${target} PRIVATE ${sources})
endfunction()

# qor_test(LIBRARY... [THREADS] [SHARDS N]): one test program of all sources in and below the current folder, named
# after the folder: tests/compiler/ir makes compiler_ir_test. Tests see the whole tree.
#
# THREADS: the program's test suites whose names end in "Threads" run threads that meet. They are a test of their own,
# NAME_threads, with the label `threads`, which the thread sanitizer's build runs alone; the target thread_tests
# builds every program that has one.
#
# SHARDS N: a long program runs as N tests of a part of its cases each, side by side, NAME_shard_0 to NAME_shard_<N-1>,
# which together run every case once. A program has shards or a test of threads, not both.
#
# COST SECONDS: about how long the program's test runs. ctest starts the longest tests first by the times of its last
# run; a first run, as in a fresh clone, knows only these, and would otherwise start a long test late and wait for it.
function(qor_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "THREADS" "SHARDS;COST" "")
  cmake_path(RELATIVE_PATH CMAKE_CURRENT_SOURCE_DIR BASE_DIRECTORY ${PROJECT_SOURCE_DIR}/tests OUTPUT_VARIABLE folder)
  string(REPLACE "/" "_" name ${folder}_test)
  add_executable(${name})
  qor_sources(${name})
  target_link_libraries(${name} PRIVATE qor_test_support ${arg_UNPARSED_ARGUMENTS} GTest::gtest_main)
  target_precompile_headers(${name} REUSE_FROM qor_test_support)
  if(arg_SHARDS AND arg_THREADS)
    message(FATAL_ERROR "${name}: a program with a test of threads runs in one piece")
  endif()
  if(arg_COST AND (arg_SHARDS OR arg_THREADS))
    message(FATAL_ERROR "${name}: the cost is that of a program that runs in one test")
  endif()
  if(arg_SHARDS)
    math(EXPR last "${arg_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}_shard_${shard} COMMAND ${name} --gtest_brief=1)
      set_tests_properties(${name}_shard_${shard} PROPERTIES
                           ENVIRONMENT "GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
    return()
  endif()
  if(NOT arg_THREADS)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    if(arg_COST)
      set_tests_properties(${name} PROPERTIES COST ${arg_COST})
    endif()
    return()
  endif()
  set(threaded "*Threads.*")
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 --gtest_filter=-${threaded})
  add_test(NAME ${name}_threads COMMAND ${name} --gtest_brief=1 --gtest_filter=${threaded})
  # A filter that no longer matches would pass in silence.
  set_tests_properties(${name}_threads PROPERTIES LABELS threads FAIL_REGULAR_EXPRESSION "\\] 0 tests from")
  if(NOT TARGET thread_tests)
    add_custom_target(thread_tests)
  endif()
  add_dependencies(thread_tests ${name})
endfunction()
