# Installing the desktop game: `cmake --install build --prefix P` puts the program in P/bin, its
# data in P/share/openhouse/data (found relative to the program), a desktop entry and the icon
# in the freedesktop folders. `cpack --config build/CPackConfig.cmake` makes the .deb.
include(GNUInstallDirs)

# The home-screen icon the web page uses, drawn by our own tool, at the menu's sizes.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(OPENHOUSE_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
add_custom_command(
  OUTPUT ${OPENHOUSE_ICON_DIR}/icon-192.png ${OPENHOUSE_ICON_DIR}/icon-512.png
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/web_icon.py ${OPENHOUSE_ICON_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/web_icon.py
  COMMENT "Drawing the program's icon")
add_custom_target(openhouse_icons ALL
  DEPENDS ${OPENHOUSE_ICON_DIR}/icon-192.png ${OPENHOUSE_ICON_DIR}/icon-512.png)

install(TARGETS openhouse RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/openhouse/data)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/install/openhouse.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 192 512)
  install(FILES ${OPENHOUSE_ICON_DIR}/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME openhouse.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME openhouse)
set(CPACK_PACKAGE_VENDOR "Open House")
set(CPACK_PACKAGE_CONTACT "Open House <openhouse@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Casual 3D game: an estate agent finds, sells and furnishes houses")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The shared libraries the program links are worked out by dpkg-shlibdeps; the fonts are read
# at run time, and Mesa gives a machine without a GPU driver its GL.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-quicksand, fonts-font-awesome, libgl1-mesa-dri")
include(CPack)
