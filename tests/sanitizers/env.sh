# Environment for running the test suite built with -fsanitize=address,undefined:
#   . tests/sanitizers/env.sh && xvfb-run -a ctest --test-dir build-asan
# Any sanitizer report fails the test that raised it; only system libraries' leaks are
# suppressed (lsan.supp says which and why).
here=$(cd "$(dirname "${BASH_SOURCE[0]:-$0}")" && pwd)
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:verify_asan_link_order=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$here/lsan.supp:print_suppressions=0
# Keeps Mesa's driver and its GLX and EGL front ends mapped until the leak check at exit
# (see lsan.supp); only those installed, so the loader has nothing to complain about.
for lib in /usr/lib/*/dri/swrast_dri.so /usr/lib/*/libGLX_mesa.so.0 /usr/lib/*/libEGL_mesa.so.0; do
  if [ -e "$lib" ]; then export LD_PRELOAD=$lib${LD_PRELOAD:+:$LD_PRELOAD}; fi
done
unset here lib
