# The folders that stand beside every executable: factory sounds, the synthesis
# library, translations and documentation.
set(SONDREL_DATA_DIR ${CMAKE_CURRENT_LIST_DIR}/../data)

function(sondrel_place_data target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${SONDREL_DATA_DIR} $<TARGET_FILE_DIR:${target}>
        VERBATIM)
endfunction()
