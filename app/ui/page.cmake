# The page's script: the ES modules under src/ bundled by esbuild (this folder's npm package,
# installed by scripts/setup) into one plain script, ${OSKELT_PAGE_SCRIPT}, which the executable
# embeds beside index.html and style.css. The target is the engine of Qt WebEngine 6.4. The script
# is minified: the page compiles it at every start, and a script of half the size takes the
# renderer noticeably less time before the page is ready (the modules stay readable in src/).
set(OSKELT_UI_DIR ${CMAKE_SOURCE_DIR}/app/ui)
set(OSKELT_PAGE_SCRIPT ${CMAKE_BINARY_DIR}/app/ui/app.js)
set(OSKELT_ESBUILD ${OSKELT_UI_DIR}/node_modules/.bin/esbuild)
if(NOT EXISTS ${OSKELT_ESBUILD})
  message(FATAL_ERROR "esbuild is missing in app/ui/node_modules: run bash scripts/setup")
endif()

file(GLOB_RECURSE OSKELT_PAGE_MODULES CONFIGURE_DEPENDS ${OSKELT_UI_DIR}/src/*.js)
add_custom_command(OUTPUT ${OSKELT_PAGE_SCRIPT}
  COMMAND ${OSKELT_ESBUILD} ${OSKELT_UI_DIR}/src/main.js --bundle --format=iife --global-name=oskeltPage
          --target=chrome102 --minify --charset=utf8 --log-level=warning --outfile=${OSKELT_PAGE_SCRIPT}
  DEPENDS ${OSKELT_PAGE_MODULES} ${OSKELT_UI_DIR}/package-lock.json
  COMMENT "Bundling the page's modules into app.js"
  VERBATIM)
# The bundle alone, for working on the page: cmake --build build --target oskelt-page
add_custom_target(oskelt-page DEPENDS ${OSKELT_PAGE_SCRIPT})
