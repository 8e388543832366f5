# cmake -DSOURCE=<checkout> -DBUILD=<folder> -DNINJA=<ninja> [-DJOBS=<n>] -P ClangSyntax.cmake
#
# Runs clang's syntax check over every translation unit the fuzz preset compiles, so that code
# only clang refuses fails the tests rather than the fuzz build. Configures the fuzz preset into
# BUILD for its compile database (no build), then checks each unit in a ninja file of its own:
# a parse without code generation costs a small part of a build, and a second run checks only
# the units whose files changed.
foreach(var SOURCE BUILD NINJA)
  if(NOT ${var})
    message(FATAL_ERROR "ClangSyntax.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT JOBS)
  set(JOBS 2)
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} --preset fuzz -B ${BUILD}
  WORKING_DIRECTORY ${SOURCE}
  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "Configuring the fuzz preset failed:\n${out}")
endif()

file(READ ${BUILD}/compile_commands.json database)
string(JSON count LENGTH "${database}")
if(count EQUAL 0)
  message(FATAL_ERROR "The fuzz preset's compile database is empty")
endif()
string(CONCAT ninja "builddir = syntax\nrule check\n  command = $cmd -fsyntax-only -MD -MF $out.d -MT $out && touch $out\n"
  "  depfile = $out.d\n  deps = gcc\n  description = clang syntax $file\n\n")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON cmd GET "${database}" ${i} command)
  string(JSON src GET "${database}" ${i} file)
  if(NOT EXISTS ${src})
    # Made by a build step (resource tables): the tool that writes them is checked instead.
    list(APPEND skipped ${src})
    continue()
  endif()
  # The object and the compile step give way to the syntax check.
  string(REGEX REPLACE " -o [^ ]+" "" cmd "${cmd}")
  string(REGEX REPLACE " -c " " " cmd "${cmd}")
  string(REPLACE "$" "$$" cmd "${cmd}")
  string(REPLACE "$" "$$" src_escaped "${src}")
  string(REPLACE " " "$ " src_escaped "${src_escaped}")
  string(REPLACE ":" "$:" src_escaped "${src_escaped}")
  cmake_path(IS_PREFIX BUILD "${src}" generated)
  if(generated)
    file(RELATIVE_PATH shown ${BUILD} ${src})
  else()
    file(RELATIVE_PATH shown ${SOURCE} ${src})
  endif()
  string(APPEND ninja "build syntax/${i}.stamp: check ${src_escaped}\n"
    "  cmd = ${cmd}\n  file = ${shown}\n")
endforeach()
file(WRITE ${BUILD}/syntax.ninja.new "${ninja}")
# Rewritten only when it changed, so ninja's record of what it checked stays valid.
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different
  ${BUILD}/syntax.ninja.new ${BUILD}/syntax.ninja)

execute_process(
  COMMAND ${NINJA} -f syntax.ninja -j ${JOBS} -k 0
  WORKING_DIRECTORY ${BUILD} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "clang refuses code the fuzz preset compiles (see above)")
endif()
list(LENGTH skipped made)
math(EXPR checked "${count} - ${made}")
message(STATUS "clang accepts the ${checked} units the fuzz preset compiles (${made} made by the build left out)")
