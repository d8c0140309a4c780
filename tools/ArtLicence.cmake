# Writes the licence file shipped beside art converted from an installed art
# set: the notice kept in data/ (the pictures' own licence), then the licence
# file of the package that brought the set.
#
#   cmake -DNOTICE=<notice> -DPACKAGE_LICENSE=<package's LICENSE> -DOUT=<file> -P ArtLicence.cmake
foreach(variable NOTICE PACKAGE_LICENSE OUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "ArtLicence.cmake: ${variable} is not set")
  endif()
endforeach()
file(READ ${NOTICE} notice)
file(READ ${PACKAGE_LICENSE} package_licence)
file(WRITE ${OUT} "${notice}${package_licence}")
