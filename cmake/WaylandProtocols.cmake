# Client code for Wayland protocols, made with wayland-scanner at build time: a header and the
# interface tables, compiled into a target of the caller's.
find_program(WISPLET_WAYLAND_SCANNER wayland-scanner REQUIRED)

# wisplet_wayland_protocol(TARGET XML BASENAME): TARGET gets BASENAME-client-protocol.h (in
# its include path) and BASENAME-protocol.c.
function(wisplet_wayland_protocol target xml basename)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/protocols)
  set(header ${dir}/${basename}-client-protocol.h)
  set(code ${dir}/${basename}-protocol.c)
  add_custom_command(OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${WISPLET_WAYLAND_SCANNER} client-header ${xml} ${header}
    DEPENDS ${xml} VERBATIM)
  add_custom_command(OUTPUT ${code}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${WISPLET_WAYLAND_SCANNER} private-code ${xml} ${code}
    DEPENDS ${xml} VERBATIM)
  target_sources(${target} PRIVATE ${header} ${code})
  target_include_directories(${target} PUBLIC ${dir})
endfunction()
