# Helpers every component uses, so that warnings, sanitizers and tests are set up one way.

option(MARLOWIND_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(MARLOWIND_SANITIZE_THREADS "Build with ThreadSanitizer" OFF)

option(MARLOWIND_FUZZ "Build only the libFuzzer targets (clang)" OFF)

if(MARLOWIND_SANITIZE AND MARLOWIND_SANITIZE_THREADS)
    message(FATAL_ERROR "AddressSanitizer and ThreadSanitizer cannot share one build")
endif()
if(MARLOWIND_FUZZ)
    add_compile_options(-fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=fuzzer,address,undefined)
elseif(MARLOWIND_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(MARLOWIND_SANITIZE_THREADS)
    # -O1 keeps the instrumented tests quick enough for CI; frame pointers keep the reports'
    # stacks whole.
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1)
    add_link_options(-fsanitize=thread)
endif()

# Every test executable marked THREADS (the ones that run real threads: serial queues, main
# loops, the capture thread and encoder, the sound server's thread, the HTTP worker, the
# tracker) is a dependency of this target, which the ThreadSanitizer run builds alone.
add_custom_target(thread_tests)

# Warnings as errors for our own code; third-party headers come in as SYSTEM includes.
function(marlowind_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                           -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
                           -Wimplicit-fallthrough -Werror)
    # GCC 12 reports std::string concatenation as overlapping memcpy at -O3 (GCC bug 105329):
    # a known false positive in the standard library's headers, not in our code.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
       AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
endfunction()

# marlowind_library(NAME SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
function(marlowind_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    marlowind_warnings(${name})
endfunction()

# marlowind_test(NAME SOURCES ... LIBS ... [LABELS ...] [THREADS] [SERIAL])
# One GoogleTest executable; each test case becomes a ctest test when ctest runs. THREADS adds
# the executable to the ThreadSanitizer run (label "threads", target thread_tests). SERIAL runs
# each of its tests alone: a person's clicks on a real desktop (a tray icon, a popup menu) wait
# on the application's answer, which another test's load can hold back past any fair wait.
function(marlowind_test name)
    cmake_parse_arguments(ARG "THREADS;SERIAL" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
    marlowind_warnings(${name})
    if(ARG_THREADS)
        list(PREPEND ARG_LABELS threads)
        add_dependencies(thread_tests ${name})
    endif()
    set(properties TIMEOUT 300)
    if(ARG_SERIAL)
        list(APPEND properties RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
    if(ARG_LABELS)
        marlowind_label_discovered_tests(${name} "${ARG_LABELS}")
    endif()
endfunction()

# gtest_discover_tests flattens its PROPERTIES list, so a test would keep only the first of
# several labels. A ctest include file that runs after the discovery sets the whole list on
# every test the discovery found (it leaves their names in <target>_TESTS).
function(marlowind_label_discovered_tests name labels)
    set(label_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
    file(WRITE "${label_file}"
         "foreach(test IN LISTS ${name}_TESTS)\n"
         "    set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${labels}\")\n"
         "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_file}")
endfunction()
