# kelbor_resources(<target> <script.rc> [INCLUDE <dirs...>])
# Compiles the resource script with kelbor_rc into a C++ table and links it into the target; the
# table registers itself with the program at start-up (FindResource, LoadString, ...).
function(kelbor_resources target script)
  cmake_parse_arguments(K "" "" "INCLUDE" ${ARGN})
  get_filename_component(abs ${script} ABSOLUTE)
  get_filename_component(name ${script} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}_rc.cpp)
  set(includes)
  foreach(dir IN LISTS K_INCLUDE)
    get_filename_component(d ${dir} ABSOLUTE)
    list(APPEND includes -I ${d})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND kelbor_rc ${includes} --depfile ${out}.d -o ${out} ${abs}
    DEPENDS kelbor_rc ${abs}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${name}.rc"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  # A table of bytes needs none of the headers a test program precompiles; loading them would
  # cost more than compiling the table. Every table names its arrays alike, so each stays out of
  # unity batches.
  set_source_files_properties(${out} PROPERTIES SKIP_PRECOMPILE_HEADERS ON
    SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
