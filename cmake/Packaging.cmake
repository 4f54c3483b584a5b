# Installation in the usual Linux desktop places, and a Debian package through CPack.
include(GNUInstallDirs)

if(TARGET varn-cli)
  install(TARGETS varn-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET varn-simulator)
  install(TARGETS varn-simulator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/data/desktop/varn-simulator-launch DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/varn-simulator.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 16 32 128)
    install(FILES ${PROJECT_SOURCE_DIR}/data/icons/varn-simulator-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME varn-simulator.png)
  endforeach()
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/varn_all_s.csv DESTINATION ${CMAKE_INSTALL_DATADIR}/varn-simulator)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/varn-simulator)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varn-simulator)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "VARN developers <varn@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Armour-set planner for a hunting action game (VARN スキルシミュレータ)")
set(CPACK_PACKAGE_DESCRIPTION "Pick armour pieces, upgrade levels and decorations; see defence, resistances, skill points and the skills they activate. Reads the armour catalogue varn_all_s.csv from its working folder.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The shared libraries the binaries link (Qt 6, the C++ runtime) become dependencies by themselves;
# the Japanese font is needed to read the window at all, Qt's translations for its dialogs in
# Japanese.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
include(CPack)
