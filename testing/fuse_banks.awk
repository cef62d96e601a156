# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Reads testing/fuse-banks.txt. POSIX awk (also mawk and BusyBox awk).
#   TARN_BANKS_ROOT=ROOT awk -v mode=bytes -v bank=NAME -f fuse_banks.awk TABLE
#       the bank's 256 bytes as printf escapes (\ooo), for sh's printf
#   ... -v mode=values -v bank=NAME        its five values, one a line
#   ... -v mode=report -v bank=NAME        tarn-info's report of it
#   ... -v mode=own -v bank=NAME -v soc=S  the bank's own fields for soc_id S
#   ... -v mode=names                      every bank's name, one a line
#   ... -v mode=header                     the C++ header of every bank
# A bank that is not in the table, or a faulty line, is an error (status 1).
# ROOT, the tree the table's paths are in, comes through the environment:
# awk -v would take the backslashes of a path for escapes.
BEGIN {
  FS = "|"
  hexdigits = "0123456789abcdef"
  nbanks = 0
  failed = 0
  root = ENVIRON["TARN_BANKS_ROOT"]
  if (root == "") root = "."
  split("cpu_id reg_id hw_variant serial_num mac_addr", field_names, " ")
}
/^#/ || /^$/ { next }
$1 == "bank" {
  if (NF != 8) fault("a bank line has " NF " fields, not 8: " $0)
  if ($2 in how) fault("bank " $2 " is in the table twice")
  how[$2] = $3
  order[++nbanks] = $2
  values[$2] = $4 "|" $5 "|" $6 "|" $7 "|" $8
  next
}
$1 == "own" {
  if (NF != 4) fault("an own line has " NF " fields, not 4: " $0)
  if (($2 "|" $3) in own) fault("bank " $2 " with soc_id '" $3 "' has two own lines")
  own[$2 "|" $3] = $4
  next
}
{ fault("a line neither bank nor own: " $0) }

END {
  if (failed) exit 1
  if (mode == "names") {
    for (i = 1; i <= nbanks; i++) print order[i]
  } else if (mode == "bytes") {
    make(bank)
    line = ""
    for (i = 0; i < 256; i++) line = line sprintf("\\%03o", image[i])
    print line
  } else if (mode == "values" || mode == "report") {
    n = split(value_list(bank), v, "|")
    for (i = 1; i <= n; i++) print (mode == "report" ? field_names[i] ": " : "") v[i]
  } else if (mode == "own") {
    if (!(bank in how)) fault("no bank " bank)
    if (!((bank "|" soc) in own)) fault("no own line for bank " bank " with soc_id '" soc "'")
    print own[bank "|" soc]
  } else if (mode == "header") {
    header()
  } else {
    fault("no mode " mode)
  }
  exit failed
}

function fault(message) {
  print "fuse_banks.awk: " message > "/dev/stderr"
  failed = 1
  exit 1
}

function hex_value(text,    i, n, c, d) {
  n = 0
  text = tolower(text)
  for (i = 1; i <= length(text); i++) {
    d = index(hexdigits, substr(text, i, 1))
    if (d == 0) fault("not hexadecimal: " text)
    n = n * 16 + d - 1
  }
  return n
}

# put(OFFSET, HEX): the bytes of HEX into image[] from OFFSET on.
function put(offset, hex,    i) {
  if (length(hex) % 2 != 0 || length(hex) == 0) fault("not whole bytes: " hex)
  if (offset + length(hex) / 2 > 256) fault("bytes past the bank's end: " offset "=" hex)
  for (i = 0; i < length(hex) / 2; i++) image[offset + i] = hex_value(substr(hex, 2 * i + 1, 2))
}

function quoted(path) {
  gsub(/'/, "'\\''", path)
  return "'" path "'"
}

# make(NAME): image[0..255] from the bank's recipe.
function make(name,    words, n, i, j, w, count, line, b, nb, at) {
  if (!(name in how)) fault("no bank " name)
  n = split(how[name], words, " ")
  for (i = 1; i <= n; i++) {
    w = words[i]
    if (w == "counting") {
      for (j = 0; j < 256; j++) image[j] = j
    } else if (w == "fill") {
      w = words[++i]
      for (j = 0; j < 256; j += length(w) / 2) put(j, substr(w, 1, 2 * (256 - j < length(w) / 2 ? 256 - j : length(w) / 2)))
    } else if (w == "file") {
      count = 0
      cmd = "od -An -v -tx1 " quoted(root "/" words[++i])
      while ((cmd | getline line) > 0) {
        nb = split(line, b, " ")
        for (j = 1; j <= nb; j++) {
          if (count >= 256) break
          image[count++] = hex_value(b[j])
        }
      }
      close(cmd)
      if (count < 256) fault("bank " name ": " words[i] " holds " count " bytes, not 256 or more")
    } else if (w == "bank") {
      make(words[++i])
    } else if (w ~ /^[0-9a-fA-F]+=[0-9a-fA-F]+$/) {
      at = index(w, "=")
      put(hex_value(substr(w, 1, at - 1)), substr(w, at + 1))
    } else {
      fault("bank " name ": no such word: " w)
    }
  }
}

# The five values of a bank, "|" between them.
function value_list(name,    path, line, list, n) {
  if (!(name in how)) fault("no bank " name)
  if (values[name] != "-|-|-|-|-") return values[name]
  path = root "/nvmem/testing/boards/" name ".txt"
  list = ""
  n = 0
  while ((getline line < path) > 0) {
    sub(/^[a-z_]*: /, "", line)
    list = list (n++ ? "|" : "") line
  }
  close(path)
  if (n != 5) fault("bank " name ": " path " holds " n " values, not 5")
  return list
}

function identifier(name,    parts, n, i, id) {
  n = split(name, parts, "-")
  id = "k"
  for (i = 1; i <= n; i++) id = id toupper(substr(parts[i], 1, 1)) substr(parts[i], 2)
  return id
}

function header(    i, j, k, name, v, line) {
  print "// Made by testing/fuse_banks.awk from testing/fuse-banks.txt: edit that table."
  print "#pragma once"
  print ""
  print "#include <array>"
  print "#include <cstdint>"
  print "#include <string_view>"
  print ""
  print "namespace tarn::testing::banks {"
  print ""
  print "struct Bank {"
  print "  std::array<std::uint8_t, 256> bytes;"
  print "  std::string_view cpu_id, reg_id, hw_variant, serial_num, mac_addr;"
  print "};"
  for (i = 1; i <= nbanks; i++) {
    name = order[i]
    make(name)
    split(value_list(name), v, "|")
    print ""
    print "// " name ": " how[name]
    print "inline constexpr Bank " identifier(name) " = {"
    print "    {"
    for (j = 0; j < 256; j += 16) {
      line = "        "
      for (k = j; k < j + 16; k++) line = line sprintf("0x%02x,%s", image[k], k < j + 15 ? " " : "")
      print line
    }
    print "    },"
    printf "    \"%s\",\n    \"%s\",\n    \"%s\",\n    \"%s\",\n    \"%s\",\n", v[1], v[2], v[3], v[4], v[5]
    print "};"
  }
  print ""
  print "struct NamedBank {"
  print "  std::string_view name;"
  print "  const Bank& bank;"
  print "};"
  print ""
  print "// Every bank, in the table's order."
  print "inline constexpr std::array<NamedBank, " nbanks "> kAll = {{"
  for (i = 1; i <= nbanks; i++) print "    {\"" order[i] "\", " identifier(order[i]) "},"
  print "}};"
  print ""
  print "}  // namespace tarn::testing::banks"
}
