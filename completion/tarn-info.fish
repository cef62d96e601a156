# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# fish completion for tarn-info
#
# Completes the field selectors for any word, the options once the word begins
# with "-" (as fish does for every command), and file and directory names for
# the word after --nvmem.
# Installed as tarn-info.fish in a folder fish loads completions from
# (Debian's fish reads /usr/share/fish/vendor_completions.d).

# No file names, except as the argument of --nvmem.
complete -c tarn-info -f
complete -c tarn-info -l nvmem -r -F -d 'Read the fuse image in the next argument'
complete -c tarn-info -l json -d 'Print JSON'
complete -c tarn-info -l plain -d 'Print the values without their keys'
complete -c tarn-info -a cpu_id -d "The chip's unique ID, fuse words 1 and 2"
complete -c tarn-info -a reg_id -d 'The general-purpose fuse words GP1 and GP2'
complete -c tarn-info -a hw_variant -d 'Upper half of fuse word 0x29'
complete -c tarn-info -a serial_num -d 'Fuse word 0x28, in decimal'
complete -c tarn-info -a mac_addr -d 'The MAC address fuse words'
