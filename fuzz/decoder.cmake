# (c) frame decoding through the Linux decoder (GdkPixbuf's loaders behind the program's own
# header checks). The target compiles the decoder's files with the fuzzer's instrumentation, so
# that its header reading and the feeding of the loaders are covered.
if(WIN32)
  return()
endif()
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(WISPLET_FUZZ_GDK_PIXBUF QUIET IMPORTED_TARGET gdk-pixbuf-2.0)
endif()
if(NOT WISPLET_FUZZ_GDK_PIXBUF_FOUND)
  message(STATUS "decode_fuzz not built: it needs GdkPixbuf (libgdk-pixbuf-2.0-dev)")
  return()
endif()
wisplet_add_fuzzer(decode_fuzz decode_fuzz.cpp src/platform/host/picture_decoder_posix.cpp
  src/platform/host/picture_feed_posix.cpp)
target_link_libraries(decode_fuzz PRIVATE PkgConfig::WISPLET_FUZZ_GDK_PIXBUF)
