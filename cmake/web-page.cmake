# Writes the page's index.html from packaging/web/index.html, with the byte
# sizes of the files it downloads (its progress bar counts them, and a file of
# another size is reported as damaged) and of the unpacked game folder:
#   cmake -DTEMPLATE=index.html -DPAGE_DIR=DIR -DPACKAGE=tarvel.data -P web-page.cmake
foreach(var TEMPLATE PAGE_DIR PACKAGE)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "web-page.cmake needs -D${var}=...")
    endif()
endforeach()
set(sizes "")
foreach(name tarvel.data.gz tarvel.wasm tarvel-data.js tarvel.js)
    file(SIZE ${PAGE_DIR}/${name} size)
    string(APPEND sizes "\"${name}\": ${size}, ")
endforeach()
string(REGEX REPLACE ", $" "" sizes "${sizes}")
file(SIZE ${PACKAGE} unpacked)
file(READ ${TEMPLATE} page)
string(FIND "${page}" "@TARVEL_FILES@" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} has no @TARVEL_FILES@")
endif()
string(REPLACE "@TARVEL_FILES@" "{\"download\": {${sizes}}, \"data\": ${unpacked}}" page "${page}")
file(WRITE ${PAGE_DIR}/index.html "${page}")
