# The one version of the module, the editor and the setup program: the file
# VERSION at the source root, a.b.c.d. The version resources take it from
# the generated QXVersion.h; tools/setup/make-package.sh reads the file too.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/VERSION")
file(STRINGS "${CMAKE_SOURCE_DIR}/VERSION" QX_VERSION LIMIT_COUNT 1)
string(STRIP "${QX_VERSION}" QX_VERSION)
if(NOT QX_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "VERSION holds '${QX_VERSION}', not four numbers a.b.c.d")
endif()
string(REPLACE "." "," QX_VERSION_COMMAS "${QX_VERSION}")
string(REPLACE "." ", " QX_VERSION_TEXT "${QX_VERSION}")
configure_file("${CMAKE_SOURCE_DIR}/resources/QXVersion.h.in" "${CMAKE_BINARY_DIR}/generated/QXVersion.h" @ONLY)
include_directories("${CMAKE_BINARY_DIR}/generated")
