# (c) frame decoding through the x11 backend's decoder (Qt's image readers). The target
# compiles the decoder's own two files with the fuzzer's instrumentation instead of linking
# wisplet_x11: scripts/fuzz.sh builds without a desktop backend, and the backend's library
# would bring neither coverage of the decoder nor anything the decoder needs beyond Qt6::Gui
# and xcb.
if(WIN32)
  return()
endif()
find_package(Qt6 QUIET COMPONENTS Gui)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(WISPLET_FUZZ_XCB QUIET IMPORTED_TARGET xcb xcb-shape)
endif()
if(NOT Qt6Gui_FOUND OR NOT WISPLET_FUZZ_XCB_FOUND)
  message(STATUS "decode_fuzz not built: it needs Qt 6 Gui and xcb (qt6-base-dev, libxcb-shape0-dev)")
  return()
endif()
wisplet_add_fuzzer(decode_fuzz decode_fuzz.cpp
  src/platform/x11/x11_picture.cpp src/platform/x11/x11_connection.cpp)
target_link_libraries(decode_fuzz PRIVATE Qt6::Gui PkgConfig::WISPLET_FUZZ_XCB)
