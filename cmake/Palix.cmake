# palix_library(<target> [LIBS <targets...>] [SOURCES <extra...>])
# A static library made of every .cpp/.h of the calling folder (not its tests/).
function(palix_library target)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} STATIC ${sources} ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
endfunction()

# Folders on the core side of the layers: they and their tests link no
# QtWidgets (scripts/check_layers.py checks their includes, and each of their
# test executables is checked with ldd). Every other folder is window code.
set(PALIX_CORE_FOLDERS
  platform outside/lonsim outside/helpers outside/link outside/flash outside/jobs outside/plugins
  common flashwizard/engine balancing/core configbuilder/workspace)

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
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(folder IN_LIST PALIX_CORE_FOLDERS)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} palix_testing_core)
    add_test(NAME ${target}.LinksNoWidgets
             COMMAND sh -c "! ldd \"$1\" | grep -i libQt6Widgets" ldd-check $<TARGET_FILE:${target}>)
  else()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} palix_testing_widgets)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# palix_program(<target> <main.cpp> [LIBS <targets...>])
function(palix_program target main)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  add_executable(${target} ${main} ${ARG_SOURCES})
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
