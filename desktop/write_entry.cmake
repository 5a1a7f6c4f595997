# Run at install time: writes the desktop entry with the installed viewer's full path in its
# Exec line (the prefix is known only now) and installs it.
# In: VV_ENTRY_TEMPLATE, VV_ENTRY_OUT, VV_BINDIR, VV_APPLICATIONS_DIR (relative to the prefix
# unless absolute).
set(bindir "${VV_BINDIR}")
if(NOT IS_ABSOLUTE "${bindir}")
  set(bindir "${CMAKE_INSTALL_PREFIX}/${bindir}")
endif()
set(viewer "${bindir}/veldview")
if(NOT viewer MATCHES "^[A-Za-z0-9/._+-]+$")
  # Quoted as the desktop entry format asks, then escaped once more as a string value.
  string(REPLACE "\\" "\\\\\\\\" viewer "${viewer}")
  string(REPLACE "\"" "\\\\\"" viewer "${viewer}")
  string(REPLACE "`" "\\\\`" viewer "${viewer}")
  string(REPLACE "$" "\\\\$" viewer "${viewer}")
  set(viewer "\"${viewer}\"")
endif()
set(VELDVIEW_EXEC "${viewer}")
configure_file("${VV_ENTRY_TEMPLATE}" "${VV_ENTRY_OUT}" @ONLY)

set(applications "${VV_APPLICATIONS_DIR}")
if(NOT IS_ABSOLUTE "${applications}")
  set(applications "${CMAKE_INSTALL_PREFIX}/${applications}")
endif()
file(INSTALL DESTINATION "${applications}" TYPE FILE FILES "${VV_ENTRY_OUT}")
