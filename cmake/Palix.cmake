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

# palix_tests(<target> [LIBS <targets...>] [SOURCES <extra...>])
# One GoogleTest executable made of the folder's tests/*.cpp, registered with CTest.
# The tests are listed when ctest runs, so the build never starts a test binary.
function(palix_tests target)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  add_executable(${target} ${sources} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} palix_testing)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    # One variable only: a list here would be split into separate properties.
    # The tests' main chooses the offscreen platform itself.
    PROPERTIES ENVIRONMENT "PALIX_PROGRAM_DIR=${CMAKE_BINARY_DIR}/bin"
               TIMEOUT 120)
endfunction()

# palix_program(<target> <main.cpp> [LIBS <targets...>])
function(palix_program target main)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  add_executable(${target} ${main} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
endfunction()
