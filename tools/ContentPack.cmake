# The sample content pack Content/Basics/ of the disc, from its source
# data/content/Basics.content (format in data/README.md):
#   content-pack   the source -> the script tables, the string file, the
#                  picture manifest and the render list (in the build folder)
#   script-pack    the tables -> Basics.mms (file number 64)
#   content-art.sh the render list -> the pictures, drawn from the art set's
#                  SVG files (rsvg-convert, ImageMagick)
#   picture-pack   the pictures -> Basics.mmp (file number 64)
#   text-table     the string file -> Basics.txt with its cache Basics.itx
# The blob file Basics.mmb beside them is the clip art's (clipart-pack).
# Included from tools/CMakeLists.txt after the disc's other rules.

add_executable(content-pack content-pack.cpp)

set(pc_pack_source ${PC_DATA_FOLDER}/content/Basics.content)
set(pc_pack_work ${CMAKE_CURRENT_BINARY_DIR}/content/Basics)
set(pc_pack_disc ${PC_DISC_FOLDER}/Content/Basics)

# pc_clipart_list and pc_clipart_sources (the clip-art list and the art of
# every piece it names, which the pictures may draw) are set by
# tools/CMakeLists.txt before it includes this file.

add_custom_command(
  OUTPUT ${pc_pack_work}/Basics.manifest ${pc_pack_work}/Basics.txt ${pc_pack_work}/pictures.manifest
         ${pc_pack_work}/render.list
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${pc_pack_work}/tables
  COMMAND content-pack ${pc_pack_source} ${pc_pack_work} ${PC_ART_FOLDER}
  DEPENDS content-pack ${pc_pack_source} ${pc_clipart_list}
  COMMENT "Content pack Basics: records, texts and picture list"
  VERBATIM)

add_custom_command(
  OUTPUT ${pc_pack_disc}/Basics.mms
  COMMAND ${CMAKE_COMMAND} -E make_directory ${pc_pack_disc}
  COMMAND script-pack ${pc_pack_work}/Basics.manifest ${pc_pack_disc}/Basics.mms
  DEPENDS script-pack ${pc_pack_work}/Basics.manifest
  COMMENT "Disc: Content/Basics/Basics.mms"
  VERBATIM)

add_custom_command(
  OUTPUT ${pc_pack_work}/art.done
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/content-art.sh ${pc_pack_work}/render.list ${pc_pack_work}/art
  COMMAND ${CMAKE_COMMAND} -E touch ${pc_pack_work}/art.done
  DEPENDS content-art.sh ${pc_pack_work}/render.list ${pc_clipart_sources}
  COMMENT "Content pack Basics: drawing its pictures"
  VERBATIM)

add_custom_command(
  OUTPUT ${pc_pack_disc}/Basics.mmp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${pc_pack_disc}
  COMMAND picture-pack ${pc_pack_work}/pictures.manifest ${pc_pack_disc}/Basics.mmp
  DEPENDS picture-pack ${pc_pack_work}/pictures.manifest ${pc_pack_work}/art.done
  COMMENT "Disc: Content/Basics/Basics.mmp"
  VERBATIM)

# The string file with a fixed date and its cache, as the edition's table.
add_custom_command(
  OUTPUT ${pc_pack_disc}/Basics.itx
  BYPRODUCTS ${pc_pack_disc}/Basics.txt
  COMMAND ${CMAKE_COMMAND}
    -DTOOL=$<TARGET_FILE:text-table>
    -DSOURCE=${pc_pack_work}/Basics.txt
    -DTEXT=${pc_pack_disc}/Basics.txt
    -DCACHE=${pc_pack_disc}/Basics.itx
    -P ${CMAKE_CURRENT_SOURCE_DIR}/TextTable.cmake
  DEPENDS text-table ${pc_pack_work}/Basics.txt ${CMAKE_CURRENT_SOURCE_DIR}/TextTable.cmake
  COMMENT "Disc: Content/Basics/Basics.txt and Basics.itx"
  VERBATIM)

add_custom_target(disc-content-basics ALL
  DEPENDS ${pc_pack_disc}/Basics.mms ${pc_pack_disc}/Basics.mmp ${pc_pack_disc}/Basics.itx)
add_dependencies(disc disc-content-basics)
