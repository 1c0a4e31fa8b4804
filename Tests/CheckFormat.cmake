# Fails when a C++ source differs from what clang-format makes of it (fix with ./x format).
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/Foundation/*.cpp ${SOURCE_DIR}/Foundation/*.h
     ${SOURCE_DIR}/RadidudaRozCaptureLib/*.cpp ${SOURCE_DIR}/RadidudaRozCaptureLib/*.h
     ${SOURCE_DIR}/Marlowind/*.cpp ${SOURCE_DIR}/Marlowind/*.h
     ${SOURCE_DIR}/ReferenceService/*.cpp ${SOURCE_DIR}/ReferenceService/*.h
     ${SOURCE_DIR}/Benchmarks/*.cpp ${SOURCE_DIR}/Benchmarks/*.h
     ${SOURCE_DIR}/Fuzz/*.cpp ${SOURCE_DIR}/Fuzz/*.h)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${sources}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "sources are not clang-formatted: run ./x format")
endif()
