# Run by CPack once it has made the packages, so that they are the same
# bytes wherever they are made. CPack writes the .deb's ar headers with the
# modes the umask made (0600 under umask 077), and zips a folder in the
# order the file system lists it, with each file's access and change
# times. Debian's strip-nondeterminism writes the ar headers as dpkg-deb
# does (0644, owner 0), and a zip's files in the order of their names with
# SOURCE_DATE_EPOCH's time and no other. Its ar handler, kept for
# toolchains other than binutils, is one to ask for.
find_program(STRIP_NONDETERMINISM strip-nondeterminism REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    set(type ar)
  elseif(package MATCHES "\\.zip$")
    set(type zip)
  else()
    continue()
  endif()
  execute_process(
    COMMAND "${STRIP_NONDETERMINISM}" --normalizers=+ar --type ${type}
            --timestamp "$ENV{SOURCE_DATE_EPOCH}" "${package}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
