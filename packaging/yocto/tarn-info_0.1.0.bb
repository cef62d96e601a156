# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# tarn-info for Yocto (scarthgap and later): copy this file into a layer's
# recipes-support/tarn-info/ folder. The file name carries the version.
#
# The project has no public home yet, so the recipe does not guess one: say
# where the repository is and which commit is the release, in local.conf, a
# distro configuration or a tarn-info_%.bbappend, for example
#   TARN_INFO_GIT = "git://git.example.com/tarn-info.git;protocol=https"
#   TARN_INFO_SRCREV = "<full commit id of the tag 0.1.0>"
# Until both are set, bitbake skips the recipe and says why. The default
# address is in the reserved .invalid domain: it parses, and never resolves.

SUMMARY = "Board identity reader for NXP i.MX OCOTP fuses"
DESCRIPTION = "tarn-info reads the identity of a board built on an NXP i.MX \
chip (CPU id, register id, hardware variant, serial number and MAC address) \
from the OCOTP fuse bank's nvmem file and prints it as key: value lines, bare \
values or JSON."
SECTION = "utils"

# The Unicode tables compiled into the binary come with the Unicode data
# terms, which the package must carry beside the MIT licence.
LICENSE = "MIT & Unicode-DFS-2015"
LIC_FILES_CHKSUM = "file://LICENSE;md5=28a263dcd61e8ab1dbb402572bb2eb1f \
                    file://LICENSES/Unicode-DFS-2015.txt;md5=b47143b2111e99efe37e842c4db29d2c"

TARN_INFO_GIT ??= "git://tarn-info.invalid/tarn-info.git;protocol=https"
TARN_INFO_SRCREV ??= ""
# Unpacked into ${BP}, where S is by default on every release.
SRC_URI = "${TARN_INFO_GIT};branch=main;destsuffix=${BP}"
SRCREV = "${TARN_INFO_SRCREV}"

python () {
    if ".invalid/" in d.getVar("TARN_INFO_GIT") or not d.getVar("TARN_INFO_SRCREV"):
        raise bb.parse.SkipRecipe("set TARN_INFO_GIT and TARN_INFO_SRCREV to tarn-info's git repository and release commit")
}

# The binary goes to ${PN}, the manual page to ${PN}-doc and the completions to
# ${PN}-bash-completion, ${PN}-zsh-completion and ${PN}-fish-completion. The
# tests need GoogleTest for the target; the project's own CI runs them under
# qemu.
inherit cmake bash-completion systemd

PACKAGES =+ "${PN}-zsh-completion ${PN}-fish-completion"
FILES:${PN}-zsh-completion = "${datadir}/zsh/vendor-completions"
FILES:${PN}-fish-completion = "${datadir}/fish/vendor_completions.d"

# The initramfs-tools hook is Debian's: a Yocto image gets its machine ID
# from the fuses with init=/usr/lib/tarn-info/init on the kernel command
# line (APPEND, or the boot loader's bootargs) instead. Warning: that line
# lives outside the root, in the boot loader's environment, which an A/B
# update does not replace; while it names the wrapper, an image without
# this package (or the one holding the wrapper) does not boot: the kernel
# panics without its init. Change the boot line first, then drop the package.
EXTRA_OECMAKE = "-DBUILD_TESTING=OFF -DTARN_SYSTEMD_UNIT_DIR=${systemd_system_unitdir} -DTARN_INITRAMFS_TOOLS=OFF"

# The fleet tools' scripts (Ansible fact, Mender inventory and example
# identity script, node exporter
# textfile, RAUC handler, SWUpdate hardware revision, host name from the
# serial, and the rules they share), their systemd units, and the fleet's
# Prometheus alert rules and Ansible inventory playbook (for the servers
# that watch the boards, in ${datadir}/tarn-info), in a package of their own
# so that an image can take the binary alone. The scripts go to
# ${prefix}/lib/tarn-info whatever the libdir. Without systemd in
# DISTRO_FEATURES the systemd class removes the units; with it, they are
# installed and not enabled. SYSTEMD_SERVICE names every unit the tree
# installs. The scripts are POSIX sh, which
# busybox's ash runs.
PACKAGES =+ "${PN}-integrations"
FILES:${PN}-integrations = "${sysconfdir}/ansible ${sysconfdir}/default/tarn-info \
                            ${datadir}/mender ${datadir}/tarn-info ${nonarch_libdir}/tarn-info/* \
                            ${nonarch_libdir}/swupdate/conf.d/90-tarn-info-hwrevision \
                            ${nonarch_libdir}/tmpfiles.d/tarn-info.conf \
                            ${localstatedir}/lib/prometheus/node-exporter/tarn_info.prom \
                            ${systemd_system_unitdir}/tarn-info-*.service \
                            ${systemd_system_unitdir}/sys-subsystem-nvmem-devices-.device.d \
                            ${systemd_system_unitdir}/tarn-info-.service.d \
                            ${nonarch_libdir}/udev/rules.d/60-tarn-info.rules"
SYSTEMD_PACKAGES = "${PN}-integrations"
SYSTEMD_SERVICE:${PN}-integrations = "tarn-info-hostname.service tarn-info-hwrevision.service tarn-info-textfile.service"
SYSTEMD_AUTO_ENABLE = "disable"
CONFFILES:${PN}-integrations = "${sysconfdir}/ansible/facts.d/tarn_info.fact ${sysconfdir}/default/tarn-info"
RDEPENDS:${PN}-integrations = "${PN} ${VIRTUAL-RUNTIME_base-utils}"
