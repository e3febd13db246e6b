# The one layer map (cmake/layers.json): which folder is which layer, who may
# include whom. scripts/check_layers.py reads it; so does the build, through
# the script: every target's includes are checked before it compiles, so an
# include against the map fails the build itself, and a core-side folder's
# tests get a main without widgets and are checked with ldd.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(PALIX_LAYER_CHECK ${CMAKE_CURRENT_LIST_DIR}/../scripts/check_layers.py)
set(PALIX_LAYER_MAP ${CMAKE_CURRENT_LIST_DIR}/layers.json)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PALIX_LAYER_MAP} ${PALIX_LAYER_CHECK})

# palix_layer_of(<variable> <folder>): the layer's name of a folder of the
# source tree ("platform", "outside", "common", "core", "window", "program";
# empty for a folder the map leaves alone).
function(palix_layer_of variable folder)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PALIX_LAYER_CHECK} --layer ${folder}
                  OUTPUT_VARIABLE layer OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "The layer map (${PALIX_LAYER_MAP}) could not be read: ${failed}")
  endif()
  set(${variable} "${layer}" PARENT_SCOPE)
endfunction()

# palix_check_layers(<target> <files...>): before <target> compiles, the
# includes of its files are checked against the layer map; one against it
# fails the build, naming the file, the line and the rule.
function(palix_check_layers target)
  set(files "")
  foreach(file IN LISTS ARGN)
    if(file MATCHES "\\.(h|cpp)$")
      if(NOT IS_ABSOLUTE "${file}")
        set(file "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
      endif()
      list(APPEND files "${file}")
    endif()
  endforeach()
  if(NOT files)
    return()
  endif()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.layers-checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${Python3_EXECUTABLE} ${PALIX_LAYER_CHECK} ${CMAKE_SOURCE_DIR} --files ${files}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${PALIX_LAYER_CHECK} ${PALIX_LAYER_MAP}
    COMMENT "Checking the includes of ${target} against the layer map"
    VERBATIM)
  add_custom_target(${target}_layers DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layers)
endfunction()

# palix_library(<target> [LIBS <targets...>] [SOURCES <extra...>])
# A static library made of every .cpp/.h of the calling folder (not its tests/).
function(palix_library target)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} STATIC ${sources} ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  palix_check_layers(${target} ${sources} ${ARG_SOURCES})
endfunction()

# palix_tests(<target> [LIBS <targets...>] [SOURCES <extra...>] [TIMEOUT <seconds>])
# One GoogleTest executable made of the folder's tests/*.cpp, registered with CTest.
# Each test may take 120 s unless TIMEOUT says more (tests with real processes
# contending under the sanitizers).
# The tests are listed when ctest runs, so the build never starts a test binary.
# A core folder's executable gets a main() without widgets, a window folder's
# one with a QApplication (platform/testing).
function(palix_tests target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS;SOURCES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  add_executable(${target} ${sources} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  palix_check_layers(${target} ${sources} ${ARG_SOURCES})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  palix_layer_of(layer ${folder})
  if(layer MATCHES "^(platform|outside|common|core)$")
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} palix_testing_core)
    add_test(NAME ${target}.LinksNoWidgets
             COMMAND sh -c "! ldd \"$1\" | grep -i libQt6Widgets" ldd-check $<TARGET_FILE:${target}>)
  else()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} palix_testing_widgets)
  endif()
  # Each test is labelled with its executable's name, so that a build made
  # for only some executables runs only theirs (ctest -L).
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${target})
endfunction()

# palix_program(<target> <main.cpp> [LIBS <targets...>])
function(palix_program target main)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  add_executable(${target} ${main} ${ARG_SOURCES})
  palix_check_layers(${target} ${main} ${ARG_SOURCES})
  # The real message boxes: the program's main installs them.
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} palix_widgets)
  set_property(GLOBAL APPEND PROPERTY PALIX_PROGRAMS ${target})
endfunction()

# palix_runtime_files(<target>): files the programs need at run time (the demo
# site, image sets); built with the programs.
function(palix_runtime_files target)
  set_property(GLOBAL APPEND PROPERTY PALIX_PROGRAMS ${target})
endfunction()

# palix_fuzzer(<target> SOURCES <files...> LIBS <targets...>)
# A libFuzzer target (a harness defining LLVMFuzzerTestOneInput), built only
# in a clang build configured with -DPALIX_FUZZ=ON; elsewhere it does nothing.
# Its seed corpus is <folder>/fuzz/corpus/<name>/, <name> being the target
# without its "_fuzz" ending. The "fuzzers" target builds every fuzzer, and
# scripts/fuzz.sh runs each for a bounded number of inputs.
function(palix_fuzzer target)
  if(NOT PALIX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  string(REGEX REPLACE "_fuzz$" "" name ${target})
  set_property(GLOBAL APPEND PROPERTY PALIX_FUZZERS
               "${target}=${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name}")
  add_dependencies(fuzzers ${target})
endfunction()
