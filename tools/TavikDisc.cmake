# Included by tools/CMakeLists.txt: edition Tavik's disc files in
# <build>/disc-tavik/, made by tavik-pack from the manifests of data/tavik/.
# The names on the disc are upper case; the program matches them
# case-insensitively.
set(pc_tavik_disc ${PROJECT_BINARY_DIR}/disc-tavik)
set(pc_tavik_outputs)
foreach(pair gvt:GVT.MMS grelint:GRELINT.PIC grelsnd:GRELSND.SND grelints:GRELINTS.SND)
  string(REPLACE ":" ";" parts ${pair})
  list(GET parts 0 manifest)
  list(GET parts 1 disc_file)
  add_custom_command(
    OUTPUT ${pc_tavik_disc}/${disc_file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pc_tavik_disc}
    COMMAND tavik-pack ${PC_DATA_FOLDER}/tavik/${manifest}.manifest ${pc_tavik_disc}/${disc_file}
    DEPENDS tavik-pack ${PC_DATA_FOLDER}/tavik/${manifest}.manifest
    COMMENT "Disc of Tavik: ${disc_file}"
    VERBATIM)
  list(APPEND pc_tavik_outputs ${pc_tavik_disc}/${disc_file})
endforeach()
# The first picture file: the title's, the scroll bar's and the credits'
# pictures drawn by tavik-art.sh from the art set (PC_ART_FOLDER), dithered
# into the edition's colour table by tavik-pack.
set(pc_tavik_art_work ${CMAKE_CURRENT_BINARY_DIR}/tavik-art)
add_custom_command(
  OUTPUT ${pc_tavik_disc}/GRELPIC.PIC
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tavik-art.sh ${PC_ART_FOLDER} ${pc_tavik_art_work}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${pc_tavik_disc}
  COMMAND tavik-pack ${pc_tavik_art_work}/grelpic.manifest ${pc_tavik_disc}/GRELPIC.PIC
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tavik-art.sh ${CMAKE_CURRENT_SOURCE_DIR}/art-lib.sh tavik-pack
  COMMENT "Disc of Tavik: GRELPIC.PIC from the art set"
  VERBATIM)
list(APPEND pc_tavik_outputs ${pc_tavik_disc}/GRELPIC.PIC)
# The vector clip-art file: pictures of the art set (PC_ART_FOLDER) converted
# to binary CGM, with the set's licence beside it.
set(pc_tavik_vector_manifest ${PC_DATA_FOLDER}/tavik/grelvec.manifest)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pc_tavik_vector_manifest})
file(STRINGS ${pc_tavik_vector_manifest} pc_tavik_svg_lines REGEX "^[ \t]*svg[ \t]")
set(pc_tavik_svg_sources)
foreach(line IN LISTS pc_tavik_svg_lines)
  string(REGEX REPLACE "^[ \t]*svg[ \t]+[^ \t]+[ \t]+([^ \t]+).*$" "\\1" source "${line}")
  list(APPEND pc_tavik_svg_sources ${PC_ART_FOLDER}/${source})
endforeach()
add_custom_command(
  OUTPUT ${pc_tavik_disc}/GRELVEC.VEC
  COMMAND ${CMAKE_COMMAND} -E make_directory ${pc_tavik_disc}
  COMMAND tavik-clipart-pack ${pc_tavik_vector_manifest} ${pc_tavik_disc}/GRELVEC.VEC --art-folder ${PC_ART_FOLDER}
  DEPENDS tavik-clipart-pack ${pc_tavik_vector_manifest} ${pc_tavik_svg_sources}
  COMMENT "Disc of Tavik: GRELVEC.VEC from the art set"
  VERBATIM)
pc_add_art_licence(${PC_DATA_FOLDER}/tavik/Art-LICENSE.txt ${pc_tavik_disc}/ART-LICENSE.TXT
  "Disc of Tavik: ART-LICENSE.TXT")
list(APPEND pc_tavik_outputs ${pc_tavik_disc}/GRELVEC.VEC ${pc_tavik_disc}/ART-LICENSE.TXT)
add_custom_target(disc-tavik ALL DEPENDS ${pc_tavik_outputs})

# The fuzz seeds that tavik-pack writes stay as committed.
foreach(corpus tavik-script tavik-picture tavik-sound)
  pc_add_remake_seeds_test(tavik-pack ${corpus})
endforeach()
pc_add_remake_seeds_test(tavik-clipart-pack tavik-vector)
