# The program's cursor resources, compiled in.
#
#   pc_add_cursor_resources(<target> <text file>)
#
# runs cursor-pack on the text file (relative to the calling folder): each
# cursor picture drawn there becomes a PNG image with its hot spot in a
# generated C++ source in the build folder, compiled into <target>. The source
# registers its table with the platform layer (platform/Cursor.h) while
# static objects are made, so add it to a program (or a test program), not to
# a static library, whose unused objects the linker drops. The source is made
# again whenever the text file or the tool changes; the same text always gives
# the same source. The text file's statements: tools/cursor-pack.cpp.

# The tool is defined here, beside the function that runs it; it needs only
# the platform layer (its deflate codec).
add_executable(cursor-pack ${CMAKE_CURRENT_LIST_DIR}/../tools/cursor-pack.cpp)
target_link_libraries(cursor-pack PRIVATE platform)

function(pc_add_cursor_resources target file)
  get_filename_component(input "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(stem "${file}" NAME_WE)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_cursors.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND cursor-pack "${input}" "${output}"
    DEPENDS cursor-pack "${input}"
    COMMENT "Generating the cursor resources of ${target} from ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
