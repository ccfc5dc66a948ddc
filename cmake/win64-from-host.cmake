# tarvel.exe for 64-bit Windows, built from the host build when Debian's
# mingw-w64 cross compiler is there (tools/install-deps.sh --test installs it).
# Neither target is part of ALL, so the Linux build never waits for them:
#   cmake --build build --target tarvel-win64      # build/win64/game/: tarvel.exe, options.txt, Data/
#   cmake --build build --target tarvel-win64-zip  # build/win64/tarvel-0.1-win64.zip
# The cross build lives in build/win64 and takes its Data/ tree from the host's
# generator. With Wine there, CTest's test wine_e2e (labels "e2e" and "wine")
# plays the zip (build it first; test.sh's Windows stage does both).
find_program(TARVEL_MINGW_CXX NAMES x86_64-w64-mingw32-g++-win32 x86_64-w64-mingw32-g++)
if(NOT TARVEL_MINGW_CXX)
    return()
endif()

include(ExternalProject)
set(TARVEL_WIN64_DIR ${CMAKE_BINARY_DIR}/win64)
ExternalProject_Add(tarvel-win64
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${TARVEL_WIN64_DIR}
    PREFIX ${CMAKE_BINARY_DIR}/win64-ep
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
        -DCMAKE_BUILD_TYPE=Release
        -DBUILD_TESTING=OFF
        -DTARVEL_DATA_DIR=${TARVEL_GAME_DIR}/Data
        -DTARVEL_ICON_FILE=${CMAKE_BINARY_DIR}/icons/tarvel.ico
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    EXCLUDE_FROM_ALL ON
    DEPENDS game_data game_icons)
add_custom_target(tarvel-win64-zip
    COMMAND ${CMAKE_CPACK_COMMAND} --config ${TARVEL_WIN64_DIR}/CPackConfig.cmake -B ${TARVEL_WIN64_DIR}
    WORKING_DIRECTORY ${TARVEL_WIN64_DIR}
    DEPENDS tarvel-win64
    VERBATIM)

# Wine's loader: Debian's wine64 package keeps it out of PATH.
find_program(TARVEL_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(TARVEL_WINE AND TARGET tarvel-xclose AND TARGET tarvel-replay)
    add_test(NAME wine_e2e
        COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/wine_e2e.sh
            ${TARVEL_WIN64_DIR}/tarvel-${PROJECT_VERSION}-win64.zip)
    set_tests_properties(wine_e2e PROPERTIES
        ENVIRONMENT "WINE=${TARVEL_WINE};WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix;XCLOSE=$<TARGET_FILE:tarvel-xclose>;REPLAY=$<TARGET_FILE:tarvel-replay>;TARVEL_VERSION=${PROJECT_VERSION}"
        LABELS "e2e;wine" TIMEOUT 300 SKIP_RETURN_CODE 77 RESOURCE_LOCK wine_prefix)
    # The Win32 backend's own checks, console programs beside the game folder
    # (tests/win32/): the sound stream, the move to a monitor of another
    # scale. One Wine prefix for all: they take turns.
    foreach(check sound dpi)
        add_test(NAME wine_${check}
            COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/wine_${check}.sh
                ${TARVEL_WIN64_DIR}/tarvel-${check}-check.exe)
        set_tests_properties(wine_${check} PROPERTIES
            ENVIRONMENT "WINE=${TARVEL_WINE};WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix"
            LABELS "e2e;wine" TIMEOUT 300 SKIP_RETURN_CODE 77 RESOURCE_LOCK wine_prefix)
    endforeach()
endif()
