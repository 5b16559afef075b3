# Writes the page's service worker with the build's version: a hash of the
# page's other files, so a new build gives the browser a new service worker
# and a new cache. Run as a script:
#   cmake -DTEMPLATE=... -DOUTPUT=... -DFILES="a|b|..." -P page_version.cmake
string(REPLACE "|" ";" FILES "${FILES}")
set(hashes "")
foreach(file IN LISTS FILES)
  file(SHA256 "${file}" hash)
  string(APPEND hashes "${hash}\n")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING "${version}" 0 16 POBO_WEB_VERSION)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
