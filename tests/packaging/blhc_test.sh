#!/usr/bin/env bash
# blhc on the package's build log:  blhc_test.sh PACKAGE_DIR
# The log that packaging.build's dpkg-buildpackage wrote shows every compile and link command in
# full (debhelper makes CMake's build verbose, and debian/rules turns off its per-rule messages),
# and blhc finds in each the hardening flags dpkg-buildflags gives. --all asks for every one of
# them, immediate binding too, and --debian leaves position independent code to Debian's GCC,
# which makes it without being asked, as Debian's build daemons' --buildd mode does; unlike that
# mode, a flag missing anywhere fails.
source "$(dirname "$0")/steps.sh"
log=$1/build.log
# debhelper on Debian 14 names the compiler by the host's triplet (x86_64-linux-gnu-g++) where
# earlier ones leave CMake to c++: the same compiler, and blhc reads both.
compiles=$(grep -cE "/usr/bin/(c|$(dpkg-architecture -qDEB_HOST_GNU_TYPE)-g)\+\+ .* -c " "$log" ||
    true)
echo "compile commands in $log: $compiles"
((compiles > 0)) ||
    { echo "FAILED: the build log shows no compile command for blhc to check"; exit 1; }
step "blhc --debian --all --line-numbers $log" blhc --debian --all --line-numbers "$log"
echo "ok: blhc finds every hardening flag in each of the log's compile and link commands"
