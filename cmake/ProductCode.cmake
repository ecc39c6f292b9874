# The code that ends up in the .asi runs inside other people's DllMain calls, under the loader
# lock, and has no exceptions and no unwind tables at all (plugin/CMakeLists.txt says why).
# Each folder marks its own product targets with this; tests and tools keep the defaults.
function(taxi_product_code target)
  if(WIN32)
    target_compile_options(${target} PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-asynchronous-unwind-tables -fno-unwind-tables>)
  endif()
endfunction()
