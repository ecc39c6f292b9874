# Packs the release a player unpacks into the game folder:
#   cmake -DPLUGIN=<TaxiService.asi> -DVERSION=<x.y.z> -DSOURCE=<repo> -DOUT=<dir> -P Package.cmake
foreach(var PLUGIN VERSION SOURCE OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "Package.cmake needs -D${var}=...")
  endif()
endforeach()

set(stage ${OUT}/TaxiService-${VERSION})
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})
file(COPY ${PLUGIN} DESTINATION ${stage})
set(TAXI_VERSION ${VERSION})
configure_file(${SOURCE}/release/README.txt.in ${stage}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${SOURCE}/LICENSE ${stage}/LICENSE.txt COPYONLY)

set(archive ${OUT}/TaxiService-${VERSION}.zip)
file(REMOVE ${archive})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${archive} --format=zip
                        TaxiService.asi README.txt LICENSE.txt
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "could not write ${archive}")
endif()
file(REMOVE_RECURSE ${stage})
message(STATUS "release: ${archive}")
