# Included by tools/CMakeLists.txt. The default photos of the photo-in-shape
# slots: the photographs data/photos/photos.list names, from the Debian
# package lomiri-wallpapers-16.04 that install-deps.sh installs, cut to
# 320 x 240 and saved as JPEG with ImageMagick into <disc>/Photos/, with
# their licence (data/photos/Photos-LICENSE.txt, then the package's
# copyright file) beside them.
set(PC_PHOTO_FOLDER /usr/share/backgrounds CACHE PATH
  "The photographs of the default photos (Debian lomiri-wallpapers-16.04)")
set(pc_photo_list ${PC_DATA_FOLDER}/photos/photos.list)
set(pc_photo_copyright /usr/share/doc/lomiri-wallpapers-16.04/copyright)
set(pc_photo_disc ${PC_DISC_FOLDER}/Photos)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pc_photo_list})
file(STRINGS ${pc_photo_list} pc_photo_lines REGEX "^[^#].*[^ ]")
set(pc_photo_outputs)
foreach(line IN LISTS pc_photo_lines)
  string(REGEX MATCH "^([^ ]+) +([^ ]+)$" matched "${line}")
  if(NOT matched)
    message(FATAL_ERROR "${pc_photo_list}: not '<name> <photograph>': ${line}")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(source ${PC_PHOTO_FOLDER}/${CMAKE_MATCH_2})
  add_custom_command(
    OUTPUT ${pc_photo_disc}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pc_photo_disc}
    COMMAND convert ${source} -auto-orient -resize 320x240^ -gravity center -extent 320x240 -strip
            -interlace none -quality 85 ${pc_photo_disc}/${name}
    DEPENDS ${source} ${pc_photo_list}
    COMMENT "Disc: Photos/${name}"
    VERBATIM)
  list(APPEND pc_photo_outputs ${pc_photo_disc}/${name})
endforeach()
add_custom_command(
  OUTPUT ${pc_photo_disc}/Photos-LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${pc_photo_disc}
  COMMAND ${CMAKE_COMMAND}
    -DNOTICE=${PC_DATA_FOLDER}/photos/Photos-LICENSE.txt
    -DPACKAGE_LICENSE=${pc_photo_copyright}
    -DOUT=${pc_photo_disc}/Photos-LICENSE.txt
    -P ${CMAKE_CURRENT_SOURCE_DIR}/ArtLicence.cmake
  DEPENDS ${PC_DATA_FOLDER}/photos/Photos-LICENSE.txt ${pc_photo_copyright}
    ${CMAKE_CURRENT_SOURCE_DIR}/ArtLicence.cmake
  COMMENT "Disc: Photos/Photos-LICENSE.txt"
  VERBATIM)
add_custom_target(disc-photos ALL DEPENDS ${pc_photo_outputs} ${pc_photo_disc}/Photos-LICENSE.txt)
add_dependencies(disc disc-photos)
