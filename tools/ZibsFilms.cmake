# Included by tools/CMakeLists.txt. Edition Zibs' sample films: the intro
# (entry 0, the film the intro scene plays) and one film per group of the
# pick-a-project scene (entries 1 to 7 for the group codes 11 to 17), drawn
# and converted by zibs-films.sh from the art set and the sound set that
# install-deps.sh installs and packed by zibs-film-pack into Zibs/ZibsIntr.MMF
# (file number 0) and its big-endian twin Zibs/ZibsIntr-MM.MMF, with the
# sound set's licence beside them (the art set's is Zibs/Art-LICENSE.txt).
set(pc_zibs_films_work ${CMAKE_CURRENT_BINARY_DIR}/zibs-films)
if(PC_ART_FOLDER)
  set(pc_zibs_films_art ${PC_ART_FOLDER})
else()
  set(pc_zibs_films_art /usr/local/share/papercraft-art/node_modules/fluentui-emoji/icons/flat)
endif()
add_custom_command(
  OUTPUT ${PC_DISC_FOLDER}/Zibs/ZibsIntr.MMF ${PC_DISC_FOLDER}/Zibs/ZibsIntr-MM.MMF
         ${PC_DISC_FOLDER}/Zibs/Sounds-LICENSE.txt
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/zibs-films.sh ${pc_zibs_films_art} ${PC_SOUND_FOLDER} ${pc_zibs_films_work}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PC_DISC_FOLDER}/Zibs
  COMMAND zibs-film-pack ${pc_zibs_films_work}/films.manifest ${PC_DISC_FOLDER}/Zibs/ZibsIntr.MMF
  COMMAND zibs-film-pack ${pc_zibs_films_work}/films.manifest ${PC_DISC_FOLDER}/Zibs/ZibsIntr-MM.MMF --big-endian
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/sound-theme-freedesktop/copyright
          ${PC_DISC_FOLDER}/Zibs/Sounds-LICENSE.txt
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/zibs-films.sh zibs-film-pack
  COMMENT "Disc: Zibs/ZibsIntr.MMF and its twin from the art and sound sets"
  VERBATIM)
add_custom_target(disc-zibs-films ALL
  DEPENDS ${PC_DISC_FOLDER}/Zibs/ZibsIntr.MMF ${PC_DISC_FOLDER}/Zibs/Art-LICENSE.txt)
add_dependencies(disc disc-zibs-films)
