# Installation as a Linux user expects it (cmake --install BUILD --prefix DIR):
#   bin/                     tovaro, tovaro-get
#   libexec/tovaro/update    the updater (tovaro looks beside itself, then here)
#   lib/tovaro/              the shared libraries and tovaro-get's modules (page form, converter)
#   share/applications/      the desktop entry; share/icons/hicolor/ the icon; share/tovaro/ pro.xml
# Every installed binary finds the libraries through a run path relative to itself, so the tree
# works wherever it is installed.
include(GNUInstallDirs)
set(TOVARO_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/tovaro)
set(TOVARO_INSTALL_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/tovaro)

function(tovaro_install_runtime target destination rpath)
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}")
    install(TARGETS ${target} RUNTIME DESTINATION ${destination} LIBRARY DESTINATION ${destination})
  endif()
endfunction()

tovaro_install_runtime(tovaro ${CMAKE_INSTALL_BINDIR} "$ORIGIN/../${TOVARO_INSTALL_LIBDIR}")
tovaro_install_runtime(tovaro-get ${CMAKE_INSTALL_BINDIR} "$ORIGIN/../${TOVARO_INSTALL_LIBDIR}")
# update's own folder installs it into libexec/tovaro; its run path is set here with the others.
if(TARGET update)
  set_target_properties(update PROPERTIES INSTALL_RPATH "$ORIGIN/../../${TOVARO_INSTALL_LIBDIR}")
endif()
foreach(module tovaro-get-page tovaro-get-convert)
  tovaro_install_runtime(${module} ${TOVARO_INSTALL_LIBDIR} "$ORIGIN")
endforeach()
foreach(library fetchcore jobs formats veska transcode videoview preview coverflow)
  tovaro_install_runtime(${library} ${TOVARO_INSTALL_LIBDIR} "$ORIGIN")
endforeach()

if(TARGET tovaro)
  configure_file(${PROJECT_SOURCE_DIR}/resources/tovaro.desktop.in
                 ${PROJECT_BINARY_DIR}/${TOVARO_APP_ID}.desktop @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${TOVARO_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/skin/icons/tovaro.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${TOVARO_APP_ID}.svg)
endif()
