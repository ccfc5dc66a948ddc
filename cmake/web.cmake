# The page build, made with Emscripten's toolchain (emcmake, or the host build,
# see cmake/web-from-host.cmake): the game over the web backend and the GL
# layer, and a folder a static web server can serve as it is:
#   index.html       our own page (emcc writes no page: at -O1 and above its
#                    minifier fails on one)
#   tarvel.js        the program's loader, tarvel.wasm the program
#   tarvel-data.js   the loader of the game folder, tarvel.data.gz the folder
#                    itself (options.txt and Data/), gzipped; the page inflates
#                    it and hands it to the loader before the start
# and the zip of that folder. The art comes from the host's generator: pass
# its Data/ tree as TARVEL_DATA_DIR.
set(TARVEL_DATA_DIR "" CACHE PATH "The generated Data/ tree to preload into the page")
set(TARVEL_WEB_DIR ${CMAKE_BINARY_DIR}/tarvel-web)

# The GL calls the browser's GL lacks become the layer's (platform/web/gl_layer.h).
target_compile_options(tarvel_core PRIVATE
    "SHELL:-include ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/gl_layer_names.h")

add_executable(tarvel app/main.cpp)
target_link_libraries(tarvel PRIVATE tarvel_core platform_web)
target_compile_definitions(tarvel PRIVATE TARVEL_VERSION="${PROJECT_VERSION}")
set_target_properties(tarvel PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${TARVEL_WEB_DIR})
# LEGACY_GL_EMULATION: immediate mode and the fixed pipeline over WebGL 1,
# started by the EGL context. ASYNCIFY: the swap waits for the next animation
# frame inside the game's own busy loop. FORCE_FILESYSTEM: the game folder
# comes from tarvel-data.js.
target_link_options(tarvel PRIVATE
    -sLEGACY_GL_EMULATION=1 -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sFORCE_FILESYSTEM=1
    -sENVIRONMENT=web -sEXIT_RUNTIME=0 "SHELL:-s EXPORTED_RUNTIME_METHODS=['FS']")

# The game folder the page preloads: options.txt and the Data/ tree, packed by
# file_packager into tarvel.data (outside the page's folder) and gzipped into
# the page as tarvel.data.gz: a host that compresses nothing still sends it
# small, and the page inflates it before the game reads a file.
set(TARVEL_WEB_GAME ${CMAKE_BINARY_DIR}/web-game)
set(TARVEL_WEB_PACKAGE ${CMAKE_BINARY_DIR}/web-package/tarvel.data)
if(NOT TARVEL_DATA_DIR)
    message(FATAL_ERROR "The page needs the generated Data/ tree: pass -DTARVEL_DATA_DIR=DIR")
endif()
file(GLOB_RECURSE data_files CONFIGURE_DEPENDS ${TARVEL_DATA_DIR}/*)
find_program(TARVEL_FILE_PACKAGER NAMES file_packager file_packager.py
    PATHS ${EMSCRIPTEN_ROOT_PATH}/tools /usr/share/emscripten/tools REQUIRED)
find_program(TARVEL_GZIP NAMES gzip REQUIRED)
add_custom_command(OUTPUT ${TARVEL_WEB_DIR}/tarvel.data.gz ${TARVEL_WEB_DIR}/tarvel-data.js
        ${TARVEL_WEB_PACKAGE}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${TARVEL_WEB_GAME} ${TARVEL_WEB_DIR}/tarvel.data
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${TARVEL_DATA_DIR} ${TARVEL_WEB_GAME}/Data
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/options.txt ${TARVEL_WEB_GAME}/
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TARVEL_WEB_DIR} ${CMAKE_BINARY_DIR}/web-package
    COMMAND ${TARVEL_FILE_PACKAGER} ${TARVEL_WEB_PACKAGE} --preload ${TARVEL_WEB_GAME}@/
        --js-output=${TARVEL_WEB_DIR}/tarvel-data.js
    COMMAND ${TARVEL_GZIP} -9 -n -f -k ${TARVEL_WEB_PACKAGE}
    COMMAND ${CMAKE_COMMAND} -E rename ${TARVEL_WEB_PACKAGE}.gz ${TARVEL_WEB_DIR}/tarvel.data.gz
    DEPENDS ${data_files} ${CMAKE_CURRENT_SOURCE_DIR}/options.txt
    COMMENT "Packing the game folder for the page")
# index.html carries the sizes of the files it downloads (cmake/web-page.cmake).
add_custom_command(OUTPUT ${TARVEL_WEB_DIR}/index.html
    COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${CMAKE_CURRENT_SOURCE_DIR}/packaging/web/index.html
        -DPAGE_DIR=${TARVEL_WEB_DIR} -DPACKAGE=${TARVEL_WEB_PACKAGE}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/web-page.cmake
    DEPENDS tarvel ${CMAKE_CURRENT_SOURCE_DIR}/packaging/web/index.html
        ${CMAKE_CURRENT_SOURCE_DIR}/cmake/web-page.cmake ${TARVEL_WEB_DIR}/tarvel.data.gz
        ${TARVEL_WEB_DIR}/tarvel-data.js
    COMMENT "Writing the page")
add_custom_command(OUTPUT ${TARVEL_WEB_DIR}/README.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/packaging/web/README.txt
        ${TARVEL_WEB_DIR}/
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/web/README.txt)
add_custom_target(tarvel_page ALL DEPENDS ${TARVEL_WEB_DIR}/tarvel.data.gz
    ${TARVEL_WEB_DIR}/tarvel-data.js ${TARVEL_WEB_DIR}/index.html ${TARVEL_WEB_DIR}/README.txt)

# tarvel-VERSION-web.zip: the page's files with index.html at the zip's root,
# ready to upload to a static host or a game site as it is.
set(TARVEL_WEB_ZIP ${CMAKE_BINARY_DIR}/tarvel-${PROJECT_VERSION}-web.zip)
set(TARVEL_WEB_FILES index.html README.txt tarvel.js tarvel.wasm tarvel-data.js tarvel.data.gz)
add_custom_command(OUTPUT ${TARVEL_WEB_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${TARVEL_WEB_ZIP}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${TARVEL_WEB_ZIP} --format=zip ${TARVEL_WEB_FILES}
    WORKING_DIRECTORY ${TARVEL_WEB_DIR}
    DEPENDS tarvel tarvel_page ${TARVEL_WEB_DIR}/tarvel.data.gz ${TARVEL_WEB_DIR}/index.html
        ${TARVEL_WEB_DIR}/README.txt ${TARVEL_WEB_DIR}/tarvel-data.js
    COMMENT "Zipping the page")
add_custom_target(tarvel_web_zip ALL DEPENDS ${TARVEL_WEB_ZIP})
