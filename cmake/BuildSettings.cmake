# Values that stand for the vendor or the installation. They are the only
# configuration of the program and reach the code through one generated header.
set(RUBRICORA_VENDOR_NAME "Rubricora Software" CACHE STRING "Vendor name (PDF author and creator)")
set(RUBRICORA_VENDOR_EMAIL "assistenza@rubricora.it" CACHE STRING "Vendor contact e-mail address")
set(RUBRICORA_INITIAL_PASSWORD "chiaveiniziale" CACHE STRING "Initial access password")
set(RUBRICORA_CRYPT_START "48291" CACHE STRING "Cipher: start value of the 16-bit register")
set(RUBRICORA_CRYPT_MULT "52845" CACHE STRING "Cipher: multiplier")
set(RUBRICORA_CRYPT_ADD "22719" CACHE STRING "Cipher: addend")
if(APPLE)
  set(default_open "open")
else()
  set(default_open "xdg-open")
endif()
set(RUBRICORA_OPEN_COMMAND "${default_open}" CACHE STRING "The desktop's open command")

set(RUBRICORA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/BuildSettings.h.in
               ${RUBRICORA_GENERATED_DIR}/BuildSettings.h @ONLY)
