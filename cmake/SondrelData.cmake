# The folders that stand beside every executable: factory sounds, the synthesis
# library, translations, documentation, and the compiled plug-ins.
set(SONDREL_DATA_DIR ${CMAKE_CURRENT_LIST_DIR}/../data)
set(SONDREL_COMPILED_PLUGINS GainPlugin PanPlugin)
set(SONDREL_PLACE_BUNDLE ${CMAKE_CURRENT_LIST_DIR}/PlaceBundle.cmake)

# The data folders are copied once for each output folder, before its
# executables are built and again whenever a data file changes: executables
# that share a folder (the tests', the benchmarks') share one copy, which two
# copies running side by side into the same files would break.
function(sondrel_place_data target)
    get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT folder)
        set(folder ${CMAKE_CURRENT_BINARY_DIR})
    endif()
    string(MD5 folder_id "${folder}")
    set(placer sondrel_data_${folder_id})

    if(NOT TARGET ${placer})
        file(GLOB_RECURSE data_files CONFIGURE_DEPENDS ${SONDREL_DATA_DIR}/*)
        add_custom_command(OUTPUT ${folder}/Data.stamp
            COMMAND ${CMAKE_COMMAND} -E copy_directory ${SONDREL_DATA_DIR} ${folder}
            COMMAND ${CMAKE_COMMAND} -E touch ${folder}/Data.stamp
            DEPENDS ${data_files}
            COMMENT "Placing the data folders in ${folder}"
            VERBATIM)
        add_custom_target(${placer} DEPENDS ${folder}/Data.stamp)
    endif()
    add_dependencies(${target} ${placer})
    sondrel_place_plugins(${target})
endfunction()

# Places the plug-in bundles in CompiledPlugins/LINUX in the target's folder, before
# the target is built and again whenever a plug-in changes. Executables that share a
# folder share one placement.
function(sondrel_place_plugins target)
    get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT folder)
        set(folder ${CMAKE_CURRENT_BINARY_DIR})
    endif()
    set(destination ${folder}/CompiledPlugins/LINUX)
    string(MD5 folder_id "${folder}")
    set(placer sondrel_plugins_${folder_id})

    if(NOT TARGET ${placer})
        set(commands)
        set(plugin_targets)
        foreach(plugin IN LISTS SONDREL_COMPILED_PLUGINS)
            # The shared object lies in <bundle>/Contents/<architecture>-linux.
            list(APPEND commands
                COMMAND ${CMAKE_COMMAND}
                    -DSOURCE=$<TARGET_FILE_DIR:${plugin}_VST3>/../..
                    -DDESTINATION=${destination}/${plugin}.vst3
                    -P ${SONDREL_PLACE_BUNDLE})
            list(APPEND plugin_targets ${plugin}_VST3)
        endforeach()
        add_custom_command(OUTPUT ${folder}/CompiledPlugins.stamp
            ${commands}
            COMMAND ${CMAKE_COMMAND} -E touch ${folder}/CompiledPlugins.stamp
            DEPENDS ${plugin_targets} ${SONDREL_PLACE_BUNDLE}
            COMMENT "Placing the compiled plug-ins in ${destination}"
            VERBATIM)
        add_custom_target(${placer} DEPENDS ${folder}/CompiledPlugins.stamp)
    endif()
    add_dependencies(${target} ${placer})
endfunction()
