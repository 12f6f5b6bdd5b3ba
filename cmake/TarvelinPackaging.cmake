# What an installed Tarvelin consists of beyond the programs, and the Debian package made
# from it with `cpack -G DEB`: model files, licence, changelog, manual pages, shell
# completion. (GNUInstallDirs is included at the top.)

set(TARVELIN_PACKAGE tarvelin)
set(TARVELIN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${TARVELIN_PACKAGE})

# The programs find these through ../share/tarvelin/AVR_signatures from their own folder.
install(FILES ${TARVELIN_MODEL_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvelin/AVR_signatures)

# Debian keeps the licence as copyright and a compressed changelog in the package's doc
# folder; gzip -n leaves out the time stamp, so that the package builds reproducibly.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${TARVELIN_DOC_DIR})
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog
               @ONLY)

find_program(GZIP_PROGRAM gzip REQUIRED)
find_program(HELP2MAN_PROGRAM help2man)

add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
                   COMMAND ${GZIP_PROGRAM} -9nc ${CMAKE_BINARY_DIR}/packaging/changelog
                           > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
                   DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog VERBATIM)
set(TARVELIN_PACKAGING_FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${TARVELIN_DOC_DIR})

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

set(CPACK_PACKAGE_NAME ${TARVELIN_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tarvelin project <tarvelin@tarvelin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ATmega loader host for a shared RS-485 style serial bus")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarvelin writes, reads back and verifies the flash and EEPROM of ATmega\n"
    "microcontrollers through a resident loader firmware, over one serial\n"
    "line shared by many devices. It comes as a desktop window, tarvelin,\n"
    "and a command line for build scripts and production lines,\n"
    "tarvelin-cli; both can talk to a built-in simulated bus, to try them\n"
    "without hardware.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tarvelin.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
