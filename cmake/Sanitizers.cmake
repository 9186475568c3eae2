# A sanitizer build instruments everything, JUCE's modules included, so that the
# shared-code target stays one library per configuration.
if(CALMOR_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(CALMOR_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT CALMOR_SANITIZE STREQUAL "")
    message(FATAL_ERROR "Unknown CALMOR_SANITIZE value '${CALMOR_SANITIZE}'")
endif()
