# tarvek_library(NAME SOURCES... [DEPS ...])
# One static library per subsystem directory.
function(tarvek_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# tarvek_library_headers(TARGET LIBRARY...): TARGET and its users compile against the headers of
# these imported libraries without linking them: the run-time opens them at their first use
# (runtime/host/dynamic_library.h).
function(tarvek_library_headers target)
  foreach(library ${ARGN})
    target_include_directories(${target} SYSTEM PUBLIC
                               $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PUBLIC
                               $<TARGET_PROPERTY:${library},INTERFACE_COMPILE_DEFINITIONS>)
    target_compile_options(${target} PUBLIC $<TARGET_PROPERTY:${library},INTERFACE_COMPILE_OPTIONS>)
  endforeach()
endfunction()

# Every source file that may declare translated guest functions. The generated table is built
# from these, so a library of guest code adds its sources here as well as to its own target.
set_property(GLOBAL PROPERTY TARVEK_GUEST_SOURCES "")
set_property(GLOBAL PROPERTY TARVEK_GUEST_LIBRARIES "")

# tarvek_guest_library(NAME SOURCES... [DEPS ...]): a library of translated guest functions.
function(tarvek_guest_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  tarvek_library(${name} SOURCES ${ARG_SOURCES} DEPS tarvek_core ${ARG_DEPS})
  if(TARVEK_COVERAGE)
    # Unoptimised, so that no function is folded into its callers or dropped before it is counted.
    target_compile_options(${name} PRIVATE --coverage -O0)
  endif()
  foreach(src ${ARG_SOURCES})
    get_filename_component(abs ${src} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY TARVEK_GUEST_SOURCES ${abs})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TARVEK_GUEST_LIBRARIES ${name})
endfunction()

# tarvek_test_code(TARGET...): test programs and their support code. In the optimised build types
# they are compiled at -O0 without debug information: they are most of the build's compile time
# (-O0 takes 40% less than -O1 and the tests run about a tenth slower), and the code under test
# (the run-time and the translated code) keeps its own flags. The guest floating-point and
# warning options apply to them as to everything. Test programs are also linked without the debug
# information of the code under test (it made each one 110 MB and was most of its link time),
# except under the sanitizers, whose reports name source lines, and where the program's
# TARVEK_KEEP_DEBUG_INFO property is set (a test that reads line tables).
function(tarvek_test_code)
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo,Release>:-O0;-g0>")
    # g++ spends a tenth of a test source's time collecting garbage at its default heap
    # thresholds; these make it collect once the heap reaches 1 GiB (about 100 MB more at peak).
    set(gc --param=ggc-min-expand=100 --param=ggc-min-heapsize=1048576)
    target_compile_options(${target} PRIVATE "$<$<CXX_COMPILER_ID:GNU>:${gc}>")
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND NOT TARVEK_SANITIZE)
      set(keep "$<BOOL:$<TARGET_PROPERTY:TARVEK_KEEP_DEBUG_INFO>>")
      set(optimised "$<CONFIG:RelWithDebInfo,Release>")
      target_link_options(${target} PRIVATE
                          "$<$<AND:${optimised},$<NOT:${keep}>>:LINKER:--strip-debug>")
    endif()
  endforeach()
endfunction()
