# The page build, made from the host build when Debian's emscripten is there
# (tools/install-deps.sh --test installs it). Not part of ALL, so the Linux
# build never waits for it:
#   cmake --build build --target tarvel-web   # build/web/tarvel-web/: index.html, .js, .wasm, .data
#                                             # and build/web/tarvel-0.1-web.zip
# The page build lives in build/web, configured with Emscripten's CMake
# toolchain (what emcmake passes), and takes its Data/ tree from the host's
# generator. With node and chromium there, CTest's tests labelled "web" play
# the page in headless Chromium (build the target first; test.sh does).
find_program(TARVEL_EMCMAKE NAMES emcmake)
find_program(TARVEL_EMCC NAMES emcc)
if(NOT TARVEL_EMCMAKE OR NOT TARVEL_EMCC)
    return()
endif()
get_filename_component(emcc_real ${TARVEL_EMCC} REALPATH)
get_filename_component(emscripten_root ${emcc_real} DIRECTORY)
find_file(TARVEL_EMSCRIPTEN_TOOLCHAIN Emscripten.cmake
    PATHS ${emscripten_root}/cmake/Modules/Platform /usr/share/emscripten/cmake/Modules/Platform
    NO_DEFAULT_PATH)
if(NOT TARVEL_EMSCRIPTEN_TOOLCHAIN)
    return()
endif()

set(TARVEL_WEB_BUILD ${CMAKE_BINARY_DIR}/web)
# Debian's emscripten runs its JavaScript tools on Debian's node, which finds
# Debian's acorn only with NODE_PATH. Its cache of system libraries comes
# built and frozen; when this user can't use it (a read-only copy that emcc
# still has to lock), the libraries are built once into build/web-cache.
set(web_env NODE_PATH=/usr/share/nodejs)
set(probe_dir ${CMAKE_BINARY_DIR}/web-probe)
file(MAKE_DIRECTORY ${probe_dir})
file(WRITE ${probe_dir}/probe.c "int main(void) { return 0; }\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${web_env} ${TARVEL_EMCC} probe.c -o probe.js
    -sLEGACY_GL_EMULATION=1 -sASYNCIFY=1
    WORKING_DIRECTORY ${probe_dir} RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
if(NOT probe_result EQUAL 0)
    message(STATUS "emscripten's own library cache can't be used: building one in ${CMAKE_BINARY_DIR}/web-cache")
    list(APPEND web_env EM_CACHE=${CMAKE_BINARY_DIR}/web-cache EM_FROZEN_CACHE=0)
endif()

include(ExternalProject)
ExternalProject_Add(tarvel-web
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${TARVEL_WEB_BUILD}
    PREFIX ${CMAKE_BINARY_DIR}/web-ep
    CONFIGURE_COMMAND ${CMAKE_COMMAND} -E env ${web_env}
        ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${TARVEL_WEB_BUILD}
        -DCMAKE_TOOLCHAIN_FILE=${TARVEL_EMSCRIPTEN_TOOLCHAIN}
        -DCMAKE_BUILD_TYPE=Release
        -DBUILD_TESTING=OFF -DTARVEL_BENCH=OFF
        -DTARVEL_DATA_DIR=${TARVEL_GAME_DIR}/Data
    BUILD_COMMAND ${CMAKE_COMMAND} -E env ${web_env} ${CMAKE_COMMAND} --build ${TARVEL_WEB_BUILD}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    EXCLUDE_FROM_ALL ON
    DEPENDS game_data)

# The page in headless Chromium (labels "e2e" and "web"): build the page
# first; test.sh's web stage does both.
find_program(TARVEL_CHROMIUM NAMES chromium chromium-browser)
find_program(TARVEL_FILE_PACKAGER NAMES file_packager file_packager.py
    PATHS ${emscripten_root}/tools /usr/share/emscripten/tools NO_DEFAULT_PATH)
if(BUILD_TESTING AND TARGET tarvel-replay)
    add_test(NAME web_e2e COMMAND bash ${CMAKE_SOURCE_DIR}/tests/web/web_e2e.sh
        ${TARVEL_WEB_BUILD}/tarvel-web $<TARGET_FILE:tarvel-replay> ${TARVEL_GAME_DIR})
    set_tests_properties(web_e2e PROPERTIES
        ENVIRONMENT "CHROMIUM=${TARVEL_CHROMIUM};FILE_PACKAGER=${TARVEL_FILE_PACKAGER};SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy"
        LABELS "e2e;web" TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()
