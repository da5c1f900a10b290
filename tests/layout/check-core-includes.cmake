# Runs the build's core-include check on two small trees of its own: one whose core file
# includes a widgets header and a Qt Widgets header (refused, both named), one that is clean.
#   cmake -DCHECKER=<cmake/CheckCoreIncludes.cmake> -DWORK=<empty folder> -P <this>
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/widgets/Button.h "#pragma once\n")
file(WRITE ${WORK}/engine/Clean.cpp "#include \"engine/Clean.h\"\n#include <QString>\n")
file(WRITE ${WORK}/engine/Leaky.cpp
     "#include \"engine/Clean.h\"\n  #  include \"widgets/Button.h\"\n#include <QtWidgets/QLabel>\n")
file(WRITE ${WORK}/widgets.txt "widgets/Button.h\n")

function(run_check core_file out_result out_text)
    file(WRITE ${WORK}/core.txt "${core_file}\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -DCORE_LIST=${WORK}/core.txt
                            -DWIDGET_LIST=${WORK}/widgets.txt -DSOURCE_DIR=${WORK}
                            -DSTAMP=${WORK}/stamp -P ${CHECKER}
                    RESULT_VARIABLE result ERROR_VARIABLE text)
    set(${out_result} ${result} PARENT_SCOPE)
    set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

run_check(${WORK}/engine/Leaky.cpp result text)
if(result EQUAL 0)
    message(FATAL_ERROR "A core file including a widgets header was let through")
endif()
foreach(expected "engine/Leaky.cpp includes widgets/Button.h"
                 "engine/Leaky.cpp includes QtWidgets/QLabel")
    string(FIND "${text}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "Not named: '${expected}' in:\n${text}")
    endif()
endforeach()

run_check(${WORK}/engine/Clean.cpp result text)
if(NOT result EQUAL 0 OR NOT EXISTS ${WORK}/stamp)
    message(FATAL_ERROR "A clean core file was refused:\n${text}")
endif()
