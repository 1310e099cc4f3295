# Our own code builds warning-free; third-party headers come in as SYSTEM so their noise stays out.
function(brevanta_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
                                           -Wformat=2 -Werror
                                           # g++ 12 reports impossible overlaps inside libstdc++'s own
                                           # string concatenation at -O3 (a known false positive).
                                           $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()
