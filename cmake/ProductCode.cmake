# The code that ends up in the .asi runs inside other people's DllMain calls, under the loader
# lock, and has no exceptions and no unwind tables at all (plugin/CMakeLists.txt says why).
# Each folder marks its own product targets with this; tests and tools keep the defaults.
#
# What a player downloads is kept small as well: each function in a section of its own, so
# that the link drops every one nothing calls (plugin/CMakeLists.txt); no run-time type
# information, which nothing asks for; no compiler tag in every object; and no padding before
# functions and jump targets, which only a jump reaches and no frame executes. Data stay in
# shared sections: GCC for Windows would give each zero-initialised variable a section of
# initialised data, and the runtime's reserve alone would put 256 KiB of zeros in the file.
function(taxi_product_code target)
  if(WIN32)
    target_compile_options(${target} PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-asynchronous-unwind-tables -fno-unwind-tables>
      $<$<COMPILE_LANGUAGE:CXX>:-ffunction-sections -fno-rtti -fno-ident>
      $<$<COMPILE_LANGUAGE:CXX>:-falign-functions=1 -falign-jumps=1>)
  endif()
endfunction()

# The sources given, of the calling folder, are start-up code: run once per game start (or per
# load, unload or settings file), never in a frame, so small beats fast. The code a frame runs
# keeps the build's optimisation, which the instruction counts of bench/callgrind.sh measure.
function(taxi_startup_code)
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -Oz)
endfunction()
