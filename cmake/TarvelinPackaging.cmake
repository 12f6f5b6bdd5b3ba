# What an installed Tarvelin consists of beyond the programs: model files, licence,
# examples, manual pages, shell completion. The Debian packages (debian/) split this
# installation into tarvelin-cli, tarvelin and tarvelin-data. (GNUInstallDirs is included
# at the top.)

set(TARVELIN_PACKAGE tarvelin)
set(TARVELIN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${TARVELIN_PACKAGE})

# The programs find these through ../share/tarvelin/AVR_signatures from their own folder.
install(FILES ${TARVELIN_MODEL_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvelin/AVR_signatures)

# The licence; the Debian packages (debian/) take it from the same file. The examples are
# those of the README, for a first start on the simulated bus.
install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright DESTINATION ${TARVELIN_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/examples/config.cfg ${PROJECT_SOURCE_DIR}/examples/items.cfg
              ${PROJECT_SOURCE_DIR}/examples/bus.cfg ${PROJECT_SOURCE_DIR}/examples/firmware.hex
              ${PROJECT_SOURCE_DIR}/examples/settings.eep ${PROJECT_SOURCE_DIR}/examples/firmware.S
        DESTINATION ${TARVELIN_DOC_DIR}/examples)

find_program(GZIP_PROGRAM gzip REQUIRED)
find_program(HELP2MAN_PROGRAM help2man)

# Manual pages, made from each program's own --help and --version by help2man, so that
# they say what the program says.
function(tarvelin_manual_page target description)
  if(NOT TARGET ${target})
    return()
  endif()
  if(NOT HELP2MAN_PROGRAM)
    message(WARNING "help2man not found: no manual page for ${target} (tools/install-deps installs it)")
    return()
  endif()
  set(page ${CMAKE_BINARY_DIR}/packaging/${target}.1)
  add_custom_command(OUTPUT ${page}.gz
                     COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                             ${HELP2MAN_PROGRAM} --no-info --no-discard-stderr
                             --name=${description} --section=1 --output=${page}
                             $<TARGET_FILE:${target}>
                     COMMAND ${GZIP_PROGRAM} -9nf ${page}
                     DEPENDS ${target} VERBATIM)
  set(TARVELIN_PACKAGING_FILES ${TARVELIN_PACKAGING_FILES} ${page}.gz PARENT_SCOPE)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

tarvelin_manual_page(tarvelin "write, read and verify ATmega flash and EEPROM on a shared serial bus")
tarvelin_manual_page(tarvelin-cli "write, read and verify ATmega flash and EEPROM from the command line")
add_custom_target(tarvelin_packaging ALL DEPENDS ${TARVELIN_PACKAGING_FILES})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvelin-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tarvelin-cli)

