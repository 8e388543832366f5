# Gives one share of a test program a folder of its own: the program (a hard link where the file
# system allows, else a copy) and the files the build put beside it. Tests write beside the
# program (the game's settings, galleries), so shares running side by side must not share it.
# cmake -DEXE=<program> -DFOLDER=<share folder> -P ShardFolder.cmake
get_filename_component(name "${EXE}" NAME)
get_filename_component(beside "${EXE}" DIRECTORY)
file(MAKE_DIRECTORY "${FOLDER}")
file(REMOVE "${FOLDER}/${name}")
file(CREATE_LINK "${EXE}" "${FOLDER}/${name}" RESULT linked)
if(NOT linked EQUAL 0)
  file(COPY_FILE "${EXE}" "${FOLDER}/${name}")
endif()
foreach(extra ZLM.FON)
  if(EXISTS "${beside}/${extra}")
    file(COPY_FILE "${beside}/${extra}" "${FOLDER}/${extra}" ONLY_IF_DIFFERENT)
  endif()
endforeach()
