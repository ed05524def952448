# Builds a few files of the installed JUCE modules with small changes (the
# patches in cmake/juce/ say which and why). The changed copies live in an
# overlay folder under the modules' own paths, beside a copy of the module's
# unity source. In these copies every include of another module file names it
# by its full path: the changed files in the overlay, the others where they are
# installed, so that no include path decides which one is found.

# Rewrites the includes of module files in the text of the module file at path
# (relative to the modules folder) as includes by full path.
function(_sondrel_full_includes path overlay changed text_var)
    set(text "${${text_var}}")
    get_filename_component(folder "${path}" DIRECTORY)
    string(REGEX MATCHALL "#include [\"<][^\">]+[\">]" includes "${text}")
    list(REMOVE_DUPLICATES includes)
    foreach(include IN LISTS includes)
        string(REGEX REPLACE "#include [\"<]([^\">]+)[\">]" "\\1" name "${include}")
        if(include MATCHES "^#include \"" AND EXISTS "${JUCE_MODULES_DIR}/${folder}/${name}")
            cmake_path(SET file NORMALIZE "${folder}/${name}")
        elseif(EXISTS "${JUCE_MODULES_DIR}/${name}")
            set(file "${name}")
        else()
            continue()
        endif()
        if(file IN_LIST changed)
            string(REPLACE "${include}" "#include \"${overlay}/${file}\"" text "${text}")
        else()
            string(REPLACE "${include}" "#include \"${JUCE_MODULES_DIR}/${file}\"" text "${text}")
        endif()
    endforeach()
    set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# sondrel_juce_overlay(<module target> <unity source> PATCH <patch>... FILES <file>...)
# Paths are relative to the modules folder. The module's target builds the
# overlay's unity source instead of its own. The patches apply in turn; one
# that does not apply fails the configure.
function(sondrel_juce_overlay target unity)
    cmake_parse_arguments(arg "" "" "PATCH;FILES" ${ARGN})
    set(overlay "${CMAKE_BINARY_DIR}/juce-overlay/${target}")
    set(stage "${CMAKE_BINARY_DIR}/juce-overlay/${target}.stage")

    file(REMOVE_RECURSE "${stage}")
    foreach(path IN LISTS arg_FILES unity)
        file(READ "${JUCE_MODULES_DIR}/${path}" text)
        string(REPLACE "\r\n" "\n" text "${text}")
        file(WRITE "${stage}/${path}" "${text}")
    endforeach()
    foreach(patch IN LISTS arg_PATCH)
        execute_process(COMMAND patch --batch --forward --silent -p1 -d "${stage}" -i "${patch}"
                        RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(failed)
            message(FATAL_ERROR "${patch} does not apply to the JUCE modules in ${JUCE_MODULES_DIR}:\n${output}")
        endif()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch}")
    endforeach()

    foreach(path IN LISTS arg_FILES unity)
        file(READ "${stage}/${path}" text)
        _sondrel_full_includes("${path}" "${overlay}" "${arg_FILES}" text)
        file(WRITE "${stage}/${path}" "${text}")
        # Copied only when it changes, so that configuring again rebuilds nothing.
        configure_file("${stage}/${path}" "${overlay}/${path}" COPYONLY)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${JUCE_MODULES_DIR}/${path}")
    endforeach()
    file(REMOVE_RECURSE "${stage}")

    get_target_property(sources ${target} INTERFACE_SOURCES)
    list(FIND sources "${JUCE_MODULES_DIR}/${unity}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${target} does not build ${JUCE_MODULES_DIR}/${unity}")
    endif()
    list(REMOVE_AT sources ${at})
    list(INSERT sources ${at} "${overlay}/${unity}")
    set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES "${sources}")
endfunction()
