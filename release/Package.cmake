# Packs the release a player unpacks into the game folder:
#   cmake -DPLUGIN=<TaxiService.asi> -DVERSION=<x.y.z> -DSOURCE=<repo> -DOUT=<dir>
#         -DPYTHON=<python3> -P Package.cmake
# Every file is named after the plug-in, so that unpacking it beside other mods overwrites
# none of theirs; the text files have CRLF line ends. The same inputs give the same bytes.
foreach(var PLUGIN VERSION SOURCE OUT PYTHON)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "Package.cmake needs -D${var}=...")
  endif()
endforeach()

set(stage ${OUT}/TaxiService-${VERSION})
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})
set(TAXI_VERSION ${VERSION})
configure_file(${SOURCE}/release/README.txt.in ${stage}/TaxiService.txt @ONLY)

# Every entry is dated the day the changelog gives this version, or, before it has one,
# the earliest day a zip can hold: never the day of packing.
include(${CMAKE_CURRENT_LIST_DIR}/ReleaseDate.cmake)

set(archive ${OUT}/TaxiService-${VERSION}.zip)
execute_process(
  COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/write_zip.py ${archive} ${date}
          binary:TaxiService.asi=${PLUGIN}
          text:TaxiService.ini=${SOURCE}/release/TaxiService.ini
          text:TaxiService.txt=${stage}/TaxiService.txt
          text:TaxiService-LICENSE.txt=${SOURCE}/LICENSE
          text:TaxiService-CHANGELOG.txt=${SOURCE}/CHANGELOG.md
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "could not write ${archive}")
endif()
file(REMOVE_RECURSE ${stage})
file(SHA256 ${archive} hash)
message(STATUS "release: ${archive} (sha256 ${hash})")
