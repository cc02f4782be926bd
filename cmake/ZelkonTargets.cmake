# Helpers shared by every folder of the build.

# zelkon_sources(<out-var> <dir>): the C++ sources, headers, forms and resources under <dir>,
# leaving out tests/ folders. Globbing keeps folders that different people work on from
# fighting over one list.
function(zelkon_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
  list(FILTER found EXCLUDE REGEX "/tests/")
  list(FILTER found EXCLUDE REGEX "/main\\.cpp$")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# zelkon_claim_address_block(<test> <block>): <test> binds station addresses 127.<block>.x.y
# (on port 161, beside every other test). Two tests with one block would take each other's
# datagrams now and then, so the second claim stops the configuration, naming both.
function(zelkon_claim_address_block test block)
  if(NOT block MATCHES "^[0-9]+$" OR block LESS 1 OR block GREATER 255)
    message(FATAL_ERROR "zelkon_add_test: ${test} declares the address block \"${block}\"; "
                        "a block is the second octet of 127.x.y.z, 1 to 255")
  endif()
  # 1 and 01 are one block.
  math(EXPR block "${block}")
  get_property(holder GLOBAL PROPERTY ZELKON_ADDRESS_BLOCK_${block})
  if(holder AND NOT holder STREQUAL test)
    message(FATAL_ERROR "zelkon_add_test: ${holder} and ${test} both declare the address block "
                        "127.${block}; give one of them a block of its own")
  endif()
  set_property(GLOBAL PROPERTY ZELKON_ADDRESS_BLOCK_${block} ${test})
endfunction()

# zelkon_test_moc(<target> <source>...): a test whose every source is a .cpp that includes its
# own .moc gets it from moc directly instead of from AUTOMOC. AUTOMOC costs a test about a second
# of CPU (a cmake process that scans the sources, asks the compiler for its macros and runs moc)
# and compiles an empty mocs_compilation.cpp besides; moc alone takes a fifth of that.
# Tests with headers of their own among the sources keep AUTOMOC, which finds what they declare,
# and so do tests of a window's form (AUTOUIC makes its ui_*.h).
function(zelkon_test_moc target)
  foreach(src IN LISTS ARGN)
    get_filename_component(base ${src} NAME_WE)
    get_filename_component(ext ${src} LAST_EXT)
    get_filename_component(abs ${src} ABSOLUTE)
    if(NOT ext STREQUAL ".cpp")
      return()
    endif()
    file(STRINGS ${abs} own REGEX "^#include \"${base}\\.moc\"$")
    file(STRINGS ${abs} forms REGEX "^#include [<\"]ui_")
    if(NOT own OR forms)
      return()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
  set(incs "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
  set(defs "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
  foreach(src IN LISTS ARGN)
    get_filename_component(base ${src} NAME_WE)
    get_filename_component(abs ${src} ABSOLUTE)
    set(out ${dir}/${base}.moc)
    # The target's macros and include folders, one per line, as AUTOMOC passes them.
    file(GENERATE OUTPUT ${out}.parameters CONTENT
      "$<$<BOOL:${defs}>:-D$<JOIN:${defs},\n-D>\n>$<$<BOOL:${incs}>:-I$<JOIN:${incs},\n-I>\n>")
    add_custom_command(OUTPUT ${out}
      COMMAND Qt5::moc @${out}.parameters --output-dep-file -o ${out} ${abs}
      DEPENDS ${abs} ${out}.parameters Qt5::moc
      DEPFILE ${out}.d
      COMMENT "Moc ${base}.cpp"
      VERBATIM)
    target_sources(${target} PRIVATE ${out})
  endforeach()
  # Not an include folder of the target: moc would then find the .moc it made before through the
  # test's own #include and name it among the .moc's own dependencies (a cycle).
  target_compile_options(${target} PRIVATE -iquote ${dir})
endfunction()

# zelkon_test_resources(): the foreground slots, how many FOREGROUND tests CTest runs at once
# (each takes one: RESOURCE_GROUPS foreground:1). CTest reads them from the resource file named in
# the build folder's test list (CTEST_RESOURCE_SPEC_FILE), so a bare `ctest` there keeps to them
# as scripts/test does, and stops, naming the file, when it is missing; never are all of them
# started at once. A foreground test's poller and simulator take a CPU or two while a round's
# replies come in (half a CPU on average), and its reader must get one as it asks: two CPUs are
# left to the other tests and the database server, and of the rest every two give a slot (3 on
# 8 CPUs, 1 on a machine of up to five). ZELKON_TEST_CPUS counts them (scripts/test passes
# ZELKON_JOBS; empty: this machine's).
set(ZELKON_TEST_CPUS "" CACHE STRING
    "CPUs the tests share, for the foreground slots (empty: every CPU of this machine)")
function(zelkon_test_resources)
  if(ZELKON_TEST_CPUS MATCHES "^[1-9][0-9]*$")
    set(cpus ${ZELKON_TEST_CPUS})
  elseif(ZELKON_TEST_CPUS STREQUAL "")
    cmake_host_system_information(RESULT cpus QUERY NUMBER_OF_LOGICAL_CORES)
  else()
    message(FATAL_ERROR "ZELKON_TEST_CPUS wants a positive number, not \"${ZELKON_TEST_CPUS}\"")
  endif()
  math(EXPR slots "(${cpus} - 2) / 2")
  if(slots LESS 1)
    set(slots 1)
  endif()
  set(file ${PROJECT_BINARY_DIR}/test-resources.json)
  file(CONFIGURE OUTPUT ${file} CONTENT
"{\"version\": {\"major\": 1, \"minor\": 0},
 \"local\": [{\"foreground\": [{\"id\": \"cpus${cpus}\", \"slots\": ${slots}}]}]}
")
  set(CTEST_RESOURCE_SPEC_FILE ${file} PARENT_SCOPE)
endfunction()
zelkon_test_resources()

# zelkon_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [LOCKS ...] [ENV ...] [TIMEOUT s]
#                 [ADDRESS_BLOCK x] [LOGGER] [LEAKS] [FOREGROUND]
#                 [PARTS part=case,case... ...] [PERF case...])
# One Qt Test executable registered with CTest. Every test runs offscreen. LEAKS turns leak
# detection on for tests whose code never touches Qt's or the database client's own
# long-lived allocations. ADDRESS_BLOCK x gives the test the station addresses 127.x.y.z, which
# no other test may declare; the test reads them through testsupport/TestAddresses.
# LOGGER: the test grants the event-log account `logger` INSERT on its own database and writes
# through it; the account then exists before the test starts (the fixture zelkon_logger), and
# such tests run side by side. A test that changes `logger` itself runs on a private server of
# its own (testsupport/PrivateServer) and needs neither.
# PARTS: a long test runs as several CTest entries <name>.<part>, side by side, each given its
# cases (Qt Test's function names, or function:row); the parts name every case between them.
# PERF: the cases whose absolute bounds on time (a box within 1 s, an end within 2 s) only a
# machine that runs nothing else can keep. They run once more as <name>.perf, labelled `perf`,
# one test at a time, with ZELKON_PERF=1 (testsupport/PerfRun.h), and only when asked for
# (scripts/test --perf); in the default run the same cases hold to their behaviour alone.
function(zelkon_add_test name)
  cmake_parse_arguments(T "LEAKS;LOGGER;FOREGROUND" "TIMEOUT;ADDRESS_BLOCK;PROCESSORS"
                        "SOURCES;LIBS;LABELS;LOCKS;ENV;PARTS;PERF" ${ARGN})
  if(DEFINED T_ADDRESS_BLOCK)
    zelkon_claim_address_block(${name} "${T_ADDRESS_BLOCK}")
    math(EXPR block "${T_ADDRESS_BLOCK}")
    list(APPEND T_ENV "ZELKON_ADDRESS_BLOCK=127.${block}")
  endif()
  if(T_FOREGROUND AND ZELKON_SANITIZE)
    # Their reference poller keeps up with the station simulator only at its checked pace
    # (sim/station/CMakeLists.txt).
    list(TRANSFORM T_LIBS REPLACE "^stationsim_driver$" stationsim_driver_checked)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE zelkon_testsupport Qt5::Test ${T_LIBS})
  zelkon_test_moc(${name} ${T_SOURCES})
  # FOREGROUND: the test shows what a program does when it gets the machine's time as it asks for
  # it (thousands of replies taken as they come). Such tests take a foreground slot each (see
  # zelkon_test_resources above: 3 on 8 CPUs, 1 on a machine of up to five) and run above
  # ordinary work (nice -10 where the user may raise a process, as CI's root may; elsewhere nice
  # says so and runs it as it is), so on a slow two-CPU machine the tests beside it use what it
  # leaves instead of keeping its reader from the socket. Every other test runs at the user's
  # priority: at a lower one (nice 10, once) the suite got a tenth of each CPU beside a build or
  # a busy loop per CPU, and a third of its tests ran into their time limits.
  set(command $<TARGET_FILE:${name}>)
  # A launcher (bench/buildtime's, which takes each test's CPU seconds) when one is asked for.
  if(DEFINED ENV{ZELKON_TEST_LAUNCHER} AND NOT "$ENV{ZELKON_TEST_LAUNCHER}" STREQUAL "")
    set(command $ENV{ZELKON_TEST_LAUNCHER} ${command})
  endif()
  if(T_FOREGROUND)
    set(command nice -n -10 ${command})
    # Between rounds such a test looks at every station's state, thousands of them, as often
    # as the loop turns; unoptimised, those looks cost a quarter of its processor time
    # (tst_pollingpath's 1000 stations behind 2 Mbit/s: 7.1-7.4 CPU-s, 4.9-6.2 with its own
    # source optimised). The program's code it tests keeps the build's level.
    if(ZELKON_SANITIZE)
      target_compile_options(${name} PRIVATE -O1)
    endif()
  endif()
  # Each entry: its name, then the arguments the test is run with.
  set(entries)
  if(T_PARTS)
    foreach(part IN LISTS T_PARTS)
      if(NOT part MATCHES "^([A-Za-z0-9_]+)=(.+)$")
        message(FATAL_ERROR "${name}: a part is name=case,case... (not \"${part}\")")
      endif()
      string(REPLACE "," ";" cases "${CMAKE_MATCH_2}")
      list(APPEND entries "${name}.${CMAKE_MATCH_1}")
      set(entry_args_${name}.${CMAKE_MATCH_1} ${cases})
    endforeach()
  else()
    list(APPEND entries ${name})
    set(entry_args_${name})
  endif()
  foreach(entry IN LISTS entries)
    add_test(NAME ${entry} COMMAND ${command} ${entry_args_${entry}})
  endforeach()
  if(T_PERF)
    # It runs alone.
    add_test(NAME ${name}.perf COMMAND $<TARGET_FILE:${name}> ${T_PERF})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(T_LEAKS)
    set(leaks 1)
  else()
    set(leaks 0)
  endif()
  # QTest's watchdog (five minutes unless told) is meant for one test function, but where a
  # function follows another before the watchdog's thread has woken (any loaded machine) it goes
  # on counting from the earlier one: a long test was stopped at five minutes in all, each of its
  # functions a few seconds long. CTest's limit is the one that holds; QTest's is set to it.
  math(EXPR qtest_limit "${T_TIMEOUT} * 1000")
  set(env
    "QTEST_FUNCTION_TIMEOUT=${qtest_limit}"
    "QT_QPA_PLATFORM=offscreen"
    "ASAN_OPTIONS=detect_leaks=${leaks}:abort_on_error=0:strict_string_checks=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "QT_LOGGING_RULES=qt.qpa.*=false"
    ${T_ENV})
  # A fresh build folder (CI's) has no recorded test times, so CTest would start tests in the
  # order they are declared and leave long ones that come late for the end of the run, on a
  # CPU or two. A test's time limit is the best guess of its length there: longer limits first.
  set_tests_properties(${entries} PROPERTIES
    LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT} COST ${T_TIMEOUT})
  # Each entry keeps what a program saves for the next one (the event log's waiting rows, notes
  # of scratch accounts) in a folder of its own, emptied before every run, never in the user's:
  # parts of one test run side by side, each against a server of its own.
  foreach(entry IN LISTS entries)
    set_tests_properties(${entry} PROPERTIES
      ENVIRONMENT "XDG_DATA_HOME=${PROJECT_BINARY_DIR}/testhome/${entry};${env}")
  endforeach()
  if(T_PERF)
    set_tests_properties(${name}.perf PROPERTIES
      LABELS "${T_LABELS};perf" TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "XDG_DATA_HOME=${PROJECT_BINARY_DIR}/testhome/${name}.perf;${env};ZELKON_PERF=1"
      RUN_SERIAL TRUE)
  endif()
  if(T_FOREGROUND)
    set_tests_properties(${entries} PROPERTIES RESOURCE_GROUPS foreground:1)
    # The parts of one test bind the same station addresses on the machine's own loopback (they
    # write to the shared server, so no namespace of their own), and as foreground tests
    # run side by side its parts would take each other's port: they keep to one at a time.
    # Such a test is a chain of its parts' lengths, and the longest chain sets when the last
    # foreground test ends: its parts are started first, before a test of a single entry (on a
    # fresh build folder, with no times of the last runs, CTest starts the highest COST first).
    if(DEFINED T_ADDRESS_BLOCK AND T_PARTS)
      list(APPEND T_LOCKS zelkon_address_block_${block})
      list(LENGTH entries chain)
      math(EXPR chain_cost "${T_TIMEOUT} * ${chain}")
      set_tests_properties(${entries} PROPERTIES COST ${chain_cost})
    endif()
  endif()
  if(T_LOCKS)
    set_tests_properties(${entries} PROPERTIES RESOURCE_LOCK "${T_LOCKS}")
  endif()
  # scripts/test gives CTest ZELKON_TEST_SLOTS slots per CPU, because most tests spend their time
  # waiting (device retries, private servers, replies). A test takes as many slots as its share
  # of a CPU: one that only computes (unit) a whole CPU, one that draws widgets and nothing else
  # two thirds, one that waits on a server or a device one slot. PROCESSORS names it outright.
  if(NOT T_PROCESSORS)
    if("db" IN_LIST T_LABELS OR "net" IN_LIST T_LABELS)
      set(T_PROCESSORS 1)
    elseif("gui" IN_LIST T_LABELS)
      set(T_PROCESSORS 2)
    else()
      set(T_PROCESSORS 3)
    endif()
  endif()
  set_tests_properties(${entries} PROPERTIES PROCESSORS ${T_PROCESSORS})
  get_property(homes_cleared GLOBAL PROPERTY ZELKON_TESTHOME_FIXTURE)
  if(NOT homes_cleared)
    add_test(NAME zelkon_testhome_clear
             COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/testhome)
    set_tests_properties(zelkon_testhome_clear PROPERTIES FIXTURES_SETUP zelkon_testhome)
    set_property(GLOBAL PROPERTY ZELKON_TESTHOME_FIXTURE TRUE)
  endif()
  set(fixtures zelkon_testhome)
  if(T_LOGGER)
    list(APPEND fixtures zelkon_logger)
  endif()
  set_tests_properties(${entries} PROPERTIES FIXTURES_REQUIRED "${fixtures}")
  if(T_PERF)
    set_tests_properties(${name}.perf PROPERTIES FIXTURES_REQUIRED "${fixtures}")
  endif()
endfunction()

# zelkon_fixture_program(<target>): <target> stands for the world around the suite (a device
# simulator), it is not code under test, and it links nothing of the suite's libraries. In the
# sanitizer build it is compiled without the sanitizers and optimised, as a build for use is:
# instrumented and unoptimised, the station simulator spent some 170 CPU-s of a whole run
# answering the polling tests' thousands of stations. Its own tests keep the checks on its code
# through the library they link.
function(zelkon_fixture_program target)
  if(ZELKON_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=all -O2)
    target_link_options(${target} PRIVATE -fno-sanitize=all)
  endif()
endfunction()

# zelkon_add_test_dirs(<dir>): adds every sub-folder of <dir> that has a CMakeLists.txt.
function(zelkon_add_test_dirs dir)
  file(GLOB children CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  foreach(child ${children})
    get_filename_component(childdir ${child} DIRECTORY)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${childdir})
    add_subdirectory(${childdir} ${PROJECT_BINARY_DIR}/${rel})
  endforeach()
endfunction()

# zelkon_built_path(<target> <macro> <built>): <macro> in <target>'s sources names the file of
# target <built> relative to the build folder (BuildPaths::built() finds the folder at run time),
# and <target> is built after it. An absolute path there would differ between clones and keep
# the file out of the shared compile cache. ($<PATH:...> needs CMake 3.24; Debian 12 has 3.25.)
function(zelkon_built_path target macro built)
  target_compile_definitions(${target} PRIVATE
    "${macro}=\"$<PATH:RELATIVE_PATH,$<TARGET_FILE:${built}>,${PROJECT_BINARY_DIR}>\"")
  add_dependencies(${target} ${built})
endfunction()

# zelkon_program(<name> [LIBS ...]): <name>_core from every source of the current folder but
# main.cpp, and the executable <name> from main.cpp; tests/ joins when present.
function(zelkon_program name)
  cmake_parse_arguments(P "" "" "LIBS" ${ARGN})
  zelkon_sources(srcs ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(${name}_core STATIC ${srcs})
  set_target_properties(${name}_core PROPERTIES ZELKON_CORE TRUE)
  target_include_directories(${name}_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_core PUBLIC zelkon_common ${P_LIBS})
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_core)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  if(ZELKON_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
    add_subdirectory(tests)
  endif()
endfunction()

# --- What every target gets once all folders are read ---------------------------------------
# Called last by the top CMakeLists.txt, so it reaches every target of every folder, including
# the ones made without the helpers above (fixture libraries, benchmarks), and no program folder
# needs a line of its own for it.

# Precompiled Qt headers: compiled once by zelkon_pch and reused by the common library and every
# program's core (and by any target that names the same headers for itself), since all of them
# compile with the same flags. GCC checks that the flags agree: a target whose flags differ gets
# a -Winvalid-pch warning and compiles the headers itself, never a wrong result.
# Off unless asked for: GCC maps the 210-270 MB header into every unit that uses it and touches
# nearly all of it, and on the virtual machines we build on (CI's, the developers') a fault on a
# mapped file costs several times one on fresh memory. Measured unit by unit in the sanitizer
# build, a unit with the header spends as much user time as one that parses its includes, and
# three to five seconds more system time (netwatch/MainWindow.cpp 13.5 s without, 16.8-17.6 s
# with; common/db/TableCarry.cpp 7.1-7.6 s against 12.0-13.2 s), and the header itself costs 20 s.
option(ZELKON_PCH "Share one precompiled Qt header between the common library and the cores" OFF)
set(ZELKON_PCH_HEADERS <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets>)

# Unity batches for the libraries (the common library, the cores, the fixtures): a unit spends
# most of its time on the Qt and project headers it includes, so eight sources compiled as one
# cost about a quarter of what they cost one by one (the 44 libraries of the sanitizer build:
# 976 CPU-s apart, 217 in batches). Executables (a test is one source) stay as they are. So two
# sources of one library never both define a file-local name (a name two of them share lives in
# a header of the library); a source that other programs' targets take from a core without its
# window is kept out of the batches (SKIP_UNITY_BUILD_INCLUSION), or its batch would bring the
# core's window class beside theirs.
option(ZELKON_UNITY "Compile the libraries' sources in batches of eight" ON)

# zelkon_check_unity_sources(<target>): a source of a batched library that brings a namespace in
# whole at file scope (`using namespace` at the start of a line, also inside an unnamed
# namespace, which a batch shares) brings it into every later source of its batch, where its
# names meet theirs; which sources share a batch changes as sources are added. Such a line fails
# the configuration, whether batches are on or not; a source names what it takes one by one
# (`using Namespace::Name;`), or qualifies it.
function(zelkon_check_unity_sources t)
  get_target_property(sources ${t} SOURCES)
  get_target_property(dir ${t} SOURCE_DIR)
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.(cpp|cxx|cc)$" OR src MATCHES "^\\$<")
      continue()
    endif()
    get_source_file_property(skip ${src} TARGET_DIRECTORY ${t} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(generated ${src} TARGET_DIRECTORY ${t} GENERATED)
    if(skip OR generated)
      continue()
    endif()
    if(IS_ABSOLUTE "${src}")
      set(path "${src}")
    else()
      set(path "${dir}/${src}")
    endif()
    if(NOT EXISTS "${path}")
      continue()
    endif()
    file(STRINGS "${path}" lines REGEX "^using namespace ")
    if(lines)
      file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${path}")
      list(GET lines 0 line)
      message(SEND_ERROR "${shown}: \"${line}\" at file scope in a source of the batched "
                         "library ${t}: name what it takes (using Namespace::Name;) or qualify it")
    endif()
  endforeach()
endfunction()

# zelkon_pch_target(): the target that owns the shared precompiled header (made once).
function(zelkon_pch_target)
  if(TARGET zelkon_pch)
    return()
  endif()
  set(src ${PROJECT_BINARY_DIR}/zelkon_pch.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// Owner of the shared precompiled Qt headers.\n")
  endif()
  add_library(zelkon_pch OBJECT ${src})
  target_link_libraries(zelkon_pch PRIVATE Qt5::Core Qt5::Gui Qt5::Widgets)
  set_target_properties(zelkon_pch PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_precompile_headers(zelkon_pch PRIVATE ${ZELKON_PCH_HEADERS})
endfunction()

# zelkon_finish_targets(<dir>): the above for every target made in <dir> and below.
function(zelkon_finish_targets dir)
  if(ZELKON_PCH)
    zelkon_pch_target()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR t STREQUAL "zelkon_pch")
      continue()
    endif()
    get_target_property(reuse ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    if(reuse)
      continue()
    endif()
    get_target_property(core ${t} ZELKON_CORE)
    if(own STREQUAL "${ZELKON_PCH_HEADERS}")
      set_property(TARGET ${t} PROPERTY PRECOMPILE_HEADERS)
      set(core TRUE)
    elseif(own)
      continue()
    endif()
    if(ZELKON_PCH AND core)
      target_precompile_headers(${t} REUSE_FROM zelkon_pch)
    endif()
    if(type MATCHES "_LIBRARY$")
      zelkon_check_unity_sources(${t})
      if(ZELKON_UNITY)
        set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d IN LISTS subdirs)
    zelkon_finish_targets(${d})
  endforeach()
endfunction()
