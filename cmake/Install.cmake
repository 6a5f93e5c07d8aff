# Where `cmake --install` puts Sonilo (prefix /usr/local by default):
#   bin/sonilo, bin/excread
#   lib/sonilo/MDM.so, lib/sonilo/MCIAPI.so   (platform/mmpm)
#   lib/sonilo/libsonilo_platform.so
#   share/man/man1/sonilo.1, share/man/man1/excread.1
# The program's RPATH is $ORIGIN/../lib/sonilo:$ORIGIN, and the layer loads
# the multimedia modules from the program's directory or from ../lib/sonilo
# beside it, so the installed program works from any working directory.
install(TARGETS sonilo_platform LIBRARY DESTINATION lib/sonilo)
# The modules find the platform library next to themselves.
set_target_properties(sonilo_mmpm_MDM sonilo_mmpm_MCIAPI PROPERTIES INSTALL_RPATH "$ORIGIN")
install(FILES ${PROJECT_SOURCE_DIR}/doc/sonilo.1 ${PROJECT_SOURCE_DIR}/doc/excread.1
        DESTINATION share/man/man1)
