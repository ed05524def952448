# cmake -DSOURCE=<bundle> -DDESTINATION=<bundle> -P PlaceBundle.cmake
# Replaces DESTINATION with the files of SOURCE, hard-linked where the file system
# allows it (a debug build's plug-in is large, and every executable folder holds one).
get_filename_component(SOURCE "${SOURCE}" REALPATH)
file(REMOVE_RECURSE "${DESTINATION}")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE}" "${SOURCE}/*")
foreach(file IN LISTS files)
    get_filename_component(folder "${DESTINATION}/${file}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(CREATE_LINK "${SOURCE}/${file}" "${DESTINATION}/${file}" COPY_ON_ERROR)
endforeach()
