# The Windows program, cross-built with cmake/mingw-w64-x86_64.cmake: the game
# over the Win32 backend, its game folder, and the zip of that folder. The
# art comes from the host's generator: pass its Data/ tree as TARVEL_DATA_DIR
# (the host build does, see cmake/win64-from-host.cmake), and the generator's
# tarvel.ico as TARVEL_ICON_FILE.
set(TARVEL_DATA_DIR "" CACHE PATH "The generated Data/ tree to ship with tarvel.exe")
set(TARVEL_ICON_FILE "" CACHE FILEPATH "The generated tarvel.ico for tarvel.exe's resources")

# mingw-w64's GL/gl.h reads all of <windows.h> unless the two macros it needs
# are given; the game stays clear of Win32's macros (PeekMessage, MessageBox,
# VK_UP, ...) that would rename the platform layer's calls.
target_compile_definitions(tarvel_core PUBLIC
    "WINGDIAPI=__declspec(dllimport)" APIENTRY=__stdcall CALLBACK=__stdcall)
target_link_libraries(tarvel_core PUBLIC glu32 opengl32)

# tarvel.exe's resources (packaging/windows/tarvel.rc.in): the icon, the
# version details with the project's version and the licence's copyright
# line, and the manifest.
enable_language(RC)
set(TARVEL_RESOURCE_DIR ${CMAKE_BINARY_DIR}/resources)
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE TARVEL_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
set(version_parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH}
    ${PROJECT_VERSION_TWEAK})
list(TRANSFORM version_parts REPLACE "^$" "0")
list(JOIN version_parts "," TARVEL_VERSION_COMMAS)
list(JOIN version_parts "." TARVEL_VERSION_QUAD)
set(TARVEL_MANIFEST_FILE ${TARVEL_RESOURCE_DIR}/tarvel.exe.manifest)
configure_file(packaging/windows/tarvel.exe.manifest.in ${TARVEL_MANIFEST_FILE} @ONLY)
if(NOT TARVEL_ICON_FILE)
    message(FATAL_ERROR "No TARVEL_ICON_FILE: tarvel.exe needs the generator's tarvel.ico")
endif()
configure_file(packaging/windows/tarvel.rc.in ${TARVEL_RESOURCE_DIR}/tarvel.rc @ONLY)
set_source_files_properties(${TARVEL_RESOURCE_DIR}/tarvel.rc PROPERTIES
    OBJECT_DEPENDS "${TARVEL_ICON_FILE};${TARVEL_MANIFEST_FILE}")

set(TARVEL_GAME_DIR ${CMAKE_BINARY_DIR}/game)
add_executable(tarvel WIN32 app/main.cpp ${TARVEL_RESOURCE_DIR}/tarvel.rc)
target_compile_definitions(tarvel PRIVATE $<$<COMPILE_LANGUAGE:CXX>:TARVEL_VERSION="${PROJECT_VERSION}">)
target_link_libraries(tarvel PRIVATE tarvel_core platform_win32)
# Nothing to install beside the folder: the C and C++ runtimes are linked in,
# only the system's own DLLs are loaded.
target_link_options(tarvel PRIVATE -static -static-libgcc -static-libstdc++ -s)
set_target_properties(tarvel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TARVEL_GAME_DIR})

# The Win32 backend's checks under Wine (tests/e2e/wine_sound.sh, the sound
# stream; tests/e2e/wine_dpi.sh, the move to a monitor of another scale):
# console programs beside the game folder, never in the zip.
foreach(check sound dpi)
    add_executable(tarvel-${check}-check tests/win32/${check}_check.cpp)
    target_link_libraries(tarvel-${check}-check PRIVATE tarvel_core platform_win32)
    target_link_options(tarvel-${check}-check PRIVATE -static -static-libgcc -static-libstdc++)
endforeach()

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

# The player's readme and the licence, with Windows line ends.
configure_file(packaging/windows/README.txt.in ${TARVEL_RESOURCE_DIR}/README.txt @ONLY
    NEWLINE_STYLE CRLF)
configure_file(LICENSE ${TARVEL_RESOURCE_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

# cpack (or the `package` target): tarvel-0.1-win64.zip, one folder holding the
# game folder, its readme and the licence.
install(TARGETS tarvel RUNTIME DESTINATION .)
install(FILES options.txt ${TARVEL_RESOURCE_DIR}/README.txt ${TARVEL_RESOURCE_DIR}/LICENSE.txt
    DESTINATION .)
if(TARVEL_DATA_DIR)
    install(DIRECTORY ${TARVEL_DATA_DIR}/ DESTINATION Data)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tarvel)
set(CPACK_PACKAGE_FILE_NAME tarvel-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
