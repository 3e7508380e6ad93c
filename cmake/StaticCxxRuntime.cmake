# The C++ runtime linked into the program's executables and its drawing module, each keeping
# only what it calls: the shared libstdc++ is mapped whole by the loader, and its symbol tables,
# locales and relocations cost about a megabyte and a half of every run's resident memory.
# The two copies share nothing but the C library's heap, which both allocate from; no C++
# object passes between them that the other's runtime must know (drawn/drawing.h holds plain
# program types and virtual calls). Sanitizer builds keep the shared runtime, which their
# interceptors need.
function(wisplet_static_cxx_runtime target)
  if(NOT WISPLET_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT WIN32)
    # What the runtime would export from a shared module stays its own.
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc "LINKER:--gc-sections"
                        "LINKER:--exclude-libs,ALL")
  endif()
endfunction()
