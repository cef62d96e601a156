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

# The switches an image sets, in a tarn-info_%.bbappend or local.conf
# (docs/install.md has an example):
#   PACKAGECONFIG: hostname, textfile and hwrevision enable the systemd unit
#     of each (tarn-info-hostname.service: the host name from the serial
#     number; tarn-info-textfile.service: the node exporter's metric;
#     tarn-info-hwrevision.service: SWUpdate's hardware revision), each in a
#     package of its own, ${PN}-hostname, ${PN}-textfile, ${PN}-hwrevision,
#     so that SYSTEMD_AUTO_ENABLE is per unit; initramfs-tools installs
#     Debian's initramfs-tools hook for an image whose initramfs that
#     builds. Without it, the machine ID comes from the fuses with
#     init=/usr/lib/tarn-info/init on the kernel command line (APPEND, or
#     the boot loader's bootargs). Warning: that line lives outside the
#     root, in the boot loader's environment, which an A/B update does not
#     replace; while it names the wrapper, an image without this package (or
#     the one holding the wrapper) does not boot: the kernel panics without
#     its init. Change the boot line first, then drop the package.
#   TARN_BOARD_NAME, TARN_OMIT_FIELDS: written into /etc/default/tarn-info.
#   TARN_TEXTFILE_DIR: the node exporter's textfile folder (its
#     --collector.textfile.directory), where tarn_info.prom is linked.
#   TARN_SITE_KEY: where the site key of the machine ID is on the running
#     board (a data partition the key is written to at the factory);
#     /etc/tarn-info/machine-id.key is then a link to it. The key never
#     belongs in the image.
PACKAGECONFIG ??= ""
PACKAGECONFIG[hostname] = ",,,"
PACKAGECONFIG[textfile] = ",,,"
PACKAGECONFIG[hwrevision] = ",,,"
PACKAGECONFIG[initramfs-tools] = "-DTARN_INITRAMFS_TOOLS=ON,-DTARN_INITRAMFS_TOOLS=OFF"
TARN_BOARD_NAME ??= ""
TARN_OMIT_FIELDS ??= ""
TARN_TEXTFILE_DIR ??= "${localstatedir}/lib/prometheus/node-exporter"
TARN_SITE_KEY ??= ""
EXTRA_OECMAKE = "-DBUILD_TESTING=OFF -DTARN_SYSTEMD_UNIT_DIR=${systemd_system_unitdir} \
                 -DTARN_BOARD_NAME='${TARN_BOARD_NAME}' -DTARN_OMIT_FIELDS='${TARN_OMIT_FIELDS}' \
                 -DTARN_TEXTFILE_DIR='${TARN_TEXTFILE_DIR}' -DTARN_SITE_KEY='${TARN_SITE_KEY}'"

# The fleet tools' scripts (Ansible fact, Mender inventory and example
# identity script, node exporter textfile, RAUC handler, SWUpdate hardware
# revision, host name from the serial, the machine ID from the fuses, and
# the rules they share) in a package of their own, so that an image can take
# the binary alone; each systemd unit in the package named above. The
# fleet's Prometheus alert rules and Ansible inventory playbook, for the
# servers that watch the boards, go to ${PN}-fleet. The scripts go to
# ${prefix}/lib/tarn-info whatever the libdir. Without systemd in
# DISTRO_FEATURES the systemd class removes the units. The scripts are POSIX
# sh, which busybox's ash runs.
# The boot path's program (the init= wrapper, with machine-id-setup,
# derive-machine-id, wait-for-fuses and machine-id-check as links to it)
# goes with the tool, in ${PN}: it needs no shell, and an image that takes
# the tool keeps what its boot line may name. The scripts go with the
# integrations, and so does the machine ID's check, a unit the package
# enables itself (sysinit.target.wants), with the units' shared sandbox.
TARN_SCRIPTS = "${@' '.join('${nonarch_libdir}/tarn-info/' + f for f in 'values.sh removal-guard.sh rc.sh prometheus-textfile rauc-system-info set-hostname swupdate-hwrevision'.split())}"
FILES:${PN} += "${nonarch_libdir}/tarn-info/init ${nonarch_libdir}/tarn-info/machine-id-setup \
                ${nonarch_libdir}/tarn-info/derive-machine-id ${nonarch_libdir}/tarn-info/wait-for-fuses \
                ${nonarch_libdir}/tarn-info/machine-id-check"
PACKAGES =+ "${PN}-fleet ${PN}-hostname ${PN}-textfile ${PN}-hwrevision ${PN}-integrations"
FILES:${PN}-fleet = "${datadir}/tarn-info/prometheus ${datadir}/tarn-info/ansible"
FILES:${PN}-hostname = "${systemd_system_unitdir}/tarn-info-hostname.service"
FILES:${PN}-textfile = "${systemd_system_unitdir}/tarn-info-textfile.service"
FILES:${PN}-hwrevision = "${systemd_system_unitdir}/tarn-info-hwrevision.service"
FILES:${PN}-integrations = "${sysconfdir}/ansible ${sysconfdir}/default/tarn-info ${sysconfdir}/tarn-info \
                            ${datadir}/mender ${datadir}/tarn-info \
                            ${TARN_SCRIPTS} \
                            ${nonarch_libdir}/swupdate/conf.d/90-tarn-info-hwrevision \
                            ${nonarch_libdir}/tmpfiles.d/tarn-info.conf \
                            ${TARN_TEXTFILE_DIR}/tarn_info.prom \
                            ${systemd_system_unitdir}/sys-subsystem-nvmem-devices-.device.d \
                            ${systemd_system_unitdir}/tarn-info-.service.d \
                            ${systemd_system_unitdir}/tarn-info-machine-id-check.service \
                            ${systemd_system_unitdir}/sysinit.target.wants/tarn-info-machine-id-check.service \
                            ${nonarch_libdir}/udev/rules.d/60-tarn-info.rules \
                            ${datadir}/initramfs-tools"
SYSTEMD_PACKAGES = "${PN}-hostname ${PN}-textfile ${PN}-hwrevision"
SYSTEMD_SERVICE:${PN}-hostname = "tarn-info-hostname.service"
SYSTEMD_SERVICE:${PN}-textfile = "tarn-info-textfile.service"
SYSTEMD_SERVICE:${PN}-hwrevision = "tarn-info-hwrevision.service"
SYSTEMD_AUTO_ENABLE:${PN}-hostname = "${@bb.utils.contains('PACKAGECONFIG', 'hostname', 'enable', 'disable', d)}"
SYSTEMD_AUTO_ENABLE:${PN}-textfile = "${@bb.utils.contains('PACKAGECONFIG', 'textfile', 'enable', 'disable', d)}"
SYSTEMD_AUTO_ENABLE:${PN}-hwrevision = "${@bb.utils.contains('PACKAGECONFIG', 'hwrevision', 'enable', 'disable', d)}"
# The units switched on come with the image that takes the scripts.
RRECOMMENDS:${PN}-integrations = "${@' '.join('${PN}-' + j for j in ('hostname', 'textfile', 'hwrevision') if bb.utils.contains('PACKAGECONFIG', j, True, False, d))}"
RDEPENDS:${PN}-hostname = "${PN}-integrations"
RDEPENDS:${PN}-textfile = "${PN}-integrations"
RDEPENDS:${PN}-hwrevision = "${PN}-integrations"
CONFFILES:${PN}-integrations = "${sysconfdir}/ansible/facts.d/tarn_info.fact ${sysconfdir}/default/tarn-info"
RDEPENDS:${PN}-integrations = "${PN} ${VIRTUAL-RUNTIME_base-utils}"
