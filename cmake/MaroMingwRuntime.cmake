# mingw-w64's runtime DLLs (libstdc++, libgcc_s, winpthread), which every program it builds and
# Qt's own DLLs link: the tests under Wine find them through WINEPATH, the Windows package
# carries them beside the program. The compiler knows where its own copies are; Qt's MinGW kit
# on Windows keeps them beside the compiler instead.
include_guard(GLOBAL)
set(MARO_MINGW_RUNTIME_DLLS)
get_filename_component(compiler_dir "${CMAKE_CXX_COMPILER}" DIRECTORY)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" AND EXISTS "${compiler_dir}/${dll}")
        set(found "${compiler_dir}/${dll}")
    endif()
    if(NOT IS_ABSOLUTE "${found}")
        message(FATAL_ERROR "mingw-w64's ${dll} not found")
    endif()
    cmake_path(SET found NORMALIZE "${found}")
    list(APPEND MARO_MINGW_RUNTIME_DLLS "${found}")
endforeach()
