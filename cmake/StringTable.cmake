# String resources and the version resource of a program, compiled in.
#
#   pc_add_string_table(<target> <text file>)
#
# turns the text file (relative to the calling folder) into a generated C++
# source in the build folder and compiles it into <target>. The source defines
# the table and registers it with the platform layer (platform/Resources.h)
# while static objects are constructed, so add it to a program (or a test
# program), not to a static library, whose unused objects the linker drops.
# The source is made again whenever the text file (or this script) changes;
# the same text file always gives the same source.
#
# The text file, one item a line:
#
#   # a comment: a line whose first non-blank character is '#'
#   16248 "FENKFO"                     string resource 16248 (0 to 65535,
#                                       decimal, or hexadecimal as 0x3F78)
#   translation 0x0409 1252             the version resource's language and
#                                       code page (default 0x0409 1252)
#   version FileVersion "1.0.0.1"       a version string
#
# Texts stand in double quotes on one line. Inside them \n, \r, \t, \\, \" and
# \xHH (two hexadecimal digits) stand for line feed, carriage return, tab,
# backslash, double quote and the byte HH; every other byte is taken as it is:
# the file is written in the program's code page. (In a double-byte code page,
# write a character whose second byte is a backslash with \x escapes.) A
# number may appear once only. A mistake stops the build with the file name
# and the line.

if(CMAKE_SCRIPT_MODE_FILE)
  # Policies are recorded when the functions below are defined.
  cmake_policy(VERSION 3.25)
endif()

set(PC_STRING_TABLE_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(pc_add_string_table target file)
  get_filename_component(input "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(stem "${file}" NAME_WE)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_resources.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DPC_STRING_TABLE_IN=${input}" "-DPC_STRING_TABLE_OUT=${output}"
            -P "${PC_STRING_TABLE_SCRIPT}"
    DEPENDS "${input}" "${PC_STRING_TABLE_SCRIPT}"
    COMMENT "Generating the string table of ${target} from ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()

# ---------------------------------------------------------------------------
# The generator (runs in script mode: cmake -DPC_STRING_TABLE_IN=... -P).
# It reads the file as bytes (hexadecimal pairs), so no byte of the text is
# changed by CMake's own string handling, and writes every text byte that is
# not plain printable ASCII as an octal escape.

# Appends byte b (two lower-case hexadecimal digits) to the C string literal
# held in the variable named by var.
function(pc_string_table_literal_byte var b)
  set(text "${${var}}")
  math(EXPR d "0x${b}")
  if(b STRGREATER_EQUAL "20" AND b STRLESS_EQUAL "7e"
     AND NOT b STREQUAL "22" AND NOT b STREQUAL "5c" AND NOT b STREQUAL "3f" AND NOT b STREQUAL "3b")
    string(ASCII ${d} ch)
    string(APPEND text "${ch}")
  else()
    math(EXPR d1 "${d} / 64")
    math(EXPR d2 "(${d} / 8) % 8")
    math(EXPR d3 "${d} % 8")
    string(APPEND text "\\${d1}${d2}${d3}")
  endif()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

function(pc_string_table_fail message)
  message(FATAL_ERROR "${PC_STRING_TABLE_IN}:${line}: ${message}")
endfunction()

# Sets var to the value of a number token (decimal or 0x hexadecimal) that
# must lie in 0..max; stops with an error otherwise.
function(pc_string_table_number var token max what)
  if(token MATCHES "^0[xX]([0-9a-fA-F]+)$")
    string(REGEX REPLACE "^0+" "" digits "${CMAKE_MATCH_1}")
    string(LENGTH "${digits}" n)
    if(n GREATER 8)
      pc_string_table_fail("${what} ${token} is out of range")
    endif()
    if(digits STREQUAL "")
      set(digits 0)
    endif()
    math(EXPR value "0x${digits}")
  elseif(token MATCHES "^[0-9]+$")
    string(REGEX REPLACE "^0+" "" digits "${token}")
    string(LENGTH "${digits}" n)
    if(n GREATER 10)
      pc_string_table_fail("${what} ${token} is out of range")
    endif()
    if(digits STREQUAL "")
      set(digits 0)
    endif()
    math(EXPR value "${digits}")
  else()
    pc_string_table_fail("${what} expected, found '${token}'")
  endif()
  if(value GREATER max)
    pc_string_table_fail("${what} ${token} is out of range (0 to ${max})")
  endif()
  set(${var} ${value} PARENT_SCOPE)
endfunction()

function(pc_string_table_generate)
  file(READ "${PC_STRING_TABLE_IN}" hex HEX)
  # Every pair followed by ';' makes a list; a final line end is added so
  # that the last line is finished like every other.
  string(REGEX REPLACE "(..)" "\\1;" bytes "${hex}")
  string(APPEND bytes "0a")

  set(line 1)
  set(state start)   # start, token, quoted, escape, hex1, hex2, after, comment
  set(fields "")     # the tokens of the current line
  set(token "")
  set(literal "")
  set(quoted FALSE)  # the current line has its quoted text
  set(hexDigits "")
  set(stringLines "")
  set(versionLines "")
  set(seenIds "")
  set(seenVersions "")
  set(stringCount 0)
  set(versionCount 0)
  set(language 1033)
  set(codePage 1252)

  foreach(b IN LISTS bytes)
    # Inside a quoted text.
    if(state STREQUAL "quoted")
      if(b STREQUAL "22")
        set(state after)
        set(quoted TRUE)
      elseif(b STREQUAL "5c")
        set(state escape)
      elseif(b STREQUAL "0a")
        pc_string_table_fail("the text has no closing quote on its line")
      else()
        pc_string_table_literal_byte(literal ${b})
      endif()
      continue()
    endif()
    if(state STREQUAL "escape")
      if(b STREQUAL "6e")
        string(APPEND literal "\\n")
      elseif(b STREQUAL "72")
        string(APPEND literal "\\r")
      elseif(b STREQUAL "74")
        string(APPEND literal "\\t")
      elseif(b STREQUAL "5c")
        string(APPEND literal "\\\\")
      elseif(b STREQUAL "22")
        string(APPEND literal "\\\"")
      elseif(b STREQUAL "78")
        set(state hex1)
        set(hexDigits "")
        continue()
      else()
        pc_string_table_fail("unknown escape (\\ followed by byte 0x${b})")
      endif()
      set(state quoted)
      continue()
    endif()
    if(state STREQUAL "hex1" OR state STREQUAL "hex2")
      if((b STRGREATER_EQUAL "30" AND b STRLESS_EQUAL "39") OR (b STRGREATER_EQUAL "41" AND b STRLESS_EQUAL "46")
         OR (b STRGREATER_EQUAL "61" AND b STRLESS_EQUAL "66"))
        math(EXPR d "0x${b}")
        string(ASCII ${d} ch)
        string(APPEND hexDigits "${ch}")
      else()
        pc_string_table_fail("\\x takes two hexadecimal digits")
      endif()
      if(state STREQUAL "hex1")
        set(state hex2)
      else()
        string(TOLOWER "${hexDigits}" hexDigits)
        pc_string_table_literal_byte(literal ${hexDigits})
        set(state quoted)
      endif()
      continue()
    endif()

    # Outside quotes: end the current token at anything that is not part of it.
    set(tokenChar FALSE)
    if((b STRGREATER_EQUAL "30" AND b STRLESS_EQUAL "39") OR (b STRGREATER_EQUAL "41" AND b STRLESS_EQUAL "5a")
       OR (b STRGREATER_EQUAL "61" AND b STRLESS_EQUAL "7a") OR b STREQUAL "5f" OR b STREQUAL "2e")
      set(tokenChar TRUE)
    endif()
    if(state STREQUAL "comment")
      if(NOT b STREQUAL "0a")
        continue()
      endif()
    elseif(tokenChar)
      if(state STREQUAL "after")
        pc_string_table_fail("nothing may follow the quoted text")
      endif()
      math(EXPR d "0x${b}")
      string(ASCII ${d} ch)
      string(APPEND token "${ch}")
      set(state token)
      continue()
    else()
      if(state STREQUAL "token")
        list(APPEND fields "${token}")
        set(token "")
        set(state start)
      endif()
      if(b STREQUAL "22")
        if(quoted OR state STREQUAL "after")
          pc_string_table_fail("one quoted text a line")
        endif()
        set(literal "")
        set(state quoted)
        continue()
      elseif(b STREQUAL "23")
        if(fields STREQUAL "" AND NOT quoted)
          set(state comment)
          continue()
        endif()
        pc_string_table_fail("a comment takes a line of its own")
      elseif(b STREQUAL "20" OR b STREQUAL "09" OR b STREQUAL "0d")
        continue()
      elseif(NOT b STREQUAL "0a")
        pc_string_table_fail("unexpected byte 0x${b} outside quotes")
      endif()
    endif()

    # End of a line: what did it say?
    list(LENGTH fields fieldCount)
    if(fieldCount EQUAL 0)
      if(quoted)
        pc_string_table_fail("a text needs a number or 'version <name>' before it")
      endif()
    elseif(fieldCount EQUAL 1 AND quoted)
      pc_string_table_number(id "${fields}" 65535 "string number")
      if(id IN_LIST seenIds)
        pc_string_table_fail("string ${id} appears twice")
      endif()
      list(APPEND seenIds ${id})
      string(APPEND stringLines "    {${id}, \"${literal}\"},\n")
      math(EXPR stringCount "${stringCount} + 1")
    else()
      list(GET fields 0 keyword)
      if(keyword STREQUAL "version" AND fieldCount EQUAL 2 AND quoted)
        list(GET fields 1 name)
        string(TOLOWER "${name}" folded)
        if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
          pc_string_table_fail("'${name}' is not a version string name")
        endif()
        if(folded IN_LIST seenVersions)
          pc_string_table_fail("version string ${name} appears twice")
        endif()
        list(APPEND seenVersions "${folded}")
        string(APPEND versionLines "    {\"${name}\", \"${literal}\"},\n")
        math(EXPR versionCount "${versionCount} + 1")
      elseif(keyword STREQUAL "translation" AND fieldCount EQUAL 3 AND NOT quoted)
        list(GET fields 1 languageToken)
        list(GET fields 2 codePageToken)
        pc_string_table_number(language "${languageToken}" 65535 "language")
        pc_string_table_number(codePage "${codePageToken}" 65535 "code page")
      else()
        pc_string_table_fail("expected <number> \"text\", version <name> \"text\" or translation <language> <code page>")
      endif()
    endif()
    math(EXPR line "${line} + 1")
    set(fields "")
    set(quoted FALSE)
    set(state start)
  endforeach()

  get_filename_component(inputName "${PC_STRING_TABLE_IN}" NAME)
  set(source "// Generated from ${inputName} by cmake/StringTable.cmake; do not edit.\n")
  string(APPEND source "#include \"platform/Resources.h\"\n\nnamespace {\n\n")
  if(stringCount GREATER 0)
    string(APPEND source "const plat::StringResource kStrings[] = {\n${stringLines}};\n")
    set(stringsRef kStrings)
  else()
    set(stringsRef nullptr)
  endif()
  if(versionCount GREATER 0)
    string(APPEND source "const plat::VersionString kVersions[] = {\n${versionLines}};\n")
    set(versionsRef kVersions)
  else()
    set(versionsRef nullptr)
  endif()
  string(APPEND source
    "const plat::ResourceTable kTable = {${stringsRef}, ${stringCount}, ${versionsRef}, ${versionCount}, "
    "${language}, ${codePage}};\n"
    "plat::ResourceRegistration gRegistration(kTable);\n\n} // namespace\n")
  file(WRITE "${PC_STRING_TABLE_OUT}" "${source}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED PC_STRING_TABLE_IN)
  pc_string_table_generate()
endif()
