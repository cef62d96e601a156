# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Every switch of the tarn-info recipe, as an image's layer sets it: copy
# this file into the layer beside the recipe and change what differs.
# CI parses the recipe with this file (.ci/recipes/bitbake.sh).

# Where the source is (until both are set, bitbake skips the recipe).
#TARN_INFO_GIT = "git://git.example.com/tarn-info.git;protocol=https"
#TARN_INFO_SRCREV = "<full commit id of the release tag>"

# The units enabled at boot: the host name from the serial number, the node
# exporter's metric, SWUpdate's hardware revision. initramfs-tools: also the
# initramfs-tools hook; without it, boot with init=/usr/lib/tarn-info/init.
# WARNING: on an A/B system the kernel command line lives outside the
# slots; a later slot without tarn-info then panics the kernel at boot.
PACKAGECONFIG = "hostname textfile hwrevision"

# /etc/default/tarn-info: SWUpdate's name of this kind of board, and the
# fields this board's maker burns something else into.
TARN_BOARD_NAME = "acme-gateway"
TARN_OMIT_FIELDS = "mac_addr"

# The node exporter's --collector.textfile.directory on this image.
TARN_TEXTFILE_DIR = "/var/lib/node_exporter/textfile_collector"

# The site key never goes into the image (docs/integrations.md, "The site
# key"): where a data partition holds it and is mounted before the machine
# ID is derived, /etc/tarn-info/machine-id.key links to it. Booted with
# init= and no initramfs, leave this empty: the factory writes the key to
# the board's root partition as /etc/tarn-info/machine-id.key, mode 0600.
TARN_SITE_KEY = "/data/tarn-info/machine-id.key"
