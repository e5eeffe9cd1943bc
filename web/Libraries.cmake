# The platform libraries of the web build, compiled from Debian's source
# packages (scripts/web fetches and unpacks them into WRIGGLE_WEB_SOURCES).
# Each gets the targets the desktop build finds with find_package, so the
# rest of the build does not know the difference.
set(WRIGGLE_WEB_SOURCES "" CACHE PATH "Unpacked Debian sources of SDL2, its image, font and mixer libraries, FreeType and SQLite")
if(NOT IS_DIRECTORY "${WRIGGLE_WEB_SOURCES}")
  message(FATAL_ERROR "WRIGGLE_WEB_SOURCES must name the unpacked sources (scripts/web does this)")
endif()
enable_language(C)
set(WRIGGLE_WEB_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(src "${WRIGGLE_WEB_SOURCES}")
foreach(dir SDL2 SDL2_image SDL2_ttf SDL2_mixer freetype sqlite3)
  file(GLOB found LIST_DIRECTORIES true "${src}/${dir}-*")
  list(FILTER found EXCLUDE REGEX "\\.(tar|dsc|diff)")
  if(NOT found)
    message(FATAL_ERROR "no ${dir} sources in ${src}")
  endif()
  list(GET found 0 dir_${dir})
endforeach()
# Third-party code: its warnings are not ours to fix.
set(quiet -w)

# SDL2 with its own configuration for this platform (no configure step).
set(s "${dir_SDL2}/src")
file(GLOB sdl_sources
  ${s}/*.c ${s}/atomic/*.c ${s}/audio/*.c ${s}/audio/emscripten/*.c ${s}/audio/dummy/*.c ${s}/audio/disk/*.c
  ${s}/cpuinfo/*.c ${s}/dynapi/*.c ${s}/events/*.c ${s}/file/*.c ${s}/filesystem/emscripten/*.c
  ${s}/haptic/*.c ${s}/haptic/dummy/*.c ${s}/joystick/*.c ${s}/joystick/emscripten/*.c ${s}/joystick/virtual/*.c
  ${s}/loadso/dlopen/*.c ${s}/locale/*.c ${s}/locale/emscripten/*.c ${s}/misc/*.c ${s}/misc/emscripten/*.c
  ${s}/power/*.c ${s}/power/emscripten/*.c ${s}/render/*.c ${s}/render/opengles2/*.c ${s}/render/software/*.c
  ${s}/sensor/*.c ${s}/sensor/dummy/*.c ${s}/stdlib/*.c ${s}/libm/*.c ${s}/thread/*.c ${s}/thread/generic/*.c
  ${s}/timer/*.c ${s}/timer/unix/*.c ${s}/video/*.c ${s}/video/emscripten/*.c ${s}/video/yuv2rgb/*.c)
add_library(web_sdl2 STATIC ${sdl_sources})
target_include_directories(web_sdl2 PUBLIC "${dir_SDL2}/include")
target_compile_options(web_sdl2 PRIVATE ${quiet})
add_library(SDL2::SDL2 ALIAS web_sdl2)

# FreeType: TrueType fonts only.
set(f "${dir_freetype}/src")
add_library(web_freetype STATIC
  ${f}/base/ftsystem.c ${f}/base/ftinit.c ${f}/base/ftdebug.c ${f}/base/ftbase.c ${f}/base/ftbbox.c
  ${f}/base/ftglyph.c ${f}/base/ftbitmap.c ${f}/base/ftstroke.c ${f}/base/ftsynth.c ${f}/base/ftmm.c
  ${f}/gzip/ftgzip.c ${f}/autofit/autofit.c ${f}/truetype/truetype.c ${f}/sfnt/sfnt.c ${f}/smooth/smooth.c ${f}/psnames/psnames.c)
target_include_directories(web_freetype PUBLIC "${dir_freetype}/include" PRIVATE "${CMAKE_CURRENT_LIST_DIR}")
target_compile_definitions(web_freetype PRIVATE FT2_BUILD_LIBRARY "FT_CONFIG_MODULES_H=<ftmodule.h>")
target_compile_options(web_freetype PRIVATE ${quiet})

# Glyphs placed by their advances alone, as the desktop's font library
# (shaping through HarfBuzz) places them: its FreeType-only path nudges a
# glyph a pixel by the auto-hinter's side-bearing changes, which moved the
# letters of the unhinted Chinese, Japanese and Korean fonts a pixel apart.
file(READ "${dir_SDL2_ttf}/SDL_ttf.c" ttf_source)
foreach(side lsb rsb)
  set(nudge "(int)slot->${side}_delta; /* FP 26.6 */")
  string(FIND "${ttf_source}" "${nudge}" found)
  if(found LESS 0)
    message(FATAL_ERROR "SDL_ttf.c no longer reads ${side}_delta as this build expects")
  endif()
  string(REPLACE "${nudge}" "0;" ttf_source "${ttf_source}")
endforeach()
file(WRITE "${CMAKE_BINARY_DIR}/web-sdl-ttf/SDL_ttf.c.new" "${ttf_source}")
file(COPY_FILE "${CMAKE_BINARY_DIR}/web-sdl-ttf/SDL_ttf.c.new" "${CMAKE_BINARY_DIR}/web-sdl-ttf/SDL_ttf.c" ONLY_IF_DIFFERENT)
add_library(web_sdl2_ttf STATIC "${CMAKE_BINARY_DIR}/web-sdl-ttf/SDL_ttf.c")
target_include_directories(web_sdl2_ttf PUBLIC "${dir_SDL2_ttf}")
target_link_libraries(web_sdl2_ttf PUBLIC web_sdl2 web_freetype)
target_compile_options(web_sdl2_ttf PRIVATE ${quiet})
add_library(SDL2_ttf::SDL2_ttf ALIAS web_sdl2_ttf)

# Pictures: SVG (its own rasteriser) and PNG (stb_image, miniz for saving).
set(i "${dir_SDL2_image}")
file(GLOB image_sources ${i}/IMG*.c)
list(FILTER image_sources EXCLUDE REGEX "IMG_WIC\\.c$")
add_library(web_sdl2_image STATIC ${image_sources})
target_include_directories(web_sdl2_image PUBLIC "${i}")
target_compile_definitions(web_sdl2_image PRIVATE LOAD_SVG LOAD_PNG LOAD_BMP USE_STBIMAGE SDL_IMAGE_SAVE_PNG=1)
target_link_libraries(web_sdl2_image PUBLIC web_sdl2)
target_compile_options(web_sdl2_image PRIVATE ${quiet})
add_library(SDL2_image::SDL2_image ALIAS web_sdl2_image)

# Sound: WAVE and OGG Vorbis (stb_vorbis).
set(m "${dir_SDL2_mixer}/src")
add_library(web_sdl2_mixer STATIC
  ${m}/codecs/load_aiff.c ${m}/codecs/load_voc.c ${m}/codecs/mp3utils.c ${m}/codecs/music_ogg.c ${m}/codecs/music_ogg_stb.c
  ${m}/codecs/music_wav.c ${m}/effect_position.c ${m}/effect_stereoreverse.c ${m}/effects_internal.c
  ${m}/mixer.c ${m}/music.c ${m}/utils.c)
target_include_directories(web_sdl2_mixer PUBLIC "${dir_SDL2_mixer}/include" PRIVATE ${m} ${m}/codecs)
target_compile_definitions(web_sdl2_mixer PRIVATE MUSIC_WAV MUSIC_OGG OGG_USE_STB)
target_link_libraries(web_sdl2_mixer PUBLIC web_sdl2)
target_compile_options(web_sdl2_mixer PRIVATE ${quiet})
add_library(SDL2_mixer::SDL2_mixer ALIAS web_sdl2_mixer)

# SQLite from its one-file form (scripts/web makes sqlite3.c from the source).
# One thread, and the classic rollback journal: the browser's file system has
# no shared memory for a write-ahead log.
add_library(web_sqlite STATIC "${dir_sqlite3}/sqlite3.c")
target_include_directories(web_sqlite PUBLIC "${dir_sqlite3}")
target_compile_definitions(web_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_WAL SQLITE_OMIT_LOAD_EXTENSION
                           SQLITE_OMIT_DEPRECATED SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_DQS=0)
target_compile_options(web_sqlite PRIVATE ${quiet})
add_library(SQLite::SQLite3 ALIAS web_sqlite)

# The JSON library is one header folder; the browser build takes Debian's.
file(COPY /usr/include/nlohmann DESTINATION "${CMAKE_BINARY_DIR}/web-include")
add_library(web_json INTERFACE)
target_include_directories(web_json SYSTEM INTERFACE "${CMAKE_BINARY_DIR}/web-include")
add_library(nlohmann_json::nlohmann_json ALIAS web_json)

# An older libc++: coroutines under their final names.
include_directories(SYSTEM "${CMAKE_CURRENT_LIST_DIR}/compat")

# The game throws and catches (reading levels), so C++ keeps its exceptions.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fexceptions>)
# Routines hand over to each other by tail calls (symmetric transfer), a wasm
# feature of every current browser.
add_compile_options(-mtail-call $<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
# g++ lets a braced initialiser narrow a computed int to float (a warning at
# most); the game is written against it, so clang does the same here.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-c++11-narrowing>)
add_link_options(-mtail-call)

# The page: index.html, its script, the wasm and the packed assets in one folder.
function(wriggle_web_page target)
  add_library(wriggle_engine_web STATIC "${CMAKE_SOURCE_DIR}/engine/web/Browser.cpp")
  target_link_libraries(wriggle_engine_web PUBLIC wriggle_engine web_sqlite)
  target_link_libraries(${target} PRIVATE wriggle_engine_web)
  target_compile_definitions(${target} PRIVATE WRIGGLE_WEB=1)
  set(site "${CMAKE_BINARY_DIR}/site")
  set_target_properties(${target} PROPERTIES OUTPUT_NAME index SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY "${site}")
  set(shell "${WRIGGLE_WEB_DIR}/shell.html")
  target_link_options(${target} PRIVATE
    -fexceptions -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sENVIRONMENT=web -sMINIFY_HTML=0
    -lidbfs.js -lGL "--shell-file=${shell}" "--js-library=${WRIGGLE_WEB_DIR}/page.js"
    "--preload-file=${CMAKE_SOURCE_DIR}/assets@/assets"
    # What only the tools read: notes, the sound recipes, the art list, the captions' template.
    "--exclude-file=*.md" "--exclude-file=*/Audio/src/*" "--exclude-file=*/art_index.txt" "--exclude-file=*.pot"
    # The Chinese, Japanese and Korean letters: beside the page, fetched when their language is chosen (web/site.py).
    "--exclude-file=*/fonts/NotoSansCJK*"
    -sEXPORTED_RUNTIME_METHODS=[FS,IDBFS,ccall,addRunDependency,removeRunDependency]
    # SDL's sound code calls these page functions; a file keeps their $ from the shell.
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${WRIGGLE_WEB_DIR}/library-functions.txt")
  # The packed assets are made at link time: a changed asset relinks.
  file(GLOB_RECURSE assets CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
  file(GLOB icons CONFIGURE_DEPENDS "${WRIGGLE_WEB_DIR}/icons/*")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${shell}" ${assets} ${icons}
    "${WRIGGLE_WEB_DIR}/page.js" "${WRIGGLE_WEB_DIR}/sw.js" "${WRIGGLE_WEB_DIR}/site.py"
    "${WRIGGLE_WEB_DIR}/manifest.webmanifest")
  # The installable app around it: icons, manifest, the offline worker, the
  # build's list of files and their gzipped copies.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${Python3_EXECUTABLE}" "${WRIGGLE_WEB_DIR}/site.py" "${site}" "${CMAKE_SOURCE_DIR}" VERBATIM)
endfunction()
