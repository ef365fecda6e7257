# Refuses a file of the windows that includes the store's headers or names the store's connection,
# its queries or its errors, so that every window works through the sale layer's objects. Read
# by the windows' CMakeLists over every file under src/windows, and run by the layering test over
# a probe: cmake -DKEL_WINDOW_FILES=FILE -DKEL_SOURCE_ROOT=DIR -P storeguard.cmake
foreach(file IN LISTS KEL_WINDOW_FILES)
    file(STRINGS ${file} store_uses REGEX
        "^[ \t]*#[ \t]*include[ \t]*[<\"]store/|QSql(Database|Query|Error|Record|Driver)|QtSql/")
    if(store_uses)
        file(RELATIVE_PATH shown ${KEL_SOURCE_ROOT} ${file})
        message(FATAL_ERROR
            "${shown} is a window and reaches the store past the sale layer: ${store_uses}")
    endif()
endforeach()
