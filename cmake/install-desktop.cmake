# Installs resources/quillory.desktop with its Exec line pointing at the installed program.
# Set by the install code before: QUILLORY_DESKTOP_SOURCE, QUILLORY_DESKTOP_STAGE,
# QUILLORY_BINDIR, QUILLORY_DATADIR.
set(_program "${CMAKE_INSTALL_PREFIX}/${QUILLORY_BINDIR}/quillory")
if(NOT IS_ABSOLUTE "${_program}")
  get_filename_component(_program "${_program}" ABSOLUTE)
endif()
# Quoted by the Desktop Entry quoting rules: inside the quotes \ " ` $ are escaped, then
# the value's own escaping doubles every backslash; % is written %%.
string(REPLACE "\\" "\\\\" _quoted "${_program}")
string(REPLACE "\"" "\\\"" _quoted "${_quoted}")
string(REPLACE "`" "\\`" _quoted "${_quoted}")
string(REPLACE "$" "\\$" _quoted "${_quoted}")
string(REPLACE "\\" "\\\\" _quoted "${_quoted}")
string(REPLACE "%" "%%" _quoted "${_quoted}")
file(READ "${QUILLORY_DESKTOP_SOURCE}" _entry)
string(REGEX REPLACE "\nExec=[^\n]*" "\nExec=\"${_quoted}\"" _entry "${_entry}")
# Staged apart for each destination: a package being made and an install can run at once.
string(MD5 _stage "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
file(WRITE "${QUILLORY_DESKTOP_STAGE}/${_stage}/quillory.desktop" "${_entry}")
file(INSTALL "${QUILLORY_DESKTOP_STAGE}/${_stage}/quillory.desktop"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${QUILLORY_DATADIR}/applications")
