# SPDX-License-Identifier: GPL-3.0-or-later
# The pictures and icons of the programs: SVG line drawings, embedded as Qt
# resources under the names the dialogs use. With QtSvg the drawings
# themselves are embedded and drawn at whatever size and scale they are
# shown. Without it (the Qt for Windows of the cross build has none), each
# drawing is rendered here by a host tool to PNGs at the screen scales users
# mostly choose, and the picture draws the one that fits its screen:
# "bitmap129.svg" becomes "bitmap129@1x.png", "bitmap129@1.25x.png", ...
# The scales are those of kRenderingScales in platform/ui/Drawing.h.
set(VYRN_PICTURE_SCALES 1 1.25 1.5 2)

if(NOT VYRN_USE_QTSVG)
    find_program(VYRN_RSVG_CONVERT rsvg-convert)
    if(NOT VYRN_RSVG_CONVERT)
        message(FATAL_ERROR "Without QtSvg the pictures are rendered by rsvg-convert "
                            "(Debian: librsvg2-bin), which is not installed")
    endif()
endif()

# Adds a command that renders the drawing svg to png, pixels wide and high or
# at the given zoom.
function(vyrn_render_png svg png)
    cmake_parse_arguments(R "" "PIXELS;ZOOM" "" ${ARGN})
    if(R_PIXELS)
        set(_size --width ${R_PIXELS} --height ${R_PIXELS})
    else()
        set(_size --zoom ${R_ZOOM})
    endif()
    get_filename_component(_dir ${png} DIRECTORY)
    file(MAKE_DIRECTORY ${_dir})
    add_custom_command(OUTPUT ${png}
        COMMAND ${VYRN_RSVG_CONVERT} ${_size} --format png --output ${png} ${svg}
        DEPENDS ${svg}
        VERBATIM)
endfunction()

# vyrn_add_pictures(<target> <resource name> PREFIX <prefix> PICTURES <alias>=<file>...)
# Embeds each drawing file (relative to the calling folder) in target as
# <prefix>/<alias>, or its renderings beside that name.
function(vyrn_add_pictures target name)
    cmake_parse_arguments(P "" "PREFIX" "PICTURES" ${ARGN})
    set(_files)
    foreach(_picture IN LISTS P_PICTURES)
        string(REPLACE "=" ";" _pair "${_picture}")
        list(GET _pair 0 _alias)
        list(GET _pair 1 _file)
        get_filename_component(_svg ${_file} ABSOLUTE)
        if(VYRN_USE_QTSVG)
            set_source_files_properties(${_svg} PROPERTIES QT_RESOURCE_ALIAS ${_alias})
            list(APPEND _files ${_svg})
            continue()
        endif()
        string(REGEX REPLACE "\\.svg$" "" _stem ${_alias})
        foreach(_scale IN LISTS VYRN_PICTURE_SCALES)
            set(_png ${CMAKE_CURRENT_BINARY_DIR}/${name}_renderings/${_stem}@${_scale}x.png)
            vyrn_render_png(${_svg} ${_png} ZOOM ${_scale})
            set_source_files_properties(${_png} PROPERTIES QT_RESOURCE_ALIAS ${_stem}@${_scale}x.png)
            list(APPEND _files ${_png})
        endforeach()
    endforeach()
    # Stored as they are: a picture reads its size from the start of its file
    # and is parsed when first shown, without unpacking it each time.
    qt_add_resources(${target} ${name} PREFIX ${P_PREFIX} FILES ${_files} OPTIONS -no-compress)
endfunction()
