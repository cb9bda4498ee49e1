# A text of the DOS archives in DOS form: the version, the release date and
# site filled in, CR LF line ends. Refuses what DOS would show wrong: anything but printable ASCII.
file(READ ${SOURCE} text)
string(CONFIGURE "${text}" text @ONLY)
if(NOT text MATCHES "^[ -~\n]*$")
  message(FATAL_ERROR "${SOURCE}: only printable ASCII and line ends belong in a DOS text")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT}.part "${text}")
file(RENAME ${OUT}.part ${OUT})
