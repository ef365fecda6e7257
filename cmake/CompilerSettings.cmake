# One INTERFACE target carries the warnings, the Qt defines and the sanitizers; every target of
# the project links it, so no target can drift from the others.
add_library(kel_settings INTERFACE)

target_compile_options(kel_settings INTERFACE
    -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)
if(KEL_WERROR)
    target_compile_options(kel_settings INTERFACE -Werror)
endif()

target_compile_definitions(kel_settings INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_FOREACH)

if(KEL_SANITIZE)
    set(KEL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    target_compile_options(kel_settings INTERFACE ${KEL_SANITIZER_FLAGS})
    target_link_options(kel_settings INTERFACE ${KEL_SANITIZER_FLAGS})
endif()
