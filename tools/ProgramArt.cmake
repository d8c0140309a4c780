# Included by tools/CMakeLists.txt. The pictures and sounds of the program's
# own scenes (intro, credits, the design scene's background and tool bar),
# made at build time by program-art.sh from the art set and the
# freedesktop.org sound theme that install-deps.sh installs, packed into
# Scenes.mmp (file 0), Design.mmp (file 200) and Effects.mma (file 1712),
# with both sets' licences beside them on the disc.
set(PC_SOUND_FOLDER /usr/share/sounds/freedesktop/stereo CACHE PATH
  "The Ogg sounds of the freedesktop.org sound theme (Debian sound-theme-freedesktop)")
# The art set's flat SVG pictures: the folder that tools/CMakeLists.txt
# checks (PC_ART_FOLDER), or where install-deps.sh puts it.
if(PC_ART_FOLDER)
  set(pc_program_art_folder ${PC_ART_FOLDER})
else()
  set(pc_program_art_folder /usr/local/share/papercraft-art/node_modules/fluentui-emoji/icons/flat)
endif()
set(pc_program_art_work ${CMAKE_CURRENT_BINARY_DIR}/program-art)
add_custom_command(
  OUTPUT ${PC_DISC_FOLDER}/Scenes.mmp ${PC_DISC_FOLDER}/Design.mmp ${PC_DISC_FOLDER}/Effects.mma
         ${PC_DISC_FOLDER}/Program-Art-LICENSE.txt ${PC_DISC_FOLDER}/Program-Sounds-LICENSE.txt
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/program-art.sh ${pc_program_art_folder} ${PC_SOUND_FOLDER} ${pc_program_art_work}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PC_DISC_FOLDER}
  COMMAND picture-pack ${pc_program_art_work}/scenes/scenes.manifest ${PC_DISC_FOLDER}/Scenes.mmp
  COMMAND picture-pack ${pc_program_art_work}/design/design.manifest ${PC_DISC_FOLDER}/Design.mmp
  COMMAND sound-pack ${pc_program_art_work}/sounds/effects.manifest ${PC_DISC_FOLDER}/Effects.mma
  COMMAND ${CMAKE_COMMAND} -E copy ${pc_program_art_folder}/../../LICENSE ${PC_DISC_FOLDER}/Program-Art-LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/sound-theme-freedesktop/copyright
          ${PC_DISC_FOLDER}/Program-Sounds-LICENSE.txt
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/program-art.sh picture-pack sound-pack
  COMMENT "Disc: Scenes.mmp, Design.mmp and Effects.mma from the art and sound sets"
  VERBATIM)
add_custom_target(disc-program-art ALL DEPENDS ${PC_DISC_FOLDER}/Scenes.mmp)
add_dependencies(disc disc-program-art)
