# What a Windows installation consists of, and the packages made from it with
# `cpack -G "ZIP;NSIS"` (tools/build-windows): one folder holding tarvelin.exe,
# tarvelin-cli.exe, the model files beside them (where the programs look first), the
# examples, the licence and the README. The installer adds a Start-menu entry.

set(TARVELIN_PACKAGE tarvelin)

# Each program's resources: the icon of src/app/icons, the UTF-8 code page manifest and
# the version, from cmake/windows.
enable_language(RC)
function(tarvelin_windows_resources target description)
  set(TARVELIN_RC_NAME ${target})
  set(TARVELIN_RC_DESCRIPTION ${description})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/program.rc.in
                 ${CMAKE_BINARY_DIR}/generated/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated/${target}.rc)
  set_property(SOURCE ${CMAKE_BINARY_DIR}/generated/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
               ${PROJECT_SOURCE_DIR}/src/app/icons/tarvelin.ico
               ${CMAKE_CURRENT_LIST_DIR}/windows/tarvelin.manifest)
endfunction()
if(TARGET tarvelin)
  tarvelin_windows_resources(tarvelin "Tarvelin, the loader host's window")
endif()
tarvelin_windows_resources(tarvelin-cli "Tarvelin's command line")

install(FILES ${TARVELIN_MODEL_FILES} DESTINATION AVR_signatures)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples PATTERN "*.sh" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)

set(CPACK_PACKAGE_NAME ${TARVELIN_PACKAGE})
set(CPACK_PACKAGE_VENDOR "Tarvelin project")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ATmega loader host for a shared RS-485 style serial bus")
set(CPACK_PACKAGE_FILE_NAME ${TARVELIN_PACKAGE}-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tarvelin)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The Start-menu entry: the window.
set(CPACK_PACKAGE_EXECUTABLES tarvelin Tarvelin)
set(CPACK_NSIS_DISPLAY_NAME "Tarvelin ${PROJECT_VERSION}")
set(CPACK_NSIS_PACKAGE_NAME Tarvelin)
set(CPACK_NSIS_INSTALLED_ICON_NAME tarvelin.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The installer's name says what it is beside the zip of the same version.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/TarvelinWindowsCPackNames.cmake)
include(CPack)
