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

# The boot-time jobs each switch turns on: a systemd unit, or an init
# script of BusyBox init and SysV init.
TARN_INFO_JOBS = \
	$(if $(BR2_PACKAGE_TARN_INFO_HOSTNAME),hostname) \
	$(if $(BR2_PACKAGE_TARN_INFO_TEXTFILE),textfile) \
	$(if $(BR2_PACKAGE_TARN_INFO_HWREVISION),hwrevision)
TARN_INFO_UNITS = tarn-info-hostname tarn-info-hwrevision tarn-info-textfile

# The integrations are sh scripts; their systemd units only go onto a
# system that boots with systemd, their init scripts onto one that boots
# with BusyBox init or SysV init. The settings go into
# /etc/default/tarn-info. The machine ID from the fuses: boot with
# init=/usr/lib/tarn-info/init in BR2_LINUX_KERNEL's or the boot loader's
# command line. Warning: that line lives outside the root, in the boot
# loader's environment, which an A/B update does not replace; while it
# names the wrapper, an image without this package's integrations does not
# boot: the kernel panics without its init. Change the boot line first, then
# drop the package.
ifeq ($(BR2_PACKAGE_TARN_INFO_INTEGRATIONS),y)
TARN_INFO_CONF_OPTS += \
	-DTARN_INTEGRATIONS=ON \
	-DTARN_BOARD_NAME="$(call qstrip,$(BR2_PACKAGE_TARN_INFO_BOARD_NAME))" \
	-DTARN_OMIT_FIELDS="$(call qstrip,$(BR2_PACKAGE_TARN_INFO_OMIT_FIELDS))" \
	-DTARN_TEXTFILE_DIR="$(call qstrip,$(BR2_PACKAGE_TARN_INFO_TEXTFILE_DIR))" \
	-DTARN_SITE_KEY="$(call qstrip,$(BR2_PACKAGE_TARN_INFO_SITE_KEY))"
# The machine ID from the fuses: the init= wrapper, which every image
# gets, or also Debian's initramfs-tools hook, for an image whose
# initramfs initramfs-tools builds.
ifeq ($(BR2_PACKAGE_TARN_INFO_MACHINE_ID_INITRAMFS_TOOLS),y)
TARN_INFO_CONF_OPTS += -DTARN_INITRAMFS_TOOLS=ON
else
TARN_INFO_CONF_OPTS += -DTARN_INITRAMFS_TOOLS=OFF
endif
ifeq ($(BR2_INIT_SYSTEMD),y)
TARN_INFO_CONF_OPTS += -DTARN_SYSTEMD_UNITS=ON -DTARN_INIT_SCRIPTS=""
else ifeq ($(BR2_INIT_BUSYBOX)$(BR2_INIT_SYSV),y)
TARN_INFO_CONF_OPTS += -DTARN_SYSTEMD_UNITS=OFF \
	-DTARN_INIT_SCRIPTS="$(subst $(space),;,$(strip $(TARN_INFO_JOBS)))"
else
TARN_INFO_CONF_OPTS += -DTARN_SYSTEMD_UNITS=OFF -DTARN_INIT_SCRIPTS=""
endif
else
TARN_INFO_CONF_OPTS += -DTARN_INTEGRATIONS=OFF
endif

# systemd enables every unit with an [Install] section at preset-all:
# the preset enables the units switched on and disables the others.
ifeq ($(BR2_PACKAGE_TARN_INFO_INTEGRATIONS),y)
define TARN_INFO_INSTALL_INIT_SYSTEMD
	mkdir -p $(TARGET_DIR)/usr/lib/systemd/system-preset
	for unit in $(TARN_INFO_UNITS); do \
		case " $(TARN_INFO_JOBS) " in \
		*" $${unit#tarn-info-} "*) printf 'enable %s.service\n' $$unit ;; \
		*) printf 'disable %s.service\n' $$unit ;; \
		esac; \
	done >$(TARGET_DIR)/usr/lib/systemd/system-preset/50-tarn-info.preset
endef
endif

# BusyBox init and SysV init make no /etc/machine-id: the init= wrapper
# binds the ID it derives over an empty one, and leaves it empty when it
# derives none.
ifeq ($(BR2_PACKAGE_TARN_INFO_INTEGRATIONS),y)
define TARN_INFO_INSTALL_INIT_SYSV
	test -e $(TARGET_DIR)/etc/machine-id || touch $(TARGET_DIR)/etc/machine-id
endef
endif

# The board's files; the fleet's server files (the Prometheus alert
# rules, the Ansible inventory playbook, in /usr/share/tarn-info) only on
# an image for a fleet's server: the install components board and fleet.
TARN_INFO_INSTALL_TARGET_OPTS = --component board
ifeq ($(BR2_PACKAGE_TARN_INFO_FLEET),y)
define TARN_INFO_INSTALL_FLEET
	$(TARGET_MAKE_ENV) DESTDIR=$(TARGET_DIR) $(BR2_CMAKE) --install $(TARN_INFO_BUILDDIR) --component fleet
endef
TARN_INFO_POST_INSTALL_TARGET_HOOKS += TARN_INFO_INSTALL_FLEET
endif

ifeq ($(BR2_PACKAGE_TARN_INFO):$(TARN_INFO_SITE),y:)
$(error tarn-info: set BR2_PACKAGE_TARN_INFO_SITE to the git repository of tarn-info)
endif

$(eval $(cmake-package))
