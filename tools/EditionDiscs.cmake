# Included by tools/CMakeLists.txt after the sample disc's rules. What editions
# Korvad and Plinkoro have in place of the sample disc's files: each edition's
# folder <build>/disc-<edition>/ holds them, and the edition's program gets the
# sample disc with its own folder copied over it (editions/<edition>/).
#   both       System.txt and System.itx: the shared text table under the
#              edition's name, with its own texts (data/<edition>/System-extra.txt)
#   Korvad     Content/Basics/Basics.mms: the sample content pack in Korvad's
#              record forms, with the fit ranges of data/content/korvad/fit.content
#              (its texts and pictures are the sample pack's); Scenes.mms: the
#              sample disc's scripts with Korvad's own photo editor layout
#              (data/korvad/scripts/)
#   Plinkoro   DazoZadid.MMB: its one blob file (data/plinkoro/blobs/)

#   pc_edition_text_table(<edition> <name>)
function(pc_edition_text_table edition name)
  set(folder ${PROJECT_BINARY_DIR}/disc-${edition})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/edition-text/${edition})
  add_custom_command(
    OUTPUT ${folder}/System.itx
    BYPRODUCTS ${folder}/System.txt
    COMMAND ${CMAKE_COMMAND}
      -DSOURCE=${PC_DATA_FOLDER}/text/System.txt
      -DNAME=${name}
      -DEXTRA=${PC_DATA_FOLDER}/${edition}/System-extra.txt
      -DOUT=${work}/System.txt
      -P ${CMAKE_CURRENT_SOURCE_DIR}/EditionText.cmake
    COMMAND ${CMAKE_COMMAND}
      -DTOOL=$<TARGET_FILE:text-table>
      -DSOURCE=${work}/System.txt
      -DTEXT=${folder}/System.txt
      -DCACHE=${folder}/System.itx
      -P ${CMAKE_CURRENT_SOURCE_DIR}/TextTable.cmake
    DEPENDS text-table ${PC_DATA_FOLDER}/text/System.txt ${PC_DATA_FOLDER}/${edition}/System-extra.txt
      ${CMAKE_CURRENT_SOURCE_DIR}/EditionText.cmake ${CMAKE_CURRENT_SOURCE_DIR}/TextTable.cmake
    COMMENT "Disc of ${name}: System.txt and System.itx"
    VERBATIM)
endfunction()

# --- Korvad
pc_edition_text_table(korvad Korvad)
set(pc_korvad_fit ${PC_DATA_FOLDER}/content/korvad/fit.content)
set(pc_korvad_work ${CMAKE_CURRENT_BINARY_DIR}/content/korvad/Basics)
set(pc_korvad_pack ${PROJECT_BINARY_DIR}/disc-korvad/Content/Basics)
add_custom_command(
  OUTPUT ${pc_korvad_work}/Basics.manifest
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${pc_korvad_work}/tables
  COMMAND content-pack ${pc_pack_source} ${pc_korvad_work} ${PC_ART_FOLDER} ${pc_korvad_fit}
  DEPENDS content-pack ${pc_pack_source} ${pc_clipart_list} ${pc_korvad_fit}
  COMMENT "Content pack Basics in Korvad's record forms"
  VERBATIM)
add_custom_command(
  OUTPUT ${pc_korvad_pack}/Basics.mms
  COMMAND ${CMAKE_COMMAND} -E make_directory ${pc_korvad_pack}
  COMMAND script-pack ${pc_korvad_work}/Basics.manifest ${pc_korvad_pack}/Basics.mms
  DEPENDS script-pack ${pc_korvad_work}/Basics.manifest
  COMMENT "Disc of Korvad: Content/Basics/Basics.mms"
  VERBATIM)
file(GLOB pc_scene_sources CONFIGURE_DEPENDS ${PC_DATA_FOLDER}/scripts/*)
file(GLOB pc_korvad_scene_sources CONFIGURE_DEPENDS ${PC_DATA_FOLDER}/korvad/scripts/*)
set(pc_korvad_scenes ${CMAKE_CURRENT_BINARY_DIR}/korvad-scripts)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/disc-korvad/Scenes.mms
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${pc_korvad_scenes}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PC_DATA_FOLDER}/scripts ${pc_korvad_scenes}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PC_DATA_FOLDER}/korvad/scripts ${pc_korvad_scenes}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/disc-korvad
  COMMAND script-pack ${pc_korvad_scenes}/scenes.manifest ${PROJECT_BINARY_DIR}/disc-korvad/Scenes.mms
  DEPENDS script-pack ${pc_scene_sources} ${pc_korvad_scene_sources}
  COMMENT "Disc of Korvad: Scenes.mms"
  VERBATIM)
add_custom_target(disc-korvad ALL
  DEPENDS ${PROJECT_BINARY_DIR}/disc-korvad/System.itx ${pc_korvad_pack}/Basics.mms
    ${PROJECT_BINARY_DIR}/disc-korvad/Scenes.mms)

# --- Plinkoro
pc_edition_text_table(plinkoro Plinkoro)
file(GLOB pc_plinkoro_blobs CONFIGURE_DEPENDS ${PC_DATA_FOLDER}/plinkoro/blobs/*)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/disc-plinkoro/DazoZadid.MMB
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/disc-plinkoro
  COMMAND blob-pack ${PC_DATA_FOLDER}/plinkoro/blobs/dazozadid.manifest ${PROJECT_BINARY_DIR}/disc-plinkoro/DazoZadid.MMB
  DEPENDS blob-pack ${pc_plinkoro_blobs} ${PC_DATA_FOLDER}/blobs/star.txt ${PC_DATA_FOLDER}/blobs/wave.txt
    ${PC_DATA_FOLDER}/blobs/frame.txt ${PC_DATA_FOLDER}/blobs/pen.txt
  COMMENT "Disc of Plinkoro: DazoZadid.MMB"
  VERBATIM)
add_custom_target(disc-plinkoro ALL
  DEPENDS ${PROJECT_BINARY_DIR}/disc-plinkoro/System.itx ${PROJECT_BINARY_DIR}/disc-plinkoro/DazoZadid.MMB)

# Korvad's effect sounds: the sample disc's effect sounds (Effects.mma, file
# 1712, which the shared scripts name) again as file 100, each one entry lower,
# where Korvad's sound ids find them (framework/Edition.h, EditionSoundID).
set(pc_korvad_effects ${PROJECT_BINARY_DIR}/disc-korvad/KorvadEffects.mma)
add_custom_command(
  OUTPUT ${pc_korvad_effects}
  COMMAND sed -e "s/^file-number 1712$/file-number 100/" -e "0,/^sound /{/^sound /d}"
          ${pc_program_art_work}/sounds/effects.manifest > ${pc_program_art_work}/sounds/korvad-effects.manifest
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/disc-korvad
  COMMAND sound-pack ${pc_program_art_work}/sounds/korvad-effects.manifest ${pc_korvad_effects}
  DEPENDS ${PC_DISC_FOLDER}/Effects.mma sound-pack
  COMMENT "Disc of Korvad: KorvadEffects.mma"
  VERBATIM)
add_custom_target(disc-korvad-sounds ALL DEPENDS ${pc_korvad_effects})
add_dependencies(disc-korvad disc-korvad-sounds)
