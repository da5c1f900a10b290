# The core library runs without a display, so none of its files may include a header of
# the widgets library or of Qt Widgets. Included by the top CMakeLists.txt, this file adds
# a step to every build that reads the core's files again whenever one changes; run with
# cmake -P it is that step:
#   cmake -DCORE_LIST=<file> -DWIDGET_LIST=<file> -DSOURCE_DIR=<dir> -DSTAMP=<file> -P <this>
# where the lists hold one path per line (widget headers relative to SOURCE_DIR).

if(CMAKE_SCRIPT_MODE_FILE)
    cmake_policy(VERSION 3.25)
    file(STRINGS ${CORE_LIST} core_files)
    file(STRINGS ${WIDGET_LIST} widget_headers)
    set(faults)
    foreach(file IN LISTS core_files)
        file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*" "\\1" header
                                 "${line}")
            if(header IN_LIST widget_headers OR header MATCHES "^Qt(Widgets|Gui)/")
                file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
                list(APPEND faults "  ${shown} includes ${header}")
            endif()
        endforeach()
    endforeach()
    if(faults)
        list(JOIN faults "\n" text)
        message(FATAL_ERROR "Core files include widgets headers:\n${text}\n"
                            "Move the code that needs widgets into the widgets library.")
    endif()
    file(TOUCH ${STAMP})
    return()
endif()

function(tabulix_check_core_includes core_target widgets_target)
    get_target_property(core_files ${core_target} SOURCES)
    get_target_property(widget_files ${widgets_target} SOURCES)
    # Generated files come from checked templates; only the tree's own files are read.
    list(FILTER core_files INCLUDE REGEX "^${CMAKE_SOURCE_DIR}/")
    set(widget_headers)
    foreach(file IN LISTS widget_files)
        if(file MATCHES "\\.h$")
            file(RELATIVE_PATH header ${CMAKE_SOURCE_DIR} ${file})
            list(APPEND widget_headers ${header})
        endif()
    endforeach()
    set(dir ${CMAKE_BINARY_DIR}/layout)
    list(JOIN core_files "\n" core_text)
    list(JOIN widget_headers "\n" widget_text)
    file(WRITE ${dir}/core-files.txt "${core_text}\n")
    file(WRITE ${dir}/widget-headers.txt "${widget_text}\n")
    add_custom_command(
        OUTPUT ${dir}/core-includes.checked
        COMMAND ${CMAKE_COMMAND} -DCORE_LIST=${dir}/core-files.txt
                -DWIDGET_LIST=${dir}/widget-headers.txt -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                -DSTAMP=${dir}/core-includes.checked -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        DEPENDS ${core_files} ${dir}/core-files.txt ${dir}/widget-headers.txt
                ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        COMMENT "Checking that the core includes no widgets header"
        VERBATIM)
    add_custom_target(${core_target}_includes DEPENDS ${dir}/core-includes.checked)
    add_dependencies(${core_target} ${core_target}_includes)
endfunction()
