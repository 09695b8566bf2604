# Checks the update settings and writes them into update/UpdateConfig.h under the build folder.
# Sets ZUMBEL_GENERATED_DIR, the folder to add to the include path.

if(NOT ZUMBEL_UPDATE_SERVER MATCHES "^https?://[A-Za-z0-9._~:/?#@!$&'()*+,;=%-]+$")
  message(FATAL_ERROR
    "ZUMBEL_UPDATE_SERVER must be an http or https address, not '${ZUMBEL_UPDATE_SERVER}'")
endif()
string(REGEX REPLACE "/+$" "" ZUMBEL_UPDATE_SERVER_BASE "${ZUMBEL_UPDATE_SERVER}")

set(ZUMBEL_UPDATE_KEY_TEXT "")
if(ZUMBEL_UPDATE_KEY)
  if(NOT EXISTS "${ZUMBEL_UPDATE_KEY}")
    message(FATAL_ERROR "ZUMBEL_UPDATE_KEY names no file: ${ZUMBEL_UPDATE_KEY}")
  endif()
  file(READ "${ZUMBEL_UPDATE_KEY}" ZUMBEL_UPDATE_KEY_TEXT)
  # Only a public key may go into the program; a private one would give away the signing key.
  if(NOT ZUMBEL_UPDATE_KEY_TEXT MATCHES "-----BEGIN PUBLIC KEY-----"
     OR ZUMBEL_UPDATE_KEY_TEXT MATCHES "PRIVATE KEY")
    message(FATAL_ERROR "ZUMBEL_UPDATE_KEY must name a PEM public key: ${ZUMBEL_UPDATE_KEY}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ZUMBEL_UPDATE_KEY}")
endif()

set(ZUMBEL_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_SOURCE_DIR}/update/UpdateConfig.h.in"
               "${ZUMBEL_GENERATED_DIR}/update/UpdateConfig.h" @ONLY)
