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

# The manual pages are written by hand (packaging/), so that they hold what --help cannot:
# the files, the environment, examples; tests/cli checks that tarvelin-cli's page names
# every option and exit status of the program.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvelin-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARVELIN_GUI)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvelin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvelin.cfg.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvelin-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tarvelin-cli)

