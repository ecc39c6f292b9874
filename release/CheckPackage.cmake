# Unpacks a release as a player would and checks what is in it:
#   cmake -DARCHIVE=<zip> -DVERSION=<x.y.z> -DWORK=<dir> -P CheckPackage.cmake
set(unpacked ${WORK}/unpacked)
file(REMOVE_RECURSE ${unpacked})
file(MAKE_DIRECTORY ${unpacked})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ARCHIVE} WORKING_DIRECTORY ${unpacked}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "could not unpack ${ARCHIVE}")
endif()

file(GLOB_RECURSE files RELATIVE ${unpacked} ${unpacked}/*)
list(SORT files)
if(NOT files STREQUAL "LICENSE.txt;README.txt;TaxiService.asi")
  message(FATAL_ERROR "the release holds [${files}], not the plug-in, its read-me and the licence")
endif()

get_filename_component(name ${ARCHIVE} NAME)
if(NOT name STREQUAL "TaxiService-${VERSION}.zip")
  message(FATAL_ERROR "the release is named ${name}, not for version ${VERSION}")
endif()

file(READ ${unpacked}/README.txt readme)
string(FIND "${readme}" "Taxi Service ${VERSION}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the read-me does not name version ${VERSION}")
endif()
foreach(needed "ASI loader" "scripts" "builds 100, 110 and 120" "delete TaxiService.asi" "Hail a cab"
               "ten whole units" "Portland Docks")
  string(FIND "${readme}" "${needed}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the read-me says nothing of \"${needed}\"")
  endif()
endforeach()

# The DLL's version resource holds the version as UTF-16 strings.
file(STRINGS ${unpacked}/TaxiService.asi versions ENCODING UTF-16LE REGEX "^[0-9]+\\.[0-9]+\\.[0-9]+$")
list(REMOVE_DUPLICATES versions)
if(NOT versions STREQUAL "${VERSION}")
  message(FATAL_ERROR "the DLL's version resource says [${versions}], not ${VERSION}")
endif()
message(STATUS "release ${name}: plug-in, read-me and licence, version ${VERSION} throughout")
