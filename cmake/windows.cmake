# The Windows program, cross-built with cmake/mingw-w64-x86_64.cmake: the game
# over the Win32 backend, its game folder, and the zip of that folder. The
# art comes from the host's generator: pass its Data/ tree as TARVEL_DATA_DIR
# (the host build does, see cmake/win64-from-host.cmake).
set(TARVEL_DATA_DIR "" CACHE PATH "The generated Data/ tree to ship with tarvel.exe")

file(GLOB_RECURSE TARVEL_CORE_SOURCES CONFIGURE_DEPENDS
    app/*.cpp graphics/*.cpp input/*.cpp screens/*.cpp)
list(REMOVE_ITEM TARVEL_CORE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/main.cpp)
add_library(tarvel_core STATIC ${TARVEL_CORE_SOURCES})
target_include_directories(tarvel_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# mingw-w64's GL/gl.h reads all of <windows.h> unless the two macros it needs
# are given; the game stays clear of Win32's macros (PeekMessage, MessageBox,
# VK_UP, ...) that would rename the platform layer's calls.
target_compile_definitions(tarvel_core PUBLIC
    "WINGDIAPI=__declspec(dllimport)" APIENTRY=__stdcall CALLBACK=__stdcall)
target_link_libraries(tarvel_core PUBLIC glu32 opengl32)

add_library(platform_win32 STATIC platform/platform_win32.cpp platform/button_queue.cpp
    platform/files.cpp)
target_include_directories(platform_win32 PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(platform_win32 PUBLIC dinput8 dxguid opengl32 gdi32 user32 winmm)

set(TARVEL_GAME_DIR ${CMAKE_BINARY_DIR}/game)
add_executable(tarvel WIN32 app/main.cpp)
target_link_libraries(tarvel PRIVATE tarvel_core platform_win32)
# Nothing to install beside the folder: the C and C++ runtimes are linked in,
# only the system's own DLLs are loaded.
target_link_options(tarvel PRIVATE -static -static-libgcc -static-libstdc++ -s)
set_target_properties(tarvel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TARVEL_GAME_DIR})

# The game folder: tarvel.exe, options.txt and Data/.
add_custom_command(OUTPUT ${TARVEL_GAME_DIR}/options.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/options.txt ${TARVEL_GAME_DIR}/options.txt
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/options.txt)
add_custom_target(game_options ALL DEPENDS ${TARVEL_GAME_DIR}/options.txt)
if(TARVEL_DATA_DIR)
    file(GLOB_RECURSE data_files CONFIGURE_DEPENDS ${TARVEL_DATA_DIR}/*)
    set(stamp ${CMAKE_BINARY_DIR}/game_data.stamp)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${TARVEL_GAME_DIR}/Data
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${TARVEL_DATA_DIR} ${TARVEL_GAME_DIR}/Data
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${data_files}
        COMMENT "Copying the Data/ tree into ${TARVEL_GAME_DIR}")
    add_custom_target(game_data ALL DEPENDS ${stamp})
else()
    message(WARNING "No TARVEL_DATA_DIR: the game folder gets no Data/ tree")
endif()

# cpack (or the `package` target): tarvel-0.1-win64.zip, one folder holding the
# game folder.
install(TARGETS tarvel RUNTIME DESTINATION .)
install(FILES options.txt DESTINATION .)
if(TARVEL_DATA_DIR)
    install(DIRECTORY ${TARVEL_DATA_DIR}/ DESTINATION Data)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tarvel)
set(CPACK_PACKAGE_FILE_NAME tarvel-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
