# Toolchain of the browser build: emscripten's own CMake toolchain, found
# beside the emcc on the PATH (Debian's package or any other install), with
# the modules emscripten's JavaScript tools need made visible to node.
find_program(QUARZSET_EMCC emcc REQUIRED)
get_filename_component(QUARZSET_EMCC_REAL "${QUARZSET_EMCC}" REALPATH)
get_filename_component(QUARZSET_EMSCRIPTEN_ROOT "${QUARZSET_EMCC_REAL}" DIRECTORY)
include("${QUARZSET_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")

# Debian installs acorn, which emcc's JavaScript optimiser requires, as a
# system node module; a node that does not search there is given its folder
# for every link.
find_program(QUARZSET_NODE node REQUIRED)
execute_process(COMMAND "${QUARZSET_NODE}" -e "require.resolve('acorn')"
                RESULT_VARIABLE QUARZSET_ACORN_MISSING OUTPUT_QUIET ERROR_QUIET)
if(QUARZSET_ACORN_MISSING)
  find_path(QUARZSET_NODE_MODULES acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs NO_DEFAULT_PATH)
  if(QUARZSET_NODE_MODULES)
    set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${QUARZSET_NODE_MODULES}")
  endif()
endif()

# The module is optimised across its files (link-time, the whole program at
# once): the page's few exports then keep only the core code they reach, and
# small functions of one file are inlined into another's. Full rather than
# thin: the system libraries are linked as they are packaged.
set(CMAKE_CXX_FLAGS_INIT "-flto")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-flto")
# The page's build is MinSizeRel (CMakePresets.json): -Oz, smaller than -Os
# by trading more inlining and unrolling away. (Set as the cache's value:
# CMake appends its own -Os to an _INIT value, and the last one wins.)
set(CMAKE_CXX_FLAGS_MINSIZEREL "-Oz -DNDEBUG" CACHE STRING "Flags of the page's MinSizeRel build")
