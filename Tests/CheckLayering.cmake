# The capture library and the foundation must not include anything of the application,
# and the foundation nothing of the capture library.
function(check_no_include dir forbidden)
    file(GLOB_RECURSE files ${SOURCE_DIR}/${dir}/*.cpp ${SOURCE_DIR}/${dir}/*.h)
    foreach(f ${files})
        file(STRINGS ${f} hits REGEX "#include [<\"]${forbidden}/")
        if(hits)
            message(FATAL_ERROR "${f} includes ${forbidden}: ${hits}")
        endif()
    endforeach()
endfunction()
check_no_include(RadidudaRozCaptureLib Marlowind)
check_no_include(Foundation Marlowind)
check_no_include(Foundation RadidudaRozCaptureLib)
