# Included by tools/CMakeLists.txt: the disc launcher on the sample discs.
# The root of a disc folder holds the program launcher and its Setup folder,
# made from data/launcher/:
#   Setup/install.ini   APPNAME: the edition's section in the user's vantor.ini
#   Setup/autoplay.ini  the single-instance locks that show the edition runs
#                       (the framework's editions hold KorvadFolivantSemephore;
#                       edition Tavik holds none, so its disc checks nothing)
#   Setup/Setup         the set-up program: a stand-in script, as the sample
#                       disc has no installer
# Editions Korvad and Plinkoro run on the sample disc with their own files
# over it: only their install.ini is their own.
set(pc_launcher_source ${PC_DATA_FOLDER}/launcher)
set(pc_launcher_stage ${CMAKE_CURRENT_BINARY_DIR}/launcher-setup)

#   pc_launcher_disc(<disc folder> <disc target> <APPNAME> <lock name or NONE> FULL|OVERLAY)
function(pc_launcher_disc disc target appname lock kind)
  set(APPNAME ${appname})
  if(lock STREQUAL "NONE")
    set(WINDOW_COUNT 0)
    set(TITLES "")
  else()
    set(WINDOW_COUNT 1)
    set(TITLES "1=${lock}")
  endif()
  set(stage ${pc_launcher_stage}/${target})
  configure_file(${pc_launcher_source}/install.ini.in ${stage}/install.ini @ONLY)
  configure_file(${pc_launcher_source}/autoplay.ini.in ${stage}/autoplay.ini @ONLY)
  set(outputs ${disc}/Setup/install.ini)
  set(commands COMMAND ${CMAKE_COMMAND} -E copy ${stage}/install.ini ${disc}/Setup/install.ini)
  set(depends ${stage}/install.ini)
  if(kind STREQUAL "FULL")
    list(APPEND outputs ${disc}/Setup/autoplay.ini ${disc}/Setup/Setup ${disc}/launcher)
    list(APPEND commands
      COMMAND ${CMAKE_COMMAND} -E copy ${stage}/autoplay.ini ${disc}/Setup/autoplay.ini
      COMMAND ${CMAKE_COMMAND} -E copy ${pc_launcher_source}/Setup/Setup ${disc}/Setup/Setup
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:launcher> ${disc}/launcher)
    list(APPEND depends ${stage}/autoplay.ini ${pc_launcher_source}/Setup/Setup launcher)
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${disc}/Setup
    ${commands}
    DEPENDS ${depends}
    COMMENT "Disc folder ${disc}: the launcher's Setup folder"
    VERBATIM)
  add_custom_target(${target}-launcher ALL DEPENDS ${outputs})
  add_dependencies(${target} ${target}-launcher)
endfunction()

pc_launcher_disc(${PC_DISC_FOLDER} disc Fenk KorvadFolivantSemephore FULL)
pc_launcher_disc(${PROJECT_BINARY_DIR}/disc-korvad disc-korvad Korvad KorvadFolivantSemephore OVERLAY)
pc_launcher_disc(${PROJECT_BINARY_DIR}/disc-plinkoro disc-plinkoro Plinkoro KorvadFolivantSemephore OVERLAY)
pc_launcher_disc(${PROJECT_BINARY_DIR}/disc-tavik disc-tavik Tavik NONE FULL)
