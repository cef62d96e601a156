################################################################################
#
# tarn-info
#
################################################################################

# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT

TARN_INFO_VERSION = 0.1.0
TARN_INFO_SITE = $(call qstrip,$(BR2_PACKAGE_TARN_INFO_SITE))
TARN_INFO_SITE_METHOD = git
TARN_INFO_LICENSE = MIT, Unicode-DFS-2015 (Unicode tables)
TARN_INFO_LICENSE_FILES = LICENSE LICENSES/Unicode-DFS-2015.txt

# The integrations are sh scripts; their systemd units only go onto a
# system that boots with systemd. The initramfs-tools hook is Debian's: a
# Buildroot image gets its machine ID from the fuses with
# init=/usr/lib/tarn-info/init in BR2_LINUX_KERNEL's or the boot loader's
# command line instead. Warning: that line lives outside the root, in the
# boot loader's environment, which an A/B update does not replace; while it
# names the wrapper, an image without this package's integrations does not
# boot: the kernel panics without its init. Change the boot line first, then
# drop the package.
ifeq ($(BR2_PACKAGE_TARN_INFO_INTEGRATIONS),y)
TARN_INFO_CONF_OPTS += -DTARN_INTEGRATIONS=ON -DTARN_INITRAMFS_TOOLS=OFF
ifeq ($(BR2_INIT_SYSTEMD),y)
TARN_INFO_CONF_OPTS += -DTARN_SYSTEMD_UNITS=ON
else
TARN_INFO_CONF_OPTS += -DTARN_SYSTEMD_UNITS=OFF
endif
else
TARN_INFO_CONF_OPTS += -DTARN_INTEGRATIONS=OFF
endif

ifeq ($(BR2_PACKAGE_TARN_INFO):$(TARN_INFO_SITE),y:)
$(error tarn-info: set BR2_PACKAGE_TARN_INFO_SITE to the git repository of tarn-info)
endif

$(eval $(cmake-package))
